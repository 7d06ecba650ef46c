/*
 * Builds the one-paragraph notice that names each audio library with its version, some asked from
 * the library at run time and some fixed when compiling.
 */
#include <SDL2/SDL.h>
#include <lame/lame.h>
#include <sndfile.h>
#include <soundtouch/SoundTouch.h>
#include <taglib/taglib.h>

#include <string>

#include "components/murmex/MurmexInternal.h"

namespace murmex {

std::string NoticeText(const char* driver, bool silentOutput) {
  SDL_version sdl;
  SDL_GetVersion(&sdl);
  std::string text = "Murmex audio engine. Decoding: mpg123 " MURMEX_MPG123_VERSION ", ";
  text += sf_version_string();
  text += ". Playback rate: SoundTouch ";
  text += soundtouch::SoundTouch::getVersionString();
  text += ". Output: SDL " + std::to_string(sdl.major) + "." + std::to_string(sdl.minor) + "." +
          std::to_string(sdl.patch);
  // A null driver leaves the whole bracket out, and silentOutput then has no effect; with a
  // driver, silentOutput replaces its name by the silent-playing remark.
  if (driver) {
    text += " (";
    text += silentOutput ? "no sound device found, playing silently" : driver;
    text += ")";
  }
  text += ". Tags: TagLib " + std::to_string(TAGLIB_MAJOR_VERSION) + "." +
          std::to_string(TAGLIB_MINOR_VERSION) + ". MP3 encoder: LAME ";
  text += get_lame_short_version();
  text += ".";
  return text;
}

}  // namespace murmex
