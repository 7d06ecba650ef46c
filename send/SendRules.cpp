#include "send/SendRules.h"

#include <algorithm>
#include <cstdio>

#include "platform/TextPath.h"

namespace send {

std::string EncodeEntry(const BatchEntry& e) {
  return e.source + '\0' + e.deviceFolder + '\0' + (e.useEx ? "1" : "0");
}

BatchEntry DecodeEntry(const std::string& text) {
  BatchEntry e;
  size_t first = text.find('\0');
  // Without a NUL, find gives npos, so the whole text becomes the source and the folder stays
  // empty.
  e.source = text.substr(0, first);
  if (first != std::string::npos) {
    size_t second = text.find('\0', first + 1);
    e.deviceFolder = text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  }
  e.useEx = !text.empty() && text.back() == '1';
  return e;
}

namespace {

constexpr char32_t kEscape = 0xFF05;
constexpr char32_t kTrailingDot = 0xFF0E;
constexpr char32_t kTrailingBlank = 0x2420;
constexpr char kRefused[] = ":\\/*?\"<>|";
// Matches kRefused index for index; StandInOf and OriginalOf walk the two together, so a character
// added to one needs its partner at the same place in the other.
constexpr char32_t kRefusedStandIns[] = {0xFF1A, 0xFF3C, 0xFF0F, 0xFF0A, 0xFF1F, 0xFF02, 0xFF1C, 0xFF1E, 0xFF5C};

// One UTF-8 character at `pos`: its code point and length; a byte that does
// not start a well-formed character gives length 0.
char32_t DecodeAt(const std::string& s, size_t pos, size_t& length) {
  unsigned char c = static_cast<unsigned char>(s[pos]);
  length = 0;
  if (c < 0x80) {
    length = 1;
    return c;
  }
  // The lead byte gives the length. 0xC0, 0xC1 and bytes above 0xF4 start no well-formed character
  // and get 0, as do continuation bytes.
  size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  if (n == 0 || pos + n > s.size()) return 0;
  // The mask keeps the lead's payload bits: for three bytes 0xFF >> 4 is 0x0F. So E2 90 A0 starts
  // as 2, becomes 0x90 and then 0x2420.
  char32_t cp = c & (0xFF >> (n + 1));
  for (size_t i = 1; i < n; ++i) {
    unsigned char d = static_cast<unsigned char>(s[pos + i]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  // Two-byte overlong forms need no test here, because their leads 0xC0 and 0xC1 were refused
  // above.
  bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  length = n;
  return cp;
}

void Encode(char32_t cp, std::string& out) { platform::AppendUtf8(out, cp); }

// The stand-in of a refused character, or 0 when the card takes it as it is.
char32_t StandInOf(char32_t cp) {
  if ((cp >= 1 && cp < 0x20)) return 0x2400 + cp;
  if (cp == 0x7F) return 0x2421;
  for (size_t i = 0; i < sizeof kRefusedStandIns / sizeof kRefusedStandIns[0]; ++i) {
    if (cp == static_cast<unsigned char>(kRefused[i])) return kRefusedStandIns[i];
  }
  return 0;
}

// The character a stand-in stands for, or 0 when it is none.
char32_t OriginalOf(char32_t cp) {
  // The range ends before U+2420, which stands for a trailing blank and is handled below.
  if (cp >= 0x2401 && cp < 0x2420) return cp - 0x2400;
  if (cp == 0x2421) return 0x7F;
  if (cp == kTrailingDot) return '.';
  if (cp == kTrailingBlank) return ' ';
  for (size_t i = 0; i < sizeof kRefusedStandIns / sizeof kRefusedStandIns[0]; ++i) {
    if (cp == kRefusedStandIns[i]) return static_cast<unsigned char>(kRefused[i]);
  }
  return 0;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Gives the trailing run of dots and blanks their stand-ins.
std::string ProtectTrailing(std::string name) {
  // For "a. ." the last kept character is at 0, so keep is 1 and the three characters after it are
  // replaced. A name of only dots and blanks has none to keep and is replaced whole.
  size_t keep = name.find_last_not_of(". ");
  keep = keep == std::string::npos ? 0 : keep + 1;
  std::string tail = name.substr(keep);
  name.erase(keep);
  for (char c : tail) Encode(c == '.' ? kTrailingDot : kTrailingBlank, name);
  return name;
}

// Byte offsets where each character of a text starts, and the end.
std::vector<size_t> CharacterStarts(const std::string& s) {
  std::vector<size_t> starts;
  for (size_t pos = 0; pos < s.size();) {
    starts.push_back(pos);
    size_t length = 0;
    DecodeAt(s, pos, length);
    pos += length == 0 ? 1 : length;
  }
  starts.push_back(s.size());
  return starts;
}

}  // namespace

size_t CountCharacters(const std::string& text) { return CharacterStarts(text).size() - 1; }

std::string NewFolderDeviceName(const std::string& typed, std::string& problem) {
  problem.clear();
  const size_t b = typed.find_first_not_of(" \t\r\n\\/");
  // Nothing but blanks and separators gives an empty name with no problem text, unlike the
  // refusals below.
  if (b == std::string::npos) return {};
  const size_t e = typed.find_last_not_of(" \t\r\n\\/");
  const std::string name = typed.substr(b, e - b + 1);
  if (name.find_first_of("\\/") != std::string::npos) {
    problem = "A folder name cannot contain \\ or /. Make one folder at a time.";
    return {};
  }
  std::string device = MakeDeviceName(name);
  // The finished name is measured, not the typed one: a typed U+FF05 is escaped and counts as two.
  // A name too long is refused here, never shortened.
  if (CountCharacters(device) > kMaxDeviceName) {
    problem = "A folder name can have at most " + std::to_string(kMaxDeviceName) + " characters.";
    return {};
  }
  return device;
}

std::string MakeDeviceName(const std::string& pcName) {
  std::string out;
  for (size_t pos = 0; pos < pcName.size();) {
    size_t length = 0;
    char32_t cp = DecodeAt(pcName, pos, length);
    // A byte that is not UTF-8, or a NUL that would end the name at the
    // library's edge, is written as the escape and two hexadecimal digits.
    if (length == 0 || cp == 0) {
      static const char kHex[] = "0123456789ABCDEF";
      unsigned char b = static_cast<unsigned char>(pcName[pos]);
      Encode(kEscape, out);
      out += kHex[b >> 4];
      out += kHex[b & 15];
      ++pos;
      continue;
    }
    // Without the escape, a PC name holding U+FF1A and one holding ":" would both give U+FF1A.
    // With it the first becomes U+FF05 U+FF1A.
    if (cp == kEscape || OriginalOf(cp) != 0) {
      Encode(kEscape, out);
      Encode(cp, out);
    } else if (char32_t standIn = StandInOf(cp)) {
      Encode(standIn, out);
    } else {
      Encode(cp, out);
    }
    pos += length;
  }
  return ProtectTrailing(out);
}

std::string PcNameOfDeviceName(const std::string& deviceName) {
  std::string out;
  for (size_t pos = 0; pos < deviceName.size();) {
    size_t length = 0;
    char32_t cp = DecodeAt(deviceName, pos, length);
    if (length == 0) {  // not made by MakeDeviceName: kept as it is
      out += deviceName[pos++];
      continue;
    }
    pos += length;
    if (cp == kEscape && pos < deviceName.size()) {
      size_t nextLength = 0;
      char32_t next = DecodeAt(deviceName, pos, nextLength);
      if (nextLength != 0 && (next == kEscape || OriginalOf(next) != 0)) {
        Encode(next, out);
        pos += nextLength;
        continue;
      }
      if (pos + 1 < deviceName.size() && HexValue(deviceName[pos]) >= 0 && HexValue(deviceName[pos + 1]) >= 0) {
        out += static_cast<char>(HexValue(deviceName[pos]) * 16 + HexValue(deviceName[pos + 1]));
        pos += 2;
        continue;
      }
    }
    char32_t original = OriginalOf(cp);
    Encode(original ? original : cp, out);
  }
  return out;
}

// Shortening comes last, because escapes can make the name longer than the identifier.
std::string BookDeviceName(const std::string& identifier) { return ShortenDeviceName(MakeDeviceName(identifier)); }

std::string ShortenDeviceName(const std::string& name) {
  std::vector<size_t> starts = CharacterStarts(name);
  size_t count = starts.size() - 1;
  if (count <= kMaxDeviceName) return name;
  // With 130 characters and the last "." at index 126, the surplus is 7: characters 119 to 125 go,
  // and 119 before the cut plus 4 from the "." on make 123.
  size_t surplus = count - kMaxDeviceName;
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return ProtectTrailing(name.substr(0, starts[kMaxDeviceName]));
  // The "." is one byte, so it starts a character: its index among them.
  size_t dotIndex = static_cast<size_t>(std::lower_bound(starts.begin(), starts.end(), dot) - starts.begin());
  size_t start = dotIndex >= surplus ? dotIndex - surplus : 0;
  return name.substr(0, starts[start]) + name.substr(starts[start + surplus]);
}

namespace {
std::string LowerExtension(const std::string& path) { return platform::ToLowerAscii(PcExtension(path)); }
}  // namespace

std::string PcExtension(const std::string& pcPath) {
  std::string name = platform::NativeNamePart(pcPath);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool IsNoteFile(const std::string& pcPath) {
  std::string ext = LowerExtension(pcPath);
  return ext == ".txt" || ext == ".htm" || ext == ".html";
}

// "ncc.html" also passes IsNoteFile, so a caller that must tell the two apart has to ask here as
// well.
bool IsTalkingBookStart(const std::string& pcPath) {
  return platform::ToLowerAscii(platform::NativeNamePart(pcPath)) == "ncc.html" ||
         LowerExtension(pcPath) == ".opf";
}

bool IsSpeakable(const std::string& pcPath) {
  std::string ext = LowerExtension(pcPath);
  return ext == ".txt" || ext == ".brf" || ext == ".brl" || ext == ".doc" || ext == ".docx" || ext == ".odt" ||
         ext == ".fodt" || ext == ".epub" || ext == ".pdf" || ext == ".md" || ext == ".markdown";
}

int ToneIndex(int percent) {
  // Each note covers 12.5 percent: 12 gives 120 / 125 = 0, 13 gives 1 and 99 gives 7. Without the
  // first step 100 would wrap to the lowest note.
  unsigned p = static_cast<unsigned>(percent == 100 ? 99 : percent) % 100u;
  return static_cast<int>(p * 10 / 125);
}

int ProgressPercent(uint32_t done, uint32_t total, uint32_t& runningCounter) {
  // Working in double keeps done * 100 from overflowing 32 bits on large files.
  if (total != 0) return static_cast<int>(static_cast<double>(done) * 100.0 / static_cast<double>(total));
  return static_cast<int>(runningCounter++ % 100);
}

TempFileHolder::~TempFileHolder() {
  // The path is empty after Release, so a file given up is left alone. The result of the removal
  // is ignored.
  if (!path_.empty()) std::remove(path_.c_str());
}

}  // namespace send
