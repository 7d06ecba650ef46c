// Writes the starting inputs of the fuzz targets into OUTPUT/<target>/: the
// books the reader's tests make, and files as the product itself writes them
// (settings, INI files, device.ini, the attribute log, hand-off frames).
// Books with audio need espeak-ng and lame; without them only the text books
// are written. Usage: fuzz-seeds OUTPUT

#include <cstdio>
#include <regex>

#include "FuzzSupport.h"
#include "TestBooks.h"
#include "AttributeStore.h"
#include "core/TransferSettings.h"
#include "card/CardInfo.h"
#include "card/Faults.h"
#include "platform/ConfigStore.h"
#include "platform/HandoffSocket.h"
#include "platform/ProfileFile.h"

namespace {

// Set once by main before any of the seed functions run. Seed puts it in front of every path, so a
// call made earlier would write below the root folder.
std::string output;

// Creates the folders it needs and replaces a file already there, so two seeds of one target need
// different names. A failed write aborts the program.
void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
  fuzz::WriteFile(output + "/" + target + "/" + name, bytes);
}

// The result keeps the order of the names, which is the order a target splits its input in. A file
// that cannot be opened gives an empty string, so the files after it keep their places.
std::vector<std::string> ReadAll(const std::string& folder, const std::vector<std::string>& names) {
  std::vector<std::string> files;
  // The targets give the books one short recording, "audio.wav".
  static const std::regex kRecording(R"(s[0-9]+\.(mp3|wav))");
  // The text "s1.mp3" becomes "audio.wav", while "s1.smil" stays, since only the two audio endings
  // match.
  for (const std::string& n : names) files.push_back(std::regex_replace(fuzz::ReadFile(folder + "/" + n), kRecording, "audio.wav"));
  return files;
}

void BookSeeds(const std::string& work) {
  const std::vector<std::string> smil = {"s0.smil", "s1.smil", "s2.smil", "s3.smil"};
  for (bool audio : {false, true}) {
    const std::string kind = audio ? "audio" : "text";
    const std::string d202 = work + "/202-" + kind, d3 = work + "/3-" + kind;
    // An empty result means that the book was not made; its seeds are then left out and the run
    // goes on.
    if (!reader_test::MakeDaisy202(reader_test::StandardBook(audio), d202).empty()) {
      std::vector<std::string> names = {"ncc.html", "content.html"};
      names.insert(names.end(), smil.begin(), smil.end());
      Seed("daisy202", "standard-" + kind, fuzz::JoinFiles(ReadAll(d202, names)));
      // The navigation target has the same navigation centre; it takes the
      // command line, the identifier and the SMIL files.
      std::vector<std::string> files = ReadAll(d202, smil);
      // With the command line put in front below, this makes the six parts the navigation target
      // splits off: command line, identifier and four SMIL files.
      files.insert(files.begin(), "urn:test:book-1");
      // Each command line holds one argument a line, so "book\n/qln\nbase" stands for three
      // arguments.
      for (const auto& [name, line] : {std::pair<std::string, std::string>{"nav", "book\n/qln\nbase"},
                                       {"text", "book\n/qln\nbase\n/qltext\n2"},
                                       {"range", "book\n/qln\nbase\n/qlstart\n1\n/qlthrough\n2"},
                                       {"title", "book\n/qlt\nbase"}}) {
        files.insert(files.begin(), line);
        Seed("navigation", name + "-" + kind, fuzz::JoinFiles(files));
        // Takes the command line out again, so that the next variant also starts from the
        // identifier.
        files.erase(files.begin());
      }
    } else {
      std::fprintf(stderr, "fuzz-seeds: no DAISY 2.02 book with %s (espeak-ng and lame are needed)\n", kind.c_str());
    }
    if (!reader_test::MakeDaisy3(reader_test::StandardBook(audio), d3).empty()) {
      std::vector<std::string> names = {"book.opf", "book.ncx", "book.xml"};
      names.insert(names.end(), smil.begin(), smil.end());
      Seed("daisy3", "standard-" + kind, fuzz::JoinFiles(ReadAll(d3, names)));
    }
  }
}

