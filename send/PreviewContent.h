#pragma once
// What the preview pane shows for a PC file, without a window: which kind of
// preview a file gets, its text made fit for the pane, and the lines shown
// for a recording or an audio book. No wx.
#include <cstddef>
#include <cstdint>
#include <string>

namespace send {

enum class PreviewKind {
  None,         // nothing is previewed; the pane stays empty
  Text,         // the start of the file as text
  Braille,      // the start of the file, back-translated to print
  Document,     // the document's text through its filter plug-in
  Audio,        // tags and length, and the recording plays
  TalkingBook,  // the book's title through the reader program
  AudioBook,    // title, description and a spoken sample through the preview plug-in
};

// How much of a text or braille file is read for the pane.
inline constexpr size_t kPreviewReadLimit = 16384;

// The kind of preview by the file name's extension, in lower case. A name
// without an extension counts as one with `defaultExtension` (the file
// chooser's, "txt" unless the user chose another type).
PreviewKind PreviewKindOf(const std::string& pcPath, const std::string& defaultExtension);

// The bytes read from the start of a text file as UTF-8 for the pane: a
// byte-order mark is dropped, UTF-16 (with its mark) and text that is not
// UTF-8 (taken as Windows-1252) are converted, and a character cut by the
// read limit is left out. An empty pane beats one with broken text.
std::string PreviewBytesAsUtf8(const std::string& bytes);

// A text cut to at most `limit` bytes without splitting a UTF-8 character.
std::string CutUtf8(const std::string& text, size_t limit);

// A filtered text made for speech (every line feed given a carriage return,
// so CR LF became CR CR LF) back to single line ends for the pane.
void UndoSpeechLineEnds(std::string& text);

struct AudioTagTexts {
  std::string title, artist, album, year, comments;
};

// "Previewing <path>", then a line for each tag that is not empty, in the
// order title, artist, album, year, comments (none when `tags` is null),
// then the length "Time: hh:mm:ss". Lines are joined by CR LF.
std::string AudioPreviewLines(const std::string& pcPath, const AudioTagTexts* tags, int32_t lengthMs);

// "Previewing <path>", then "Title: " and "Description: " lines for the
// texts that are not empty; with a sample, a last line says that what plays
// is the title and description spoken, not the book.
std::string AudioBookPreviewLines(const std::string& pcPath, const std::string& title, const std::string& description,
                                  bool hasSample);

}  // namespace send
