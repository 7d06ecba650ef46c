// The device library's contract on a simulated card: operations with their
// results and error numbers, device paths, attributes, connection handles.
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "CardFixture.h"

namespace dvlink_test {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// Checks what the device library answers, by result, error number and output, against a card that
// is a folder on the PC, so that an outcome can be checked through the binding and in the file
// system too. A test starts with \Books and \Books\a.txt already on the card. Most of the work
// goes through the binding; where a test needs an argument the binding does not pass, such as a
// null pointer or a wrong key, it fetches the exported function with dlsym from the copy already
// loaded. Error numbers are asked for before the next library operation, because they belong to
// the last failure.
class ContractTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    // The base SetUp has to run first, as the binding and the card are used here. A failed ASSERT
    // in SetUp makes the test framework skip the test body.
    ASSERT_EQ(binding.MakeFolder("\\Books"), 1);
    // The six characters sent become seven bytes on the card, because LF is stored as CR LF. The
    // size checks of 7 and the free space check below depend on this text.
    ASSERT_EQ(Send(PcFile("a.txt", "Alpha\n"), "\\Books\\a.txt", "Alpha title"), 1);
  }
};

// One row of a table that is run from top to bottom against the same card.
struct OperationCase {
  const char* what;
  std::function<int32_t(device::DeviceBinding&)> operation;
  int32_t result;
  int32_t code;  // the error number after a failure
};

// The order of the rows matters, because they share one card. The row that locks a.txt makes the
// removal and the renaming after it fail with 2, and the last row finds a.txt under the name that
// the folder rename just before it gave. A new row must leave the card as the later rows expect
// it.
TEST_F(ContractTest, OperationsGiveTheirResultsAndErrorNumbers) {
  // Exists needs a place to write the kind. The lambdas capture this by reference, and its value
  // is not looked at in this test.
  int32_t kind = 0;
  const std::string outside = temp / "outside";
  fs::create_directories(outside);
  // The link's target exists, so the row that enters \Out gets 5 for leaving the card and not 9
  // for a missing folder.
  fs::create_directory_symlink(outside, OnCard("Out"));
  const std::vector<OperationCase> cases = {
      {"folder named in another case", [](auto& b) { return b.ChangeCurrentFolder("\\bOOKS"); }, 1, 0},
      {"missing folder", [](auto& b) { return b.ChangeCurrentFolder("\\Missing"); }, 0, 9},
      {"file as folder", [](auto& b) { return b.ChangeCurrentFolder("\\Books\\a.txt"); }, 0, 8},
      {"folder that exists in another case", [](auto& b) { return b.MakeFolder("\\BOOKS"); }, 0, 10},
      {"folder below a missing one", [](auto& b) { return b.MakeFolder("\\X\\Y"); }, 0, 9},
      {"folder name with a colon", [](auto& b) { return b.MakeFolder("\\bad:name"); }, 0, 5},
      {"folder that is not empty", [](auto& b) { return b.RemoveFolder("\\Books"); }, 0, 2},
      {"file removed as a folder", [](auto& b) { return b.RemoveFolder("\\Books\\a.txt"); }, 0, 8},
      {"folder removed as a file", [](auto& b) { return b.RemoveFile("\\Books"); }, 0, 7},
      {"missing file", [](auto& b) { return b.RemoveFile("\\Books\\none.txt"); }, 0, 2},
      {"file found in another case", [&](auto& b) { return b.Exists("\\BOOKS\\A.TXT", kind); }, 1, 0},
      {"listing of a missing folder", [](auto& b) { std::string l; return b.GetFiles("\\Nope", l); }, 0, 9},
      {"file locked", [](auto& b) { return b.LockFile("\\Books\\A.txt", 1); }, 1, 0},
      {"locked file removed", [](auto& b) { return b.RemoveFile("\\Books\\a.txt"); }, 0, 2},
      {"locked file renamed", [](auto& b) { return b.RenameFile("\\Books\\a.txt", "b.txt"); }, 0, 2},
      {"folder locked as a file", [](auto& b) { return b.LockFile("\\Books", 1); }, 0, 7},
      {"path up and out", [](auto& b) { return b.ChangeCurrentFolder("\\..\\x"); }, 0, 5},
      {"path down and out", [](auto& b) { return b.MakeFolder("\\Books\\..\\..\\escape"); }, 0, 5},
      {"relative path out", [](auto& b) { return b.ChangeCurrentFolder(".."); }, 0, 5},
      {"root text and out", [&](auto& b) { return b.MakeFolder(card + "/../escape"); }, 0, 5},
      {"link to a PC folder", [](auto& b) { return b.ChangeCurrentFolder("\\Out"); }, 0, 5},
      {"the library's own folder", [](auto& b) { return b.RemoveFile("\\.quillet\\device.ini"); }, 0, 5},
      {"uncalled rename of a folder", [](auto& b) { return b.RenameFolder("\\Books", "Novels"); }, 1, 0},
      {"renamed folder under its new name", [&](auto& b) { return b.Exists("\\novels\\a.txt", kind); }, 1, 0},
  };
  // EXPECT instead of ASSERT lets the remaining rows run after one fails; the text in what tells
  // which row it was.
  for (const OperationCase& c : cases) {
    EXPECT_EQ(c.operation(binding), c.result) << c.what;
    // After a success the error number is not compared, so the 0 in those rows is only a filler.
    if (c.result == 0) {
      EXPECT_EQ(ErrorNumber(), c.code) << c.what;
    }
  }
  // A refusal must also have had no effect. Following the ".." parts would have made the folder
  // outside the card.
  EXPECT_FALSE(fs::exists(temp / "escape"));
  // Dropping the ".." parts at the root instead of refusing the path would have made the folder
  // here.
  EXPECT_FALSE(fs::exists(OnCard("escape")));
  EXPECT_TRUE(fs::exists(OnCard(".quillet/device.ini")));
  // The lock and the title moved with the folder.
  int32_t locked = 0;
  EXPECT_EQ(binding.IsLocked("\\Novels\\a.txt", locked), 1);
  EXPECT_EQ(locked, 1);
}

