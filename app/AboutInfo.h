#pragma once
// What the About box and the library information window say, worded without
// a window: the versions of the program, the reader, the audio engine and its
// encoder, the engine's notice and the connected Quillet's firmware and
// serial number; and the device library's description of itself.
#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct AboutFacts {
  std::string programLine;      // GetVersionText: "Quillet Transfer version 1.0.0.0", or empty
  bool readerVersionKnown = false;
  uint32_t readerMs = 0, readerLs = 0;  // the reader program's file version
  uint32_t engineHigh = 0, engineLow = 0;
  uint32_t encoderVersion = 0;  // major << 16 | minor
  std::string engineNotice;
  std::string firmwareVersion;  // empty without a device
  uint32_t serialNumber = 0;    // 0 without a device
};

// One line of the About box: its control id and its text.
struct AboutLine {
  int id;
  std::string text;
};

inline constexpr int kAboutDialogId = 100;
inline constexpr char kAboutCaption[] = "About Quillet Transfer";
inline constexpr char kLibraryInfoCaption[] = "DLL Information";

// The lines in the box's order; the firmware line is left out when the
// device gave no version, the serial line when its number is 0.
std::vector<AboutLine> AboutLines(const AboutFacts& facts);

// The library information: the program line, an empty line, then the
// library's text with its line ends made the platform's ("\n").
std::string LibraryInfoText(const std::string& programLine, const std::string& libraryText);

}  // namespace app
