// The entries start the program at an awkward path with exactly the files
// chosen, checked through the readers the desktop uses: GIO for desktop
// entries, the key-file and shell rules for Nemo and Thunar, /bin/sh for the
// Nautilus script.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "platform/Process.h"
#include "shell/EntryText.h"
#include "ShellTestSupport.h"

namespace {

using shell_test::kOddFolders;
using shell_test::RecordingProgram;
using testing_support::TempDir;

// The names carry a non-ASCII letter, spaces, both kinds of quote, a dollar sign and a literal
// "%F". Each must arrive unchanged as one argument: the shell must not expand "$y", and the "%F"
// inside a name must not be replaced by the file list.
const std::vector<std::string> kChosenFiles = {"/media/Bücher/a b.brf", "/tmp/it's \"x\" $y %F.txt", "/q"};

// Gives an empty list on success and a one-item list with the reason otherwise, so a failed
// comparison prints what went wrong.
std::vector<std::string> LaunchWithGio(const std::string& entryFile, const std::vector<std::string>& files) {
  GError* error = nullptr;
  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entryFile.c_str());
  if (!info) return {"<not loaded>"};
  GList* list = nullptr;
  // The list owns one reference to each file object; freeing it with g_object_unref below gives
  // back both the nodes and the files.
  for (const std::string& f : files) list = g_list_append(list, g_file_new_for_path(f.c_str()));
  // The call returns once the program is launched, not when it has ended, so callers go on to wait
  // for the recorded arguments.
  gboolean ok = g_app_info_launch(G_APP_INFO(info), list, nullptr, &error);
  g_list_free_full(list, g_object_unref);
  g_object_unref(info);
  if (!ok) {
    // The message is copied first because clearing the error frees it.
    std::string message = error ? error->message : "?";
    g_clear_error(&error);
    return {"<launch failed: " + message + ">"};
  }
  return {};
}

std::string KeyFileString(const std::string& text, const char* group, const char* key) {
  GKeyFile* file = g_key_file_new();
  std::string value = "<no key file>";
  if (g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_KEEP_COMMENTS, nullptr)) {
    // Reading through GLib undoes the key file's own escapes, so what comes back is the command as
    // a file manager sees it, with only the "%" codes and shell quoting left.
    gchar* v = g_key_file_get_string(file, group, key, nullptr);
    value = v ? v : "<no key>";
    g_free(v);
  }
  g_key_file_free(file);
  return value;
}

// Runs a command template the way the file managers do: "%%" is a percent,
// "%F" the shell-quoted file list, and the result goes through the shell.
void RunTemplate(const std::string& command, const std::vector<std::string>& files) {
  std::string line;
  for (size_t i = 0; i < command.size(); ++i) {
    if (command[i] == '%' && i + 1 < command.size()) {
      // Stepping past the code here keeps "%%F" right: it becomes "%F" as plain text, not a
      // percent and then the list. Codes other than "%" and "F" are dropped, and a lone "%" at the
      // end is copied as it is.
      char code = command[++i];
      if (code == '%') {
        line += '%';
      } else if (code == 'F') {
        for (size_t f = 0; f < files.size(); ++f) {
          // File names are added to the finished line and not scanned again, so a "%F" in a name
          // stays. The quoting protects them from the shell that runs the line.
          gchar* quoted = g_shell_quote(files[f].c_str());
          line += (f ? " " : "") + std::string(quoted);
          g_free(quoted);
        }
      }
      continue;
    }
    line += command[i];
  }
  platform::RunProcess({"/bin/sh", "-c", line}, 10000);
}

class EntryQuoting : public testing::TestWithParam<std::string> {
 protected:
  TempDir dir_;
  // Built from the folder above, so dir_ has to be declared first; the parameter gives the odd
  // folder name the program lies in.
  RecordingProgram program_{dir_, GetParam()};
};

TEST_P(EntryQuoting, DesktopEntryStartsTheProgramWithTheChosenFiles) {
  std::string text = shell::ApplicationEntryText(program_.Path());
  // GIO looks for the program before it expands "%%", so it cannot start
  // one whose path holds "%"; the entry is still read right by the rules.
  if (GetParam().find('%') == std::string::npos) {
    std::string entry = dir_.Write("quillet-transfer.desktop", text);
    ASSERT_EQ(LaunchWithGio(entry, kChosenFiles), std::vector<std::string>{});
    EXPECT_EQ(program_.WaitForArguments(), kChosenFiles);
  }
  for (const char* group : {"Desktop Entry", "Desktop Action send-to-quillet"}) {
    // The record of the run before would satisfy the next check even if this command started
    // nothing, so it is removed first. Removing a file that is not there is no error.
    std::filesystem::remove(dir_ / "args.bin");
    RunTemplate(KeyFileString(text, group, "Exec"), kChosenFiles);
    EXPECT_EQ(program_.WaitForArguments(), kChosenFiles) << group;
  }
}

