// The Murmex engine: one SDL output that mixes the current sound and the
// playing player. State shared with the output thread is changed only with
// the output locked.
#include <SDL2/SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <memory>
#include <string>
#include <vector>

#include "components/audiotools/AudioRetime.h"
#include "components/murmex/MurmexInternal.h"
#include "components/murmex/MurmexVoice.h"
#include "device/MurmexEngine.h"

namespace murmex {
namespace {

constexpr int kOutputRate = 44100;
constexpr int kOutputChannels = 2;
constexpr int kMaxPlayers = 16;

bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A path as given, or with "\" read as the separator when only that names a file.
std::string NativePath(const char* path) {
  std::string p = path ? path : "";
  // A name that exists as given wins, even with a backslash in it. When neither form names a file
  // the caller's own spelling is kept.
  if (p.empty() || FileExists(p) || p.find('\\') == std::string::npos) return p;
  std::string slashed = p;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  return FileExists(slashed) ? slashed : p;
}

// Allocated with malloc because FreeText releases it with free; null when memory runs out.
char* CopyText(const std::string& text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// The voice is null until LoadPlayer succeeds, so each method that needs it checks first. A player
// in the playing state has one, which lets Mix use it unchecked.
struct Player {
  std::unique_ptr<Voice> voice;
  int32_t state = MURMEX_PLAYER_IDLE;
};

// StartTransport only readies SDL's audio; Output opens the device on first need, and from then on
// SDL calls Mix on its own thread. The public methods change what Mix will find: the one current
// sound, the players and which of them is active. Voices that are done with are not destroyed on
// the spot but handed to Retire, and DoPendingWork frees them later.
class Murmex final : public MurmexEngine {
 public:
  ~Murmex() { Shutdown(); }

  void Release() override { delete this; }

  int32_t StartTransport(int32_t device, int32_t flags) override;
  int32_t SetWorkingFolder(const char* folder) override;
  int32_t PlaySoundFile(const char* file, int32_t wait) override;
  int32_t LoadSound(const char* file, int32_t flags) override;
  int32_t StartSound() override;
  int32_t StopSound() override;
  int32_t SetRate(int32_t percent) override;
  int32_t GetRate(int32_t* percent) override;
  int32_t GetStatus(uint32_t* status) override;
  int32_t DoPendingWork() override;
  int32_t OpenPlayer(int32_t* player) override;
  int32_t LoadPlayer(int32_t player, const char* file) override;
  int32_t PreparePlayer(int32_t player) override;
  int32_t PlayPlayer(int32_t player) override;
  int32_t ClosePlayer(int32_t player) override;
  int32_t GetPlayerState(int32_t player) override;
  // Widened before the minus sign, since the lowest 32-bit value has no positive counterpart.
  int32_t SkipBack(int32_t player, int32_t milliseconds) override { return Skip(player, -int64_t{milliseconds}); }
  int32_t SkipForward(int32_t player, int32_t milliseconds) override { return Skip(player, milliseconds); }
  int32_t GetPlayerLength(int32_t player, int32_t* milliseconds) override;
  int32_t ReadTags(const char* file, char** title, char** artist, char** album, char** year,
                   char** comments) override;
  int32_t Shutdown() override;
  int32_t GetVersion(uint32_t* high, uint32_t* low) override;
  int32_t GetEncoderVersion(uint32_t* version, uint32_t* modelVersion) override;
  int32_t GetNotice(char** text) override;
  void FreeText(char* text) override { std::free(text); }

 private:
  static void Callback(void* self, Uint8* stream, int bytes) {
    // SDL counts bytes, Mix counts frames: 8192 bytes / 4 / 2 channels = 1024 frames.
    static_cast<Murmex*>(self)->Mix(reinterpret_cast<float*>(stream),
                                    static_cast<size_t>(bytes) / sizeof(float) / kOutputChannels);
  }
  void Mix(float* out, size_t frames);
  bool OpenOutput(int32_t device);
  std::unique_ptr<Voice> OpenVoice(const char* file);
  void StartVoiceAsSound(std::unique_ptr<Voice> voice);
  // Call with the output locked, or from Mix itself. The voice is taken by value, so the pointer
  // moved in is null afterwards; a null voice is ignored.
  void Retire(std::unique_ptr<Voice> voice) {
    if (voice) finished_.push_back(std::move(voice));
  }
  int32_t Skip(int32_t player, int64_t deltaMs);
  uint32_t StatusLocked() const;

  // Holds off Mix for as long as the object lives. With no device open there is no output thread,
  // and the lock does nothing.
  class Lock {
   public:
    explicit Lock(SDL_AudioDeviceID id) : id_(id) { if (id_) SDL_LockAudioDevice(id_); }
    ~Lock() { if (id_) SDL_UnlockAudioDevice(id_); }
   private:
    SDL_AudioDeviceID id_;
  };

  // The sound device is opened when the first sound or player needs it: a
  // send from the command line with sounds off never opens one, and never
  // waits at its end for the device's thread.
  bool Output();
  bool StartSilentOutput();
  bool transportOn_ = false;
  int32_t outputDevice_ = -1;
  // Pairs each successful SDL_InitSubSystem with one quit, since SDL counts them.
  bool subsystemStarted_ = false;
  SDL_AudioDeviceID device_ = 0;
  // Filled in when the device opens. OpenVoice takes the rate and channels from it, so Output has
  // to succeed before a voice is opened.
  SDL_AudioSpec spec_{};
  bool silentOutput_ = false;
  std::string workingFolder_;
  int32_t ratePercent_ = 100;
  // Loaded but not started. Mix never touches it, so it may be replaced without the lock.
  std::unique_ptr<Voice> loadedSound_;

  // Shared with the output thread.
  std::unique_ptr<Voice> sound_;
  // True from the start of a sound until Mix has rendered its first block.
  bool soundStarting_ = false;
  // The SDL tick until which a fully rendered sound still counts as being heard; 0 when there is
  // none.
  Uint32 drainUntil_ = 0;
  std::map<int32_t, Player> players_;
  // 0 means no player. Numbers start at 1, so looking up 0 in players_ finds nothing.
  int32_t activePlayer_ = 0;
  // Voices waiting to be destroyed. Only DoPendingWork and Shutdown empty this, so a caller that
  // never calls DoPendingWork keeps them all in memory.
  std::vector<std::unique_ptr<Voice>> finished_;
  // Never set back, not even by Shutdown, so the number of a closed player does not come to mean
  // another one.
  int32_t nextPlayer_ = 1;
};

// Runs on the output thread while SDL holds the device's lock, so it takes no lock itself. The
// buffer is cleared first because silence must come out when nothing plays. A sound and a player
// can both be rendered into the same block: starting a sound pauses the player, but a player may
// be started during a sound.
void Murmex::Mix(float* out, size_t frames) {
  std::fill(out, out + frames * kOutputChannels, 0.0f);
  if (sound_) {
    sound_->Render(out, frames);
    soundStarting_ = false;
    // The time below covers two buffers and a little more: 2 * 1024 * 1000 / 44100 + 10 = 56 ms.
    // Retiring the voice, rather than destroying it here, keeps the closing of files off the
    // output thread.
    if (sound_->Ended()) {
      // The last block is still to be heard: one more buffer's worth of time.
      drainUntil_ = SDL_GetTicks() + 2 * spec_.samples * 1000u / static_cast<Uint32>(spec_.freq) + 10;
      Retire(std::move(sound_));
    }
  }
  auto active = players_.find(activePlayer_);
  if (active != players_.end() && active->second.state == MURMEX_PLAYER_PLAYING) {
    active->second.voice->Render(out, frames);
    if (active->second.voice->Ended()) {
      active->second.state = MURMEX_PLAYER_ENDED;
      activePlayer_ = 0;
    }
  }
}

bool Murmex::OpenOutput(int32_t device) {
  SDL_AudioSpec want{};
  want.freq = kOutputRate;
  want.format = AUDIO_F32SYS;
  want.channels = kOutputChannels;
  want.samples = 1024;
  want.callback = &Murmex::Callback;
  want.userdata = this;
  // A null name asks SDL for the default device.
  const char* name = nullptr;
  if (device >= 0) {
    name = SDL_GetAudioDeviceName(device, 0);
    if (!name) return false;
  }
  // The last 0 allows no changes to the wanted format: SDL converts for the device, so Mix can
  // rely on float samples and two channels.
  device_ = SDL_OpenAudioDevice(name, 0, &want, &spec_, 0);
  return device_ != 0;
}

int32_t Murmex::StartTransport(int32_t device, int32_t) {
  // A second start changes nothing, even when it names another device.
  if (transportOn_) return MURMEX_OK;
  if (device < -1) return MURMEX_ERROR_BAD_ARGUMENT;
  // The program that loads the engine decides what SIGTERM and SIGINT do.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    subsystemStarted_ = true;
    // -1 stands for the default device. A number that names no device does not fail the call: the
    // subsystem is shut again and the silent output takes over.
    if (device < 0 || SDL_GetAudioDeviceName(device, 0)) {
      outputDevice_ = device;
      transportOn_ = true;
      return MURMEX_OK;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystemStarted_ = false;
  }
  if (!StartSilentOutput()) return MURMEX_ERROR_DEVICE;
  transportOn_ = true;
  return MURMEX_OK;
}

bool Murmex::StartSilentOutput() {
  // No sound device: run silent, so that a machine without sound (or a user
  // who reads braille only) can still use the program.
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  // SDL picks its driver while the subsystem starts, so the hint works only if the subsystem is
  // not running. Both callers see to that. The override priority makes the hint win over a driver
  // set in the environment.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  subsystemStarted_ = true;
  silentOutput_ = true;
  outputDevice_ = -1;
  return true;
}

bool Murmex::Output() {
  if (device_) return true;
  if (!transportOn_) return false;
  // A device that was listed may still refuse to open, for instance when it is in use. The
  // subsystem is then restarted with the silent driver; if that was already the one in use, there
  // is nothing left to try.
  if (!OpenOutput(outputDevice_)) {
    if (silentOutput_) return false;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystemStarted_ = false;
    if (!StartSilentOutput() || !OpenOutput(-1)) return false;
  }
  // SDL opens devices paused; Mix is not called before this.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

int32_t Murmex::Shutdown() {
  // Has to come first: closing waits for the output thread, which may be inside a voice that is
  // destroyed below. A second Shutdown, such as the destructor's after an explicit one, finds
  // nothing left to do.
  if (device_) SDL_CloseAudioDevice(device_);
  device_ = 0;
  transportOn_ = false;
  // The output thread has ended: everything can go without the lock.
  sound_.reset();
  loadedSound_.reset();
  players_.clear();
  finished_.clear();
  activePlayer_ = 0;
  soundStarting_ = false;
  drainUntil_ = 0;
  if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystemStarted_ = false;
  return MURMEX_OK;
}

int32_t Murmex::SetWorkingFolder(const char* folder) {
  std::string path = folder ? folder : "";
  std::replace(path.begin(), path.end(), '\\', '/');
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return MURMEX_ERROR_BAD_ARGUMENT;
  workingFolder_ = path;
  return MURMEX_OK;
}

std::unique_ptr<Voice> Murmex::OpenVoice(const char* file) {
  if (!file || !*file) return nullptr;
  auto voice = Voice::Open(NativePath(file), spec_.freq, spec_.channels);
  // A new voice starts at the rate in force, so SetRate also counts for files opened after it.
  if (voice) voice->SetTempo(ratePercent_ / 100.0);
  return voice;
}

void Murmex::StartVoiceAsSound(std::unique_ptr<Voice> voice) {
  Lock hold(device_);
  // The swap is one step for the output thread: it sees the old sound or the new one, never a
  // half-changed state. The old voice is only retired, as closing its file here would hold up the
  // output.
  Retire(std::move(sound_));
  sound_ = std::move(voice);
  soundStarting_ = true;
  drainUntil_ = 0;
  // A sound interrupts a playing player; playing it again resumes it.
  auto active = players_.find(activePlayer_);
  if (active != players_.end() && active->second.state == MURMEX_PLAYER_PLAYING) {
    active->second.state = MURMEX_PLAYER_PAUSED;
  }
  activePlayer_ = 0;
}

int32_t Murmex::PlaySoundFile(const char* file, int32_t wait) {
  if (!Output()) return MURMEX_ERROR_NO_TRANSPORT;
  auto voice = OpenVoice(file);
  if (!voice) return MURMEX_ERROR_CANNOT_READ;
  // Read now, because the voice is given away on the next line.
  const int64_t length = voice->LengthMs();
  StartVoiceAsSound(std::move(voice));
  if (!wait) return MURMEX_OK;
  // Waits for the end; the limit keeps a stalled output from holding us.
  const Uint32 limit = SDL_GetTicks() + static_cast<Uint32>(std::max<int64_t>(length, 0) * 4 + 2000);
  // The limit is four times the length plus two seconds: 14000 ms for a file of 3000 ms, and 2000
  // ms when the length is negative.
  for (;;) {
    uint32_t status = 0;
    GetStatus(&status);
    if (!(status & MURMEX_STATUS_SOUND_ACTIVE)) break;
    if (SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_PLAYING || SDL_TICKS_PASSED(SDL_GetTicks(), limit)) break;
    SDL_Delay(5);
  }
  // Frees the voice that has just ended, which Mix left in finished_.
  DoPendingWork();
  return MURMEX_OK;
}

int32_t Murmex::LoadSound(const char* file, int32_t) {
  if (!Output()) return MURMEX_ERROR_NO_TRANSPORT;
  auto voice = OpenVoice(file);
  // A file that cannot be opened leaves the sound loaded before it in place.
  if (!voice) return MURMEX_ERROR_CANNOT_READ;
  loadedSound_ = std::move(voice);
  return MURMEX_OK;
}

int32_t Murmex::StartSound() {
  if (!Output()) return MURMEX_ERROR_NO_TRANSPORT;
  if (!loadedSound_) return MURMEX_ERROR_NO_SOUND;
  loadedSound_->SetTempo(ratePercent_ / 100.0);
  // The loaded sound is used up: another StartSound without a LoadSound before it returns
  // MURMEX_ERROR_NO_SOUND.
  StartVoiceAsSound(std::move(loadedSound_));
  return MURMEX_OK;
}

int32_t Murmex::StopSound() {
  // Checks the transport instead of calling Output, so that stopping never opens a device.
  if (!transportOn_) return MURMEX_ERROR_NO_TRANSPORT;
  Lock hold(device_);
  Retire(std::move(sound_));
  soundStarting_ = false;
  drainUntil_ = 0;
  return MURMEX_OK;
}

int32_t Murmex::SetRate(int32_t percent) {
  if (percent < MURMEX_RATE_MIN || percent > MURMEX_RATE_MAX) return MURMEX_ERROR_BAD_ARGUMENT;
  // Mix may be rendering these voices, so their tempo changes only under the lock. The rate can be
  // set before the transport starts; 150 percent is a tempo of 1.5.
  Lock hold(device_);
  ratePercent_ = percent;
  const double tempo = percent / 100.0;
  if (sound_) sound_->SetTempo(tempo);
  if (loadedSound_) loadedSound_->SetTempo(tempo);
  for (auto& [id, player] : players_) {
    if (player.voice) player.voice->SetTempo(tempo);
  }
  return MURMEX_OK;
}

int32_t Murmex::GetRate(int32_t* percent) {
  if (!percent) return MURMEX_ERROR_BAD_ARGUMENT;
  *percent = ratePercent_;
  return MURMEX_OK;
}

// The caller holds the output lock. The starting bit comes on top of the playing bit, while
// draining is reported only once the sound itself is gone.
uint32_t Murmex::StatusLocked() const {
  uint32_t status = 0;
  if (!transportOn_) return status;
  status |= MURMEX_STATUS_TRANSPORT;
  if (sound_) status |= MURMEX_STATUS_SOUND_PLAYING;
  if (sound_ && soundStarting_) status |= MURMEX_STATUS_SOUND_STARTING;
  // SDL_TICKS_PASSED compares correctly when the millisecond counter wraps around.
  if (!sound_ && drainUntil_ && !SDL_TICKS_PASSED(SDL_GetTicks(), drainUntil_)) {
    status |= MURMEX_STATUS_SOUND_DRAINING;
  }
  auto active = players_.find(activePlayer_);
  if (active != players_.end() && active->second.state == MURMEX_PLAYER_PLAYING) {
    status |= MURMEX_STATUS_PLAYER_PLAYING;
  }
  return status;
}

int32_t Murmex::GetStatus(uint32_t* status) {
  if (!status) return MURMEX_ERROR_BAD_ARGUMENT;
  Lock hold(device_);
  *status = StatusLocked();
  return MURMEX_OK;
}

int32_t Murmex::DoPendingWork() {
  std::vector<std::unique_ptr<Voice>> done;
  bool soundActive;
  {
    Lock hold(device_);
    // Swapping the lists is quick, so the output is held only for a moment.
    done.swap(finished_);
    soundActive = (StatusLocked() & MURMEX_STATUS_SOUND_ACTIVE) != 0;
  }
  done.clear();  // files are closed outside the output lock
  // Gives up the processor for a moment, so that a caller looping until the sound ends does not
  // keep a core busy.
  if (soundActive) SDL_Delay(1);
  return MURMEX_OK;
}

int32_t Murmex::OpenPlayer(int32_t* player) {
  if (!player) return MURMEX_ERROR_BAD_ARGUMENT;
  if (!transportOn_) return MURMEX_ERROR_NO_TRANSPORT;
  Lock hold(device_);
  if (players_.size() >= kMaxPlayers) return MURMEX_ERROR_TOO_MANY_PLAYERS;
  *player = nextPlayer_++;
  players_[*player] = Player{};
  return MURMEX_OK;
}

int32_t Murmex::LoadPlayer(int32_t player, const char* file) {
  if (!Output()) return MURMEX_ERROR_NO_TRANSPORT;
  {
    // Refuses an unknown number before any file is opened. The lock is let go while the file
    // opens, so the player has to be looked up again afterwards.
    Lock hold(device_);
    if (!players_.count(player)) return MURMEX_ERROR_NO_SUCH_PLAYER;
  }
  auto voice = OpenVoice(file);
  Lock hold(device_);
  auto found = players_.find(player);
  if (found == players_.end()) return MURMEX_ERROR_NO_SUCH_PLAYER;
  if (activePlayer_ == player) activePlayer_ = 0;
  Retire(std::move(found->second.voice));
  found->second.state = MURMEX_PLAYER_IDLE;
  // The old voice is gone by now even if the new file could not be read: the player stays open but
  // empty, and playing it gives MURMEX_ERROR_NOT_LOADED.
  if (!voice) return MURMEX_ERROR_CANNOT_READ;
  found->second.voice = std::move(voice);
  return MURMEX_OK;
}

int32_t Murmex::PreparePlayer(int32_t player) {
  if (!transportOn_) return MURMEX_ERROR_NO_TRANSPORT;
  Lock hold(device_);
  auto found = players_.find(player);
  if (found == players_.end()) return MURMEX_ERROR_NO_SUCH_PLAYER;
  if (!found->second.voice) return MURMEX_ERROR_NOT_LOADED;
  // Takes the player out of the mix before it is rewound; it stays silent until the next
  // PlayPlayer.
  if (activePlayer_ == player) activePlayer_ = 0;
  if (!found->second.voice->SeekMs(0)) return MURMEX_ERROR_CANNOT_READ;
  found->second.state = MURMEX_PLAYER_IDLE;
  return MURMEX_OK;
}

int32_t Murmex::PlayPlayer(int32_t player) {
  if (!Output()) return MURMEX_ERROR_NO_TRANSPORT;
  Lock hold(device_);
  auto found = players_.find(player);
  if (found == players_.end()) return MURMEX_ERROR_NO_SUCH_PLAYER;
  if (!found->second.voice) return MURMEX_ERROR_NOT_LOADED;
  // Only an ended player goes back to its start; a paused one continues from where it stopped.
  if (found->second.state == MURMEX_PLAYER_ENDED && !found->second.voice->SeekMs(0)) {
    return MURMEX_ERROR_CANNOT_READ;
  }
  // One player plays at a time.
  auto active = players_.find(activePlayer_);
  if (active != players_.end() && active->first != player && active->second.state == MURMEX_PLAYER_PLAYING) {
    active->second.state = MURMEX_PLAYER_PAUSED;
  }
  found->second.voice->SetTempo(ratePercent_ / 100.0);
  found->second.state = MURMEX_PLAYER_PLAYING;
  activePlayer_ = player;
  return MURMEX_OK;
}

int32_t Murmex::ClosePlayer(int32_t player) {
  if (!transportOn_) return MURMEX_ERROR_NO_TRANSPORT;
  Lock hold(device_);
  auto found = players_.find(player);
  if (found == players_.end()) return MURMEX_ERROR_NO_SUCH_PLAYER;
  if (activePlayer_ == player) activePlayer_ = 0;
  // Retired before the entry is erased, or the voice would be destroyed while the output is
  // locked.
  Retire(std::move(found->second.voice));
  players_.erase(found);
  return MURMEX_OK;
}

int32_t Murmex::GetPlayerState(int32_t player) {
  Lock hold(device_);
  auto found = players_.find(player);
  if (found == players_.end()) return MURMEX_ERROR_NO_SUCH_PLAYER;
  // States and error codes come back through the same return value.
  return found->second.state;
}

int32_t Murmex::Skip(int32_t player, int64_t deltaMs) {
  if (!transportOn_) return MURMEX_ERROR_NO_TRANSPORT;
  Lock hold(device_);
  auto found = players_.find(player);
  if (found == players_.end()) return MURMEX_ERROR_NO_SUCH_PLAYER;
  Voice* voice = found->second.voice.get();
  if (!voice) return MURMEX_ERROR_NOT_LOADED;
  int64_t target = voice->PositionMs() + deltaMs;
  const int64_t length = voice->LengthMs();
  // A negative length means the end is not known, so only the start bounds the move: 10000 ms back
  // from 4000 gives -6000 and lands on 0.
  if (length >= 0) target = std::min(target, length);
  target = std::max<int64_t>(target, 0);
  if (!voice->SeekMs(target)) return MURMEX_ERROR_CANNOT_READ;
  // Otherwise PlayPlayer would rewind the ended player and lose the new position. A player that is
  // playing goes on playing from there.
  if (found->second.state == MURMEX_PLAYER_ENDED) found->second.state = MURMEX_PLAYER_PAUSED;
  return MURMEX_OK;
}

int32_t Murmex::GetPlayerLength(int32_t player, int32_t* milliseconds) {
  if (!milliseconds) return MURMEX_ERROR_BAD_ARGUMENT;
  Lock hold(device_);
  auto found = players_.find(player);
  if (found == players_.end()) return MURMEX_ERROR_NO_SUCH_PLAYER;
  if (!found->second.voice) return MURMEX_ERROR_NOT_LOADED;
  const int64_t length = found->second.voice->LengthMs();
  if (length < 0) return MURMEX_ERROR_CANNOT_READ;
  *milliseconds = static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX));
  return MURMEX_OK;
}

int32_t Murmex::ReadTags(const char* file, char** title, char** artist, char** album, char** year,
                         char** comments) {
  char** outputs[] = {title, artist, album, year, comments};
  // Cleared before anything can fail, so the caller never finds stale pointers. Each output may be
  // null when that tag is not wanted.
  for (char** out : outputs) {
    if (out) *out = nullptr;
  }
  if (!file || !*file) return MURMEX_ERROR_BAD_ARGUMENT;
  FileTags tags;
  if (!ReadFileTags(NativePath(file), tags)) return MURMEX_ERROR_NO_TAGS;
  // Must keep the order of outputs. An empty tag gives an empty string, not null, and the caller
  // hands each string back to FreeText.
  const std::string* texts[] = {&tags.title, &tags.artist, &tags.album, &tags.year, &tags.comments};
  for (size_t i = 0; i < 5; ++i) {
    if (outputs[i]) *outputs[i] = CopyText(*texts[i]);
  }
  return MURMEX_OK;
}

int32_t Murmex::GetVersion(uint32_t* high, uint32_t* low) {
  if (!high || !low) return MURMEX_ERROR_BAD_ARGUMENT;
  // Two 16-bit numbers go into each result: 1, 2, 3, 4 would give 0x00010002 and 0x00030004.
  const uint32_t numbers[4] = {MURMEX_VERSION_NUMBERS};
  *high = numbers[0] << 16 | (numbers[1] & 0xFFFF);
  *low = numbers[2] << 16 | (numbers[3] & 0xFFFF);
  return MURMEX_OK;
}

int32_t Murmex::GetEncoderVersion(uint32_t* version, uint32_t* modelVersion) {
  if (!version || !modelVersion) return MURMEX_ERROR_BAD_ARGUMENT;
  audiotools::EncoderVersion v = audiotools::GetEncoderVersion();
  *version = static_cast<uint32_t>(v.major) << 16 | static_cast<uint32_t>(v.minor & 0xFFFF);
  *modelVersion = static_cast<uint32_t>(v.psyMajor) << 16 | static_cast<uint32_t>(v.psyMinor & 0xFFFF);
  return MURMEX_OK;
}

int32_t Murmex::GetNotice(char** text) {
  // The driver is named only while the transport is on. The text belongs to the caller, who
  // releases it with FreeText.
  if (!text) return MURMEX_ERROR_BAD_ARGUMENT;
  *text = CopyText(NoticeText(transportOn_ ? SDL_GetCurrentAudioDriver() : nullptr, silentOutput_));
  return *text ? MURMEX_OK : MURMEX_ERROR_BAD_ARGUMENT;
}

}  // namespace
}  // namespace murmex

extern "C" MURMEX_EXPORT MurmexEngine* CreateMurmex(uint32_t interfaceVersion) {
  // The caller reaches the engine through virtual methods, so both sides must agree on the
  // interface. Null also comes back when memory runs out; otherwise the caller owns the engine and
  // ends it with Release.
  if (interfaceVersion != MURMEX_INTERFACE_VERSION) return nullptr;
  return new (std::nothrow) murmex::Murmex();
}