// A card whose library folder is a link would have its attributes written
// wherever the link points: such a card is refused as a whole.
TEST_F(ContractTest, CardWhoseLibraryFolderIsALinkIsRefused) {
  const std::string outside = temp / "outside-meta";
  // The folder is moved and then linked to, so its contents can still be reached under the old
  // name. What differs for the library is that the name is now a link.
  fs::rename(OnCard(".quillet"), outside);
  fs::create_directory_symlink(outside, OnCard(".quillet"));
  const std::string before = TempDir::Read(outside + "/attributes");
  // SetUp has already sent a file to this card, so the link is noticed on a card that was in use
  // before, not just on one newly attached.
  EXPECT_EQ(binding.IsConnected(), 0);
  EXPECT_EQ(ErrorNumber(), DV_ERR_NOT_CONNECTED);
  EXPECT_EQ(binding.LockFile("\\Books\\a.txt", 1), 0);
  EXPECT_EQ(binding.SetModifiedTime("\\Books\\a.txt", 1000), 0);
  EXPECT_EQ(TempDir::Read(outside + "/attributes"), before);
}

TEST_F(ContractTest, RelativePathsFollowTheCurrentFolder) {
  // Typed in lower case on purpose, so that the next check can tell the stored name from the typed
  // one.
  ASSERT_EQ(binding.ChangeCurrentFolder("\\books"), 1);
  std::string current;
  ASSERT_EQ(binding.GetCurrentFolder(current), 1);
  EXPECT_EQ(current, "\\Books");  // the stored name, not the typed one
  // Without a leading backslash the name is taken from the current folder, so the new folder lands
  // in Books and not at the root.
  ASSERT_EQ(binding.MakeFolder("Part 1"), 1);
  EXPECT_TRUE(CardHas("Books/Part 1"));
  std::string root;
  ASSERT_EQ(binding.GetRootFolder(root), 1);
  // The root is given with links resolved. Comparing with the plain card path would fail where the
  // temporary folder is itself reached through a link.
  EXPECT_EQ(root, fs::canonical(card).string());
  int32_t kind = 0;
  // A full PC path that starts with the root text is taken as a device path too, even with slashes
  // in the root part and backslashes after it, and whatever the current folder is.
  EXPECT_EQ(binding.Exists(root + "\\Books\\Part 1", kind), 1);
  EXPECT_EQ(kind, DV_KIND_FOLDER);
}

