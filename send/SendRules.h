#pragma once
// The small rules of sending: the batch entries, device names, notes,
// talking-book start files, and the progress tones.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace send {

// One entry of the send batch: a PC file, the device folder it goes to
// (empty: the current one; relative to it; or absolute with "\"), and whether
// the library's extended send is used.
struct BatchEntry {
  std::string source;
  std::string deviceFolder;
  bool useEx = false;
  bool operator==(const BatchEntry&) const = default;
};

// The batch's text form: source, NUL, folder, NUL, "1" or "0". NUL is the one
// byte a PC path cannot hold, so every name survives the round trip.
std::string EncodeEntry(const BatchEntry& entry);
BatchEntry DecodeEntry(const std::string& text);

// A device file name of at most 123 characters (characters, not bytes): the
// surplus is cut from just before the last "." so the extension stays (from
// the start when the part before the "." is shorter); without a "." the end is
// cut. A cut never splits a character, and a blank or dot that the cut leaves
// at the end gets its stand-in (see MakeDeviceName).
std::string ShortenDeviceName(const std::string& name);
inline constexpr size_t kMaxDeviceName = 123;

// The one rule that turns a PC name into a device name. A FAT card refuses
// : \ / * ? " < > |, control characters and trailing dots and blanks; each
// of them gets a visible stand-in of one character instead:
//   : \ / * ? " < > |  the full-width look-alikes U+FF1A U+FF3C U+FF0F U+FF0A
//                      U+FF1F U+FF02 U+FF1C U+FF1E U+FF5C
//   control 1-31, 127  the control pictures U+2401-U+241F, U+2421
//   trailing "." " "   U+FF0E (full-width full stop), U+2420 (symbol for space)
// The rule is injective, so two PC names never become one device name: a
// stand-in character, or the escape U+FF05 (full-width percent), that is
// itself part of the PC name is written as U+FF05 followed by it, and a byte
// that is not UTF-8 as U+FF05 and two hexadecimal digits. Names made only of
// allowed characters stay as they are.
std::string MakeDeviceName(const std::string& pcName);
// The PC name a device name was made from (the inverse of MakeDeviceName).
std::string PcNameOfDeviceName(const std::string& deviceName);
// The device name of a talking book: its identifier, by the same rule.
std::string BookDeviceName(const std::string& identifier);
// Number of characters (UTF-8 code points) of a text.
size_t CountCharacters(const std::string& text);

// The device name of a folder the user names on the Quillet. Blanks around
// the name and "\" or "/" before and after it go; the rest becomes the
// folder's name by MakeDeviceName, so a character the card cannot hold gets
// the same visible stand-in a sent file's name gets ("Récits: t" becomes
// "Récits： t"), never dropped. Empty, with `problem` saying why, for a name
// that cannot be one folder's: "\" or "/" inside it, or too long.
std::string NewFolderDeviceName(const std::string& typed, std::string& problem);

// The extension of a PC path's file name (from its last "."), or empty. Only
// "/" separates a PC path.
std::string PcExtension(const std::string& pcPath);

// ".txt", ".htm" and ".html" files can be notes.
bool IsNoteFile(const std::string& pcPath);
// "ncc.html" or a ".opf" file starts a talking book.
bool IsTalkingBookStart(const std::string& pcPath);
// Documents that the send-audio mode turns into speech.
bool IsSpeakable(const std::string& pcPath);

// The progress tones: eight notes rising as a file goes out.
inline const char* const kToneNames[8] = {"C5", "D5", "E5", "F5", "G5", "A5", "B5", "C6"};
// The tone of a percentage: 100 plays the top note, like 99.
int ToneIndex(int percent);

// The percentage of a progress event. Without a total the running counter
// gives one (cycling once every hundred events) and grows by one.
int ProgressPercent(uint32_t done, uint32_t total, uint32_t& runningCounter);

// Deletes a temporary file when the send that made it returns.
class TempFileHolder {
 public:
  TempFileHolder() = default;
  ~TempFileHolder();
  TempFileHolder(const TempFileHolder&) = delete;
  TempFileHolder& operator=(const TempFileHolder&) = delete;
  void Hold(std::string path) { path_ = std::move(path); }
  const std::string& Path() const { return path_; }
  // Gives the file up without removing it; returns its path.
  std::string Release() { return std::exchange(path_, std::string()); }

 private:
  std::string path_;
};

}  // namespace send
