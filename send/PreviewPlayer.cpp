/*
 * Plays one file at a time through a player of the audio engine, with player_ and temporaryFile_
 * as the state between calls; Play begins with Stop, and each call that needs the engine asks for
 * it anew, since there may be none by then.
 */
#include "send/PreviewPlayer.h"

#include <cstdio>

#include "device/MurmexEngine.h"

namespace send {

bool PreviewPlayer::Play(const std::string& file, bool temporary, const std::function<void()>& beforePlay) {
  Stop();
  const auto fail = [&] {
    if (temporary) std::remove(file.c_str());
    return false;
  };
  MurmexEngine* engine = engine_();
  if (!engine) return fail();
  int32_t player = -1;
  if (engine->OpenPlayer(&player) < 0 || player < 0) return fail();
  player_ = player;
  if (engine->LoadPlayer(player_, file.c_str()) < 0 || engine->PreparePlayer(player_) < 0) {
    Stop();
    return fail();
  }
  if (beforePlay) beforePlay();
  if (engine->PlayPlayer(player_) < 0) {
    Stop();
    return fail();
  }
  // Remembered only once playing has started; until then fail() deletes the file, after Stop has
  // closed any open player.
  if (temporary) temporaryFile_ = file;
  return true;
}

void PreviewPlayer::Stop() {
  if (player_ != -1) {
    // Without an engine the player cannot be closed, but its number is still forgotten, so a
    // second Stop does nothing.
    if (MurmexEngine* engine = engine_()) engine->ClosePlayer(player_);
    player_ = -1;
  }
  if (!temporaryFile_.empty()) {
    std::remove(temporaryFile_.c_str());
    temporaryFile_.clear();
  }
}

bool PreviewPlayer::IsPlaying() const {
  if (player_ == -1) return false;
  MurmexEngine* engine = engine_();
  return engine && engine->GetPlayerState(player_) == MURMEX_PLAYER_PLAYING;
}

void PreviewPlayer::Resume() {
  if (player_ == -1) return;
  if (MurmexEngine* engine = engine_()) engine->PlayPlayer(player_);
}

void PreviewPlayer::Skip(bool back, int32_t milliseconds) {
  if (!IsPlaying()) return;
  MurmexEngine* engine = engine_();
  if (back) engine->SkipBack(player_, milliseconds);
  else engine->SkipForward(player_, milliseconds);
}

bool PreviewPlayer::Length(int32_t& milliseconds) const {
  MurmexEngine* engine = player_ == -1 ? nullptr : engine_();
  // Zeroed before the call so that the caller gets 0 when no player is open.
  milliseconds = 0;
  return engine && engine->GetPlayerLength(player_, &milliseconds) >= 0;
}

}  // namespace send
