#include "send/BraillePages.h"

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

#include "core/ProgramUtilities.h"
#include "device/DeviceBinding.h"
#include "device/QbxEngine.h"
#include "platform/TextPath.h"
#include "send/SendRules.h"
#include "send/TextPreparation.h"

namespace send {
namespace {

constexpr size_t kExaminedBytes = 32768;
constexpr int kExaminedPages = 40;

bool IsRunCharacter(char c) { return c == '\r' || c == '\n' || (c >= '0' && c <= '9'); }

// The page number right before the form feed at `feed`: the run of line
// breaks and digits in front of it, read as a number (leading line breaks
// skipped, digits up to the first other character). A run that starts with
// a carriage return holds no number on the last line; 0 then, as for no run.
long NumberBeforeFeed(const std::string& text, size_t feed) {
  if (feed < 3) return 0;
  size_t start = feed;
  while (start > 0 && IsRunCharacter(text[start - 1])) --start;
  if (start == feed || text[start] == '\r') return 0;
  size_t i = start;
  while (i < feed && (text[i] == '\r' || text[i] == '\n')) ++i;
  long number = 0;
  for (; i < feed && text[i] >= '0' && text[i] <= '9'; ++i) {
    // A run of digits too long for a page number saturates instead of
    // overflowing.
    number = number > (LONG_MAX - 9) / 10 ? LONG_MAX / 10 : number * 10 + (text[i] - '0');
  }
  return number;
}

}  // namespace

BackTranslator TranslatorBackTranslation(QbxEngine* translator) {
  return [translator](const std::string& braille) { return BackTranslate(translator, braille); };
}

int16_t BraillePageOffset(const std::string& printText) {
  std::vector<long> numbers;
  size_t from = 0;
  for (int j = 0; j < kExaminedPages; ++j) {
    size_t feed = printText.find('\f', from);
    if (feed == std::string::npos) break;
    numbers.push_back(NumberBeforeFeed(printText, feed));
    from = feed + 1;
  }
  return PageOffsetFromNumbers(numbers);
}

int16_t PageOffsetFromNumbers(const std::vector<long>& printed) {
  std::array<long, kExaminedPages> numbers{};
  std::copy_n(printed.begin(), std::min(printed.size(), numbers.size()), numbers.begin());
  int first = -1;
  for (int j = 0; j < kExaminedPages; j += 2) {
    if (numbers[j] != 0) {
      first = j;
      break;
    }
  }
  if (first < 0) return 0;
  int taken = first;
  for (int j = first + 2; j < kExaminedPages; j += 2) {
    if (numbers[j] != 0 && numbers[j] != numbers[first] + (j - first)) {
      taken = j;
      break;
    }
  }
  // Kept as the 16-bit field the device stores.
  return static_cast<int16_t>(static_cast<uint16_t>(numbers[taken] - taken - 1));
}

int16_t GetBraillePageOffset(const std::string& pcPath, const BackTranslator& backTranslate) {
  std::string braille;
  if (!core::ProgramUtilities::ReadTextFile(pcPath, braille, kExaminedBytes)) return 0;
  core::ProgramUtilities::NormalizeLineEnds(braille);
  std::string print = backTranslate ? backTranslate(braille) : std::string();
  if (print.empty()) return 0;
  return BraillePageOffset(print);
}

int ApplyBraillePageOffset(device::DeviceBinding& device, const std::string& pcPath, const std::string& devicePath,
                           const BackTranslator& backTranslate) {
  if (!platform::EqualsNoCase(PcExtension(pcPath), ".brf")) return 1;
  int16_t offset = GetBraillePageOffset(pcPath, backTranslate);
  return device.SetExtendedWord(devicePath, offset) ? 1 : 0;
}

int ApplyPageOffset(device::DeviceBinding& device, const std::string& pcPath, const std::string& devicePath,
                    const BackTranslator& backTranslate, const PageNumberReader& readPageNumbers) {
  if (platform::EqualsNoCase(PcExtension(pcPath), ".brf"))
    return ApplyBraillePageOffset(device, pcPath, devicePath, backTranslate);
  std::vector<long> numbers;
  if (!readPageNumbers || !readPageNumbers(pcPath, numbers)) return 1;
  // A document without printed numbers counts its pages from 1, as a new
  // file on the device already does.
  const int16_t offset = PageOffsetFromNumbers(numbers);
  if (offset == 0) return 1;
  return device.SetExtendedWord(devicePath, offset) ? 1 : 0;
}

}  // namespace send
