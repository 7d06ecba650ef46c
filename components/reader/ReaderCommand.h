#pragma once
// The reader's command line and the requests it runs:
//   tlr BOOK /qln BASE                          BASE.nav and BASE.tli
//   tlr BOOK /qln BASE /qltext [N]              BASE.txt (N: at most N lines)
//   tlr BOOK /qln BASE /qlstart ID /qlthrough ID  BASE.mp3
//   tlr BOOK /qlt BASE                          BASE_title.txt (and BASE_title.mp3)
//   tlr --help | --version
// Exit code 0 on success, 1 when the book cannot be read or the request
// fails, 2 for a command line that is not understood.
#include <cstdint>
#include <string>
#include <vector>

namespace reader {

enum class RequestKind { Help, Version, Navigation, Text, Range, Title };

struct ReaderRequest {
  RequestKind kind = RequestKind::Help;
  std::string book;
  std::string base;
  size_t textLines = 0;  // 0: the whole text
  int64_t fromId = -1;
  int64_t throughId = -1;
};

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

bool ParseReaderArguments(const std::vector<std::string>& args, ReaderRequest& request, std::string& error);

// Runs a book request (not Help or Version). Returns the exit code; `error`
// holds the message of a failure.
int RunReaderRequest(const ReaderRequest& request, std::string& error);

std::string ReaderHelpText();

}  // namespace reader
