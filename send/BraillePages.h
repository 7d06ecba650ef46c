#pragma once
// Page numbers of a braille-ready file (".brf"), and of a document of printed
// pages (PDF): how the numbers printed on its pages relate to the pages
// themselves, stored on the device so that the Quillet announces the book's
// own page numbers. No wx.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QbxEngine;
namespace device {
class DeviceBinding;
}

namespace send {

// Turns braille text back into print; an empty result means it could not.
using BackTranslator = std::function<std::string(const std::string& braille)>;

// Back-translation through the braille translator: empty without one, and
// when it answers with an error.
BackTranslator TranslatorBackTranslation(QbxEngine* translator);

// The offset from back-translated text whose pages end in form feeds: the
// number at the foot of a page (the digits right before its form feed) is
// compared over the first 40 pages; only even page indexes decide, and a
// numbering that restarts (as after preliminary pages) counts from the
// restart. Page p (from 0) then carries braille page p + 1 + offset. 0 when
// no page has a number.
int16_t BraillePageOffset(const std::string& printText);

// The same rule over the numbers printed on a document's first pages
// (numbers[j] for page j, 0 for a page without one; only the first 40 count).
int16_t PageOffsetFromNumbers(const std::vector<long>& numbers);

// The offset of the file at `pcPath`, read from its first 32768 bytes; 0 when
// it cannot be read or the back-translation gives nothing.
int16_t GetBraillePageOffset(const std::string& pcPath, const BackTranslator& backTranslate);

// After a ".brf" (any case) was sent as text: stores its offset in the device
// file's extended attributes. 1 on success and for every other kind of file
// (nothing is done); 0 when the device library failed to read or write the
// attributes.
int ApplyBraillePageOffset(device::DeviceBinding& device, const std::string& pcPath, const std::string& devicePath,
                           const BackTranslator& backTranslate);

// The numbers printed on a document's first pages, as its filter finds them
// (TextPreparation::ReadPageNumbers); false when its kind has no pages.
using PageNumberReader = std::function<bool(const std::string& pcPath, std::vector<long>& numbers)>;

// After a file was sent as text: a braille-ready file as above; a document
// of printed pages (a PDF, whose text marks its pages with form feeds) gets
// the offset that makes the device announce its printed numbers, when they
// differ from the pages counted from 1. 1 on success and when there is
// nothing to store; 0 when the device library failed.
int ApplyPageOffset(device::DeviceBinding& device, const std::string& pcPath, const std::string& devicePath,
                    const BackTranslator& backTranslate, const PageNumberReader& readPageNumbers);

}  // namespace send
