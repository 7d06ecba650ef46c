// tne-worker: a speech process of TNE. TNE starts one per core to speak the
// pieces of a long text side by side (the speech library is not thread-safe,
// so parallel speech needs processes). It reads jobs from its socket, speaks
// each into memory and sends the samples back, in order, until the socket
// closes. It dies with the process that started it.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "components/tne/SpeechLibrary.h"
#include "components/tne/WorkerChannel.h"
#include "device/TneContract.h"

namespace {

using namespace tne::channel;

int32_t SpeakJob(const Job& job, const std::string& text, tne::SpeechSettings& applied,
                 std::vector<int16_t>& samples) {
  tne::SpeechSettings wanted;
  wanted.voice.assign(job.voice, strnlen(job.voice, sizeof job.voice));
  wanted.rate = job.rate;
  wanted.pitch = job.pitch;
  if (wanted.voice != applied.voice || wanted.rate != applied.rate || wanted.pitch != applied.pitch) {
    int32_t status = tne::ApplyVoice(wanted);
    if (status != TNE_OK) {
      applied = {};  // unknown state: apply in full next time
      return status;
    }
    applied = wanted;
  }
  return tne::Synthesise(text.data(), text.size(), [&samples](const int16_t* block, size_t count) {
    samples.insert(samples.end(), block, block + count);
    return true;
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], kParentOption) != 0) return 2;
  // Die with TNE's process; if it is already gone, do not start at all.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != static_cast<pid_t>(std::atol(argv[2]))) return 3;

  const int fd = kWorkerSocketFd;
  Hello hello{kHelloMagic, 0, 0};
  int sampleRate = 0;
  hello.status = tne::InitialiseSpeechLibrary(sampleRate);
  hello.sampleRate = sampleRate;
  if (!SendAll(fd, &hello, sizeof hello) || hello.status != 0) return 4;

  tne::SpeechSettings applied;
  std::string text;
  std::vector<int16_t> samples;
  Job job{};
  while (ReceiveAll(fd, &job, sizeof job)) {
    if (job.textBytes > kMaxJobText) return 5;
    text.resize(job.textBytes);
    if (!ReceiveAll(fd, text.data(), text.size())) return 5;
    samples.clear();
    ResultHeader result{SpeakJob(job, text, applied, samples), 0};
    result.sampleCount = static_cast<uint32_t>(samples.size());
    if (!SendAll(fd, &result, sizeof result) ||
        !SendAll(fd, samples.data(), samples.size() * sizeof(int16_t))) {
      return 6;
    }
  }
  return 0;
}
