#pragma once
// The range dialogs of a book send as the controller sees them: the wx
// dialogs implement this, tests give scripted ones. A dialog that is open
// closes as Cancel when the device goes away, or when the medium that holds
// its book leaves.
#include <string>

#include "books/AudioRange.h"
#include "books/BookRange.h"

namespace books {

class BookDialogs {
 public:
  virtual ~BookDialogs() = default;
  // The talking book's From and Through points; true when a range was taken
  // (the range's results are then set).
  virtual bool ChooseBookRange(BookRange& range) = 0;
  // The start and length of a protected audio book; true on OK.
  virtual bool ChooseAudioRange(AudioRange& range) = 0;
  // The device went away: an open range dialog closes.
  virtual void DeviceGone() = 0;
  // The medium of the volume mounted at `root` left: an open book range
  // dialog closes when its book lay in that folder.
  virtual void MediumLeft(const std::string& root) = 0;
};

}  // namespace books
