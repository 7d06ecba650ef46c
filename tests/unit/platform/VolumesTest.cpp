/*
 * Feeds a made-up mount table and device tree to the parser, then looks up which volume a path
 * belongs to. The last test does the lookup on the real machine.
 */
#include "platform/Volumes.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

using testing_support::TempDir;

namespace {

TEST(VolumesTest, ParsesMountInfoAndClassifiesVolumes) {
  // The folder plays the part of sysfs, where dev/block/8:17/removable describes the device with
  // that number in the mount line. 11:0 gets no such file, yet the optical volume must still count
  // as removable.
  TempDir sys;
  sys.Write("dev/block/8:17/removable", "1\n");
  sys.Write("dev/block/8:1/removable", "0\n");
  const std::string text =
      "22 1 0:21 / /proc rw - proc proc rw\n"
      "28 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "90 28 8:17 / /media/user/QUILLET\\040CARD rw,nosuid shared:40 - vfat /dev/sdb1 rw\n"
      "91 28 11:0 / /media/user/BOOK rw - iso9660 /dev/sr0 ro\n"
      "92 28 0:50 / /mnt/share rw - cifs //server/share rw\n"
      "broken line\n";
  auto volumes = platform::ParseMountInfo(text, sys.Path());
  // Six lines go in; the proc file system and the broken line are left out.
  ASSERT_EQ(volumes.size(), 4u);
  EXPECT_EQ(volumes[0].mountPoint, "/");
  EXPECT_FALSE(volumes[0].removable);
  // The mount table writes a blank as the octal escape \040.
  EXPECT_EQ(volumes[1].mountPoint, "/media/user/QUILLET CARD");
  EXPECT_EQ(volumes[1].fileSystem, "vfat");
  EXPECT_TRUE(volumes[1].removable);
  EXPECT_FALSE(volumes[1].optical);
  EXPECT_TRUE(volumes[2].optical);
  EXPECT_TRUE(volumes[2].removable);
  EXPECT_TRUE(volumes[3].network);

  auto* v = platform::VolumeOfPath(volumes, "/media/user/QUILLET CARD/books/a.txt");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->mountPoint, "/media/user/QUILLET CARD");
  // The name merely begins like the card's mount point. A match has to end at a folder boundary,
  // so the path falls to the root volume.
  EXPECT_EQ(platform::VolumeOfPath(volumes, "/media/user/QUILLET CARDS")->mountPoint, "/");
}

TEST(VolumesTest, ThisMachineHasARootVolume) {
  auto volumes = platform::MountedVolumes();
  EXPECT_NE(platform::VolumeOfPath(volumes, "/"), nullptr);
}

}  // namespace
