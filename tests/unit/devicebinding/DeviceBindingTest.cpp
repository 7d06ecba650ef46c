// Loading the device library and the binding's operations: the table order,
// libraries that lack an entry point, buffers, and the record operations.
#include <cstdio>
#include <cstring>

#include "StubFixture.h"

namespace devicebinding_test {
namespace {

TEST(DeviceBindingLoad, LoadResultNamesTheFirstMissingEntryPoint) {
  // The names are folders with variants of the stub library; a number stands for the entry point
  // that is lacking. The result is its position in the table, or -1 if the library cannot be
  // opened. As 0 means both success and a missing first entry, only Load's return value and
  // IsLoaded tell these two apart.
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {"complete", 0}, {"0", 0}, {"17", 17}, {"32", 32}, {"33", 33}, {"no-such-folder", -1}};
  for (const auto& [variant, result] : cases) {
    device::DeviceBinding binding(StubFolder(variant));
    const bool loaded = binding.Load();
    EXPECT_EQ(loaded, variant == "complete") << variant;
    EXPECT_EQ(binding.LoadResult(), result) << variant;
    EXPECT_EQ(binding.IsLoaded(), loaded) << variant;
    if (!loaded) {
      // Nothing half-bound: the library is freed and every call fails.
      EXPECT_EQ(dlopen(binding.LibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << variant;
      EXPECT_EQ(binding.Initialize(nullptr, 0), 0);
      int32_t sub = 0;
      // Without a library there is no last error to ask for, so the binding supplies this code
      // itself.
      EXPECT_EQ(binding.GetErrorNumber(sub), DV_ERR_NOT_INITIALIZED);
    }
  }
}

// LoadResult reports positions in this table, so moving an entry would change the meaning of the
// numbers.
TEST(DeviceBindingLoad, TableFollowsTheFixedOrder) {
  EXPECT_STREQ(device::DeviceBinding::kEntryPoints[0], "DV_Initialize");
  EXPECT_STREQ(device::DeviceBinding::kEntryPoints[17], "DV_LockFile");
  EXPECT_STREQ(device::DeviceBinding::kEntryPoints[24], "DV_GetErrorMessage");
  EXPECT_STREQ(device::DeviceBinding::kEntryPoints[32], "DV_SetAttributesEx");
  EXPECT_STREQ(device::DeviceBinding::kEntryPoints[33], "DV_ConfirmBatch");
}

TEST_F(StubTest, AnUnconfirmedBatchNamesItsFilesAndSaysWhenTheListIsShort) {
  // The old entry shows that the list is emptied even when the whole batch is confirmed.
  std::vector<std::string> unconfirmed{"stale"};
  bool complete = false;
  ASSERT_EQ(binding.ConfirmBatch(true, unconfirmed, complete), 1);
  EXPECT_TRUE(unconfirmed.empty());
  EXPECT_TRUE(complete);
  // The stand-in reports two unconfirmed files but lists only one.
  configure(1, 4, 0, "gone", "1.4.7.12");
  ASSERT_EQ(binding.ConfirmBatch(false, unconfirmed, complete), 0);
  // The return value, the names and the flag have to be read together: 0 with a false flag means
  // that more files are unconfirmed than the list names.
  EXPECT_EQ(unconfirmed, std::vector<std::string>{"/pc/a.txt"});
  EXPECT_FALSE(complete);
}

TEST_F(StubTest, LoadingTwiceKeepsTheLibraryAndUnloadFreesIt) {
  // The library is already loaded at this point, so a second Load has to succeed without
  // disturbing it.
  EXPECT_TRUE(binding.Load());
  EXPECT_EQ(binding.LoadResult(), 0);
  EXPECT_EQ(binding.IsConnected(), 99);  // the binding passes the fixed key
  binding.Unload();
  EXPECT_FALSE(binding.IsLoaded());
  EXPECT_EQ(binding.IsConnected(), 0);
}

TEST_F(StubTest, TextsComeBackAsStrings) {
  std::string list, root, info, title;
  // With false the list keeps the entries ".." and "."; with true they are left out. Each name
  // ends in a line feed, the last one too.
  ASSERT_EQ(binding.GetFolders("\\", list, false), 1);
  EXPECT_EQ(list, "..\n.\nBooks\n");
  ASSERT_EQ(binding.GetFolders("\\", list, true), 1);
  EXPECT_EQ(list, "Books\n");
  ASSERT_EQ(binding.GetRootFolder(root), 1);
  EXPECT_EQ(root, "/media/QUILLET");
  ASSERT_EQ(binding.GetDllInfo(info), 1);
  EXPECT_EQ(info, "Stub\nlibrary\n");
  ASSERT_EQ(binding.GetDefaultFileTitle("/x.mp3", title), 1);
  EXPECT_EQ(title, "A title");
}

TEST_F(StubTest, FolderListsTooLongForTheBufferComeBackWhole) {
  auto setFiles = Control<void (*)(const char*, const char*)>("Stub_SetFiles");
  auto listCalls = Control<int (*)()>("Stub_ListCalls");
  // 1,000 names of 55 characters: far more than the usual 32,767 bytes.
  std::string thousand;
  for (int i = 0; i < 1000; ++i) {
    char name[64];
    // Four digits, a blank, 46 letters and ".mp3" make 55 characters. With the line feed that is
    // 56 bytes a name and 56,000 for the whole list.
    std::snprintf(name, sizeof name, "%04d %s.mp3", i, std::string(46, 'x').c_str());
    thousand += std::string(name) + "\n";
  }
  struct Case {
    const char* what;
    std::string list;
    std::string growth;  // added once, after the first answer "too small"
    int calls;
  };
  // The number of calls shows how the buffer grows. A short list fits at once, and a long one is
  // asked for again with more room. In the last row 40,001 bytes are added after the first answer,
  // so the second buffer is too small as well and the third call brings all 96,001 bytes.
  const std::vector<Case> cases = {
      {"fits the usual buffer", "a.txt\nb.txt\n", "", 1},
      {"a thousand long names", thousand, "", 2},
      {"a folder that fills while listed", thousand, std::string(40000, 'g') + "\n", 3},
  };
  for (const Case& c : cases) {
    setFiles(c.list.c_str(), c.growth.empty() ? nullptr : c.growth.c_str());
    std::string list;
    ASSERT_EQ(binding.GetFiles("\\Books", list), 1) << c.what;
    std::string expected = c.list;
    if (c.calls > 2) expected += c.growth;
    EXPECT_EQ(list.size(), expected.size()) << c.what;
    EXPECT_EQ(list, expected) << c.what;
    EXPECT_EQ(listCalls(), c.calls) << c.what;
  }
  setFiles(nullptr, nullptr);
}

TEST_F(StubTest, FailedCallsLeaveTheTextsEmpty) {
  // Going by the tests here, the arguments are whether calls fail, the last error's code and
  // sub-code, its text, and the device's version.
  configure(1, 2, 0, "failed", "1.4.7.12");
  // The texts start out filled because a failed call has to empty them; a caller must not take an
  // earlier answer for a new one. Numbers are treated differently: the test of the record
  // operations expects them to keep their value.
  std::string files = "old", folders = "old", root = "old", info = "old", title = "old", version = "old";
  uint32_t serial = 0;
  EXPECT_EQ(binding.GetFiles("\\", files), 0);
  EXPECT_EQ(binding.GetFolders("\\", folders, true), 0);
  EXPECT_EQ(binding.GetRootFolder(root), 0);
  EXPECT_EQ(binding.GetDllInfo(info), 0);
  EXPECT_EQ(binding.GetDefaultFileTitle("/x", title), 0);
  EXPECT_EQ(binding.GetDeviceInfo(version, serial), 0);
  for (const std::string* text : {&files, &folders, &root, &info, &title, &version}) EXPECT_EQ(*text, "");
}

TEST_F(StubTest, DeviceInfoLeavesOutTheThirdNumberFromVersion12On) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1.4.7.12", "1.4.0.7"}, {"1.2.0.9", "1.2.0.0"}, {"1.1.7.12", "1.1.7.12"}, {"0.9.1.2", "0.9.1.2"}};
  for (const auto& [device, shown] : cases) {
    configure(0, 0, 0, "", device.c_str());
    std::string version;
    uint32_t serial = 0;
    ASSERT_EQ(binding.GetDeviceInfo(version, serial), 1);
    EXPECT_EQ(version, shown) << device;
    EXPECT_EQ(serial, 77u);
  }
}

TEST_F(StubTest, RecordOperationsReadAndWriteTheRightFields) {
  auto setCalls = Control<int (*)()>("Stub_SetCalls");
  auto storedModified = Control<uint32_t (*)()>("Stub_StoredModified");
  auto storedWord = Control<int16_t (*)()>("Stub_StoredWord");
  uint32_t size = 0, time = 0;
  ASSERT_EQ(binding.GetFileSize("\\a", size), 1);
  EXPECT_EQ(size, 1234u);
  ASSERT_EQ(binding.GetModifiedTime("\\a", time), 1);
  EXPECT_EQ(time, 1000u);
  ASSERT_EQ(binding.SetModifiedTime("\\a", 5000), 1);
  EXPECT_EQ(storedModified(), 5000u);
  // A negative value shows that the sign survives the way through the 16-bit field.
  ASSERT_EQ(binding.SetExtendedWord("\\a", -4), 1);
  EXPECT_EQ(storedWord(), -4);
  int32_t at36 = 0, at24 = 0;
  ASSERT_EQ(binding.GetExtendedValues("\\a", at36, at24), 1);
  // The stub's two values differ, so swapped results would be noticed.
  EXPECT_EQ(at36, 36);
  EXPECT_EQ(at24, 24);

  // A failed read changes nothing and writes nothing.
  configure(1, 2, 0, "failed", "1.0");
  // Taken before the failing calls, so that the comparison at the end shows the setters gave up
  // without reaching the library's write call.
  const int writes = setCalls();
  size = 7;
  time = 8;
  EXPECT_EQ(binding.GetFileSize("\\a", size), 0);
  EXPECT_EQ(binding.GetModifiedTime("\\a", time), 0);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(time, 8u);
  EXPECT_EQ(binding.SetModifiedTime("\\a", 9), 0);
  EXPECT_EQ(binding.SetExtendedWord("\\a", 3), 0);
  EXPECT_EQ(setCalls(), writes);
}

}  // namespace
}  // namespace devicebinding_test
