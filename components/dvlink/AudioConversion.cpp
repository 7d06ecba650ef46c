#include "AudioConversion.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "components/audiotools/AudioDecoder.h"
#include "components/audiotools/AudioRetime.h"
#include "platform/Folders.h"
#include "platform/TextPath.h"

namespace dvlink {
namespace {

// Where the re-timed recording is made before it goes onto the card: a
// fresh folder of its own (mode 0700) inside the program's temporary folder
// when the options name one, else inside the program's private temporary
// folder; never in the shared /tmp, where another user could lay a link
// under the work file's name.
std::string MakeWorkFolder(const DvSendOptions& options) {
  std::string base;
  if (options.key == DV_SEND_OPTIONS_KEY && options.tempFolder && *options.tempFolder) {
    base = options.tempFolder;
  } else {
    base = platform::JoinNative(platform::CacheHome(), "OVR/Quillet Transfer/tmp");
    if (!platform::EnsurePrivateFolder(base)) return {};
  }
  std::string path = base + "/ql-retime-XXXXXX";
  return mkdtemp(path.data()) ? path : std::string();
}

bool EndsWithNoCase(const std::string& text, const char* ending) {
  size_t n = std::strlen(ending);
  return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, ending) == 0;
}

// A recording made from a document, to be stored as MP3.
bool IsSpeechToEncode(const std::string& source, const std::string& deviceName) {
  return EndsWithNoCase(source, ".wav") && EndsWithNoCase(deviceName, ".mp3");
}

bool CompressesSpeech(const DvSendOptions& options) {
  // Music is never re-timed; speech when the user asked for time or pause compression.
  return options.notSpokenWord == 0 && (options.timeCompression != 0 || options.compressPauses != 0);
}

}  // namespace

bool RetimesAudio(const std::string& source, const std::string& deviceName, const DvSendOptions& options) {
  if (IsSpeechToEncode(source, deviceName)) return true;
  // Only MPEG recordings are re-timed otherwise, since the result is MP3
  // and the file keeps its name on the card.
  return CompressesSpeech(options) && audiotools::IsMpegAudioPath(source);
}

Status ConvertAudio(const std::string& source, const std::string& deviceName, const DvSendOptions& options,
                    CardWriter& out) {
  if (!RetimesAudio(source, deviceName, options)) return CopyFileRange(source, 0, UINT64_MAX, out);

  const std::string folder = MakeWorkFolder(options);
  if (folder.empty()) return SystemFail(errno ? errno : EACCES, "Making a work file for " + source);
  const std::string work = folder + "/retimed.mp3";
  const bool compress = CompressesSpeech(options);
  audiotools::RetimeOptions retime = audiotools::RetimeOptionsFromSettings(
      compress && options.timeCompression != 0, options.timeScale, compress && options.compressPauses != 0,
      options.compressPausePercent, options.minPauseMs);
  if (IsSpeechToEncode(source, deviceName)) retime.bitrateKbps = DV_SPEECH_KBPS;
  out.SetStatusText(compress ? "Compressing" : "Encoding");
  bool cancelled = false;
  audiotools::AudioResult result =
      audiotools::RetimeToMp3(source, work, retime, [&](uint64_t done, uint64_t total) {
        Status s = out.Progress(DV_PHASE_CONVERT, done, total);
        cancelled = !s.ok();
        return s.ok();
      });
  out.SetStatusText("");
  if (result != audiotools::AudioResult::Ok) {
    unlink(work.c_str());
    rmdir(folder.c_str());
    if (cancelled || result == audiotools::AudioResult::Cancelled) return Fail(DV_ERR_CANCELLED);
    return Fail(DV_ERR_LIBRARY, std::string("Cannot compress the recording: ") + audiotools::AudioResultText(result));
  }
  Status s = CopyFileRange(work, 0, UINT64_MAX, out);
  unlink(work.c_str());
  rmdir(folder.c_str());
  return s;
}

}  // namespace dvlink