void SettingsSeeds(const std::string& work) {
  const std::string path = work + "/settings.ini";
  {
    // The store lives only in this block, so it is gone before the file is read back for the seed.
    auto store = platform::OpenFileConfigStore(path);
    core::TransferSettings settings;
    settings.SourceDir = "/home/user/Books";
    settings.DefFolder = "\\Books\\New";
    settings.TSM = 1;
    settings.TempPath = "/home/user/.cache/OVR/Quillet Transfer/tmp";
    settings.Save(*store);
    core::SaveRecentFolders(*store, {"/home/user/Books", "/home/user/Music", "/media/user/CD"});
  }
  Seed("settings", "saved", fuzz::ReadFile(path));

  platform::ProfileFile ini(work + "/sections.ini");
  // The file is read while ini still exists, so the seed relies on each write having reached the
  // disk by then.
  ini.WriteNumbered("Sections", {"Chapter", "*** ", "Part [0-9]"});
  ini.Write("Settings", "FileNameAsTitle", "1");
  Seed("profile", "sections-and-settings", fuzz::ReadFile(ini.Path()));
  platform::ProfileFile record(work + "/Tomeline Reader.ini");
  record.Write("Install", "AppPath", "../..");
  Seed("profile", "install-record", fuzz::ReadFile(record.Path()));
}

void CardSeeds(const std::string& work) {
  const std::string card = work + "/card";
  dvlink::CardInfo info;
  info.serial = 4711;
  // 64 shifted left by 20 is 67,108,864 bytes, or 64 MiB.
  info.capacityBytes = 64ull << 20;
  dvlink::WriteCardInfo(card, info);
  dvlink::Faults faults;
  faults.failNextWrite = 28;
  faults.removeAfterBytes = 65536;
  faults.slowWriteMs = 5;
  dvlink::WriteFaults(card, faults);
  const std::string firmware = "QUILLET FIRMWARE\r\nVersion=2.2.0.1\r\npayload\n";
  Seed("card", "simulated", fuzz::JoinFiles({fuzz::ReadFile(dvlink::DeviceIniPath(card)),
                                             fuzz::ReadFile(dvlink::FaultsPath(card)), firmware}));

  dvlink::AttributeStore store;
  store.Open(card);
  dvlink::StoredAttributes a;
  a.flags = 1;
  a.created = 1700000000;
  // Tab, backslash and line end are put in one title because the log's own lines are divided by
  // tabs and line ends.
  a.title = "A title\twith a tab\\ and a line\nend";
  a.extended[0] = 3;
  store.Put("Books\\one.txt", a);
  // Only the title changes; the flags, the creation time and the extended values carry over to the
  // next two entries.
  a.title = "Second";
  store.Put("Books\\two.mp3", a);
  store.Put("Notes\\n.txt", a);
  // Move and Remove come after the entries they name have been put.
  store.Move("Books", "Shelf");
  store.Remove("Notes\\n.txt");
  const std::string log = fuzz::ReadFile(dvlink::MetaFolder(card) + "/attributes");
  Seed("attributes", "log", log);
  // A card pulled while a line was written: its end is missing.
  Seed("attributes", "torn-last-line", log + "S\tShelf\\\\one.txt\t0\t0\t0,0,0,0,0,0,0,0,0,0,0\tA ti");
}

// Four 32-bit numbers, lowest byte first on any host, then the payload. The fourth is the
// payload's length: 300 bytes are written as 2C 01 00 00.
std::string Frame(uint32_t code, uint32_t wparam, uint32_t lparam, const std::string& payload) {
  std::string out;
  for (uint32_t v : {code, wparam, lparam, static_cast<uint32_t>(payload.size())})
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out + payload;
}

void HandoffSeeds() {
  using namespace platform;
  // The second path has a line end inside and a blank at its end, both legal in a file name, so
  // the list has to keep them.
  const std::string files = Frame(kFileList, 0, 0, EncodeFileList({"/home/user/a.txt", "/home/user/b\nc.mp3 "}));
  // The NUL is added by hand because a string made from a literal stops before it; this payload is
  // 7 bytes long.
  const std::string folder = Frame(kTargetFolder, 0, 0, std::string("\\Books") + '\0');
  // A frame follows kSendHanded, so the target's handler, which polls again during a send, can
  // still have input waiting.
  Seed("handoff", "send", files + folder + Frame(kSendHanded, 3, 1, "") + Frame(kLastResult, 0, 0, ""));
  Seed("handoff", "media", Frame(kMediaChange, 1, 1, std::string("/media/user/CD") + '\0') +
                               Frame(kDeviceCheck, 0, 0, "") + Frame(kBringToFront, 0, 0, ""));
  // The header still gives the full length while the last five payload bytes are missing, so the
  // peer leaves in the middle of a frame.
  Seed("handoff", "cut-short", files.substr(0, files.size() - 5));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz-seeds OUTPUT\n");
    return 2;
  }
  output = argv[1];
  // The books and files are made in this scratch folder, which is removed at exit; only what Seed
  // writes stays in OUTPUT.
  const std::string work = fuzz::WorkFolder();
  BookSeeds(work);
  SettingsSeeds(work);
  CardSeeds(work);
  HandoffSeeds();
  return 0;
}
