// A DAISY 3 book from one input: the package, the NCX, the DTBook text and
// the SMIL files of the test books (s0.smil ... s3.smil), read as tlr reads it.
#include "ReaderFuzz.h"

namespace {

const char* const kFiles[] = {"book.opf", "book.ncx", "book.xml", "s0.smil", "s1.smil", "s2.smil", "s3.smil"};
constexpr size_t kFileCount = sizeof kFiles / sizeof kFiles[0];

const std::string& BookFolder() {
  static const std::string folder = [] {
    std::string f = fuzz::WorkFolder() + "/book3";
    fuzz::WriteBookAudio(f);
    return f;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> files = fuzz::SplitFiles(data, size, kFileCount);
  for (size_t i = 0; i < kFileCount; ++i) fuzz::WriteFile(BookFolder() + "/" + kFiles[i], files[i]);
  fuzz::ReadWholeBook(BookFolder() + "/book.opf", 3);
  return 0;
}
