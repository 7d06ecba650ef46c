// What the preview pane makes of a file: its kind, its text as UTF-8, the
// lines of a recording and of an audio book.
#include <gtest/gtest.h>

#include "send/PreviewContent.h"

using send::PreviewKind;

namespace {

// The extension is what follows the last dot of the file name, so a.txt.zip counts as a .zip and
// gets no preview. The default extension decides only for a name without one. NCC.HTML is known by
// its whole name, so it has to be picked out before its extension could make it a document.
TEST(PreviewKindTest, ByTheExtensionInLowerCase) {
  struct Case {
    const char* path;
    const char* defaultExtension;
    PreviewKind kind;
  } cases[] = {
      {"/pc/a.txt", "txt", PreviewKind::Text},
      {"/pc/A.TXT", "txt", PreviewKind::Text},
      {"/pc/README", "txt", PreviewKind::Text},  // no extension: the chooser's default
      {"/pc/README", "brf", PreviewKind::Braille},
      {"/pc/v1.2/README", "txt", PreviewKind::Text},  // a dot in the folder is no extension
      {"/pc/a.brl", "txt", PreviewKind::Braille},
      {"/pc/a.BRF", "txt", PreviewKind::Braille},
      {"/pc/a.docx", "txt", PreviewKind::Document},
      {"/pc/a.rtf", "txt", PreviewKind::Document},
      {"/pc/a.htm", "txt", PreviewKind::Document},
      {"/pc/a.ODT", "txt", PreviewKind::Document},
      {"/pc/a.epub", "txt", PreviewKind::Document},
      {"/pc/a.pdf", "txt", PreviewKind::Document},
      {"/pc/a.md", "txt", PreviewKind::Document},
      {"/pc/a.mp3", "txt", PreviewKind::Audio},
      {"/pc/a.MP2", "txt", PreviewKind::Audio},
      {"/pc/a.mpg", "txt", PreviewKind::Audio},
      {"/pc/a.wav", "txt", PreviewKind::Audio},
      {"/pc/book/NCC.HTML", "txt", PreviewKind::TalkingBook},
      {"/pc/book/book.opf", "txt", PreviewKind::TalkingBook},
      {"/pc/Hobbit.aa", "txt", PreviewKind::AudioBook},
      {"/pc/photo.jpg", "txt", PreviewKind::None},
      {"/pc/a.txt.zip", "txt", PreviewKind::None},
  };
  for (const Case& c : cases) EXPECT_EQ(send::PreviewKindOf(c.path, c.defaultExtension), c.kind) << c.path;
}

// A byte order mark decides first; without one, bytes that are valid UTF-8 stay and others are
// read as Windows-1252. So ED A0 80, an encoded surrogate, becomes three characters: í, a no-break
// space and the euro sign. An unfinished character at the very end does not count as invalid, or
// the read limit could turn a whole UTF-8 text into 1252.
TEST(PreviewBytesTest, TextBecomesUtf8) {
  struct Case {
    const char* what;
    // The UTF-16 rows need a std::string with a given length, since a plain literal would end at
    // its first NUL.
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"UTF-8 stays", "caf\xC3\xA9 \xE2\x80\x9Cok\xE2\x80\x9D", "caf\xC3\xA9 \xE2\x80\x9Cok\xE2\x80\x9D"},
      {"its mark goes", "\xEF\xBB\xBFhi", "hi"},
      {"Windows-1252", "caf\xE9 \x93ok\x94", "caf\xC3\xA9 \xE2\x80\x9Cok\xE2\x80\x9D"},
      {"UTF-16 little-endian", std::string("\xFF\xFEh\0\xE9\0", 6), "h\xC3\xA9"},
      {"UTF-16 big-endian", std::string("\xFE\xFF\0h\0\xE9", 6), "h\xC3\xA9"},
      {"a character cut by the read limit", "ab\xE2\x80", "ab"},
      {"UTF-16 cut inside a unit", std::string("\xFF\xFEh\0i", 5), "h"},
      {"a byte 1252 leaves undefined", "a\x81z", "a\xEF\xBF\xBDz"},
      {"a surrogate is not UTF-8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(send::PreviewBytesAsUtf8(c.bytes), c.utf8) << c.what;
}

TEST(PreviewBytesTest, CutNeverSplitsACharacter) {
  // The limit is in bytes: 3 falls between the two bytes of é, so the cut goes back to 2.
  EXPECT_EQ(send::CutUtf8("ab\xC3\xA9", 3), "ab");
  EXPECT_EQ(send::CutUtf8("ab\xC3\xA9", 4), "ab\xC3\xA9");
  EXPECT_EQ(send::CutUtf8("abcdef", 3), "abc");
}

TEST(PreviewBytesTest, SpeechLineEndsBecomeSingleAgain) {
  // A surplus \r before \r\n goes: the first line ends in \r\r\n and keeps one of the two. The
  // plain \r\n and the lone \r at the end stay.
  std::string text = "one\r\r\ntwo\r\nthree\r";
  send::UndoSpeechLineEnds(text);
  EXPECT_EQ(text, "one\r\ntwo\r\nthree\r");
}

TEST(AudioPreviewLinesTest, TagsInOrderThenTheTime) {
  send::AudioTagTexts all{"Chapter One", "A. Writer", "Stories", "2001", "read aloud"};
  send::AudioTagTexts some{"", "A. Writer", "", "2001", ""};
  send::AudioTagTexts none;
  struct Case {
    const char* what;
    // Null means that no tags were read, and gives the same lines as tags that are all empty.
    const send::AudioTagTexts* tags;
    // Milliseconds are cut to whole seconds, not rounded, so 999 shows 00:00:00 and 61000 shows
    // 00:01:01. A negative length counts as zero.
    int32_t ms;
    std::string text;
  } cases[] = {
      {"every tag", &all, 61000,
       "Previewing /pc/a.mp3\r\nTitle: Chapter One\r\nArtist: A. Writer\r\nAlbum: Stories\r\nYear: 2001\r\n"
       "Comments: read aloud\r\nTime: 00:01:01"},
      {"only the tags there are", &some, 999, "Previewing /pc/a.mp3\r\nArtist: A. Writer\r\nYear: 2001\r\nTime: 00:00:00"},
      {"empty tags", &none, 5000, "Previewing /pc/a.mp3\r\nTime: 00:00:05"},
      {"no tags read (a .wav)", nullptr, 5000, "Previewing /pc/a.mp3\r\nTime: 00:00:05"},
      {"ninety minutes", nullptr, 90 * 60 * 1000, "Previewing /pc/a.mp3\r\nTime: 01:30:00"},
      {"no length", nullptr, -7, "Previewing /pc/a.mp3\r\nTime: 00:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(send::AudioPreviewLines("/pc/a.mp3", c.tags, c.ms), c.text) << c.what;
}

TEST(AudioBookPreviewLinesTest, TitleDescriptionAndWhatPlays) {
  EXPECT_EQ(send::AudioBookPreviewLines("/pc/b.aa", "Hobbit", "There and back", true),
            "Previewing /pc/b.aa\r\nTitle: Hobbit\r\nDescription: There and back\r\n"
            "Sample: the title and description, spoken");
  // An empty title leaves out its line, and the Sample line goes when the last argument is false.
  EXPECT_EQ(send::AudioBookPreviewLines("/pc/b.aa", "", "There and back", false),
            "Previewing /pc/b.aa\r\nDescription: There and back");
  EXPECT_EQ(send::AudioBookPreviewLines("/pc/b.aa", "", "", false), "Previewing /pc/b.aa");
}

}  // namespace
