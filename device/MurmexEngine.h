#pragma once
// The audio engine Murmex: murmex.so in <common files>/ovr/bin, created by
// its C factory CreateMurmex. It plays the program's sounds and previews
// recordings (MP3 through mpg123, WAV and others through libsndfile), at a
// playback rate that keeps speech at its pitch, reads tags and tells the
// versions of itself and of its MP3 encoder.
//
// Each method stands for one numbered position of the engine's dispatch
// table; the number is given with it. Results: 0 or more is success, a
// negative value one of the MURMEX_ERROR codes. Texts are NUL-terminated
// UTF-8. Texts the engine hands out (char** outputs) belong to the caller,
// who gives them back with FreeText. Paths may use "/" or "\" as separators.
//
// One sound plays at a time: a new sound replaces the one playing, and
// pauses a playing player (which position 13 resumes). Players play one at
// a time too and mix with a sound. One thread at a time calls the engine;
// the output runs on the audio library's own thread behind this interface.
#include <cstdint>

#define MURMEX_EXPORT __attribute__((visibility("default")))
#define MURMEX_LIBRARY_NAME "murmex.so"
#define MURMEX_FACTORY_NAME "CreateMurmex"
// The interface revision; the factory refuses any other.
#define MURMEX_INTERFACE_VERSION 1

// Result codes (only ever appended to).
#define MURMEX_OK 0
#define MURMEX_ERROR_NO_TRANSPORT (-1)     // position 199 has not run, or 46 has
#define MURMEX_ERROR_BAD_ARGUMENT (-2)
#define MURMEX_ERROR_CANNOT_READ (-3)      // missing file, or not audio
#define MURMEX_ERROR_NO_SUCH_PLAYER (-4)
#define MURMEX_ERROR_NOT_LOADED (-5)       // the player holds no file
#define MURMEX_ERROR_NO_TAGS (-6)
#define MURMEX_ERROR_DEVICE (-7)           // no audio output could be opened
#define MURMEX_ERROR_NO_SOUND (-8)         // position 101 without 100 first
#define MURMEX_ERROR_TOO_MANY_PLAYERS (-9)

// Status bits (position 23).
#define MURMEX_STATUS_SOUND_PLAYING 0x01u   // a sound is being played
#define MURMEX_STATUS_TRANSPORT 0x02u       // the output runs
#define MURMEX_STATUS_PLAYER_PLAYING 0x04u  // a player plays
#define MURMEX_STATUS_SOUND_STARTING 0x10u  // a sound was started, the output has not reached it yet
#define MURMEX_STATUS_SOUND_DRAINING 0x20u  // the end of a sound is still in the output buffer
#define MURMEX_STATUS_SOUND_ACTIVE 0x31u    // any of the three sound bits: wait while set

// Player states (position 44).
#define MURMEX_PLAYER_PLAYING 0
#define MURMEX_PLAYER_PAUSED 1   // stopped by a sound; position 13 resumes
#define MURMEX_PLAYER_ENDED 2    // played to its end
#define MURMEX_PLAYER_IDLE 3     // opened or loaded, not played yet

// Playback rate limits in percent (position 103).
#define MURMEX_RATE_MIN 25
#define MURMEX_RATE_MAX 400

class MurmexEngine {
 public:
  // 2: gives the engine back: stops all output and frees it. The object is
  // gone afterwards.
  virtual void Release() = 0;

  // 199: starts the transport, the audio output. device -1 is the default
  // output, 0 or more an output by its number; flags 0. When no output can be
  // opened the engine runs silent (the notice says so) rather than fail.
  virtual int32_t StartTransport(int32_t device, int32_t flags) = 0;
  // 8: the working folder (the program's temporary folder); must exist.
  virtual int32_t SetWorkingFolder(const char* folder) = 0;

  // 58: plays a sound; wait non-zero returns only after it ended.
  virtual int32_t PlaySoundFile(const char* file, int32_t wait) = 0;
  // 100: loads a sound to start with 101; flags 0.
  virtual int32_t LoadSound(const char* file, int32_t flags) = 0;
  // 101: starts the sound loaded by 100.
  virtual int32_t StartSound() = 0;
  // 102: stops the sound.
  virtual int32_t StopSound() = 0;
  // 103, 104: playback rate in percent, 100 normal; speech keeps its pitch.
  virtual int32_t SetRate(int32_t percent) = 0;
  virtual int32_t GetRate(int32_t* percent) = 0;
  // 23: the MURMEX_STATUS bits.
  virtual int32_t GetStatus(uint32_t* status) = 0;
  // 221: lets the engine do its pending work (frees finished sounds); waits
  // a moment while a sound plays so that a wait loop does not spin.
  virtual int32_t DoPendingWork() = 0;

  // 7: opens a player; its number (1 or more) goes to *player.
  virtual int32_t OpenPlayer(int32_t* player) = 0;
  // 9: loads a file into the player.
  virtual int32_t LoadPlayer(int32_t player, const char* file) = 0;
  // 11: prepares the loaded file to play from its start.
  virtual int32_t PreparePlayer(int32_t player) = 0;
  // 13: plays, or resumes a paused player; a player at its end starts again.
  virtual int32_t PlayPlayer(int32_t player) = 0;
  // 10: closes the player.
  virtual int32_t ClosePlayer(int32_t player) = 0;
  // 44: the player's MURMEX_PLAYER state: 0 while it plays.
  virtual int32_t GetPlayerState(int32_t player) = 0;
  // 18, 19: moves back or forward by that many milliseconds, within the file.
  virtual int32_t SkipBack(int32_t player, int32_t milliseconds) = 0;
  virtual int32_t SkipForward(int32_t player, int32_t milliseconds) = 0;
  // 26: the length of the loaded file in milliseconds.
  virtual int32_t GetPlayerLength(int32_t player, int32_t* milliseconds) = 0;

  // 224: the tags of a file: title, artist, album, year, comments (each
  // output may be null; an absent tag gives an empty text).
  virtual int32_t ReadTags(const char* file, char** title, char** artist, char** album,
                           char** year, char** comments) = 0;

  // 46: shuts the engine down: stops and closes everything, ends the transport.
  virtual int32_t Shutdown() = 0;

  // 107: the engine's version: high = first << 16 | second, low = third << 16 | fourth.
  virtual int32_t GetVersion(uint32_t* high, uint32_t* low) = 0;
  // 123: the MP3 encoder's version: major << 16 | minor, and its
  // psychoacoustic model's version the same way.
  virtual int32_t GetEncoderVersion(uint32_t* version, uint32_t* modelVersion) = 0;
  // 233: the engine's notice: what it is built on, and how it plays.
  virtual int32_t GetNotice(char** text) = 0;

  // Gives back a text the engine handed out (null is allowed).
  virtual void FreeText(char* text) = 0;

 protected:
  ~MurmexEngine() = default;
};

// The factory: a new engine, or null when the interface version differs.
extern "C" {
typedef MurmexEngine* (*CreateMurmexFunction)(uint32_t interfaceVersion);
MURMEX_EXPORT MurmexEngine* CreateMurmex(uint32_t interfaceVersion);
}
