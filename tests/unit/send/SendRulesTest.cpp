#include "send/SendRules.h"

#include <filesystem>
#include <set>
#include <gtest/gtest.h>

#include "support/TempDir.h"

using namespace send;

namespace {

TEST(BatchEntryTest, TextFormRoundTrips) {
  // Line breaks, control bytes, a trailing blank and an empty folder all have to come back
  // unchanged, so the text form may neither trim an entry nor break it at a newline.
  const BatchEntry cases[] = {{"/home/u/a b.txt", "", false},   {"/x.mp3", "\\Books\\Old", true},
                              {"/y", "docs\\a", false},           {"/d/a\nvictim.txt", "\\D\n1", true},
                              {"/d/trail.txt ", "\\D\r\n", false}, {"/d/\x01\x7f\t.txt", "", true}};
  for (const BatchEntry& e : cases) {
    EXPECT_EQ(DecodeEntry(EncodeEntry(e)), e);
  }
}

TEST(ShortenDeviceNameTest, KeepsTheExtension) {
  struct Case { std::string name, shortened; };
  // The third row has 130 characters, 7 too many, but its stem "ab" has only 2 to give. So the
  // first 7 go, "ab." and four x, and 123 x are left.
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

TEST(ShortenDeviceNameTest, CountsCharactersNotBytes) {
  std::string e = "\xC3\xA9";  // two bytes, one character
  std::string accented;
  for (int i = 0; i < 126; ++i) accented += e;
  std::string s = ShortenDeviceName(accented + ".txt");
  EXPECT_EQ(CountCharacters(s), kMaxDeviceName);
  EXPECT_EQ(s.substr(s.size() - 4), ".txt");
  std::string fits;
  for (int i = 0; i < 119; ++i) fits += e;
  EXPECT_EQ(ShortenDeviceName(fits + ".txt"), fits + ".txt") << "123 characters of 242 bytes are not cut";
  std::string cutBlank = ShortenDeviceName(std::string(122, 'a') + " b");
  EXPECT_EQ(cutBlank, std::string(122, 'a') + "\xE2\x90\xA0") << "a blank left at the end gets its stand-in";
}

// Dots and blanks are replaced at the end of a name, while a leading dot and inner blanks stay.
// Turning the device name back has to give the exact PC name.
TEST(DeviceNameTest, RefusedCharactersGetVisibleStandIns) {
  struct Case { std::string pc, device; };
  const Case cases[] = {
      {"Book One: Part 1.txt", "Book One\xEF\xBC\x9A Part 1.txt"},
      {"back\\slash.txt", "back\xEF\xBC\xBCslash.txt"},
      {"a*b?c\"d<e>f|g", "a\xEF\xBC\x8A" "b\xEF\xBC\x9F" "c\xEF\xBC\x82" "d\xEF\xBC\x9C" "e\xEF\xBC\x9E" "f\xEF\xBD\x9Cg"},
      {"tab\there", "tab\xE2\x90\x89here"},
      {"ends with dots..", "ends with dots\xEF\xBC\x8E\xEF\xBC\x8E"},
      {"ends with blank ", "ends with blank\xE2\x90\xA0"},
      {"Caf\xC3\xA9 au lait.mp3", "Caf\xC3\xA9 au lait.mp3"},  // accents stay
      {".hidden", ".hidden"},
      {"50% off.txt", "50% off.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeDeviceName(c.pc), c.device) << c.pc;
    EXPECT_EQ(PcNameOfDeviceName(c.device), c.pc) << c.pc;
  }
}

TEST(DeviceNameTest, DifferentPcNamesNeverShareADeviceName) {
  // Names that hold the stand-ins or the escape themselves, and bytes that
  // are not UTF-8, must not meet the names they look like.
  const std::vector<std::string> names = {
      "a:b",          "a\xEF\xBC\x9A" "b",         "a\xEF\xBC\x85\xEF\xBC\x9A" "b", "a\xEF\xBC\x85" "b",
      "a_b",          "x.",           "x\xEF\xBC\x8E",        "x ",                    "x\xE2\x90\xA0",
      "caf\xE9",      "caf\xEF\xBC\x85" "E9", "urn:lib:cafe/77", "urn_lib_cafe_77",  "\xEF\xBC\x85",
      std::string("a\0b", 3), "a",  // a NUL would end the name at the library's edge
      "\xFF\xBF\xBF", "\xEF\xBF\xBF",     // a byte that starts no character is no character
  };
  std::set<std::string> made;
  for (const std::string& n : names) {
    std::string device = MakeDeviceName(n);
    EXPECT_TRUE(made.insert(device).second) << n << " meets another name as " << device;
    EXPECT_EQ(PcNameOfDeviceName(device), n);
    // The length 10 takes in the NUL after the nine visible characters; without it the searched
    // set would end before the NUL.
    EXPECT_EQ(device.find_first_of(std::string(":\\/*?\"<>|\0", 10)), std::string::npos) << device;
  }
  EXPECT_NE(BookDeviceName("urn:lib:cafe/77"), BookDeviceName("urn_lib_cafe_77"));
  EXPECT_LE(CountCharacters(BookDeviceName(std::string(300, ':'))), kMaxDeviceName);
}

// A file may be of two kinds: ncc.html is a note file and a talking book. A backslash is an
// ordinary character here, so x\ncc.html is not the name ncc.html, and notes.txt\x does not end in
// .txt.
TEST(FileKindsTest, NotesBooksAndSpeakableDocuments) {
  struct Case { std::string path; bool note, book, speakable; };
  const Case cases[] = {
      {"/a/Note.TXT", true, false, true},   {"/a/page.htm", true, false, false},
      {"/a/page.HTML", true, false, false}, {"/book/NCC.HTML", true, true, false},
      {"/book/x.opf", false, true, false},  {"/a/b.brf", false, false, true},
      {"/a/b.docx", false, false, true},    {"/a/song.mp3", false, false, false},
      {"/my.docs/readme", false, false, false}, {"/a/notes.txt\\x", false, false, false},  // the name's own extension
      {"/a/x\\ncc.html", true, false, false},
      {"/a/b.ODT", false, false, true},    {"/a/b.epub", false, false, true},
      {"/a/b.pdf", false, false, true},    {"/a/b.md", false, false, true},
      {"/a/b.ods", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNoteFile(c.path), c.note) << c.path;
    EXPECT_EQ(IsTalkingBookStart(c.path), c.book) << c.path;
    EXPECT_EQ(IsSpeakable(c.path), c.speakable) << c.path;
  }
}

// The rows fit percent times 8 divided by 100, cut to a whole number: 12 gives 0.96 and tone 0, 13
// gives 1.04 and tone 1. At 100 that would be 8, past the last tone, so it is held at 7.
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
  // Calls with a known total leave the counter alone.
  EXPECT_EQ(counter, 0u);
  std::vector<int> tones;
  for (int i = 0; i < 200; ++i) {
    int t = ToneIndex(ProgressPercent(0, 0, counter));
    // Repeats are dropped, so 200 events shrink to the changes of tone: the scale from 0 to 7,
    // twice.
    if (tones.empty() || tones.back() != t) tones.push_back(t);
  }
  EXPECT_EQ(tones, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7}))
      << "without a total the scale runs once every hundred events";
}

TEST(TempFileHolderTest, RemovesItsFileOnEveryReturn) {
  testing_support::TempDir dir;
  std::string speech = dir.Write("speech.wav", "RIFF");
  {
    // The inner block ends the holder's life, and its destructor has to remove the file before the
    // check below.
    TempFileHolder holder;
    holder.Hold(speech);
  }
  EXPECT_FALSE(std::filesystem::exists(speech));
  TempFileHolder empty;  // nothing held, nothing removed
}

}  // namespace
