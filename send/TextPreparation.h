#pragma once
// Documents as plain text for speech and the preview: each file is read by
// the filter plug-in its extension names (device/FilterPlugin.h), loaded
// from the program folder for the one call; braille text is turned back
// into print by the braille translator. No wx.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "device/DvLink.h"

class QbxEngine;

namespace send {

// The plug-in for a PC file, by its extension in lower case: ".brf" and
// ".brl" CvBrlBack.so, ".txt" CvPlain.so, anything else CvWord.so.
std::string FilterPluginName(const std::string& pcPath);

// The filter's buffer: twice the file's size, at most 8 MiB, and at least
// the one byte an empty text's NUL needs.
inline constexpr uint32_t kMaxFilterBuffer = 8u << 20;
uint32_t FilterBufferSize(uint64_t fileSize);

// The text the device gets for a document that is converted to text on the
// way (every kind a document filter reads, device/FilterPlugin.h; any case): the extension
// the device reads as text.
bool IsConvertedToText(const std::string& pcPath);
// A device name (already made by MakeDeviceName) with its extension
// replaced by ".txt"; a name without one gets ".txt" added.
std::string TextDeviceName(const std::string& deviceName);

class TextPreparation {
 public:
  // tell shows a message to the user (nothing in quiet mode).
  TextPreparation(std::string programFolder, std::function<void(const std::string&)> tell)
      : programFolder_(std::move(programFolder)), tell_(std::move(tell)) {}

  // The file's plain UTF-8 text, as its filter gives it; the caller makes it
  // speech text. A text too long for the buffer is cut, and the user is told
  // "<path> was too large and was truncated." once. False when the file's
  // size cannot be read, memory runs out, the plug-in or its entry point is
  // missing, or the filter fails; text is then unchanged, and a filter that
  // says why it refused the file has the user told so.
  bool ReadFilteredText(const std::string& pcPath, const DvSendOptions* options, std::string& text);

  // The numbers printed on the document's first pages, from its filter
  // (FILTER_PAGES_NAME). False for a kind without printed pages (its filter
  // does not offer them) and when the filter fails.
  bool ReadPageNumbers(const std::string& pcPath, std::vector<long>& numbers) const;

 private:
  std::string programFolder_;
  std::function<void(const std::string&)> tell_;
};

// Braille text back to print; empty when there is no translator or it fails.
std::string BackTranslate(QbxEngine* translator, const std::string& braille);

}  // namespace send
