// tlr, the talking-book reader: reads DAISY 2.02 and DAISY 3 books and
// writes their navigation, text, audio ranges and title for Quillet Transfer.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "ReaderCommand.h"

// Answers help and version requests directly and hands the others to RunReaderRequest, whose
// result becomes the exit code. Errors go to stderr, prefixed with the program's name.
int main(int argc, char** argv) {
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    reader::ReaderRequest request;
    std::string error;
    if (!reader::ParseReaderArguments(args, request, error)) {
      std::fprintf(stderr, "tlr: %s\n", error.c_str());
      return reader::kExitUsage;
    }
    if (request.kind == reader::RequestKind::Help) {
      std::fputs(reader::ReaderHelpText().c_str(), stdout);
      return reader::kExitOk;
    }
    if (request.kind == reader::RequestKind::Version) {
      std::printf("Tomeline Reader version %s\n", TLR_VERSION);
      return reader::kExitOk;
    }
    int code = reader::RunReaderRequest(request, error);
    // A failure that leaves the message empty still gets a line on stderr.
    if (code != reader::kExitOk) std::fprintf(stderr, "tlr: %s\n", error.empty() ? "The request failed." : error.c_str());
    return code;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tlr: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "tlr: unexpected failure\n");
  }
  // Reached only after a caught exception, since every path through the try block returns.
  return reader::kExitFailed;
}
