#pragma once
// Running the reader program "tlr" for a talking book: its requests as
// argument vectors (never a command line for a shell, so no book path can
// change what runs), and the wait for it, a second at a time, with a tick
// every third second and the progress window kept alive.
#include <cstdint>
#include <string>
#include <vector>

namespace books {

// A wait without a time-out still stops after this long (49 days).
inline constexpr uint32_t kNoTimeout = 4294967295u;

// How long each request may take; tests give shorter ones.
struct ReaderTimeouts {
  uint32_t navigationMs = 300000;
  uint32_t previewMs = 30000;
  uint32_t extractionMs = kNoTimeout;  // the text, or an audio range
  int sliceMs = 1000;                  // one step of the wait
};

// What keeps the program alive while the reader works.
class ReaderWaitHost {
 public:
  virtual ~ReaderWaitHost() = default;
  // Runs the pending events of the progress window; false once the user
  // cancelled (the reader is then stopped).
  virtual bool KeepAlive() = 0;
  // Every third step: the tick that tells a blind user the wait goes on.
  virtual void Tick() = 0;
};

// The reader's exit code, or -1 when it could not be started, did not end
// within `timeoutMs` (whole steps only: 2500 ms waits two steps, less than
// one step does not wait) or the user cancelled. A reader that is still
// running then is killed, so it never writes into work files that the next
// request uses.
int RunAndWait(const std::vector<std::string>& argv, uint32_t timeoutMs, ReaderWaitHost* host, int sliceMs = 1000);

// The work files of a request: the reader writes them as `base` followed by
// a suffix.
struct ReaderFiles {
  std::string base;
  std::string Navigation() const { return base + ".nav"; }
  std::string Index() const { return base + ".tli"; }
  std::string Text() const { return base + ".txt"; }
  std::string Audio() const { return base + ".mp3"; }
  std::string TitleText() const { return base + "_title.txt"; }
  std::string TitleAudio() const { return base + "_title.mp3"; }
  // Removes the navigation, index, text and audio files; missing ones are fine.
  void RemoveSendFiles() const;
};

inline constexpr const char* kSendBaseName = "QLDTBConv";
inline constexpr const char* kPreviewBaseName = "QLDTBPreview";

// The requests.
std::vector<std::string> NavigationRequest(const std::string& reader, const std::string& book, const std::string& base);
std::vector<std::string> TextRequest(const std::string& reader, const std::string& book, const std::string& base);
std::vector<std::string> RangeRequest(const std::string& reader, const std::string& book, const std::string& base,
                                      int32_t fromId, int32_t throughId);
std::vector<std::string> TitleRequest(const std::string& reader, const std::string& book, const std::string& base);
// The first lines of the text, for the preview pane.
std::vector<std::string> PreviewTextRequest(const std::string& reader, const std::string& book,
                                            const std::string& base);

}  // namespace books
