/*
 * Filter plug-ins: shared libraries in the program folder that turn one kind
 * of document into plain UTF-8 text. Each is loaded for one call and freed
 * right after.
 *
 *   CvPlain.so    plain text in any common encoding (".txt")
 *   CvWord.so     word-processor documents and web pages (".doc", ".docx",
 *                 ".rtf", ".htm", ".html")
 *   CvBrlBack.so  ASCII braille (".brf", ".brl"), back-translated to print
 *
 * Each exports FILTER_ENTRY_NAME with the C calling convention:
 *
 *   int32_t FilterFile(const char* path, char* buffer, uint32_t bufferSize,
 *                      uint32_t* count, int32_t* reserved,
 *                      const void* sendOptions, int32_t, int32_t);
 *
 * path is the PC file. The text goes into the caller's buffer and is always
 * ended by a NUL inside it. *count is set to the number of bytes of text
 * produced; a count equal to or above bufferSize means the text did not fit
 * and the buffer holds only its start (cut at a character's edge). *reserved
 * is set to 0. sendOptions is the file's DvSendOptions (device/DvLink.h) or
 * null; the last two arguments are 0. The result is non-zero when the buffer
 * holds the file's text, 0 when the file could not be read (nothing useful
 * is in the buffer then, but it is still NUL-terminated when bufferSize > 0).
 *
 * The text: lines end with a line feed; a paragraph ends with an empty line,
 * so a reader that joins the lines of a paragraph keeps paragraphs apart.
 * Plain text keeps its own line ends (a CR LF stays CR LF).
 */
#ifndef QUILLET_DEVICE_FILTERPLUGIN_H
#define QUILLET_DEVICE_FILTERPLUGIN_H

#include <stdint.h>

#define FILTER_ENTRY_NAME "FilterFile"
#define FILTER_PLAIN_NAME "CvPlain.so"
#define FILTER_WORD_NAME "CvWord.so"
#define FILTER_BRAILLE_NAME "CvBrlBack.so"

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t (*FilterFileFunction)(const char* path, char* buffer, uint32_t bufferSize, uint32_t* count,
                                      int32_t* reserved, const void* sendOptions, int32_t, int32_t);

#ifdef __cplusplus
}
#endif

#endif
