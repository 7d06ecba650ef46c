#pragma once
// What TNE and a tne-worker process say to each other over their socket
// (native byte order: both ends are the same build on the same machine).
//
//   worker -> TNE  Hello once, when its speech library is ready
//   TNE -> worker  Job, then Job::textBytes of UTF-8 text; any number
//   worker -> TNE  ResultHeader, then sampleCount 16-bit samples; one a job,
//                  in the order of the jobs
//
// The worker ends when its socket closes.
#include <cstddef>
#include <cstdint>

namespace tne::channel {

// The worker finds its socket here; its argument vector is
// { path, kParentOption, <process id of TNE's process> }.
constexpr int kWorkerSocketFd = 3;
constexpr const char* kParentOption = "--parent";
constexpr const char* kWorkerProgram = "tne-worker";

constexpr uint32_t kHelloMagic = 0x544E4557;  // "TNEW"

struct Hello {
  uint32_t magic;
  int32_t status;  // 0, or the speech library's start-up status
  int32_t sampleRate;
};

struct Job {
  uint32_t textBytes;
  int32_t rate;
  int32_t pitch;
  char voice[64];  // NUL-terminated
};

struct ResultHeader {
  int32_t status;  // a TNE result code
  uint32_t sampleCount;
};

// The longest text one job carries; longer texts are cut first.
constexpr uint32_t kMaxJobText = 1u << 20;

// Blocking whole-buffer transfers; false on error or end of stream. Sending
// never raises SIGPIPE.
bool SendAll(int fd, const void* data, size_t size);
bool ReceiveAll(int fd, void* data, size_t size);

}  // namespace tne::channel
