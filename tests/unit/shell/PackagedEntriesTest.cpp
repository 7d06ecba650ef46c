// The entries the Debian package installs for everyone say what the entries
// "ql init" writes for one user say: the same types, actions and menu place,
// so a packaged and a per-user program behave alike on the desktop.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <glib.h>

#include <string>

#include "shell/EntryText.h"
#include "support/TempDir.h"

namespace {

using testing_support::TempDir;

std::string Value(const std::string& text, const char* group, const char* key) {
  GKeyFile* file = g_key_file_new();
  std::string value = "<not a key file>";
  if (g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) {
    gchar* v = g_key_file_get_string(file, group, key, nullptr);
    value = v ? v : "<no " + std::string(key) + ">";
    g_free(v);
  }
  g_key_file_free(file);
  return value;
}

TEST(PackagedEntries, SayWhatThePerUserEntriesSay) {
  const std::string desktop = QUILLET_SOURCE_DIR "/resources/desktop/";
  struct Case {
    std::string packaged, perUser;
    const char* group;
    std::vector<const char*> keys;
  } cases[] = {
      {TempDir::Read(desktop + "quillet-transfer.desktop"), shell::ApplicationEntryText("/opt/ql/ql"), "Desktop Entry",
       {"Type", "Name", "GenericName", "Comment", "Categories", "MimeType", "Actions", "Terminal"}},
      {TempDir::Read(desktop + "quillet-transfer.desktop"), shell::ApplicationEntryText("/opt/ql/ql"),
       "Desktop Action send-to-quillet", {"Name"}},
      {TempDir::Read(desktop + "quillet-launcher.desktop"), shell::AutostartEntryText("/opt/ql/qll"), "Desktop Entry",
       {"Type", "Name", "Comment", "NoDisplay", "Terminal"}},
  };
  for (const Case& c : cases) {
    for (const char* key : c.keys) {
      EXPECT_EQ(Value(c.packaged, c.group, key), Value(c.perUser, c.group, key)) << c.group << " " << key;
    }
  }
  // The package's entries start the programs through /usr/bin and show the
  // icon from the theme; they carry no mark of a user's ql.
  const std::string app = TempDir::Read(desktop + "quillet-transfer.desktop");
  EXPECT_EQ(Value(app, "Desktop Entry", "Exec"), "ql %F");
  EXPECT_EQ(Value(app, "Desktop Action send-to-quillet", "Exec"), "ql %F");
  EXPECT_EQ(Value(app, "Desktop Entry", "Icon"), "quillet-transfer");
  EXPECT_EQ(Value(TempDir::Read(desktop + "quillet-launcher.desktop"), "Desktop Entry", "Exec"), "qll");
  EXPECT_EQ(app.find(shell::kGeneratedMarker), std::string::npos);
}

// A file manager offers the program for a file only when the entry names
// the file's own type: every kind of document the program reads is named,
// as the desktop's type database sees its files.
TEST(PackagedEntries, NameTheTypeOfEveryDocumentTheProgramReads) {
  const std::string types = ";" + Value(shell::ApplicationEntryText("/opt/ql/ql"), "Desktop Entry", "MimeType");
  for (const char* name : {"report.odt", "REPORT.ODT", "report.fodt", "book.epub", "letter.pdf", "notes.md",
                           "notes.markdown", "report.docx", "letter.doc", "letter.rtf", "page.html"}) {
    gboolean uncertain = FALSE;
    gchar* guessed = g_content_type_guess(name, nullptr, 0, &uncertain);
    gchar* mime = g_content_type_get_mime_type(guessed);
    const std::string type = mime ? mime : "";
    g_free(mime);
    g_free(guessed);
    ASSERT_FALSE(type.empty() || type == "application/octet-stream") << name << ": the type database knows it";
    EXPECT_NE(types.find(";" + type + ";"), std::string::npos) << name << " is " << type << "; listed: " << types;
  }
}

TEST(PackagedEntries, APerUserEntryShowsTheIconBesideItsProgram) {
  EXPECT_EQ(Value(shell::ApplicationEntryText("/opt/Quillet Transfer/ql"), "Desktop Entry", "Icon"),
            "/opt/Quillet Transfer/icons/hicolor/scalable/apps/quillet-transfer.svg");
}

}  // namespace
