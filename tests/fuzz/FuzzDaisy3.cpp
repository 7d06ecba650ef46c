// A DAISY 3 book from one input: the package, the NCX, the DTBook text and
// the SMIL files of the test books (s0.smil ... s3.smil), read as tlr reads it.
#include "ReaderFuzz.h"

namespace {

const char* const kFiles[] = {"book.opf", "book.ncx", "book.xml", "s0.smil", "s1.smil", "s2.smil", "s3.smil"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::FuzzBook(data, size, "book3", kFiles, "book.opf");
}
