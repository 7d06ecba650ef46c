// A test-only window for the journeys: shows the Advanced Audio Options
// dialog over the stored values given, as the Options sheet will, so it can
// be walked through with the keyboard and AT-SPI.
//
// Usage: audio_options_host TSM TSMSCALE COMPRESSPAUSES PERCENT MINPAUSE
// OK prints the stored values, "TSM=1 TSMScale=150500 ...", and exits 0;
// Cancel prints "Cancelled" and exits 1.
#include <cstdio>
#include <cstdlib>

#include <wx/app.h>

#include "ui/AudioOptionsDlg.h"
#include "ui/Focus.h"

namespace {

class HostApp : public wxApp {
 public:
  bool OnInit() override {
    if (argc < 6) {
      std::fprintf(stderr, "usage: audio_options_host TSM TSMSCALE COMPRESSPAUSES PERCENT MINPAUSE\n");
      return false;
    }
    return true;
  }

  int OnRun() override {
    ui::ActivateNewDialogs();
    send::AudioOptionValues values;
    values.TSM = Number(1);
    values.TSMScale = Number(2);
    values.CompressPauses = Number(3);
    values.CompressPausePercent = Number(4);
    values.MinPauseMS = Number(5);
    const bool accepted = ui::ShowAudioOptionsDialog(nullptr, values);
    if (accepted) {
      std::printf("TSM=%ld TSMScale=%ld CompressPauses=%ld CompressPausePercent=%ld MinPauseMS=%ld\n", values.TSM,
                  values.TSMScale, values.CompressPauses, values.CompressPausePercent, values.MinPauseMS);
    } else {
      std::printf("Cancelled\n");
    }
    std::fflush(stdout);
    return accepted ? 0 : 1;
  }

 private:
  long Number(int i) const { return std::strtol(argv[i].utf8_str(), nullptr, 10); }
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(HostApp);

int main(int argc, char** argv) { return wxEntry(argc, argv); }
