/*
 * The audio-book preview plug-in: a shared library "CvSound.so" in the
 * program folder, loaded for one call and freed right after. It exports
 * PREVIEW_ENTRY_NAME with the C calling convention:
 *
 *   int32_t GetPreview(const char* path, char** samplePath, char** title,
 *                      char** description, const void* sendOptions);
 *
 * path is the PC file of a protected audio book (".aa"). The three outputs
 * are set to NUL-terminated UTF-8 texts allocated with malloc (the caller
 * frees them with free), or to null when there is nothing to say:
 * samplePath a ".wav" file the plug-in made in the send options' temporary
 * folder, which then belongs to the caller; title and description from the
 * book's header. sendOptions is the file's DvSendOptions (device/DvLink.h).
 * The result is non-zero when the book's header could be read, 0 when not
 * (all outputs null then).
 *
 * The book's audio is protected and is never decoded: the sample is the
 * title and description spoken by the speech engine TNE.
 */
#ifndef QUILLET_DEVICE_PREVIEWPLUGIN_H
#define QUILLET_DEVICE_PREVIEWPLUGIN_H

#include <stdint.h>

#define PREVIEW_PLUGIN_NAME "CvSound.so"
#define PREVIEW_ENTRY_NAME "GetPreview"

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t (*GetPreviewFunction)(const char* path, char** samplePath, char** title, char** description,
                                      const void* sendOptions);

#ifdef __cplusplus
}
#endif

#endif
