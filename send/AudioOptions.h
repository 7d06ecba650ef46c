#pragma once
// The Advanced Audio Options: time and pause compression as the dialog
// shows them and as the settings store them. No wx; ui/AudioOptionsDlg
// shows these rules.
#include <string>

namespace send {

// The Advanced Audio Options values in their stored units.
struct AudioOptionValues {
  long TSM = 0;
  long TSMScale = 150000;
  long CompressPauses = 0;
  long CompressPausePercent = 50000;
  long MinPauseMS = 250;
};

// What the dialog's controls hold.
struct AudioOptionTexts {
  bool compressTime = false;
  std::string speed;      // a real number, 1.1 to 3.0
  bool compressPauses = false;
  std::string percent;    // whole percent, 1 to 100
  std::string minPause;   // milliseconds, 50 to 2000
};

// The stored values as the dialog opens with them: the speed is TSMScale ÷
// 100000 ("1.505" for 150500), the percent CompressPausePercent ÷ 1000
// in whole numbers (50 for 50999).
AudioOptionTexts OpeningTexts(const AudioOptionValues& values);

// The speed edit is enabled only while "Compress time" is checked; the two
// pause edits only while "Compress pauses" is.
inline bool SpeedEnabled(const AudioOptionTexts& texts) { return texts.compressTime; }
inline bool PauseEditsEnabled(const AudioOptionTexts& texts) { return texts.compressPauses; }

// The edit a value was refused in.
enum class AudioOptionField { None, Speed, Percent, MinPause };

struct AudioOptionCheck {
  AudioOptionField field = AudioOptionField::None;  // None: accepted
  std::string message;                              // what the user is told
};

// OK: checks the edits in the dialog's order (pause, percent, speed), even
// those that are disabled, and names the first refused one with its message.
// When all pass, `values` takes them in their stored units (the speed ×
// 100000, held between 100100 and 300000; the percent × 1000); otherwise
// `values` stays as it was.
AudioOptionCheck AcceptAudioOptions(const AudioOptionTexts& texts, AudioOptionValues& values);

// A speed as stored: × 100000, truncated (a typed 1.15 is 115000, not
// 114999), and held between 100100 and 300000.
long StoredSpeedScale(double speed);

// The speed keys: F3 faster, Shift+F3 slower, Ctrl+F3 normal. They change
// TSM and TSMScale and the audio engine's playback rate.
enum class SpeedKey { Faster, Slower, Normal };

struct SpeedChange {
  bool beep = false;  // refused: a beep and nothing else
  long TSM = 0;       // the settings afterwards
  long TSMScale = 0;
  int rate = -1;      // the playback rate to set in percent; -1: leave it
};

// What a speed key does from these settings. With NotSpokenWord on every key
// only beeps. F3 steps 20000 up from TSMScale (from 120000 when TSM is off)
// and beeps past 300000; Shift+F3 steps 20000 down and turns TSM off below
// 100100 (TSMScale then stays, and the rate is the normal 100); Ctrl+F3 turns
// TSM off at TSMScale 100100.
SpeedChange ApplySpeedKey(SpeedKey key, long tsm, long tsmScale, long notSpokenWord);

// The playback rate the settings ask for: TSMScale ÷ 1000 while TSM is on
// and NotSpokenWord off, else the normal 100.
int PlaybackRateFor(long tsm, long tsmScale, long notSpokenWord);

}  // namespace send
