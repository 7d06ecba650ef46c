// A test-only window for the journeys: shows a range dialog of a talking
// book or an audio book over a navigation file or a made-up source, as the
// send will, so it can be walked through with the keyboard and AT-SPI.
//
// Usage: range_dialog_host book NAV-FILE FREE-BYTES [SPEED]
//        range_dialog_host audio FILE-NAME SOURCE-BYTES FREE-BYTES COPY-BYTES COPY-START READING [SPEED]
// OK prints "From=ID Through=ID" or "Start=N Length=N" and exits 0; Cancel
// (or a failed space check) prints "No range" and exits 1.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/app.h>

#include "books/AudioRange.h"
#include "books/BookRange.h"
#include "ui/AudioRangeDlg.h"
#include "ui/BookRangeDlg.h"
#include "ui/Focus.h"
#include "ui/WxPrompter.h"

namespace {

class HostApp : public wxApp {
 public:
  bool OnInit() override {
    std::string kind = argc > 1 ? std::string(argv[1].utf8_str()) : std::string();
    if (!(kind == "book" && argc >= 4) && !(kind == "audio" && argc >= 8)) {
      std::fprintf(stderr, "usage: range_dialog_host book NAV FREE [SPEED] | audio NAME SIZE FREE COPY START READING [SPEED]\n");
      return false;
    }
    return true;
  }

  int OnRun() override {
    ui::ActivateNewDialogs();
    bool chosen = Arg(1) == "book" ? Book() : Audio();
    if (!chosen) std::printf("No range\n");
    std::fflush(stdout);
    return chosen ? 0 : 1;
  }

 private:
  std::string Arg(int i) const { return i < argc ? std::string(argv[i].utf8_str()) : std::string(); }
  uint64_t Number(int i) const { return std::strtoull(Arg(i).c_str(), nullptr, 10); }
  double Speed(int i) const { return i < argc ? std::strtod(Arg(i).c_str(), nullptr) : 1.0; }

  bool Book() {
    books::BookRange range(prompter_);
    range.bookPath = "E:\\ncc.html";
    range.navigationPath = Arg(2);
    range.freeSpace = Number(3);
    range.speedFactor = Speed(4);
    if (!range.LoadNavigation()) return false;
    ui::CBookRangeDlg dialog(nullptr, range);
    prompter_.SetMainWindow(&dialog);
    if (dialog.Run() != wxID_OK) return false;
    std::printf("From=%d Through=%d\n", range.fromId, range.throughId);
    return true;
  }

  bool Audio() {
    DvAttributesEx record{};
    record.sourceSize = static_cast<uint32_t>(Number(3));
    record.size = static_cast<uint32_t>(Number(5));
    record.audioStart = static_cast<uint32_t>(Number(6));
    record.readingPosition = static_cast<uint32_t>(Number(7));
    books::AudioRange range(Arg(2), Number(4), Speed(8), record);
    if (!range.CheckSpace(prompter_)) return false;
    ui::CAudioRangeDlg dialog(nullptr, range);
    prompter_.SetMainWindow(&dialog);
    if (!dialog.Run()) return false;
    std::printf("Start=%u Length=%lld\n", range.start, static_cast<long long>(range.length));
    return true;
  }

  ui::WxPrompter prompter_;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(HostApp);

int main(int argc, char** argv) { return wxEntry(argc, argv); }
