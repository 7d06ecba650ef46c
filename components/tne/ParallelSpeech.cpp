#include "components/tne/ParallelSpeech.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "components/tne/WorkerChannel.h"
#include "components/tne/WorkerProcess.h"
#include "device/TneContract.h"

namespace tne {
namespace {

// A worker that sends nothing for this long while it has work is taken as
// hung; no piece takes a tenth of it.
constexpr int kStallLimitMs = 60 * 1000;
// More samples than any one text can give: a sign of a broken stream.
constexpr uint32_t kMaxSamples = 1u << 30;

}  // namespace

struct ParallelSpeech::Worker {
  WorkerProcess process;
  std::deque<uint64_t> jobs;  // in flight, oldest first
  enum class Stage { kHello, kHeader, kSamples } stage = Stage::kHello;
  union {
    channel::Hello hello;
    channel::ResultHeader result;
  } header{};
  size_t have = 0;  // bytes of the current header or samples
  std::vector<int16_t> samples;
};

ParallelSpeech::ParallelSpeech(std::string workerProgram, int sampleRate, size_t maxWorkers,
                               SampleWriter writer)
    : program_(std::move(workerProgram)),
      sampleRate_(sampleRate),
      maxWorkers_(std::max<size_t>(maxWorkers, 1)),
      window_(2 * maxWorkers_),
      writer_(std::move(writer)) {}

ParallelSpeech::~ParallelSpeech() { Discard(); }

void ParallelSpeech::Discard() {
  for (auto& worker : workers_) StopWorker(worker->process);
  workers_.clear();
  done_.clear();
  nextWrite_ = nextSeq_;
}

void ParallelSpeech::Fail(int32_t status) {
  if (!failure_) failure_ = status;
  Discard();
}

ParallelSpeech::Worker* ParallelSpeech::PickWorker() {
  Worker* best = nullptr;
  for (auto& worker : workers_) {
    if (!best || worker->jobs.size() < best->jobs.size()) best = worker.get();
  }
  // Start another worker only while every one has work: never more than needed.
  if ((!best || !best->jobs.empty()) && workers_.size() < maxWorkers_ && !program_.empty()) {
    auto worker = std::make_unique<Worker>();
    if (StartWorker(program_, worker->process)) {
      workers_.push_back(std::move(worker));
      best = workers_.back().get();
    }
  }
  return best;
}

int32_t ParallelSpeech::Queue(const std::string& text, const SpeechSettings& settings) {
  if (failure_) return failure_;
  if (text.size() > channel::kMaxJobText) return TNE_ERROR_BAD_ARGUMENT;
  Pump(0);  // take in what is ready, so that no worker waits on a full socket
  if (failure_) return failure_;
  Worker* worker = PickWorker();
  if (!worker) return kNoWorker;

  channel::Job job{};
  job.textBytes = static_cast<uint32_t>(text.size());
  job.rate = settings.rate;
  job.pitch = settings.pitch;
  std::strncpy(job.voice, settings.voice.c_str(), sizeof job.voice - 1);
  sending_ = worker;
  const bool sent = Send(*worker, &job, sizeof job) && Send(*worker, text.data(), text.size());
  sending_ = nullptr;
  if (!sent) {
    Fail(TNE_ERROR_SYNTHESIS);
    return failure_;
  }
  worker->jobs.push_back(nextSeq_++);

  while (!failure_ && Outstanding() > window_) Pump(-1);
  return failure_;
}

int32_t ParallelSpeech::Drain() {
  while (!failure_ && Outstanding() > 0) Pump(-1);
  return failure_;
}

bool ParallelSpeech::Send(Worker& worker, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t sent = send(worker.process.fd, p, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
      // The worker's socket is full: read answers meanwhile, so that no
      // worker waits for us while we wait for it.
      if (!Pump(-1, &worker)) return false;
      continue;
    }
    p += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

bool ParallelSpeech::Pump(int timeoutMs, const Worker* writable) {
  if (failure_) return false;
  std::vector<pollfd> waits;
  for (auto& worker : workers_) {
    short events = POLLIN;
    if (worker.get() == writable) events |= POLLOUT;
    waits.push_back({worker->process.fd, events, 0});
  }
  int ready = poll(waits.data(), waits.size(), timeoutMs < 0 ? kStallLimitMs : timeoutMs);
  if (ready < 0 && errno != EINTR) {
    Fail(TNE_ERROR_SYNTHESIS);
    return false;
  }
  if (ready == 0 && timeoutMs < 0) {
    Fail(TNE_ERROR_SYNTHESIS);  // no worker has said anything for the stall limit
    return false;
  }
  // Handle by worker (not by index): a lost idle worker leaves the list.
  std::vector<Worker*> readable;
  for (size_t i = 0; i < waits.size(); ++i) {
    if (waits[i].revents & (POLLIN | POLLHUP | POLLERR)) readable.push_back(workers_[i].get());
  }
  for (Worker* worker : readable) {
    if (!ReadFrom(*worker)) Lost(*worker);
    if (failure_) return false;
  }
  WriteReady();
  return !failure_;
}

bool ParallelSpeech::ReadFrom(Worker& w) {
  for (;;) {
    char* target;
    size_t want;
    switch (w.stage) {
      case Worker::Stage::kHello:
        target = reinterpret_cast<char*>(&w.header.hello) + w.have;
        want = sizeof w.header.hello - w.have;
        break;
      case Worker::Stage::kHeader:
        target = reinterpret_cast<char*>(&w.header.result) + w.have;
        want = sizeof w.header.result - w.have;
        break;
      default:
        target = reinterpret_cast<char*>(w.samples.data()) + w.have;
        want = w.samples.size() * sizeof(int16_t) - w.have;
        break;
    }
    if (want > 0) {
      ssize_t got = recv(w.process.fd, target, want, MSG_DONTWAIT);
      if (got == 0) return false;
      if (got < 0) {
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
      }
      w.have += static_cast<size_t>(got);
      if (static_cast<size_t>(got) < want) continue;
    }
    // The current part is complete.
    w.have = 0;
    if (w.stage == Worker::Stage::kHello) {
      const channel::Hello& hello = w.header.hello;
      if (hello.magic != channel::kHelloMagic || hello.status != 0 || hello.sampleRate != sampleRate_) {
        return false;
      }
      w.stage = Worker::Stage::kHeader;
    } else if (w.stage == Worker::Stage::kHeader) {
      if (w.jobs.empty() || w.header.result.sampleCount > kMaxSamples) return false;
      w.samples.resize(w.header.result.sampleCount);
      w.stage = Worker::Stage::kSamples;
    } else {
      done_[w.jobs.front()] = Piece{w.header.result.status, std::move(w.samples)};
      w.jobs.pop_front();
      w.samples = {};
      w.stage = Worker::Stage::kHeader;
    }
  }
}

void ParallelSpeech::Lost(Worker& worker) {
  // A worker that ends with work in hand has lost that speech: the output
  // cannot be whole. One that ends idle is only replaced when needed.
  if (!worker.jobs.empty() || worker.stage == Worker::Stage::kSamples || &worker == sending_) {
    Fail(TNE_ERROR_SYNTHESIS);
    return;
  }
  StopWorker(worker.process);
  workers_.erase(std::find_if(workers_.begin(), workers_.end(),
                              [&](const std::unique_ptr<Worker>& w) { return w.get() == &worker; }));
}

void ParallelSpeech::WriteReady() {
  for (auto it = done_.find(nextWrite_); it != done_.end(); it = done_.find(nextWrite_)) {
    Piece piece = std::move(it->second);
    done_.erase(it);
    ++nextWrite_;
    if (piece.status != 0) {
      Fail(piece.status);
      return;
    }
    if (!piece.samples.empty() && !writer_(piece.samples.data(), piece.samples.size())) {
      Fail(TNE_ERROR_WRITE_FAILED);
      return;
    }
  }
}

}  // namespace tne
