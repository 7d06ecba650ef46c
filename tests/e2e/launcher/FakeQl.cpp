// A stand-in for ql in the launcher's end-to-end tests: it appends its
// arguments (tab-separated, one start a line) to $QLL_TEST_RECORD. Started
// without arguments it holds ql's single-instance lock until it is ended,
// as a first ql would. Its version note asks the launcher to log.
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "platform/SingleInstance.h"

int main(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) line += (i > 1 ? "\t" : "") + std::string(argv[i]);
  if (const char* record = std::getenv("QLL_TEST_RECORD")) std::ofstream(record, std::ios::app) << line << "\n";
  if (argc > 1) return 0;
  platform::InstanceLock lock(platform::kTransferInstanceName);
  if (lock.AlreadyExisted()) return 0;
  for (;;) pause();
}
