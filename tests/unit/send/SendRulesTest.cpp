#include "send/SendRules.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "support/TempDir.h"

using namespace send;

namespace {

TEST(BatchEntryTest, TextFormRoundTrips) {
  const BatchEntry cases[] = {{"/home/u/a b.txt", "", false}, {"/x.mp3", "\\Books\\Old", true}, {"/y", "docs\\a", false}};
  for (const BatchEntry& e : cases) {
    EXPECT_EQ(DecodeEntry(EncodeEntry(e)), e);
  }
  EXPECT_EQ(EncodeEntry({"/a", "\\B", true}), "/a\n\\B\n1");
}

TEST(ShortenDeviceNameTest, KeepsTheExtension) {
  struct Case { std::string name, shortened; };
  const Case cases[] = {
      {std::string(126, 'a') + ".txt", std::string(119, 'a') + ".txt"},  // 130 characters: 7 go before ".txt"
      {std::string(130, 'b'), std::string(123, 'b')},                    // no ".": the end goes
      {"ab." + std::string(127, 'x'), std::string(123, 'x')},  // the stem is shorter than the surplus: cut from the start
      {std::string(123, 'c'), std::string(123, 'c')},
      {"short.doc", "short.doc"},
  };
  for (const Case& c : cases) {
    std::string s = ShortenDeviceName(c.name);
    EXPECT_EQ(s, c.shortened) << c.name.size();
    EXPECT_LE(s.size(), kMaxDeviceName);
  }
}

TEST(FileKindsTest, NotesBooksAndSpeakableDocuments) {
  struct Case { std::string path; bool note, book, speakable; };
  const Case cases[] = {
      {"/a/Note.TXT", true, false, true},   {"/a/page.htm", true, false, false},
      {"/a/page.HTML", true, false, false}, {"/book/NCC.HTML", true, true, false},
      {"/book/x.opf", false, true, false},  {"/a/b.brf", false, false, true},
      {"/a/b.docx", false, false, true},    {"/a/song.mp3", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNoteFile(c.path), c.note) << c.path;
    EXPECT_EQ(IsTalkingBookStart(c.path), c.book) << c.path;
    EXPECT_EQ(IsSpeakableDocument(c.path), c.speakable) << c.path;
  }
}

TEST(ProgressToneTest, PercentToTone) {
  struct Case { int percent, tone; };
  const Case cases[] = {{0, 0}, {12, 0}, {13, 1}, {24, 1}, {25, 2}, {87, 6}, {88, 7}, {99, 7}, {100, 7}};
  for (const Case& c : cases) EXPECT_EQ(ToneIndex(c.percent), c.tone) << c.percent;
  EXPECT_STREQ(kToneNames[ToneIndex(100)], "C6") << "100 % plays the top note, not C5";
}

TEST(ProgressPercentTest, WithAndWithoutATotal) {
  uint32_t counter = 0;
  EXPECT_EQ(ProgressPercent(50, 200, counter), 25);
  EXPECT_EQ(ProgressPercent(0xFFFFFFFFu, 0xFFFFFFFFu, counter), 100) << "unsigned, no overflow";
  EXPECT_EQ(counter, 0u);
  std::vector<int> tones;
  for (int i = 0; i < 200; ++i) {
    int t = ToneIndex(ProgressPercent(0, 0, counter));
    if (tones.empty() || tones.back() != t) tones.push_back(t);
  }
  EXPECT_EQ(tones, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7}))
      << "without a total the scale runs once every hundred events";
}

TEST(TempFileHolderTest, RemovesItsFileOnEveryReturn) {
  testing_support::TempDir dir;
  std::string speech = dir.Write("speech.wav", "RIFF");
  {
    TempFileHolder holder;
    holder.Hold(speech);
  }
  EXPECT_FALSE(std::filesystem::exists(speech));
  TempFileHolder empty;  // nothing held, nothing removed
}

}  // namespace
