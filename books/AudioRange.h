#pragma once
// The part of a protected audio book (".aa") that goes to the card, in steps
// of five minutes: the rules of the audio range dialog without its window,
// and ChooseAudioRange, which the per-file send asks before it sends such a
// book. Every value is a byte position or length in the source file.
#include <cstdint>
#include <string>
#include <vector>

#include "device/DvLink.h"

namespace core {
class Prompter;
}

namespace books {

inline constexpr uint32_t kAudioStep = 1200000;          // five minutes of the source
inline constexpr uint32_t kAudioSpaceReserve = 524288;   // kept free on the card
inline constexpr uint32_t kLongestAudioRange = 268435455;

class AudioRange {
 public:
  struct Entry {
    std::string text;
    uint32_t value = 0;  // raw bytes of the source
  };

  // `record`: the extended attributes of the copy already on the device (all
  // zero when none), with the source's size at `sourceSize`. `freeSpace`: the
  // card's free bytes plus that copy's size, which the send replaces.
  AudioRange(std::string fileName, uint64_t freeSpace, double speedFactor, const DvAttributesEx& record);

  // "File: NAME", the dialog's first line.
  std::string FileLine() const { return "File: " + fileName_; }
  // Whether one step fits; false after a message.
  bool CheckSpace(core::Prompter& prompter) const;
  // The whole file fits and the device does not hold it: sent without asking.
  bool SendsWholeFile() const;

  // The start list and the entry selected first ("Current position" when
  // offered, else "Beginning").
  const std::vector<Entry>& Starts() const { return starts_; }
  int InitialStart() const { return initialStart_; }
  // The lengths for a start entry; the last is the one selected.
  std::vector<Entry> LengthsFor(int startEntry) const;
  // "800.0 KB selected", or empty without a length.
  std::string StatusText(int startEntry, int lengthEntry) const;
  // OK: start and length from the entries (the first of a list when none is
  // selected). False when there is no length to send.
  bool Accept(int startEntry, int lengthEntry);

  uint64_t MaximumLength() const { return maximumLength_; }
  uint32_t SourceSize() const { return record_.sourceSize; }

  // Results: start, and length with -1 for "to the end of the file".
  uint32_t start = 0;
  int64_t length = -1;

 private:
  void FillStarts();

  std::string fileName_;
  uint64_t freeSpace_;
  double speedFactor_;
  DvAttributesEx record_;
  uint64_t maximumLength_ = 0;
  std::vector<Entry> starts_;
  int initialStart_ = 0;
};

// What ChooseAudioRange needs from the device and from the window.
class AudioRangeHost {
 public:
  virtual ~AudioRangeHost() = default;
  // The extended attributes of a device file; false when they cannot be read.
  virtual bool ReadRecord(const std::string& devicePath, DvAttributesEx& record) = 0;
  // The card's free bytes; false when they cannot be read.
  virtual bool FreeSpace(uint64_t& bytes) = 0;
  // Shows the dialog for the range; true on OK (start and length then set).
  virtual bool ShowDialog(AudioRange& range) = 0;
  // Tells the user of a failure through the window's messages, which a
  // quiet send keeps silent.
  virtual void ShowMessage(const std::string& text) = 0;
};

// Asks which part of the ".aa" file `source` goes to `devicePath`. True to
// send it with `start` and `length` (-1: to the end), false to skip the file.
bool ChooseAudioRange(const std::string& source, const std::string& devicePath, double speedFactor,
                      AudioRangeHost& host, core::Prompter& prompter, uint32_t& start, int64_t& length);

}  // namespace books
