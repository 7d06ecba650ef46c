/*
 * Gives a PC file its default title: the file name when the setting asks for it, else the title
 * tag of an MP3, MP2 or WAV file, else an empty text.
 */
#include "FileTitles.h"

#include "components/audiotools/AudioTags.h"
#include "platform/Folders.h"
#include "platform/ProfileFile.h"
#include "platform/TextPath.h"

namespace dvlink {
namespace {

std::string Extension(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : platform::ToLowerAscii(name.substr(dot));
}

}  // namespace

std::string SettingsFilePath() { return platform::ConfigHome() + "/OVR/Quillet Transfer/settings.ini"; }

bool FileNameAsTitleSetting() {
  const std::string path = SettingsFilePath();
  // Without a settings file the answer is no.
  if (!platform::IsRegularFile(path)) return false;
  return platform::ProfileFile(path).ReadInt("Settings", "FileNameAsTitle", 0) != 0;
}

std::string DefaultTitle(const std::string& pcPath, bool fileNameAsTitle) {
  if (fileNameAsTitle) {
    std::string name = pcPath.substr(pcPath.find_last_of('/') + 1);
    size_t dot = name.find_last_of('.');
    // Only the last dot ends the name: "01.Intro.mp3" gives "01.Intro". In ".notes" the only dot
    // comes first, so the name stays whole.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  }
  const std::string ext = Extension(pcPath);
  // Files of other kinds are not opened at all.
  if (ext != ".mp3" && ext != ".mp2" && ext != ".wav") return {};
  audiotools::AudioTags tags;
  if (!audiotools::ReadAudioTags(pcPath, tags)) return {};
  return platform::TrimBlanks(tags.title);
}

}  // namespace dvlink
