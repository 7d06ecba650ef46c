// What the About box, the library information and the speech settings show,
// worded without a window.
#include <gtest/gtest.h>

#include <functional>

#include "app/AboutInfo.h"
#include "app/SpeechSettings.h"

namespace {

// Joins the id and the wording of each line, as in "1057 Tomeline Reader", so a single vector
// comparison checks ids, texts and order together.
std::vector<std::string> Texts(const std::vector<app::AboutLine>& lines) {
  std::vector<std::string> texts;
  for (const app::AboutLine& line : lines) texts.push_back(std::to_string(line.id) + " " + line.text);
  return texts;
}

TEST(AboutInfoTest, LinesFollowWhatIsInstalledAndConnected) {
  app::AboutFacts base;
  base.programLine = "Quillet Transfer version 1.2.0.7";
  base.engineHigh = (3u << 16) | 1;
  base.engineLow = (4u << 16) | 15;
  base.encoderVersion = (3u << 16) | 100;
  base.engineNotice = "Murmex plays through SDL.";
  const std::vector<std::string> always = {
      "1005 Quillet Transfer version 1.2.0.7", "1057 Tomeline Reader", "1028 Murmex audio engine version 3.1.4.15",
      "1052 Murmex plays through SDL.", "1055 LAME MP3 Encoder version 3.100"};

  struct Case {
    const char* what;
    std::function<void(app::AboutFacts&)> change;
    std::vector<std::string> extra;  // lines after the common ones
    std::string reader = "1057 Tomeline Reader";
  };
  // The serial 4000000001 is above 2147483647, so it would turn negative if it were formatted as a
  // signed 32-bit number. The firmware line must also appear without a serial line.
  const Case cases[] = {
      {"no device, no reader", [](app::AboutFacts&) {}, {}},
      {"a device", [](app::AboutFacts& f) { f.firmwareVersion = "1.4.0.7", f.serialNumber = 4000000001u; },
       {"1056 Quillet firmware version 1.4.0.7", "1051 Quillet serial number: 4000000001"}},
      {"a device without a serial", [](app::AboutFacts& f) { f.firmwareVersion = "1.4.0.7"; },
       {"1056 Quillet firmware version 1.4.0.7"}},
      {"the reader",
       [](app::AboutFacts& f) { f.readerVersionKnown = true, f.readerMs = (2u << 16) | 5, f.readerLs = 65535; },
       {}, "1057 Tomeline Reader version 2.5.0.65535"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app::AboutFacts facts = base;
    c.change(facts);
    std::vector<std::string> expected = always;
    // Index 1 is the reader's line in the common list; it changes in place, while device lines
    // follow at the end.
    expected[1] = c.reader;
    expected.insert(expected.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(Texts(app::AboutLines(facts)), expected);
  }
}

TEST(AboutInfoTest, LibraryTextKeepsItsLineBreaksOnce) {
  // A CR LF pair and a lone CR each become one line feed, so "a\rb\r\n\r\nc" keeps its blank line.
  // No final break is added when the library's text has none.
  const struct {
    std::string library, shown;
  } cases[] = {
      {"DvLink 1.0\nsimulated card\n", "DvLink 1.0\nsimulated card\n"},
      {"DvLink 1.0\r\nsimulated card", "DvLink 1.0\nsimulated card"},
      {"a\rb\r\n\r\nc", "a\nb\n\nc"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::LibraryInfoText("Quillet Transfer version 1.0.0.0", c.library),
              "Quillet Transfer version 1.0.0.0\n\n" + c.shown);
  }
}

TEST(SpeechSettingsTest, VoicesAreListedByNameAndFoundByVoice) {
  // Entries with an empty voice, an empty name or no tab are dropped, and the CR after Afrikaans
  // is stripped. The rest are sorted by name, so "af" comes first although it was listed last.
  const std::string list = "en-us\tEnglish (America)\nde\tGerman\n\tNo voice\nfr-fr\t\nbroken line\naf\tAfrikaans\r\n";
  std::vector<app::SpeechVoice> voices = app::ParseVoiceList(list);
  const std::vector<app::SpeechVoice> expected = {
      {"af", "Afrikaans"}, {"en-us", "English (America)"}, {"de", "German"}};
  EXPECT_EQ(voices, expected);
  EXPECT_EQ(app::VoiceLabel(voices[1]), "English (America), en-us");
  EXPECT_EQ(app::FindVoice(voices, "de"), 2);
  // Only a whole voice matches: "en" is merely the start of "en-us".
  EXPECT_EQ(app::FindVoice(voices, "en"), -1);
  EXPECT_TRUE(app::ParseVoiceList("").empty());
}

}  // namespace
