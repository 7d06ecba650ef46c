// A DAISY 2.02 book from one input: ncc.html, the text document and the
// SMIL files of the test books (s0.smil ... s3.smil), read as tlr reads it.
#include "ReaderFuzz.h"

namespace {

const char* const kFiles[] = {"ncc.html", "content.html", "s0.smil", "s1.smil", "s2.smil", "s3.smil"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::FuzzBook(data, size, "book202", kFiles, "ncc.html");
}
