#pragma once
// "--help" and "--version", which every program of the product answers
// before it looks at anything else on its command line: the usage or the
// version goes to standard output and the program ends with 0, having done
// nothing else. Header only, so that the small tools that link nothing of
// ours can use it too.
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace platform {

enum class InfoRequest { None, Help, Version };

// The first "--help" ("-h", "/?") or "--version" among the arguments.
inline InfoRequest FindInfoRequest(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "/?") == 0) {
      return InfoRequest::Help;
    }
    if (std::strcmp(arg, "--version") == 0) return InfoRequest::Version;
  }
  return InfoRequest::None;
}

// Answers a request for help or the version: the `help` texts in order, or
// "`program` `version`", go to standard output. True when it answered; the
// program then ends with 0.
inline bool AnswerInfoRequest(int argc, char** argv, std::initializer_list<const char*> help, const char* program,
                              const char* version) {
  switch (FindInfoRequest(argc, argv)) {
    case InfoRequest::Help:
      for (const char* text : help) std::fputs(text, stdout);
      return true;
    case InfoRequest::Version:
      std::printf("%s %s\n", program, version);
      return true;
    case InfoRequest::None:
      break;
  }
  return false;
}

}  // namespace platform
