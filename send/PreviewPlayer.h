#pragma once
// The preview's player in the audio engine: one recording plays at a time,
// and a sample file made only for the preview is deleted when it stops. No wx.
#include <cstdint>
#include <functional>
#include <string>

class MurmexEngine;

namespace send {

class PreviewPlayer {
 public:
  // `engine` answers the audio engine of the moment (null when there is none).
  explicit PreviewPlayer(std::function<MurmexEngine*()> engine) : engine_(std::move(engine)) {}
  ~PreviewPlayer() { Stop(); }
  PreviewPlayer(const PreviewPlayer&) = delete;
  PreviewPlayer& operator=(const PreviewPlayer&) = delete;

  // Stops what played, then opens a player, loads and prepares the file,
  // runs `beforePlay` (the playback rate) and plays. A temporary file is
  // deleted when anything fails, else when the preview stops. True when
  // playing started.
  bool Play(const std::string& file, bool temporary, const std::function<void()>& beforePlay);
  // Closes the player and deletes the temporary file, if any.
  void Stop();

  // The player's number, -1 when none is open.
  int32_t Player() const { return player_; }
  const std::string& TemporaryFile() const { return temporaryFile_; }
  // Open and playing (not paused by a sound, not at its end).
  bool IsPlaying() const;
  // Plays again after a sound paused it.
  void Resume();
  // Moves by so many milliseconds: back (the engine's position 18) or forward (19).
  void Skip(bool back, int32_t milliseconds);
  // The loaded file's length; false when it cannot be told.
  bool Length(int32_t& milliseconds) const;

 private:
  std::function<MurmexEngine*()> engine_;
  int32_t player_ = -1;
  std::string temporaryFile_;
};

}  // namespace send
