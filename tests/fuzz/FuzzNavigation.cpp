// What tlr makes of a book's timing for its navigation file and audio
// ranges: its command line, the SMIL files that time the points of a fixed
// DAISY 2.02 navigation centre, the plan of the points, and the identifier
// made fit for the device. The input holds the command line (one argument a
// line), the book's identifier and s0.smil ... s3.smil.
#include <cstring>

#include "ReaderCommand.h"
#include "ReaderFuzz.h"
#include "send/SendRules.h"

namespace {

// The test books' navigation centre: a title, four headings and a page,
// each linking to an element of its section's SMIL file.
constexpr char kNcc[] =
    "<html><head><title>A Small Book</title><meta name=\"dc:identifier\" content=\"urn:test:book-1\"/></head>\n"
    "<body><h1 class=\"title\"><a href=\"s0.smil#th0\">A Small Book</a></h1>\n"
    "<span class=\"page-normal\"><a href=\"s1.smil#tp1\">1</a></span>\n"
    "<h1><a href=\"s1.smil#th1\">Chapter One</a></h1>\n"
    "<h2><a href=\"s2.smil#th2\">Part One A</a></h2>\n"
    "<h1><a href=\"S3.SMIL#th3\">Chapter Two</a></h1>\n"
    "</body></html>\n";

constexpr char kContent[] =
    "<html><body><h1 id=\"ch0\">A Small Book</h1><p id=\"cb0\">By the test suite.</p>\n"
    "<span class=\"page-normal\" id=\"cp1\">1</span><h1 id=\"ch1\">Chapter One</h1><p id=\"cb1\">Begins.</p>\n"
    "<h2 id=\"ch2\">Part One A</h2><p id=\"cb2\">A part.</p><h1 id=\"ch3\">Chapter Two</h1><p id=\"cb3\">Ends.</p>\n"
    "</body></html>\n";

const std::string& BookFolder() {
  static const std::string folder = [] {
    std::string f = fuzz::WorkFolder() + "/navbook";
    fuzz::WriteFile(f + "/ncc.html", kNcc);
    fuzz::WriteFile(f + "/content.html", kContent);
    fuzz::WriteBookAudio(f);
    return f;
  }();
  return folder;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool IsValidUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

void CheckDeviceName(const std::string& identifier) {
  // The whole identifier by the one name rule: nothing refused, and it comes back.
  const std::string whole = send::MakeDeviceName(identifier);
  if (send::PcNameOfDeviceName(whole) != identifier) fuzz::Fail("the device name rule is reversible");
  const std::string name = send::BookDeviceName(identifier);
  if (send::CountCharacters(name) > send::kMaxDeviceName) fuzz::Fail("a device name is at most 123 characters");
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", c)) fuzz::Fail("a device name has no refused character");
  }
  if (!name.empty() && (name.back() == '.' || name.back() == ' '))
    fuzz::Fail("a device name does not end with a dot or a blank");
  if (!IsValidUtf8(name)) fuzz::Fail("a device name is valid UTF-8 and never cut between characters");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> files = fuzz::SplitFiles(data, size, 6);
  reader::ReaderRequest request;
  std::string error;
  const bool understood = reader::ParseReaderArguments(Lines(files[0]), request, error);
  CheckDeviceName(files[1]);

  for (int i = 0; i < 4; ++i) fuzz::WriteFile(BookFolder() + "/s" + std::to_string(i) + ".smil", files[2 + i]);
  reader::Book book;
  if (!reader::LoadBook(BookFolder(), book, error)) fuzz::Fail("the fixed navigation centre loads");
  book.identifier = files[1];
  reader::Timeline timeline;
  if (!reader::BuildTimeline(book, timeline, error)) return 0;
  const size_t lines = understood && request.kind == reader::RequestKind::Text ? request.textLines : 0;
  reader::BookText text;
  if (!reader::ExtractText(book, timeline, lines, text, error)) return 0;
  fuzz::CheckText(text, lines);
  reader::NavigationPlan plan;
  if (!reader::PlanNavigation(book, timeline, &text, plan, error)) return 0;
  fuzz::CheckPlan(book, plan);
  reader::FormatIndex(book, timeline, plan);
  if (understood && request.kind == reader::RequestKind::Range) {
    uint64_t first = 0, last = 0;
    if (reader::FindRange(plan, request.fromId, request.throughId, first, last, error) && last <= first)
      fuzz::Fail("a found range holds at least one frame");
  }
  return 0;
}
