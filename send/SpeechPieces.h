#pragma once
// How a document's text is cut into the pieces the speech engine speaks one
// at a time, so that progress, tones and Cancel are served between pieces.
// No wx; the text is UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

namespace send {

// A piece holds at most this many characters (not bytes).
inline constexpr size_t kSpeechPieceChars = 512;

// The words every spoken document ends with, with the line end before them.
inline constexpr std::string_view kSpeechEnding = "\r\nEnd of file.";

// The length in bytes of the piece of `text` that starts at byte `from`:
// of the next 512 characters, up to and with the first ".", "!" or "?" that
// ends a sentence (a space, a line end or the end of the text follows it, so
// "3.14" and the inner stop of "e.g." never end a piece) and the spaces and
// line ends after it, so that a paragraph's blank line ends the piece that
// ends the paragraph; without one, the
// rest of the text when it fits, else up to and with the last space; without
// either, all 512. A piece never splits a UTF-8 character. 0 only when
// `from` is at or past the end.
size_t NextSpeechPiece(std::string_view text, size_t from);

// The share of the text spoken so far, in whole percent (0 for an empty text).
unsigned SpeechPercent(size_t done, size_t total);

// The device name of a document's recording: its device name (already made
// by MakeDeviceName) with the extension replaced by ".mp3", which tells the
// device library to store the speech as MP3.
std::string SpeechDeviceName(const std::string& deviceName);

}  // namespace send