TEST_F(ContractTest, ListsShowFoldersAndFilesSortedWithoutTheLibrarysOwn) {
  ASSERT_EQ(binding.MakeFolder("\\audio"), 1);
  // The capital B between a.txt and c.brf shows that sorting ignores case: by byte values B.txt
  // would come first.
  ASSERT_EQ(Send(PcFile("b.txt", "B"), "\\Books\\B.txt"), 1);
  ASSERT_EQ(Send(PcFile("c.brf", "C"), "\\Books\\c.brf"), 1);
  fs::create_directory_symlink(temp.Path(), OnCard("Books/link"));
  std::string list;
  // With false as the last argument the list begins with the "." and ".." entries; with true,
  // below, they are left out. The library's own .quillet is missing from both.
  ASSERT_EQ(binding.GetFolders("\\", list, false), 1);
  // By byte values the order would be Books, NOTES, audio, so this list also shows sorting without
  // regard to case.
  EXPECT_EQ(list, ".\n..\naudio\nBooks\nNOTES\n");
  ASSERT_EQ(binding.GetFolders("\\", list, true), 1);
  EXPECT_EQ(list, "audio\nBooks\nNOTES\n");
  ASSERT_EQ(binding.GetFiles("\\books", list), 1);
  EXPECT_EQ(list, "a.txt\nB.txt\nc.brf\n");
}

