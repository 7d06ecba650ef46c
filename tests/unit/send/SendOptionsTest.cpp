/*
 * Checks the send options record at fixed byte offsets, so a shifted or resized field fails even
 * when the member names still match. BuildSendOptions fills the record from the settings, paths
 * and serial; MarkAsSpeechFromText is then applied to a built record and clears the values that do
 * not suit speech.
 */
#include "send/SendOptions.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Offsets such as 30 and 34 are not multiples of four, so the value is copied out; reading through
// a uint32_t pointer would be misaligned.
uint32_t U32At(const void* record, size_t offset) {
  uint32_t v;
  std::memcpy(&v, static_cast<const char*>(record) + offset, 4);
  return v;
}

TEST(SendOptionsTest, EveryOffsetOfTheRecord) {
  core::TransferSettings s;
  s.LineOriented = 1;
  s.NotSpokenWord = 1;
  s.UseSections = 0;
  s.TSM = 1;
  s.TSMScale = 175000;
  s.CompressPauses = 1;
  s.CompressPausePercent = 40000;
  s.MinPauseMS = 300;
  s.TempPath = "/tmp/ql";
  send::SendOptions o;
  std::memset(&o.record, 0xAB, sizeof o.record);  // everything is cleared first
  send::BuildSendOptions(o, s, "/data", "/home/u/a.txt", "132110363");
  const void* r = &o.record;

  struct Field { size_t offset; uint32_t value; };
  const Field fields[] = {
      {0, 164}, {4, 1}, {8, 1}, {12, 0}, {16, 1}, {20, DV_SEND_OPTIONS_KEY}, {24, 0}, {30, 0}, {34, 0},
      {38, 0},  {42, 0}, {46, 0}, {50, 0}, {54, 0}, {58, 1}, {62, 175000}, {66, 1}, {70, 40000}, {74, 300},
      {148, 0}, {152, 0}, {156, 0}, {160, 0},
  };
  for (const Field& f : fields) EXPECT_EQ(U32At(r, f.offset), f.value) << "offset " << f.offset;
  // The field at 28 is two bytes wide, as the next one starts at 30, so U32At would read into its
  // neighbour.
  int16_t pageOffset;
  std::memcpy(&pageOffset, static_cast<const char*>(r) + 28, 2);
  EXPECT_EQ(pageOffset, 0);
  EXPECT_STREQ(static_cast<const char*>(r) + 78, "") << "status text";
  EXPECT_STREQ(static_cast<const char*>(r) + 128, "132110363") << "serial";
  EXPECT_STREQ(o.record.dataFolder, "/data");
  EXPECT_STREQ(o.record.sourcePath, "/home/u/a.txt");
  EXPECT_STREQ(o.record.tempFolder, "/tmp/ql");
}

TEST(SendOptionsTest, SectionsOnAndSpeechFromText) {
  core::TransferSettings s;  // defaults: sections on, nothing compressed
  s.NotSpokenWord = 1;
  s.TSM = 1;
  s.CompressPauses = 1;
  send::SendOptions o;
  send::BuildSendOptions(o, s, "/d", "/a.doc", "");
  // The record holds the opposite of the setting: sections on is stored as 0.
  EXPECT_EQ(o.record.sectionsOff, 0u);
  EXPECT_EQ(o.record.serial[0], '\0') << "no serial while no device reported one";
  send::MarkAsSpeechFromText(o);
  EXPECT_EQ(o.record.notSpokenWord, 0u);
  EXPECT_EQ(o.record.timeCompression, 0u) << "speech keeps the speech rate's speed";
  EXPECT_EQ(o.record.compressPauses, 0u) << "speech keeps its pauses";
  EXPECT_EQ(o.record.sectionsOff, 0u) << "nothing else changes";
}

}  // namespace
