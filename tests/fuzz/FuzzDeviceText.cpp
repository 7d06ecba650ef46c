// Text for the device (CR LF line ends, folded paragraphs joined, section marks),
// as the device library writes it from a file read piece by piece. Whatever
// the text, converting it in pieces gives what converting it whole gives,
// every line end is CR LF, and a section mark stands only at a line's start.
#include "FuzzSupport.h"
#include "TextPieces.h"
#include "device/DvLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte chooses the form, the size of the pieces and whether the
  // wrap width is found from a sample shorter than the text.
  dvlink::TextOptions options;
  options.lineOriented = (data[0] & 1) != 0;
  options.markers = {"Chapter", "Part", "\xC3\x89tude", "x"};
  const size_t piece = 1 + (data[0] >> 2) % 64;
  if (data[0] & 2) options.wrapSample = 1 + (data[0] >> 2);
  const std::string raw(reinterpret_cast<const char*>(data) + 1, size - 1);

  const std::string whole = dvlink::PrepareText(raw, options);
  if (dvlink::PreparedInPieces(raw, options, piece) != whole) fuzz::Fail("the text in pieces differs from the text whole");
  for (size_t i = 0; i < whole.size(); ++i) {
    if (whole[i] == '\n' && (i == 0 || whole[i - 1] != '\r')) fuzz::Fail("a line feed without its carriage return");
    if (whole[i] == '\r' && (i + 1 == whole.size() || whole[i + 1] != '\n')) fuzz::Fail("a carriage return alone");
    if (whole[i] == DV_SECTION_MARK && i != 0 && whole[i - 1] != '\n') fuzz::Fail("a section mark inside a line");
  }
  return 0;
}
