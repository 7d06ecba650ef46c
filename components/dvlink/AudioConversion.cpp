#include "AudioConversion.h"

#include <cerrno>
#include <cstdlib>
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

}  // namespace

bool RetimesAudio(const std::string& source, const DvSendOptions& options) {
  // Music is stored as it is; speech is re-timed when the user asked for time
  // or pause compression. Only MPEG recordings are re-timed, since the result
  // is MP3 and the file keeps its name on the card.
  bool speech = options.notSpokenWord == 0;
  bool compress = speech && (options.timeCompression != 0 || options.compressPauses != 0);
  return compress && audiotools::IsMpegAudioPath(source);
}

Status ConvertAudio(const std::string& source, const DvSendOptions& options, CardWriter& out) {
  if (!RetimesAudio(source, options)) return CopyFileRange(source, 0, UINT64_MAX, out);

  const std::string folder = MakeWorkFolder(options);
  if (folder.empty()) return SystemFail(errno ? errno : EACCES, "Making a work file for " + source);
  const std::string work = folder + "/retimed.mp3";
  audiotools::RetimeOptions retime = audiotools::RetimeOptionsFromSettings(
      options.timeCompression != 0, options.timeScale, options.compressPauses != 0, options.compressPausePercent,
      options.minPauseMs);
  out.SetStatusText("Compressing");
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
