/*
 * Filter plug-ins: shared libraries in the program folder that turn one kind
 * of document into plain UTF-8 text. Each is loaded for one call and freed
 * right after.
 *
 *   CvPlain.so    plain text in any common encoding (".txt")
 *   CvWord.so     word-processor documents and web pages (".doc", ".docx",
 *                 ".rtf", ".htm", ".html")
 *   CvBrlBack.so  ASCII braille (".brf", ".brl"), back-translated to print
 *   CvOdt.so      OpenDocument text (".odt", ".fodt")
 *   CvEpub.so     EPUB books, versions 2 and 3 (".epub")
 *   CvPdf.so      PDF documents (".pdf"), read by the helper cvpdftext
 *   CvMarkdown.so Markdown notes (".md", ".markdown")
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
 * is set to 0 on success; on failure it tells why the file was refused, one
 * of the FILTER_REASON_ codes below (0 when the filter does not say; older
 * plug-ins always leave 0 there, so a caller treats 0 as "could not be
 * read" with no reason). sendOptions is the file's DvSendOptions (device/DvLink.h) or
 * null; the last two arguments are 0. The result is non-zero when the buffer
 * holds the file's text, 0 when the file could not be read (nothing useful
 * is in the buffer then, but it is still NUL-terminated when bufferSize > 0).
 *
 * The text: lines end with a line feed; a paragraph ends with an empty line,
 * so a reader that joins the lines of a paragraph keeps paragraphs apart.
 * Plain text keeps its own line ends (a CR LF stays CR LF). A document of
 * printed pages (PDF) starts each page after the first on a line of its own
 * behind a form feed, the device's page mark; a blank page leaves its form
 * feed too.
 *
 * Such a filter may also export FILTER_PAGES_NAME, the numbers printed on
 * the document's first pages, from which the device's page offset is found
 * as for braille:
 *
 *   int32_t FilterPageNumbers(const char* path, int32_t* numbers,
 *                             uint32_t capacity, uint32_t* count);
 *
 * numbers[j] gets page j's number (from 0; 0 for a page without one) for at
 * most `capacity` pages, *count how many were filled. Non-zero on success.
 */
#ifndef QUILLET_DEVICE_FILTERPLUGIN_H
#define QUILLET_DEVICE_FILTERPLUGIN_H

#include <stdint.h>
#include <string.h>

#define FILTER_ENTRY_NAME "FilterFile"
#define FILTER_PAGES_NAME "FilterPageNumbers"
#define FILTER_PLAIN_NAME "CvPlain.so"
#define FILTER_WORD_NAME "CvWord.so"
#define FILTER_BRAILLE_NAME "CvBrlBack.so"
#define FILTER_ODT_NAME "CvOdt.so"
#define FILTER_EPUB_NAME "CvEpub.so"
#define FILTER_PDF_NAME "CvPdf.so"
#define FILTER_MARKDOWN_NAME "CvMarkdown.so"

/* Why a filter refused a file, in *reserved when FilterFile returns 0. */
#define FILTER_REASON_NONE 0      /* not said: the file could not be read */
#define FILTER_REASON_DAMAGED 1   /* damaged, or not the kind its name says */
#define FILTER_REASON_PASSWORD 2  /* encrypted: it opens only with a password */
#define FILTER_REASON_DRM 3       /* protected against copying (DRM) */
#define FILTER_REASON_NO_TEXT 4   /* pictures of pages only (scanned), no text */
#define FILTER_REASON_TOO_BIG 5   /* beyond the bounds a document may take (unpacks too large, nests too deep) */

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t (*FilterFileFunction)(const char* path, char* buffer, uint32_t bufferSize, uint32_t* count,
                                      int32_t* reserved, const void* sendOptions, int32_t, int32_t);
typedef int32_t (*FilterPageNumbersFunction)(const char* path, int32_t* numbers, uint32_t capacity,
                                             uint32_t* count);

#ifdef __cplusplus
}

// The plug-in that reads a document with this extension (lower case, with
// its dot: ".odt"), or null when no filter reads it. Plain text and braille
// have filters of their own but are not documents to the device.
inline const char* DocumentFilterFor(const char* extension) {
  static const char* const kDocuments[][2] = {
      {".doc", FILTER_WORD_NAME},  {".docx", FILTER_WORD_NAME},    {".rtf", FILTER_WORD_NAME},
      {".htm", FILTER_WORD_NAME},  {".html", FILTER_WORD_NAME},    {".odt", FILTER_ODT_NAME},
      {".fodt", FILTER_ODT_NAME},  {".epub", FILTER_EPUB_NAME},    {".pdf", FILTER_PDF_NAME},
      {".md", FILTER_MARKDOWN_NAME}, {".markdown", FILTER_MARKDOWN_NAME}};
  for (const auto& row : kDocuments)
    if (strcmp(row[0], extension) == 0) return row[1];
  return nullptr;
}

// The end of the sentence "The file 'name' ..." that says why a filter
// refused a file.
inline const char* FilterReasonText(int32_t reason) {
  switch (reason) {
    case FILTER_REASON_DAMAGED: return "is damaged or is not the kind of document its name says";
    case FILTER_REASON_PASSWORD: return "is protected by a password: remove the password and send it again";
    case FILTER_REASON_DRM: return "is protected against copying (DRM): it cannot be read or sent";
    case FILTER_REASON_NO_TEXT:
      return "has no text, only pictures of its pages (a scanned document): it cannot be read aloud or sent as text";
    case FILTER_REASON_TOO_BIG: return "is too large or too deeply nested to be read safely";
    default: return "could not be read as a document";
  }
}
#endif

#endif
