// A DAISY 2.02 book from one input: ncc.html, the text document and the
// SMIL files of the test books (s0.smil ... s3.smil), read as tlr reads it.
#include "ReaderFuzz.h"

namespace {

const char* const kFiles[] = {"ncc.html", "content.html", "s0.smil", "s1.smil", "s2.smil", "s3.smil"};
constexpr size_t kFileCount = sizeof kFiles / sizeof kFiles[0];

const std::string& BookFolder() {
  static const std::string folder = [] {
    std::string f = fuzz::WorkFolder() + "/book202";
    fuzz::WriteBookAudio(f);
    return f;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> files = fuzz::SplitFiles(data, size, kFileCount);
  // Every file is written each time, so the set of existing files stays the
  // same and the reader's lookup of names stays true between inputs.
  for (size_t i = 0; i < kFileCount; ++i) fuzz::WriteFile(BookFolder() + "/" + kFiles[i], files[i]);
  fuzz::ReadWholeBook(BookFolder() + "/ncc.html", 3);
  return 0;
}
