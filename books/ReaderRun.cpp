/*
 * Builds the argument vectors for an external reader program, starts it and waits for it in
 * slices. A caller makes a vector with one of the request functions and hands it to RunAndWait,
 * which gives back an exit code or -1. The text and range requests extend NavigationRequest, so
 * their first four arguments stay the same.
 */
#include "books/ReaderRun.h"

#include <algorithm>
#include <cstdio>

#include "platform/Process.h"

namespace books {

int RunAndWait(const std::vector<std::string>& argv, uint32_t timeoutMs, ReaderWaitHost* host, int sliceMs) {
  // A zero step would make the modulo below divide by zero.
  if (sliceMs <= 0) sliceMs = 1000;
  const int pid = platform::StartProcess(argv);
  if (pid < 0) return -1;
  // Only whole steps are waited.
  uint64_t remaining = timeoutMs - timeoutMs % static_cast<uint32_t>(sliceMs);
  int steps = 0;
  while (remaining > 0) {
    if (std::optional<int> code = platform::WaitForProcess(pid, sliceMs)) return *code;
    // Cancelling leaves the loop, not the function, so the last check and the kill below still
    // happen.
    if (host && !host->KeepAlive()) break;
    if (++steps % 3 == 0 && host) host->Tick();
    // The total is a multiple of the step, so this lands exactly on 0 and the unsigned count
    // cannot wrap.
    remaining -= static_cast<uint64_t>(sliceMs);
  }
  // It may have ended during the last events.
  if (std::optional<int> code = platform::WaitForProcess(pid, 0)) return *code;
  platform::KillProcess(pid);
  return -1;
}

void ReaderFiles::RemoveSendFiles() const {
  for (const std::string& file : {Navigation(), Audio(), Index(), Text()}) std::remove(file.c_str());
}

std::vector<std::string> NavigationRequest(const std::string& reader, const std::string& book,
                                           const std::string& base) {
  return {reader, book, "/qln", base};
}

std::vector<std::string> TextRequest(const std::string& reader, const std::string& book, const std::string& base) {
  std::vector<std::string> argv = NavigationRequest(reader, book, base);
  argv.push_back("/qltext");
  return argv;
}

std::vector<std::string> RangeRequest(const std::string& reader, const std::string& book, const std::string& base,
                                      int32_t fromId, int32_t throughId) {
  std::vector<std::string> argv = NavigationRequest(reader, book, base);
  argv.insert(argv.end(), {"/qlstart", std::to_string(fromId), "/qlthrough", std::to_string(throughId)});
  return argv;
}

std::vector<std::string> TitleRequest(const std::string& reader, const std::string& book, const std::string& base) {
  return {reader, book, "/qlt", base};
}

std::vector<std::string> PreviewTextRequest(const std::string& reader, const std::string& book,
                                            const std::string& base) {
  // Unlike in TextRequest, a value follows /qltext here.
  return {reader, book, "/qln", base, "/qltext", "16"};
}

}  // namespace books
