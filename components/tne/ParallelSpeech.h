#pragma once
// Speech of one output spread over worker processes: every text queued is
// given to the least busy worker (a new one is started while all are busy and
// the limit allows), and the samples come back and are written in the order
// the texts were queued. At most a window of texts is outstanding, so a
// caller that queues piece after piece sees each call return within about one
// piece's time, and the memory held stays bounded.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "components/tne/TneSettings.h"

namespace tne {

// Writes samples to the output; false when the write failed.
using SampleWriter = std::function<bool(const int16_t* samples, size_t count)>;

class ParallelSpeech {
 public:
  // Queue's answer when no worker could be started (nothing was queued).
  static constexpr int32_t kNoWorker = -1;

  ParallelSpeech(std::string workerProgram, int sampleRate, size_t maxWorkers, SampleWriter writer);
  ~ParallelSpeech();
  ParallelSpeech(const ParallelSpeech&) = delete;
  ParallelSpeech& operator=(const ParallelSpeech&) = delete;

  // Queues a text to follow everything queued before. TNE_OK when queued and
  // the output is within the window again; kNoWorker; or the first failure of
  // the work so far (then nothing more is queued).
  int32_t Queue(const std::string& text, const SpeechSettings& settings);

  // Waits until everything queued is written; TNE_OK or the first failure.
  int32_t Drain();

  // Ends every worker and forgets the work not yet written.
  void Discard();

  // Texts queued but not yet written.
  uint64_t Outstanding() const { return nextSeq_ - nextWrite_; }
  int32_t Failure() const { return failure_; }

 private:
  struct Worker;
  struct Piece {
    int32_t status;
    std::vector<int16_t> samples;
  };

  Worker* PickWorker();
  bool Send(Worker& worker, const void* data, size_t size);
  // Waits up to timeoutMs (-1: the stall limit) for answers, takes them in
  // and writes what is ready; `writable` also wakes it when that socket can
  // take more. False once the work has failed.
  bool Pump(int timeoutMs, const Worker* writable = nullptr);
  bool ReadFrom(Worker& worker);
  void Lost(Worker& worker);
  void Fail(int32_t status);
  void WriteReady();

  std::string program_;
  int sampleRate_;
  size_t maxWorkers_;
  uint64_t window_;
  SampleWriter writer_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::map<uint64_t, Piece> done_;  // answers not yet written, by queue number
  const Worker* sending_ = nullptr;
  uint64_t nextSeq_ = 0;
  uint64_t nextWrite_ = 0;
  int32_t failure_ = 0;
};

}  // namespace tne
