// Finding Quillets on mounted volumes: the device.ini at a volume's root
// decides, and each mounting gets its own handle.
#include <gtest/gtest.h>

#include <filesystem>

#include "card/CardInfo.h"
#include "card/Discovery.h"
#include "support/TempDir.h"

namespace dvlink {
namespace {

TEST(CardDiscovery, VolumesWithDeviceIniAreQuilletsOrDevicesOfAnotherMaker) {
  testing_support::TempDir temp;
  testing_support::ScopedEnv runtime("XDG_RUNTIME_DIR", temp / "run");
  const std::string quillet = temp / "quillet", foreign = temp / "foreign", stick = temp / "stick";
  CardInfo info;
  info.serial = 5;
  ASSERT_TRUE(WriteCardInfo(quillet, info));
  info.maker = "Acme";
  ASSERT_TRUE(WriteCardInfo(foreign, info));
  temp.Write("stick/readme.txt", "x");

  DeviceScan scan = FindDevices({{stick, "1:8:1"}, {foreign, "2:8:2"}, {quillet, "3:8:3"}});
  ASSERT_EQ(scan.quillets.size(), 1u);
  EXPECT_TRUE(scan.otherMaker);
  const FoundDevice& found = scan.quillets[0];
  EXPECT_EQ(found.root, quillet);
  EXPECT_FALSE(found.simulated);
  EXPECT_EQ(found.info.serial, 5u);
  EXPECT_NE(found.handle, 0u);

  // The same volume mounted again is a new attachment; gone, it has no handle.
  const std::vector<MountedVolume> same = {{quillet, "3:8:3"}}, again = {{quillet, "9:8:3"}}, none = {};
  EXPECT_EQ(CurrentHandle(found, &same), found.handle);
  EXPECT_NE(CurrentHandle(found, &again), found.handle);
  EXPECT_NE(CurrentHandle(found, &again), 0u);
  EXPECT_EQ(CurrentHandle(found, &none), 0u);
}

// The library writes into .quillet: a link there would carry its writes off
// the card, so such a volume is no Quillet.
TEST(CardDiscovery, VolumesWithLinksInTheLibrarysFolderAreRefused) {
  testing_support::TempDir temp;
  testing_support::ScopedEnv runtime("XDG_RUNTIME_DIR", temp / "run");
  const std::string elsewhere = temp / "elsewhere";
  ASSERT_TRUE(WriteCardInfo(elsewhere, CardInfo{}));
  struct Case {
    const char* what;
    std::string link;    // made a link to `target`, relative to the volume
    std::string target;
  };
  const std::vector<Case> cases = {
      {"the folder itself", ".quillet", elsewhere + "/.quillet"},
      {"device.ini", ".quillet/device.ini", elsewhere + "/.quillet/device.ini"},
      {"the attribute file", ".quillet/attributes", temp / "outside-attributes"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string volume = temp / ("volume" + std::to_string(++n));
    ASSERT_TRUE(WriteCardInfo(volume, CardInfo{}));
    std::filesystem::remove_all(volume + "/" + c.link);
    std::filesystem::create_symlink(c.target, volume + "/" + c.link);
    DeviceScan scan = FindDevices({{volume, std::to_string(n) + ":8:1"}});
    EXPECT_TRUE(scan.quillets.empty()) << c.what;
  }
  // The same card without links is a Quillet.
  EXPECT_EQ(FindDevices({{elsewhere, "9:8:1"}}).quillets.size(), 1u);
}

TEST(CardDiscovery, SizesAndVersionsOfQlcardOptions) {
  uint64_t bytes = 0;
  const std::vector<std::pair<std::string, uint64_t>> sizes = {{"123", 123}, {"64K", 65536}, {"2m", 2u << 20},
                                                              {"1G", 1u << 30}};
  for (const auto& [text, value] : sizes) {
    ASSERT_TRUE(ParseByteCount(text, bytes)) << text;
    EXPECT_EQ(bytes, value) << text;
  }
  for (const char* bad : {"", "-1", "12Q", "K"}) EXPECT_FALSE(ParseByteCount(bad, bytes)) << bad;
  EXPECT_TRUE(IsDottedVersion("2.1.0.18"));
  EXPECT_TRUE(IsDottedVersion("3"));
  for (const char* bad : {"", "1..2", "1.2.3.4.5", "65536", "1.a"}) EXPECT_FALSE(IsDottedVersion(bad)) << bad;
}

// The device keeps the build of firmware 1.2 and later third; every text a
// user reads shows it last, as the program does, so qlcard, the card and the
// About box name one version.
TEST(CardDiscovery, FirmwareIsShownAsTheProgramReadsIt) {
  const std::vector<std::pair<std::string, std::string>> shownFor = {
      {"2.1.18.0", "2.1.0.18"}, {"1.4.7.12", "1.4.0.7"}, {"1.2.3.4", "1.2.0.3"},
      {"1.1.7.12", "1.1.7.12"}, {"0.9", "0.9.0.0"},      {"3.0.1.0", "3.0.0.1"}};
  for (const auto& [stored, shown] : shownFor) EXPECT_EQ(ShownFirmware(stored), shown) << stored;

  struct Given {
    std::string shown, stored, shownAgain;
  };
  const std::vector<Given> given = {{"2.1.0.18", "2.1.18.0", "2.1.0.18"},
                                    {"1.4.0.7", "1.4.7.0", "1.4.0.7"},
                                    {"1.1.7.12", "1.1.7.12", "1.1.7.12"},
                                    {"2.2", "2.2.0.0", "2.2.0.0"}};
  for (const Given& g : given) {
    std::string stored;
    ASSERT_TRUE(StoredFirmware(g.shown, stored)) << g.shown;
    EXPECT_EQ(stored, g.stored) << g.shown;
    EXPECT_EQ(ShownFirmware(stored), g.shownAgain) << g.shown;
  }
  std::string stored = "unchanged";
  for (const char* cannot : {"2.1.3.18", "x", ""}) EXPECT_FALSE(StoredFirmware(cannot, stored)) << cannot;
  EXPECT_EQ(stored, "unchanged");
}

}  // namespace
}  // namespace dvlink
