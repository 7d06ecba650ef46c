#pragma once
// Documents (word-processor files, web pages, OpenDocument texts, EPUB
// books, PDF documents, Markdown notes) become the device's text: the
// filter plug-in of their kind beside this library reads them (the same
// reader the program's speech and preview use), then the text goes the way
// of a sent ".txt" (TextConversion.h).
#include <string>

#include "CardWriter.h"
#include "Status.h"
#include "TextConversion.h"

namespace dvlink {

// The document's plain UTF-8 text. Fails, with a text that names the file,
// when the plug-in is missing or cannot read the file (saying why where the
// plug-in tells: a password, protection against copying, no text), or the text is larger
// than the library converts in memory; nothing is written then.
Status FilterDocument(const std::string& pcPath, uint64_t sourceSize, std::string& text);

// Writes the text in the device's form, with progress.
Status WriteDocumentText(const std::string& text, const TextOptions& options, CardWriter& out);

}  // namespace dvlink
