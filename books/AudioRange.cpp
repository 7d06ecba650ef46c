#include "books/AudioRange.h"

#include <algorithm>

#include "core/ProgramUtilities.h"
#include "books/Navigation.h"
#include "platform/TextPath.h"

namespace books {

using core::ProgramUtilities;

namespace {

std::string Minutes(uint64_t steps) { return std::to_string(5 * steps) + " minutes"; }

}  // namespace

AudioRange::AudioRange(std::string fileName, uint64_t freeSpace, double speedFactor, const DvAttributesEx& record)
    : fileName_(std::move(fileName)), freeSpace_(freeSpace), speedFactor_(speedFactor), record_(record) {
  uint64_t usable = freeSpace_ > kAudioSpaceReserve ? freeSpace_ - kAudioSpaceReserve : 0;
  maximumLength_ = RawValue(static_cast<uint32_t>(std::min<uint64_t>(usable, kLongestAudioRange)), speedFactor_);
  FillStarts();
}

bool AudioRange::CheckSpace(core::Prompter& prompter) const {
  if (freeSpace_ >= uint64_t{ScaledValue(kAudioStep, speedFactor_)} + kAudioSpaceReserve) return true;
  core::ProgramUtilities::ShowMessageBox(
      prompter, "There is not enough space on your flash card\nfor a file from Audible.");
  return false;
}

bool AudioRange::SendsWholeFile() const { return record_.size == 0 && record_.sourceSize <= maximumLength_; }

void AudioRange::FillStarts() {
  starts_.clear();
  uint64_t size = record_.sourceSize;
  // The five-minute marks strictly inside the file.
  uint64_t marks = size / kAudioStep;
  if (marks > 0 && size % kAudioStep == 0) --marks;
  // Where the device is reading in the source; not offered beyond the second-last mark.
  uint64_t current = 0;
  if (marks != 0) {
    current = uint64_t{RawValue(record_.readingPosition, speedFactor_)} + record_.audioStart;
    if (current > (marks - 1) * kAudioStep) current = 0;
  }
  starts_.push_back({"Beginning", 0});
  initialStart_ = 0;
  for (uint64_t k = 1; k <= marks; ++k) {
    starts_.push_back({Minutes(k), static_cast<uint32_t>(k * kAudioStep)});
    if (current != 0 && current >= k * kAudioStep && current < (k + 1) * kAudioStep) {
      starts_.push_back({"Current position", static_cast<uint32_t>(current)});
      initialStart_ = static_cast<int>(starts_.size()) - 1;
    }
  }
}

std::vector<AudioRange::Entry> AudioRange::LengthsFor(int startEntry) const {
  std::vector<Entry> lengths;
  if (startEntry < 0 || static_cast<size_t>(startEntry) >= starts_.size()) return lengths;
  uint64_t s = starts_[static_cast<size_t>(startEntry)].value;
  uint64_t size = record_.sourceSize;
  uint64_t available = std::min<uint64_t>(maximumLength_, size > s ? size - s : 0);
  for (uint64_t k = 1; k <= available / kAudioStep; ++k)
    lengths.push_back({Minutes(k), static_cast<uint32_t>(k * kAudioStep)});
  if (s + available >= size) lengths.push_back({"End", static_cast<uint32_t>(available)});
  return lengths;
}

std::string AudioRange::StatusText(int startEntry, int lengthEntry) const {
  std::vector<Entry> lengths = LengthsFor(startEntry);
  if (lengthEntry < 0 || static_cast<size_t>(lengthEntry) >= lengths.size()) return {};
  uint32_t bytes = std::min(lengths[static_cast<size_t>(lengthEntry)].value, record_.sourceSize);
  // kAudioStep bytes of the source are five minutes; a faster speed plays them sooner.
  const double seconds = double(bytes) * 300.0 / kAudioStep / (speedFactor_ > 0 ? speedFactor_ : 1.0);
  return core::ProgramUtilities::FormatSize(ScaledValue(bytes, speedFactor_)) + " selected, " +
         core::ProgramUtilities::FormatListeningTime(static_cast<uint64_t>(seconds)) + " of listening";
}

bool AudioRange::Accept(int startEntry, int lengthEntry) {
  if (startEntry < 0 || static_cast<size_t>(startEntry) >= starts_.size()) startEntry = 0;
  std::vector<Entry> lengths = LengthsFor(startEntry);
  if (lengths.empty()) return false;
  if (lengthEntry < 0 || static_cast<size_t>(lengthEntry) >= lengths.size()) lengthEntry = 0;
  start = starts_[static_cast<size_t>(startEntry)].value;
  length = lengths[static_cast<size_t>(lengthEntry)].value;
  if (start == 0 && length == record_.sourceSize) length = -1;
  return true;
}

bool ChooseAudioRange(const std::string& source, const std::string& devicePath, double speedFactor,
                      AudioRangeHost& host, core::Prompter& prompter, uint32_t& start, int64_t& length) {
  uint64_t sourceSize = 0;
  if (!core::ProgramUtilities::ReadFileSize(source, sourceSize)) {
    host.ShowMessage("Error getting source file size.");
    return false;
  }
  DvAttributesEx record{};
  if (!host.ReadRecord(devicePath, record)) record = DvAttributesEx{};
  if (sourceSize == 0) {
    start = 0;
    length = -1;
    return true;
  }
  // The record holds 32-bit sizes: a larger source is offered up to that size.
  record.sourceSize = static_cast<uint32_t>(std::min<uint64_t>(sourceSize, UINT32_MAX));
  uint64_t free = 0;
  if (!host.FreeSpace(free)) free = 0;
  free += record.size;
  AudioRange range(platform::NativeNamePart(source), free, speedFactor, record);
  if (!range.CheckSpace(prompter)) return false;
  if (range.SendsWholeFile()) {
    start = 0;
    length = -1;
    return true;
  }
  if (!host.ShowDialog(range)) return false;
  start = range.start;
  length = range.length;
  return true;
}

}  // namespace books
