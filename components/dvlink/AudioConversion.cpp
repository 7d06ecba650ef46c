#include "AudioConversion.h"

#include <cstdlib>
#include <unistd.h>

#include "components/audiotools/AudioDecoder.h"
#include "components/audiotools/AudioRetime.h"

namespace dvlink {
namespace {

// Where the re-timed recording is made before it goes onto the card: the
// program's temporary folder when the options name one, else the system's.
std::string MakeWorkFile(const DvSendOptions& options) {
  std::string folder = options.key == DV_SEND_OPTIONS_KEY && options.tempFolder && *options.tempFolder
                           ? options.tempFolder
                           : "/tmp";
  std::string path = folder + "/ql-retime-XXXXXX";
  int fd = mkstemp(path.data());
  if (fd < 0) return {};
  close(fd);
  return path;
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

  std::string work = MakeWorkFile(options);
  if (work.empty()) return SystemFail(errno, "Making a work file for " + source);
  audiotools::RetimeOptions retime = audiotools::RetimeOptionsFromSettings(
      options.timeCompression != 0, options.timeScale, options.compressPauses != 0, options.compressPausePercent,
      options.minPauseMs);
  out.SetStatusText("Compressing");
  bool cancelled = false;
  audiotools::AudioResult result =
      audiotools::RetimeToMp3(source, work + ".mp3", retime, [&](uint64_t done, uint64_t total) {
        Status s = out.Progress(DV_PHASE_CONVERT, done, total);
        cancelled = !s.ok();
        return s.ok();
      });
  out.SetStatusText("");
  unlink(work.c_str());
  if (result != audiotools::AudioResult::Ok) {
    unlink((work + ".mp3").c_str());
    if (cancelled || result == audiotools::AudioResult::Cancelled) return Fail(DV_ERR_CANCELLED);
    return Fail(DV_ERR_LIBRARY, std::string("Cannot compress the recording: ") + audiotools::AudioResultText(result));
  }
  Status s = CopyFileRange(work + ".mp3", 0, UINT64_MAX, out);
  unlink((work + ".mp3").c_str());
  return s;
}

}  // namespace dvlink
