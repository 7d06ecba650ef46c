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

// unrtf also leaves out footnotes and endnotes (ignorable destinations, or
// groups it does not know) and the automatic numbers of their marks, and
// drops the list text of an item (\listtext, \pntext) in some forms; so the
// notes are moved behind the body, numbered as their marks in the body read
// ("[1]", and "[1] text" at the end), and list text is made plain text.

// The RTF with every \uN followed by exactly \'3f in place of its own
// fall-back (of \ucN characters, 1 unless a group says otherwise), and the
// \ucN words left out. Everything else stays byte for byte.
std::string NormaliseUnicodeFallbacks(const std::string& rtf);

// The RTF with its footnotes and endnotes moved behind the body as
// paragraphs "[n] text", their automatic marks in the body written "[n]",
// and the groups \listtext and \pntext made plain text (a tab in them a
// blank). Run after NormaliseUnicodeFallbacks, so that moving a note leaves
// no \ucN behind.
std::string MoveNotesAndKeepListText(const std::string& rtf);

// False when the file is not RTF or unrtf failed.
bool ReadRtfFile(const std::string& path, TextBuilder& out);

}  // namespace filters
