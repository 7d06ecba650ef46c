/*
 * Starts the main window on fake components and checks what start-up loads, which failures stop it
 * and what the user is told. InitializeComponents has to succeed before the engines are asked for;
 * each engine is then started by its first accessor call. The fakes can fail at a named step and
 * record the steps called, while the ScriptedPrompter collects the messages. Settings and seed
 * files must be in place before InitializeComponents, which reads them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "FakeComponents.h"
#include "app/CQLUI.h"
#include "core/ScriptedPrompter.h"
#include "support/TempDir.h"

using testing_support::FakeComponents;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

class StartupSequenceTest : public ::testing::Test {
 protected:
  TempDir home;
  ScopedEnv data{"XDG_DATA_HOME", home / "data"};
  // The program path decides where the seed sections file and the braille table are looked for:
  // below home in prog.
  core::ProgramUtilities utilities{home / "prog/ql"};
  core::ScriptedPrompter prompter;
  FakeComponents components;
  app::CQLUI window{utilities, prompter, &components};
};

TEST_F(StartupSequenceTest, EachFailureOfTheDeviceLibraryShowsItsOwnMessage) {
  // A missing value of -1 stands for a library that did not load, and 0 or more is the number of
  // the function not found in it. When updated is set, the restart text replaces either message.
  struct Case { std::string failAt; int missing; bool updated; std::string message; };
  const std::string restart =
      "You must restart your computer before you can\nuse this updated version of Quillet Transfer.";
  const Case cases[] = {
      {"LoadDeviceLibrary", -1, false, "Unable to load DvLink.dll.\nplease reinstall the program.\n\nLoadLibrary failed."},
      {"LoadDeviceLibrary", 0, false, "Unable to load DvLink.dll.\nplease reinstall the program.\n\nFunction number = 0"},
      {"LoadDeviceLibrary", 17, false, "Unable to load DvLink.dll.\nplease reinstall the program.\n\nFunction number = 17"},
      {"LoadDeviceLibrary", -1, true, restart},
      {"InitializeDevice", -1, false, "DV_Initialize failed."},
      {"InitializeDevice", -1, true, restart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failAt);
    FakeComponents parts;
    parts.failAt = c.failAt;
    parts.missingEntry = c.missing;
    core::ScriptedPrompter shown;
    app::CQLUI w(utilities, shown, &parts);
    w.SetUpdated(c.updated);
    w.SetQuiet(true);  // start-up messages are shown even in quiet mode
    EXPECT_FALSE(w.InitializeComponents());
    // Compares the whole list, so a second message after the first would fail too.
    ASSERT_EQ(shown.Texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(shown.Messages()[0].options.caption, "Quillet Transfer");
    EXPECT_EQ(parts.calls.back(), c.failAt) << "no step runs after the failing one";
  }
}

TEST_F(StartupSequenceTest, TheEnginesStartWhenFirstNeededAndAFailureIsKept) {
  // With the sounds off a start loads none of the engines: a plain send
  // never waits for them. (A sound played starts the audio engine.)
  window.Settings().Sounds = 0;
  ASSERT_TRUE(window.InitializeComponents());
  for (const char* engine : {"CreateBrailleTranslator", "CreateAudioEngine", "LoadSpeech"})
    EXPECT_EQ(std::count(components.calls.begin(), components.calls.end(), engine), 0) << engine;

  struct Case { std::string failAt; bool audio, braille, speech; std::string speechWhy; };
  const Case cases[] = {
      {"", true, true, true, ""},
      {"CreateBrailleTranslator", true, false, true, ""},
      {"SetBrailleTable", true, false, true, ""},
      {"CreateAudioEngine", false, true, true, ""},
      {"StartAudioTransport", false, true, true, ""},
      {"LoadSpeech", true, true, false, "Unable to load TNE."},
      {"StartSpeech", true, true, false, "Error 1234abcd during TNEStartup."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failAt);
    FakeComponents parts;
    parts.failAt = c.failAt;
    core::ScriptedPrompter shown;
    app::CQLUI w(utilities, shown, &parts);
    w.Settings().TempPath = "/tmp/work";
    ASSERT_TRUE(w.InitializeComponents());
    // The second round shows that a failed engine is remembered as failed: the counts below must
    // still be 1, not 2.
    for (int ask = 0; ask < 2; ++ask) {  // asked twice: started (or tried) once
      w.AudioEngine();
      w.BrailleTranslator();
      w.Speech();
    }
    auto called = [&](const char* step) { return std::count(parts.calls.begin(), parts.calls.end(), step); };
    for (const char* step : {"CreateAudioEngine", "CreateBrailleTranslator", "LoadSpeech"})
      EXPECT_EQ(called(step), 1) << step;
    // The folder reaches the engine only after both of its steps. A failure in CreateAudioEngine
    // or StartAudioTransport leaves workingFolder unset.
    EXPECT_EQ(parts.workingFolder == "/tmp/work", c.audio) << "the audio engine's folder is set once it runs";
    // Only a translator that was created and then refused its table has to be released. If the
    // creation itself fails there is nothing to give back.
    EXPECT_EQ(called("ReleaseBrailleTranslator"), c.failAt == "SetBrailleTable" ? 1 : 0);
    if (c.braille) EXPECT_EQ(parts.tablePath, home / "prog/common/ovr/bin/qbxusrev.bin");
    EXPECT_EQ(called("SpeechStarted"), c.speech ? 1 : 0);
    if (!c.speech)
      EXPECT_EQ(w.SpeechMissingText(), "The speech synthesizer TNE is not available.\n\n" + c.speechWhy);
    EXPECT_TRUE(shown.Texts().empty()) << "an engine that is missing is told where it is asked for";
  }
}

TEST_F(StartupSequenceTest, ADeviceOfAnotherKindFailsTheStart) {
  // Error 13 stops the start with a message, while error 4 in the next test counts as no device
  // and lets the start go on silently.
  components.deviceError = 13;
  EXPECT_FALSE(window.InitializeComponents());
  EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"This software only operates with the Quillet device."});
}

TEST_F(StartupSequenceTest, NoDeviceIsNoFailure) {
  components.deviceError = 4;
  EXPECT_TRUE(window.InitializeComponents());
  EXPECT_TRUE(prompter.Texts().empty());
  // Handle 0 is how the window says that no device is open.
  EXPECT_EQ(window.DeviceHandle(), 0u);
}

TEST_F(StartupSequenceTest, SuccessCleansTheDefaultFolderAndKeepsTheHandles) {
  // Blanks and two drive prefixes stand before the path, and all of them must go, which leaves
  // \Books.
  window.Settings().DefFolder = "  E:F:\\Books";
  window.Settings().TempPath = "/tmp/work";
  components.deviceHandle = 77;
  // The seed is written before the start because the copy to the user's data is made during
  // InitializeComponents.
  home.Write("prog/sections.ini", "[Sections]\n");
  ASSERT_TRUE(window.InitializeComponents());
  EXPECT_EQ(window.CurrentDeviceFolder(), "\\Books");
  EXPECT_EQ(window.DeviceHandle(), 77u);
  EXPECT_EQ(window.StartupDeviceHandle(), 77u);
  EXPECT_EQ(window.FolderSuffix(), " <folder>");
  EXPECT_EQ(TempDir::Read(home / "data/OVR/Quillet Transfer/sections.ini"), "[Sections]\n")
      << "the seed sections file is copied to the user's data";
}

TEST_F(StartupSequenceTest, ExistingSectionsFileIsNeverOverwritten) {
  home.Write("prog/sections.ini", "seed");
  home.Write("data/OVR/Quillet Transfer/sections.ini", "mine");
  ASSERT_TRUE(window.InitializeComponents());
  EXPECT_EQ(TempDir::Read(home / "data/OVR/Quillet Transfer/sections.ini"), "mine");
}

TEST(CleanDefaultFolderTest, DrivePrefixesAndBlanksGo) {
  struct Case { std::string in, out; };
  // Prefixes are removed repeatedly, so C:D:\x becomes \x. A name without a leading backslash
  // stays as it is: Books does not become \Books here, unlike on the options sheet.
  const Case cases[] = {{"E:\\Books", "\\Books"}, {" \tC:D:\\x", "\\x"}, {"\\", "\\"}, {"Books", "Books"}, {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(app::CleanDefaultFolder(c.in), c.out) << c.in;
}

TEST(ShowMessageTest, QuietModeAnswersOkUnlessForced) {
  core::ProgramUtilities utilities;
  core::ScriptedPrompter prompter;
  FakeComponents parts;
  app::CQLUI w(utilities, prompter, &parts);
  w.SetQuiet(true);
  // Quiet mode answers Ok even for a Yes/No box, which has no such button, so a caller that tests
  // for Yes takes this as not Yes.
  EXPECT_EQ(w.ShowMessage("quiet", core::PromptOptions().Buttons(core::PromptButtons::YesNo)), core::PromptResult::Ok);
  EXPECT_TRUE(prompter.Texts().empty());
  // Queued only now, after the quiet call, so the answer can only be taken by the forced box.
  prompter.Answer(core::PromptResult::No);
  EXPECT_EQ(w.ShowMessage("forced", core::PromptOptions().Buttons(core::PromptButtons::YesNo), true),
            core::PromptResult::No);
  EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"forced"});
}

}  // namespace