TEST_F(ContractTest, AttributesKeepTitleLockAndTimes) {
  char title[256] = {};
  DvAttributes record;
  // Clearing the record first gives every field that is not set below a known value of zero.
  std::memset(&record, 0, sizeof record);
  record.title = title;
  // One less than the array, which leaves a byte for the ending NUL. The record holds a pointer to
  // title, so the array must live as long as the record is used.
  record.titleCapacity = 255;
  ASSERT_EQ(binding.GetAttributes("\\Books\\a.txt", record), 1);
  EXPECT_STREQ(title, "Alpha title");
  EXPECT_EQ(record.size, 7u);  // "Alpha" and CR LF
  EXPECT_EQ(record.flags & DV_FLAG_LOCKED, 0u);

  // The flag is added to the flags just read, so the others go back to the library as they were.
  record.flags |= DV_FLAG_LOCKED;
  // record.title points at this same array, so the new text reaches SetAttributes without a change
  // to the record.
  std::strcpy(title, "New title");
  ASSERT_EQ(binding.SetAttributes("\\Books\\a.txt", record), 1);
  ASSERT_EQ(binding.SetModifiedTime("\\Books\\a.txt", 1000000000u), 1);

  uint32_t time = 0, size = 0;
  ASSERT_EQ(binding.GetModifiedTime("\\BOOKS\\a.txt", time), 1);
  EXPECT_EQ(time, 1000000000u);
  struct stat st {};
  ASSERT_EQ(stat(OnCard("Books/a.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1000000000);  // the file's own time, seen by the PC too
  ASSERT_EQ(binding.GetFileSize("\\Books\\a.txt", size), 1);
  EXPECT_EQ(size, 7u);
  // The array still holds the text copied in above. Clearing it makes sure that the title compared
  // below was filled in by the library.
  std::memset(title, 0, sizeof title);
  ASSERT_EQ(binding.GetAttributes("\\Books\\a.txt", record), 1);
  EXPECT_STREQ(title, "New title");
  EXPECT_NE(record.flags & DV_FLAG_LOCKED, 0u);

  // A read that fails leaves the outputs as they were.
  time = 7;
  EXPECT_EQ(binding.GetModifiedTime("\\Books\\gone.txt", time), 0);
  EXPECT_EQ(time, 7u);

  // The attributes are kept on the card: a fresh start of the library sees them.
  binding.Unload();
  // Loading is not enough: until Initialize has been called, operations fail with error 3.
  ASSERT_TRUE(binding.Load());
  ASSERT_EQ(binding.Initialize(nullptr, 0), 1);
  int32_t locked = 0;
  // The lock was set as a flag through SetAttributes and is read here through IsLocked, so both
  // calls must work on the same stored state.
  ASSERT_EQ(binding.IsLocked("\\Books\\a.txt", locked), 1);
  EXPECT_EQ(locked, 1);
}

TEST_F(ContractTest, ExtendedRecordKeepsTheBraillePageOffset) {
  // A negative value shows that the sign survives being stored and read back.
  ASSERT_EQ(binding.SetExtendedWord("\\Books\\a.txt", -4), 1);
  DvAttributesEx record;
  std::memset(&record, 0, sizeof record);
  ASSERT_EQ(binding.GetAttributesEx("\\Books\\a.txt", record), 1);
  EXPECT_EQ(record.braillePageOffset, -4);
  EXPECT_EQ(record.size, 7u);
  EXPECT_EQ(binding.SetExtendedWord("\\Books\\gone.txt", 3), 0);
  // Both start at 1 so that the zeros expected below must have been written by the call. The
  // offset of -4 set above must appear in neither of them.
  int32_t at36 = 1, at24 = 1;
  ASSERT_EQ(binding.GetExtendedValues("\\Books\\a.txt", at36, at24), 1);
  EXPECT_EQ(at36, 0);
  EXPECT_EQ(at24, 0);
}

TEST_F(ContractTest, HandleStaysWhileAttachedAndChangesWhenAttachedAgain) {
  const int32_t first = binding.IsConnected();
  ASSERT_NE(first, 0);
  EXPECT_EQ(binding.IsConnected(), first);

  // Another card coming does not take the place of the one in use.
  const std::string other = temp / "other";
  ASSERT_EQ(QlCard({"create", other}), 0);
  // Two cards are attached from here until the detach below.
  ASSERT_EQ(QlCard({"attach", other}), 0);
  EXPECT_EQ(binding.IsConnected(), first);
  ASSERT_EQ(QlCard({"detach", other}), 0);

  // The other card was detached first, so no attached card is left that could take over, and the
  // answer has to be 0.
  ASSERT_EQ(QlCard({"detach", card}), 0);
  EXPECT_EQ(binding.IsConnected(), 0);
  EXPECT_EQ(ErrorNumber(), DV_ERR_NOT_CONNECTED);
  EXPECT_EQ(binding.MakeFolder("\\New"), 0);
  EXPECT_EQ(ErrorNumber(), DV_ERR_NOT_CONNECTED);

  ASSERT_EQ(QlCard({"attach", card}), 0);
  const int32_t second = binding.IsConnected();
  EXPECT_NE(second, 0);
  // It is the same card folder, yet the number differs, so a caller that kept the first handle can
  // tell that the card was away in between.
  EXPECT_NE(second, first);
}

TEST_F(ContractTest, DeviceOfAnotherMakerIsError13) {
  // A card in use keeps its place when another one comes, so it has to go first; otherwise the
  // foreign device would not be the one looked at.
  ASSERT_EQ(QlCard({"detach", "--all"}), 0);
  const std::string foreign = temp / "foreign";
  ASSERT_EQ(QlCard({"create", foreign, "--maker", "Acme"}), 0);
  ASSERT_EQ(QlCard({"attach", foreign}), 0);
  EXPECT_EQ(binding.IsConnected(), 0);
  // The error differs from DV_ERR_NOT_CONNECTED, so a device of another maker can be told from no
  // device at all.
  EXPECT_EQ(ErrorNumber(), DV_ERR_OTHER_DEVICE);
}

TEST_F(ContractTest, CallsBeforeInitializeAreError3AndAWrongKeyIsError5) {
  // SetUp left the library initialized. A new load is the way to get back to the state before
  // Initialize.
  binding.Unload();
  // Freed for real: the next load starts from a clean library.
  EXPECT_EQ(dlopen((kStage + "/DvLink.so").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  ASSERT_TRUE(binding.Load());
  EXPECT_EQ(binding.IsConnected(), 0);
  EXPECT_EQ(ErrorNumber(), DV_ERR_NOT_INITIALIZED);
  EXPECT_EQ(binding.MakeFolder("\\New"), 0);
  EXPECT_EQ(ErrorNumber(), DV_ERR_NOT_INITIALIZED);
  ASSERT_EQ(binding.Initialize(nullptr, 0), 1);
  // This takes a second reference to the copy that the binding loaded, so the function called
  // below shares the state set up by Initialize.
  void* module = dlopen((kStage + "/DvLink.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  // The binding's IsConnected takes no key, so a wrong one can be passed just by calling the
  // exported function directly.
  auto isConnected = reinterpret_cast<int32_t (*)(uint32_t)>(dlsym(module, "DV_IsConnected"));
  ASSERT_NE(isConnected, nullptr);
  EXPECT_EQ(isConnected(0x12345678u), 0);
  EXPECT_EQ(ErrorNumber(), DV_ERR_BAD_PARAMETER);
  // The right key works straight after the wrong one, so the refusal was about the key and left
  // nothing behind.
  EXPECT_NE(isConnected(DV_CONNECT_KEY), 0);
  // This gives back the reference taken by dlopen above. If it were kept, a later Unload could not
  // remove the library from the process.
  dlclose(module);
}

TEST_F(ContractTest, NullPointersAndBadSizesAreError5) {
  void* module = dlopen((kStage + "/DvLink.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(module, nullptr);
  // dlsym gives an untyped pointer, so the compiler cannot check these casts. They must be kept in
  // step with the exported functions by hand.
  auto getFiles = reinterpret_cast<int32_t (*)(const char*, char*, int32_t, int32_t*)>(dlsym(module, "DV_GetFiles"));
  auto exists = reinterpret_cast<int32_t (*)(const char*, int32_t*)>(dlsym(module, "DV_Exists"));
  auto send = reinterpret_cast<int32_t (*)(const char*, const char*, const char*, DvSendOptions*, int32_t)>(
      dlsym(module, "DV_SendFile"));
  auto getAttributes = reinterpret_cast<int32_t (*)(const char*, DvAttributes*)>(dlsym(module, "DV_GetAttributes"));
  char buffer[16];
  DvAttributes record;
  std::memset(&record, 0, sizeof record);
  record.title = buffer;
  // The title pointer is good, so the capacity is the one thing wrong in this record.
  record.titleCapacity = -1;
  // The lambdas refer to buffer, record and the function pointers by reference, so they must run
  // before this test returns and before dlclose.
  const std::vector<std::pair<const char*, std::function<int32_t()>>> cases = {
      {"null path", [&] { return getFiles(nullptr, buffer, 15, nullptr); }},
      {"null buffer", [&] { return getFiles("\\", nullptr, 15, nullptr); }},
      {"negative size", [&] { return getFiles("\\", buffer, -1, nullptr); }},
      {"null kind", [&] { return exists("\\Books", nullptr); }},
      {"null options", [&] { return send("/etc/hostname", "\\x.txt", nullptr, nullptr, 0); }},
      {"negative title capacity", [&] { return getAttributes("\\Books\\a.txt", &record); }},
  };
  for (const auto& [what, call] : cases) {
    EXPECT_EQ(call(), 0) << what;
    EXPECT_EQ(ErrorNumber(), DV_ERR_BAD_PARAMETER) << what;
  }
  dlclose(module);
}

TEST_F(ContractTest, ListsThatDoNotFitNameTheSizeNeeded) {
  void* module = dlopen((kStage + "/DvLink.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  auto getFolders =
      reinterpret_cast<int32_t (*)(const char*, char*, int32_t, int32_t*)>(dlsym(module, "DV_GetFolders"));
  // Too small: nothing is given, and the size needed is told.
  char small[11];
  // Five bytes take in the ending NUL. The array then holds a real text, and finding it empty
  // after the call shows that the library cleared it.
  std::memcpy(small, "junk", 5);
  int32_t needed = 0;
  // The array has 11 bytes and 10 are offered: the size does not count the ending NUL.
  EXPECT_EQ(getFolders("\\", small, 10, &needed), 0);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(ErrorNumber(), DV_ERR_BUFFER_TOO_SMALL);
  // The needed size is told twice, in the last argument and as the sub-code, so a caller that
  // passes no pointer can still get it.
  EXPECT_EQ(SubCode(), needed);
  // The entries ".", ".." and "Books" with their line ends already take 2 + 3 + 6 = 11 characters.
  // The check is an ASSERT because the next buffer is made from this number.
  ASSERT_GT(needed, 10);
  // One short of that still fails; exactly that gives the whole list.
  std::vector<char> buffer(static_cast<size_t>(needed) + 1);
  // This output has two meanings: after a failure for lack of room it is the size needed, after a
  // success it is the number of entries.
  int32_t count = 0;
  EXPECT_EQ(getFolders("\\", buffer.data(), needed - 1, &count), 0);
  EXPECT_EQ(count, needed);
  ASSERT_EQ(getFolders("\\", buffer.data(), needed, &count), 1);
  const std::string list = buffer.data();
  EXPECT_EQ(list.size(), static_cast<size_t>(needed));
  // rfind from position 0 tests just the beginning, so folders listed after Books do not matter
  // here.
  EXPECT_EQ(list.rfind(".\n..\nBooks\n", 0), 0u) << list;
  EXPECT_EQ(count, std::count(list.begin(), list.end(), '\n'));
  dlclose(module);
}

TEST_F(ContractTest, FolderOfAThousandLongNamesIsListedWhole) {
  // Folder and files are made directly in the file system, so the library must list what it did
  // not put there itself.
  fs::create_directories(OnCard("Many"));
  for (int i = 0; i < 1000; ++i) {
    char name[64];
    // A name has 4 + 1 + 46 + 4 = 55 characters and fits in the array with its NUL. Leading zeros
    // make the order by name the same as the order by number.
    std::snprintf(name, sizeof name, "%04d %s.mp3", i, std::string(46, 'x').c_str());
    std::ofstream(OnCard("Many/" + std::string(name)));
  }
  std::string list;
  ASSERT_EQ(binding.GetFiles("\\Many", list), 1);
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 1000);
  EXPECT_EQ(list.substr(0, 5), "0000 ");
  // An entry is 55 characters and a line end, so the last one begins 56 before the end of the
  // list. The whole list has 1000 * 56 = 56000 characters, and none may be cut off.
  EXPECT_EQ(list.substr(list.size() - 56, 5), "0999 ");
}

TEST_F(ContractTest, DeviceInfoShowsTheVersionAsTheProgramDoes) {
  std::string version;
  uint32_t serial = 0;
  ASSERT_EQ(binding.GetDeviceInfo(version, serial), 1);
  EXPECT_EQ(version, "1.4.0.7");
  EXPECT_EQ(serial, 4242u);
  const std::vector<std::pair<std::string, std::string>> rules = {
      {"1.4.7.12", "1.4.0.7"}, {"1.1.7.12", "1.1.7.12"}, {"1.2.3.4", "1.2.0.3"}, {"2.1.0.18", "2.1.0.0"}};
  for (const auto& [device, shown] : rules) EXPECT_EQ(device::DeviceBinding::DisplayFirmwareVersion(device), shown);
  // The card's own tool names the version the program shows.
  platform::ProcessOptions toFile;
  toFile.outputFile = temp / "info.txt";
  ASSERT_EQ(platform::RunProcess({std::string(QUILLET_STAGE_DIR) + "/qlcard", "info", card}, 20000, toFile), 0);
  // The line end is part of the text searched for, so a longer version that merely begins the same
  // would not match.
  EXPECT_NE(TempDir::Read(toFile.outputFile).find("Firmware: 1.4.0.7\n"), std::string::npos)
      << TempDir::Read(toFile.outputFile);

  ASSERT_EQ(QlCard({"detach", card}), 0);
  EXPECT_EQ(binding.GetDeviceInfo(version, serial), 0);
  // version still held the text from the first call, so the failed call must have emptied it.
  // GetModifiedTime differs: it leaves its output alone when it fails.
  EXPECT_EQ(version, "");
}

TEST_F(ContractTest, FirmwareIsInstalledAtTheNextDetach) {
  // The name looks like that of the good file below; the content alone makes it unfit.
  const std::string bad = PcFile("qlx0300._zz", "not firmware");
  EXPECT_EQ(binding.UpdateDevice(bad), 0);
  EXPECT_EQ(ErrorNumber(), DV_ERR_LIBRARY);
  const std::string good = PcFile("qlx0301._zz", "QUILLET FIRMWARE\nVersion=3.0.1.0\npayload");
  ASSERT_EQ(binding.UpdateDevice(good), 1);
  std::string version;
  uint32_t serial = 0;
  ASSERT_EQ(binding.GetDeviceInfo(version, serial), 1);
  EXPECT_EQ(version, "1.4.0.7");  // not yet: the device installs it when it is disconnected
  // Detaching installs the firmware. The card must then be attached and connected again before its
  // new version can be read.
  ASSERT_EQ(QlCard({"detach", card}), 0);
  ASSERT_EQ(QlCard({"attach", card}), 0);
  ASSERT_NE(binding.IsConnected(), 0);
  ASSERT_EQ(binding.GetDeviceInfo(version, serial), 1);
  EXPECT_EQ(version, "3.0.0.1");
}

TEST_F(ContractTest, SpaceIsCapacityLessWhatFilesUse) {
  uint64_t freeBytes = 0, totalBytes = 0;
  ASSERT_EQ(binding.GetAvailableSpace(freeBytes, totalBytes), 1);
  EXPECT_EQ(totalBytes, 1024u * 1024u);
  // The 7 bytes are those of a.txt. Folders and the library's own files on the card are not
  // counted as used.
  EXPECT_EQ(freeBytes, 1024u * 1024u - 7u);
  std::string freeText, totalText;
  ASSERT_EQ(binding.GetSpaceString(freeText, totalText), 1);
  EXPECT_EQ(totalText, "1.0 MB");
  // 1048569 bytes are just short of 1 MB, so the unit stays KB, and 1023.99 is rounded to 1024.0.
  EXPECT_EQ(freeText, "1024.0 KB");
}

TEST_F(ContractTest, LibraryInformationIsSeveralLines) {
  std::string info;
  ASSERT_EQ(binding.GetDllInfo(info), 1);
  EXPECT_EQ(info.rfind("DvLink ", 0), 0u);
  // Only the least number of lines is fixed, so lines may be added without changing this test.
  EXPECT_GE(std::count(info.begin(), info.end(), '\n'), 3);
  EXPECT_NE(info.find("serial number 4242"), std::string::npos);
}

TEST_F(ContractTest, OutputFolderTakesSendsWhileNoQuilletIsAttached) {
  // With a card still attached, the send below would go to the card and not to the folder.
  ASSERT_EQ(QlCard({"detach", "--all"}), 0);
  const std::string folder = temp / "output";
  fs::create_directories(folder);
  ASSERT_EQ(binding.SetOutputFolder(folder), 1);
  ASSERT_EQ(Send(PcFile("o.txt", "out"), "\\o.txt"), 1);
  EXPECT_EQ(testing_support::TempDir::Read(folder + "/o.txt"), "out");
  EXPECT_EQ(binding.MakeFolder("\\Other"), 0);
  // The folder takes sends but no other changes, and the error says so instead of reporting that
  // nothing is connected.
  EXPECT_EQ(ErrorNumber(), DV_ERR_OUTPUT_FOLDER);
}

}  // namespace
}  // namespace dvlink_test
