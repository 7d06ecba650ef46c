/*
 * Makes recordings with known content and measures what the audio code turns them into. Signals
 * are computed from segments, while speech comes from espeak-ng through Run and is then cut to
 * length. Measure reads a finished file back into an AudioFacts, which the tests compare with the
 * numbers they asked for. The helpers share no state and report failure by their return value, so
 * a test has to check that before it uses the file.
 */
#include "EngineTestAudio.h"

#include <sndfile.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "platform/Process.h"

namespace engine_tests {

AudioFacts Measure(const std::string& path) {
  AudioFacts facts;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  // The defaults of AudioFacts stand for failure: `readable` stays false and the numbers stay 0.
  if (!file) return facts;
  std::vector<double> samples(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  sf_count_t got = sf_readf_double(file, samples.data(), info.frames);
  sf_close(file);
  facts.readable = got > 0;
  facts.sampleRate = info.samplerate;
  facts.channels = info.channels;
  // Uses the frames that were decoded, not the length the header claims, so a file that ends early
  // measures short.
  facts.seconds = static_cast<double>(got) / info.samplerate;
  double sum = 0;
  long crossings = 0;
  double previous = 0;
  for (sf_count_t f = 0; f < got; ++f) {
    for (int c = 0; c < info.channels; ++c) {
      double v = samples[static_cast<size_t>(f * info.channels + c)];
      sum += v * v;
      facts.peak = std::max(facts.peak, std::fabs(v));
    }
    double first = samples[static_cast<size_t>(f * info.channels)];
    // Zero counts as positive, so a stretch of silence adds no crossings of its own.
    if (f > 0 && ((previous < 0 && first >= 0) || (previous >= 0 && first < 0))) ++crossings;
    previous = first;
  }
  if (got > 0) {
    facts.rms = std::sqrt(sum / static_cast<double>(got * info.channels));
    // A sine crosses zero twice per cycle: 440 Hz for 2 s gives about 1760 crossings, and 1760 / 2
    // / 2 = 440. Silence in the file lowers the figure, so it suits an unbroken tone.
    facts.pitchHz = crossings / 2.0 / facts.seconds;
  }
  return facts;
}

bool WriteSignal(const std::string& path, const std::vector<Segment>& segments, int rate, int channels) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  std::vector<double> frames;
  for (const Segment& s : segments) {
    // Rounded per segment: 0.2 s at 22050 Hz is 4410 frames. The sine restarts at phase 0 with
    // each segment.
    const long count = std::lround(s.seconds * rate);
    for (long i = 0; i < count; ++i) {
      double v = s.hz > 0 ? 0.5 * std::sin(2 * M_PI * s.hz * i / rate) : 0.0;
      for (int c = 0; c < channels; ++c) frames.push_back(v);
    }
  }
  const sf_count_t count = static_cast<sf_count_t>(frames.size() / static_cast<size_t>(channels));
  bool ok = sf_writef_double(file, frames.data(), count) == count;
  // The close stands first so that it runs even after a short write; its result counts because the
  // header may be completed only then.
  return sf_close(file) == 0 && ok;
}

bool Run(const std::vector<std::string>& argv, std::string* output) {
  if (!output) {
    platform::ProcessOptions options;
    options.searchPath = true;
    options.quiet = true;
    auto code = platform::RunProcess(argv, 120000, options);
    // Having no exit code counts as failure, the same as a code other than 0.
    return code && *code == 0;
  }
  // Only fixed test arguments reach here; they are quoted for the shell.
  std::string command;
  for (const auto& a : argv) command += "'" + a + "' ";
  FILE* pipe = popen((command + "2>&1").c_str(), "r");
  if (!pipe) return false;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, n);
  // Has to follow the read loop, which drains the pipe until the program closes it; pclose then
  // waits for the end and gives the exit status.
  int status = pclose(pipe);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool MakeSpeech(const std::string& path, double seconds) {
  const std::string full = path + ".full.wav";
  const std::string text =
      "Quillet Transfer moves documents, books and recordings onto the talking book reader. "
      "Speech made from text is encoded before it goes to the card, and when the listener "
      "asks for it, the recording is made faster without raising its pitch. Long pauses "
      "between sentences can be shortened as well, so that a book takes less time to hear.";
  if (!Run({"espeak-ng", "-w", full, text})) return false;
  SF_INFO info{};
  SNDFILE* in = sf_open(full.c_str(), SFM_READ, &info);
  if (!in) return false;
  const sf_count_t wanted = static_cast<sf_count_t>(std::lround(seconds * info.samplerate));
  std::vector<short> samples(static_cast<size_t>(wanted * info.channels));
  sf_count_t got = sf_readf_short(in, samples.data(), wanted);
  sf_close(in);
  std::remove(full.c_str());
  // Too little speech is refused and not padded, so that callers can rely on the exact length.
  if (got != wanted) return false;
  SF_INFO outInfo = info;
  outInfo.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &outInfo);
  if (!out) return false;
  bool ok = sf_writef_short(out, samples.data(), wanted) == wanted;
  return sf_close(out) == 0 && ok;
}

bool IsMapped(const std::string& path) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find(path) != std::string::npos) return true;
  }
  return false;
}

}  // namespace engine_tests
