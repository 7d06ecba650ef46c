// Makes the program's sounds: short, soft, clearly distinct cues, written as
// 16-bit mono .wav files into the folder named on the command line.
//
//   C5 ... C6      progress tones, a rising C major scale: one bell-like note each
//   c5             the "still working" tick while the talking-book reader runs:
//                  a short wooden knock at C5, unlike the ringing tone C5
//   tube           a file was written: a quick upward "bloop"
//   sus4           a batch ended: a C sus4 chord spread upwards to the octave
//   Safe           a batch ended and is stored on the Quillet, safe to unplug:
//                  the same sus4 chord resolving to C major
//   Connected      the Quillet came: four notes rising
//   Disconnected   the Quillet went: the same four notes falling
//   idle           nobody has touched the keyboard for a minute: a soft double ping
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<double>;

double NoteHz(const std::string& name) {
  // Equal temperament from A4 = 440 Hz.
  static const struct { const char* n; int semitonesFromA4; } kNotes[] = {
      {"G4", -2}, {"A4", 0}, {"C5", 3}, {"D5", 5}, {"E5", 7}, {"F5", 8},
      {"G5", 10}, {"A5", 12}, {"B5", 14}, {"C6", 15}};
  for (const auto& note : kNotes) {
    if (name == note.n) return 440.0 * std::pow(2.0, note.semitonesFromA4 / 12.0);
  }
  return 440.0;
}

Samples Silence(double seconds) { return Samples(static_cast<size_t>(seconds * kRate), 0.0); }

// A bell-like note: a few soft harmonics, a quick rise and an exponential fall.
void AddNote(Samples& out, double startSeconds, double hz, double seconds, double level, double decay) {
  const size_t start = static_cast<size_t>(startSeconds * kRate);
  const size_t length = static_cast<size_t>(seconds * kRate);
  if (out.size() < start + length) out.resize(start + length, 0.0);
  const double harmonics[] = {1.0, 0.3, 0.12, 0.05};
  for (size_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double attack = std::min(1.0, t / 0.006);
    const double release = std::min(1.0, (seconds - t) / 0.02);
    double v = 0;
    for (int h = 0; h < 4; ++h) v += harmonics[h] * std::sin(2 * kPi * hz * (h + 1) * t);
    out[start + i] += level * attack * release * std::exp(-t / decay) * v;
  }
}

// A wooden knock: the note with an inharmonic partial, gone within 60 ms.
Samples Knock(double hz) {
  Samples out = Silence(0.07);
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double attack = std::min(1.0, t / 0.002);
    out[i] = attack * (std::exp(-t / 0.012) * std::sin(2 * kPi * hz * t) +
                       0.5 * std::exp(-t / 0.006) * std::sin(2 * kPi * hz * 2.76 * t));
  }
  return out;
}

// A quick upward glide of a soft sine.
Samples Bloop() {
  Samples out = Silence(0.16);
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double hz = 380.0 * std::pow(1000.0 / 380.0, std::min(1.0, t / 0.12));
    phase += 2 * kPi * hz / kRate;
    const double envelope = std::sin(kPi * t / 0.16);
    out[i] = envelope * envelope * std::sin(phase);
  }
  return out;
}

Samples Arpeggio(const std::vector<std::string>& notes, double step, double total, double decay) {
  Samples out = Silence(total);
  for (size_t i = 0; i < notes.size(); ++i) {
    const double start = step * static_cast<double>(i);
    AddNote(out, start, NoteHz(notes[i]), total - start, 1.0, decay);
  }
  return out;
}

// Scales to the peak level: every cue is clearly heard, none is loud.
void Normalize(Samples& s, double peak) {
  double max = 0;
  for (double v : s) max = std::max(max, std::fabs(v));
  if (max > 0) for (double& v : s) v *= peak / max;
}

bool Write(const std::string& folder, const std::string& name, Samples s, double peak) {
  Normalize(s, peak);
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  const std::string path = folder + "/" + name + ".wav";
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) {
    std::fprintf(stderr, "qlsoundgen: cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
    return false;
  }
  const bool ok = sf_write_double(file, s.data(), static_cast<sf_count_t>(s.size())) ==
                  static_cast<sf_count_t>(s.size());
  return sf_close(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qlsoundgen <sounds folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  mkdir(folder.c_str(), 0755);  // an existing folder is fine
  bool ok = true;
  for (const char* tone : {"C5", "D5", "E5", "F5", "G5", "A5", "B5", "C6"}) {
    Samples s;
    AddNote(s, 0, NoteHz(tone), 0.15, 1.0, 0.09);
    ok = Write(folder, tone, s, 0.3) && ok;
  }
  ok = Write(folder, "c5", Knock(NoteHz("C5")), 0.25) && ok;
  ok = Write(folder, "tube", Bloop(), 0.3) && ok;
  ok = Write(folder, "sus4", Arpeggio({"C5", "F5", "G5", "C6"}, 0.07, 0.8, 0.25), 0.35) && ok;
  // The suspended fourth settles on the third: the batch is safe.
  Samples safe = Arpeggio({"C5", "F5", "G5", "C6"}, 0.06, 0.45, 0.1);
  for (const char* note : {"E5", "G5", "C6"}) AddNote(safe, 0.38, NoteHz(note), 0.55, 0.8, 0.2);
  ok = Write(folder, "Safe", safe, 0.35) && ok;
  ok = Write(folder, "Connected", Arpeggio({"G4", "C5", "E5", "G5"}, 0.06, 0.5, 0.15), 0.35) && ok;
  ok = Write(folder, "Disconnected", Arpeggio({"G5", "E5", "C5", "G4"}, 0.06, 0.5, 0.15), 0.3) && ok;
  Samples idle;
  AddNote(idle, 0.0, NoteHz("A4"), 0.2, 1.0, 0.08);
  AddNote(idle, 0.22, NoteHz("A4"), 0.2, 1.0, 0.08);
  ok = Write(folder, "idle", idle, 0.2) && ok;
  return ok ? 0 : 1;
}
