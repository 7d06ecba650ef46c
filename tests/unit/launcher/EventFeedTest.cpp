// The text form of device changes that the test feed carries, and how a
// mounted volume is sorted into a media change or a whole-drive change.
#include <gtest/gtest.h>

#include "launcher/EventFeed.h"

using launcher::ChangeCode;
using launcher::DeviceKind;

namespace {

TEST(EventFeedTest, LinesBecomeDeviceChanges) {
  struct Row {
    const char* line;
    ChangeCode code;
    DeviceKind kind;
    const char* volume;
    bool media, network;
  };
  const Row rows[] = {
      {"arrival volume /media/me/QUILLET", ChangeCode::Arrival, DeviceKind::Volume, "/media/me/QUILLET", false, false},
      {"removal volume media /media/me/My Disc: 1\r\n", ChangeCode::RemoveComplete, DeviceKind::Volume,
       "/media/me/My Disc: 1", true, false},
      {"arrival volume network media /mnt/a  b ", ChangeCode::Arrival, DeviceKind::Volume, "/mnt/a  b ", true, true},
      {"arrival volume", ChangeCode::Arrival, DeviceKind::Volume, "", false, false},
      {"specific port", ChangeCode::TypeSpecific, DeviceKind::Port, "", false, false},
      {"queryremovefailed oem", ChangeCode::QueryRemoveFailed, DeviceKind::Oem, "", false, false},
      {"config", ChangeCode::ConfigChanged, DeviceKind::None, "", false, false},
      {"nodes", ChangeCode::NodesChanged, DeviceKind::None, "", false, false},
      {"other other", ChangeCode::Unknown, DeviceKind::Other, "", false, false},
  };
  for (const Row& row : rows) {
    auto event = launcher::ParseFeedLine(row.line);
    ASSERT_TRUE(event) << row.line;
    EXPECT_EQ(event->code, row.code) << row.line;
    EXPECT_EQ(event->kind, row.kind) << row.line;
    EXPECT_EQ(event->volume, row.volume) << row.line;
    EXPECT_EQ(event->mediaOnly, row.media) << row.line;
    EXPECT_EQ(event->network, row.network) << row.line;
  }
}

TEST(EventFeedTest, MalformedLinesAreRefused) {
  for (const char* line : {"", "   ", "arrive volume /x", "arrival disk /x", "arrival volume fast /x",
                           "arrival port /dev/ttyS0", "specific port media", "/media/x"}) {
    EXPECT_FALSE(launcher::ParseFeedLine(line)) << line;
  }
}

TEST(EventFeedTest, OnlyAMediumInADriveThatStaysIsAMediaChange) {
  struct Row {
    launcher::DriveTraits drive;
    bool mediaOnly;
  };
  const Row rows[] = {
      {{true, true, true, true}, true},     // a disc in a USB optical drive
      {{true, true, false, true}, true},    // a disc in the built-in drive
      {{false, true, false, false}, true},  // an optical image without a drive
      {{true, false, false, true}, true},   // a card in a built-in reader
      {{true, false, true, true}, false},   // a USB stick that calls its medium removable
      {{true, false, true, false}, false},  // the Quillet on its cable
      {{true, false, false, false}, false}, // a fixed disk
      {{false, false, false, false}, false} // a mount without a drive
  };
  for (const Row& row : rows) {
    EXPECT_EQ(launcher::IsMediaOnly(row.drive), row.mediaOnly)
        << row.drive.hasDrive << row.drive.optical << row.drive.driveRemovable << row.drive.mediaRemovable;
  }
}

}  // namespace