TEST_P(EntryQuoting, AutostartEntryStartsTheLauncherWithoutArguments) {
  std::string text = shell::AutostartEntryText(program_.Path());
  if (GetParam().find('%') == std::string::npos) {
    std::string entry = dir_.Write("quillet-launcher.desktop", text);
    ASSERT_EQ(LaunchWithGio(entry, {}), std::vector<std::string>{});
  } else {
    // Only paths with "%" take this way; with no files given, the line is just the command with
    // its percent signs undone.
    RunTemplate(KeyFileString(text, "Desktop Entry", "Exec"), {});
  }
  EXPECT_EQ(program_.WaitForArguments(), std::vector<std::string>{});
}

TEST_P(EntryQuoting, FileManagerActionsStartTheProgramWithTheChosenFiles) {
  struct Case {
    const char* manager;
    std::string command;
  };
  pugi::xml_document thunar;
  std::string action = shell::ThunarActionText(program_.Path());
  // Parsing undoes the XML escapes, so the command read below is the one Thunar would work with.
  // It then passes through the same template and shell steps as the others.
  ASSERT_TRUE(thunar.load_buffer(action.data(), action.size()));
  const Case cases[] = {
      {"Nemo", KeyFileString(shell::NemoActionText(program_.Path()), "Nemo Action", "Exec")},
      {"Dolphin", KeyFileString(shell::DolphinServiceMenuText(program_.Path()), "Desktop Action sendToQuillet", "Exec")},
      {"Thunar", thunar.child("action").child_value("command")},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir_ / "args.bin");
    RunTemplate(c.command, kChosenFiles);
    EXPECT_EQ(program_.WaitForArguments(), kChosenFiles) << c.manager << ": " << c.command;
  }
}

TEST_P(EntryQuoting, NautilusScriptMakesNamesAbsoluteSoNoneReadsAsASwitch) {
  std::string script = dir_.Write("scripts/Send To Quillet", shell::NautilusScriptText(program_.Path()));
  std::string shown = dir_ / "shown folder";
  std::filesystem::create_directories(shown);
  platform::ProcessOptions options;
  // The script runs inside the shown folder and gets bare names, as if picked there. "-del" must
  // become the folder plus "/-del", while a name that is already absolute stays untouched.
  options.workingFolder = shown;
  platform::RunProcess({"/bin/sh", script, "-del", "a b.txt", "/abs/c.brf"}, 10000, options);
  std::vector<std::string> expected = {shown + "/-del", shown + "/a b.txt", "/abs/c.brf"};
  EXPECT_EQ(program_.WaitForArguments(), expected);
}

INSTANTIATE_TEST_SUITE_P(OddProgramFolders, EntryQuoting, testing::ValuesIn(kOddFolders));

TEST(DesktopEntryFiles, DesktopFileValidateAcceptsThem) {
  TempDir dir;
  // Colon, quotes, spaces, a percent sign and a non-ASCII letter in one path, so the validator
  // sees the escapes of each kind.
  std::string folder = dir / "Bücher: \"odd\" 100%";
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"quillet-transfer.desktop", shell::ApplicationEntryText(folder + "/ql")},
      {"quillet-launcher.desktop", shell::AutostartEntryText(folder + "/qll")},
  };
  for (const Case& c : cases) {
    std::string path = dir.Write(c.name, c.text);
    platform::ProcessOptions options;
    options.searchPath = true;
    options.outputFile = dir / "validate.txt";
    std::optional<int> code = platform::RunProcess({"desktop-file-validate", path}, 20000, options);
    // No exit code means the tool gave no verdict, so the test is skipped and not failed.
    if (!code) GTEST_SKIP() << "desktop-file-validate is not installed";
    EXPECT_EQ(*code, 0) << c.name << ": " << TempDir::Read(dir / "validate.txt");
    // The output is searched as well as the exit code; hints and warnings without the word "error"
    // are accepted.
    EXPECT_EQ(TempDir::Read(dir / "validate.txt").find("error"), std::string::npos) << c.name;
  }
}

}  // namespace
