#pragma once
// Runs a helper program with an argument vector (never through a shell, so
// a file name cannot change what runs) and collects its standard output,
// within a time and a size limit.
#include <string>
#include <vector>

namespace filters {

struct ChildResult {
  bool started = false;
  bool finished = false;  // ended by itself within the time, exit code 0
  bool tooLarge = false;  // the output passed the limit; the program was stopped
  int exitCode = -1;      // the code it ended with by itself; -1 when it was stopped or killed by a signal
};

ChildResult RunForOutput(const std::vector<std::string>& argv, std::string& output, size_t outputLimit,
                         int timeoutMs);

}  // namespace filters
