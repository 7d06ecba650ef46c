#pragma once
// Talking books on the PC: which file is a book's entry file, finding the
// book in a folder (the root of a disc), and the names the book gets on the
// device.
#include <cstdint>
#include <string>

#include "books/Navigation.h"

namespace books {

// Whether a PC path names a book's entry file: "ncc.html" (DAISY 2.02) or a
// package file ".opf" (DAISY 3), in any letter case; trailing "/" ignored.
bool IsTalkingBookFile(const std::string& pcPath);

// The entry file of the book in `folder`: its "ncc.html" (a file), else its
// only ".opf" file; empty when there is none or more than one ".opf".
std::string FindBookInFolder(const std::string& folder);

// The speed factor of the audio written to the device: the playback-speed
// change when time compression is on, else 1.
double SpeedFactor(long tsm, long tsmScale);

// The title of an audio range on the device: "FROM through THROUGH", after
// the book's title unless that title is empty or the From label (letter case aside).
std::string RangeTitle(const std::string& bookTitle, const std::string& fromLabel, const std::string& throughLabel);

// The page offset of a range: the first page number minus 1 when the book
// told its pages, else 0.
int16_t PageOffset(const BookInfo& info);

}  // namespace books
