#pragma once
// An RTF document to text. Debian has no RTF reading library for C or C++,
// so the program unrtf (run with an argument vector, pictures left out)
// turns it into HTML, whose text HtmlToText takes: unrtf decodes \uN
// escapes, \'hh bytes in the document's code page, groups, and skips
// destinations such as \*\..., the font table and pictures.
//
// unrtf 0.21 mishandles the fall-back text behind \uN: it ignores \ucN and,
// after a fall-back that is not an \'hh escape ("\u233?sum"), it drops the
// text that follows. The document is therefore handed over with every
// fall-back rewritten as the one \'3f that unrtf skips correctly.
#include <string>

#include "TextBuilder.h"

namespace filters {

// The program that is run (looked up in PATH).
inline constexpr const char* kRtfProgram = "unrtf";

// The RTF with every \uN followed by exactly \'3f in place of its own
// fall-back (of \ucN characters, 1 unless a group says otherwise), and the
// \ucN words left out. Everything else stays byte for byte.
std::string NormaliseUnicodeFallbacks(const std::string& rtf);

// False when the file is not RTF or unrtf failed.
bool ReadRtfFile(const std::string& path, TextBuilder& out);

}  // namespace filters
