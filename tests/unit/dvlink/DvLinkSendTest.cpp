// Sending files to a simulated card: conversions, atomic writes, full and
// removed cards, cancelling, progress, ranges of protected audio books.
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>
#include <utime.h>

#include "CardFixture.h"

namespace dvlink_test {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// Sends files through the library and compares what lies on the card with the bytes expected.
// Texts are converted, while notes, braille and recordings must arrive unchanged. The qlcard tool
// sets faults on the card, such as a failing write, a slow card or a removal part way, and the
// tests then look for the right error, for no file under the real name and for temporary files
// left behind. The options and the progress log belong to the fixture and keep their values from
// one send to the next within a test.
class SendTest : public CardTest {};

TEST_F(SendTest, TextBecomesUtf8WithParagraphsAndSectionsMarked) {
  // The words here are written differently from those in the text, "chapter" and "PART", so the
  // match must ignore case.
  temp.Write("data/sections.ini", "[Sections]\n1=Chapter\n2=Part\n");
  // Windows-1252 source: "é" is one byte 0xE9.
  const std::string source = PcFile("book.txt",
                                    "chapter One\r\n"
                                    "It was a caf\xE9\r\n"
                                    "by the sea.\r\n"
                                    "\r\n"
                                    "  An indented line\r\n"
                                    "PART two\x1d\r\n");
  ASSERT_EQ(Send(source, "\\book.txt", "Book"), 1);
  // The mark that stood after "PART two" in the source is gone, and one stands before the line
  // instead. In the first literal \x1d is split off because the c that follows is a hexadecimal
  // digit.
  EXPECT_EQ(TempDir::Read(OnCard("book.txt")),
            "\x1d" "chapter One\r\n"
            "It was a caf\xC3\xA9\r\n"  // lines not folded at a width stay lines
            "by the sea.\r\n"
            "\r\n"
            "  An indented line\r\n"
            "\x1dPART two\r\n");

  // With sections off no marks are added, and the one the source brought along is removed as well.
  options.sectionsOff = 1;
  options.lineOriented = 1;
  ASSERT_EQ(Send(source, "\\book2.txt", "Book"), 1);
  EXPECT_EQ(TempDir::Read(OnCard("book2.txt")),
            "chapter One\r\nIt was a caf\xC3\xA9\r\nby the sea.\r\n\r\n  An indented line\r\nPART two\r\n");
}

TEST_F(SendTest, Utf16TextWithoutAByteOrderMarkIsStoredAsUtf8) {
  // "Caf\u00e9 au lait" and a second line, UTF-16 little-endian, no mark.
  std::string source;
  // Putting a zero byte after each character gives UTF-16 little-endian for codes below 256: 0xE9
  // becomes E9 00. The loop uses unsigned char so that 0xE9 is not a negative value.
  for (unsigned char c : std::string("Caf\xE9 au lait\r\n\r\nFin\r\n")) source += {static_cast<char>(c), '\0'};
  ASSERT_EQ(Send(PcFile("utf16.txt", source), "\\utf16.txt"), 1);
  const std::string stored = TempDir::Read(OnCard("utf16.txt"));
  EXPECT_EQ(stored.find('\0'), std::string::npos) << "no NUL bytes on the card";
  EXPECT_EQ(stored, "Caf\xC3\xA9 au lait\r\n\r\nFin\r\n");
}

TEST_F(SendTest, TextsInOtherEncodingsArriveAsTheirUtf8) {
  // Each source is one line; what the card holds is that line in UTF-8 with
  // CR LF. The single-byte texts are long enough for the charset detection
  // to tell Windows-1251 and ISO-8859-2 from Windows-1252.
  struct Case {
    const char* name;
    std::string source;
    std::string expected;
  };
  // The UTF-16 row gives its length because the zero bytes would otherwise end the string: the
  // mark and 16 characters are 17 * 2 = 34 bytes. The sources end in a bare LF, so the rows also
  // check that it becomes CR LF.
  const std::vector<Case> cases = {
      {"windows-1251",
       "\xCC\xEE\xF0\xEE\xE7 \xE8 \xF1\xEE\xEB\xED\xF6\xE5; \xE4\xE5\xED\xFC \xF7\xF3\xE4\xE5\xF1\xED\xFB\xE9! "
       "\xC5\xF9\xB8 \xF2\xFB \xE4\xF0\xE5\xEC\xEB\xE5\xF8\xFC, \xE4\xF0\xF3\xE3 \xEF\xF0\xE5\xEB\xE5\xF1\xF2\xED\xFB\xE9. "
       "\xCF\xEE\xF0\xE0, \xEA\xF0\xE0\xF1\xE0\xE2\xE8\xF6\xE0, \xEF\xF0\xEE\xF1\xED\xE8\xF1\xFC: \xEE\xF2\xEA\xF0\xEE\xE9 "
       "\xF1\xEE\xEC\xEA\xED\xF3\xF2\xFB \xED\xE5\xE3\xEE\xE9 \xE2\xE7\xEE\xF0\xFB \xED\xE0\xE2\xF1\xF2\xF0\xE5\xF7\xF3 "
       "\xF1\xE5\xE2\xE5\xF0\xED\xEE\xE9 \xC0\xE2\xF0\xEE\xF0\xFB, \xE7\xE2\xE5\xE7\xE4\xEE\xFE \xF1\xE5\xE2\xE5\xF0\xE0 "
       "\xFF\xE2\xE8\xF1\xFC!\n",
       "Мороз и солнце; день чудесный! Ещё ты дремлешь, друг прелестный. Пора, красавица, проснись: открой "
       "сомкнуты негой взоры навстречу северной Авроры, звездою севера явись!\r\n"},
      {"iso-8859-2",
       "Za\xBF\xF3\xB3\xE6 g\xEA\xB6l\xB1 ja\xBC\xF1. Pchn\xB1\xE6 w t\xEA \xB3\xF3" "d\xBC je\xBF" "a lub o\xB6m skrzy\xF1 fig. "
       "\xACr\xF3" "d\xB3o wiedzy o \xB6wiecie, kt\xF3ry si\xEA zmienia; \xB3\xB1ka pe\xB3na kwiat\xF3w, "
       "\xBF\xF3\xB3te s\xB3o\xF1" "ce \xB6wieci nad miastem.\n",
       "Zażółć gęślą jaźń. Pchnąć w tę łódź jeża lub ośm skrzyń fig. Źródło wiedzy o świecie, który się zmienia; "
       "łąka pełna kwiatów, żółte słońce świeci nad miastem.\r\n"},
      {"utf-16le with a mark",
       std::string("\xFF\xFE\x43\x00\x61\x00\x66\x00\xE9\x00\x2C\x00\x20\x00\x9A\x03\xB1\x03\xBB\x03\xB7\x03"
                   "\xBC\x03\xAD\x03\xC1\x03\xB1\x03\x2E\x00\x0A\x00",
                   34),
       "Café, Καλημέρα.\r\n"},
      {"utf-8 with accents", "Café au lait, naïve façade, Ærøskøbing.\n", "Café au lait, naïve façade, Ærøskøbing.\r\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each row gets a name of its own, enc1.txt and so on, so that no row replaces the file of
    // another.
    const std::string name = "enc" + std::to_string(++n) + ".txt";
    ASSERT_EQ(Send(PcFile(name, c.source), "\\" + name), 1) << c.name;
    EXPECT_EQ(TempDir::Read(OnCard(name)), c.expected) << c.name;
  }
}

TEST_F(SendTest, NotesAndBrailleAreStoredByteForByte) {
  // Bare line ends and a 0x1D at the end are what the conversion of a text would change, so they
  // would show if the note were treated as one.
  const std::string note = "line one\nline two\n\x1d";
  // The last argument, 1, sends the file as a note; the flag is checked below.
  ASSERT_EQ(binding.SendFile(PcFile("n.txt", note), "\\NOTES\\n.txt", nullptr, options, 1), 1);
  EXPECT_EQ(TempDir::Read(OnCard("NOTES/n.txt")), note);
  DvAttributes record;
  std::memset(&record, 0, sizeof record);
  // The cleared record has no title buffer and a capacity of 0, which is accepted. A negative
  // capacity would be an error.
  ASSERT_EQ(binding.GetAttributes("\\notes\\N.TXT", record), 1);
  EXPECT_NE(record.flags & DV_FLAG_NOTE, 0u);

  const std::string braille = ",a brl\f#b\r\n";
  ASSERT_EQ(Send(PcFile("b.brf", braille), "\\b.brf"), 1);
  EXPECT_EQ(TempDir::Read(OnCard("b.brf")), braille);
}

TEST_F(SendTest, ReplacingKeepsTheStoredNameAndALockedFileIsRefused) {
  ASSERT_EQ(Send(PcFile("s.mp3", "first"), "\\Song.mp3"), 1);
  // The name differs just in case, so this must replace the first file and keep its stored
  // spelling, not add a second file beside it.
  ASSERT_EQ(Send(PcFile("s2.mp3", "second"), "\\SONG.MP3"), 1);
  EXPECT_EQ(TempDir::Read(OnCard("Song.mp3")), "second");
  EXPECT_FALSE(CardHas("SONG.MP3"));
  ASSERT_EQ(binding.LockFile("\\Song.mp3", 1), 1);
  EXPECT_EQ(Send(PcFile("s3.mp3", "third"), "\\Song.mp3"), 0);
  EXPECT_EQ(ErrorNumber(), DV_ERR_LIBRARY);
  // The content of the second send is still there, so the lock was respected before the file was
  // touched.
  EXPECT_EQ(TempDir::Read(OnCard("Song.mp3")), "second");
}

TEST_F(SendTest, WhatCannotBeSentIsRefused) {
  // The first row creates the pc folder through PcFile, so the last row names a folder that
  // exists.
  const std::vector<std::pair<std::string, int>> cases = {
      {PcFile("x.ods", "PK"), DV_ERR_LIBRARY},
      {temp / "pc/missing.txt", DV_ERR_LIBRARY},
      {temp / "pc", DV_ERR_NOT_A_FILE},
  };
  // The question beforehand and the send itself must refuse the same files with the same error, so
  // that a caller may rely on asking first.
  for (const auto& [path, code] : cases) {
    EXPECT_EQ(binding.CanBeFiltered(path), 0) << path;
    EXPECT_EQ(ErrorNumber(), code) << path;
    EXPECT_EQ(Send(path, "\\x"), 0) << path;
    EXPECT_EQ(ErrorNumber(), code) << path;
  }
  EXPECT_EQ(binding.CanBeFiltered(PcFile("ok.brl", "x")), 1);
  // A range can be sent from audio books and recordings, not from braille, although all of them
  // can be sent whole.
  EXPECT_EQ(binding.CanBeFilteredEx(PcFile("ok.brl", "x")), 0);
  EXPECT_EQ(binding.CanBeFilteredEx(PcFile("book.aa", "x")), 1);
  EXPECT_EQ(binding.CanBeFilteredEx(PcFile("song.MP3", "x")), 1);

  // This comes last because the options keep the value, and a later send in this test would be
  // refused as well.
  options.key = 0;
  EXPECT_EQ(Send(PcFile("t.txt", "t"), "\\t.txt"), 0);
  EXPECT_EQ(ErrorNumber(), DV_ERR_BAD_PARAMETER);
  EXPECT_FALSE(CardHas("t.txt"));
}

TEST_F(SendTest, FullCardFailsWith112AndLeavesNothing) {
  // 1100 KiB is more than the whole card of 1024 KiB, so it cannot fit even when the card is
  // empty.
  const std::string big = PcFile("big.mp3", std::string(1100 * 1024, 'x'));
  ASSERT_EQ(binding.MakeFolder("\\Music"), 1);
  EXPECT_EQ(Send(big, "\\Music\\big.mp3"), 0);
  EXPECT_EQ(ErrorNumber(), DV_ERR_SYSTEM);
  // The error number says just that the system failed; the sub-code tells that the card is full.
  EXPECT_EQ(SubCode(), DV_SUBCODE_DISK_FULL);
  EXPECT_FALSE(CardHas("Music/big.mp3"));
  EXPECT_EQ(TemporaryFiles("Music"), 0);

  // The same with a file whose size is only known once it is written: the
  // fault makes the card report itself full while writing.
  ASSERT_EQ(QlCard({"fault", card, "--fail-next-write=112"}), 0);
  // Three bytes would fit easily, so the fault alone can make this send fail.
  EXPECT_EQ(Send(PcFile("small.mp3", "abc"), "\\Music\\small.mp3"), 0);
  EXPECT_EQ(SubCode(), DV_SUBCODE_DISK_FULL);
  EXPECT_FALSE(CardHas("Music/small.mp3"));
  EXPECT_EQ(TemporaryFiles("Music"), 0);
}

TEST_F(SendTest, ReplacementFitsInTheRoomOfTheFileItReplaces) {
  ASSERT_EQ(Send(PcFile("old.mp3", std::string(600 * 1024, 'o')), "\\a.mp3"), 1);
  // Both files together would need 600 + 700 = 1300 KiB on a card of 1024 KiB, so the room of the
  // old file must be counted as free for its replacement.
  ASSERT_EQ(Send(PcFile("new.mp3", std::string(700 * 1024, 'n')), "\\a.mp3"), 1);
  EXPECT_EQ(fs::file_size(OnCard("a.mp3")), 700u * 1024u);
  // Here even the room of the old file is not enough. The library has to find that out before
  // giving up the old file, whose size is checked below.
  EXPECT_EQ(Send(PcFile("huge.mp3", std::string(1100 * 1024, 'h')), "\\a.mp3"), 0);
  EXPECT_EQ(SubCode(), DV_SUBCODE_DISK_FULL);
  EXPECT_EQ(fs::file_size(OnCard("a.mp3")), 700u * 1024u);  // kept when even its room is not enough
}

TEST_F(SendTest, CardRemovedDuringASendLeavesNoFileUnderTheRealName) {
  const std::string song = PcFile("song.mp3", std::string(400 * 1024, 's'));
  // The song has 409600 bytes, so the card goes away after about a third of it has been written.
  ASSERT_EQ(QlCard({"fault", card, "--remove-after", "150000"}), 0);
  EXPECT_EQ(Send(song, "\\song.mp3"), 0);
  // The send reports the lost card and not a write failure, although it was writing at that
  // moment.
  EXPECT_EQ(ErrorNumber(), DV_ERR_NOT_CONNECTED);
  EXPECT_FALSE(CardHas("song.mp3"));
  EXPECT_EQ(binding.IsConnected(), 0);

  // Attached again, the half-written file is not shown, and once it is old
  // enough to belong to no running send it is swept away.
  ASSERT_EQ(QlCard({"attach", card}), 0);
  ASSERT_NE(binding.IsConnected(), 0);
  std::string files;
  ASSERT_EQ(binding.GetFiles("\\", files), 1);
  EXPECT_EQ(files, "");
  // The temporary file is there but was not in the list above. Being recent, it has also survived
  // the new connection.
  ASSERT_EQ(TemporaryFiles(), 1);
  for (auto& e : fs::directory_iterator(card)) {
    if (e.path().filename().string().rfind(".qltmp-", 0) == 0) {
      // Both times are set to 1000 seconds after the start of 1970, so the file is far too old to
      // belong to a send in progress.
      struct utimbuf old {1000, 1000};
      utime(e.path().c_str(), &old);
    }
  }
  ASSERT_EQ(QlCard({"detach", card}), 0);
  ASSERT_EQ(QlCard({"attach", card}), 0);
  // The sweep is expected once the card has been connected again, so this call must come before
  // the count below.
  ASSERT_NE(binding.IsConnected(), 0);
  EXPECT_EQ(TemporaryFiles(), 0);
  // The fault was used up: the next send works.
  EXPECT_EQ(Send(song, "\\song.mp3"), 1);
}

TEST_F(SendTest, CancelFromTheCallbackStopsWithError15) {
  // 600 KiB are five pieces of up to 128 KiB, so the second call of the callback comes well before
  // the file is complete.
  progressLog.cancelAfter = 2;
  EXPECT_EQ(Send(PcFile("long.wav", std::string(600 * 1024, 'w')), "\\long.wav"), 0);
  EXPECT_EQ(ErrorNumber(), DV_ERR_CANCELLED);
  EXPECT_FALSE(CardHas("long.wav"));
  EXPECT_EQ(TemporaryFiles(), 0);
}

TEST_F(SendTest, TheCallbackIsAskedAfterEvery128KiBWrittenSoCancelIsSeenThere) {
  // However a file goes (a text converted and written in one large write, a
  // recording copied by the kernel or piece by piece on a slow card), the
  // callback is asked after each 128 KiB: that is where Cancel takes effect.
  std::string text;
  while (text.size() < 300 * 1024) text += "A line of words for the card.\n";
  struct Case {
    const char* name;
    std::string content;
    const char* slowMs;  // nullptr: a card at full speed
  };
  // The content and the speed of the card vary separately, so that the converted text and the
  // plain copy are each tried both ways.
  const Case cases[] = {
      {"long.txt", text, nullptr},
      {"long.txt", text, "1"},
      {"long.wav", std::string(300 * 1024, 'w'), nullptr},
      {"long.wav", std::string(300 * 1024, 'w'), "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.slowMs ? " on a slow card" : ""));
    if (c.slowMs) ASSERT_EQ(QlCard({"fault", card, "--slow-write", c.slowMs}), 0);
    // The log belongs to the fixture and would otherwise still hold the calls of the row before.
    progressLog = ProgressLog{};
    ASSERT_EQ(Send(PcFile(c.name, c.content), std::string("\\") + c.name), 1);
    int writeCalls = 0;
    // The comparison adds 1 for a call of the write phase and 0 for others, so the calls made
    // while a text is converted are not counted.
    for (const auto& call : progressLog.calls) writeCalls += call.phase == DV_PHASE_WRITE;
    // One for each piece, and one at the start or the end.
    const int pieces = static_cast<int>((c.content.size() + 128 * 1024 - 1) / (128 * 1024));
    // 307200 bytes are two full pieces and a rest, rounded up to 3, so at least 4 calls are
    // expected. The CR added to each line of the text makes it longer on the card, but still 3
    // pieces.
    EXPECT_GE(writeCalls, pieces + 1);
    // The slow speed must not carry over to the next row, and removing the file below frees its
    // room and its name.
    ASSERT_EQ(QlCard({"fault", card, "--clear"}), 0);
    ASSERT_EQ(binding.RemoveFile(std::string("\\") + c.name), 1);
  }
}

TEST_F(SendTest, FailedWriteIsASystemErrorAndOnlyTheNextWriteFails) {
  // Without a number the fault gives a general write fault; with =112, as used in another test,
  // the card reports itself full.
  ASSERT_EQ(QlCard({"fault", card, "--fail-next-write"}), 0);
  EXPECT_EQ(Send(PcFile("a.mp3", "a"), "\\a.mp3"), 0);
  EXPECT_EQ(ErrorNumber(), DV_ERR_SYSTEM);
  EXPECT_EQ(SubCode(), DV_SUBCODE_WRITE_FAULT);
  EXPECT_FALSE(CardHas("a.mp3"));
  // The same file now goes through, which shows that the fault held for one write and that the
  // failed send left nothing in the way.
  EXPECT_EQ(Send(PcFile("a.mp3", "a"), "\\a.mp3"), 1);
}

TEST_F(SendTest, ProgressCountsTheBytesWrittenUpToTheTotal) {
  const size_t size = 300 * 1024;
  ASSERT_EQ(Send(PcFile("p.mp3", std::string(size, 'p')), "\\p.mp3"), 1);
  ASSERT_GE(progressLog.calls.size(), 3u);
  // Starting below zero lets the first call report 0 bytes done.
  int last = -1;
  for (const auto& c : progressLog.calls) {
    EXPECT_EQ(c.phase, DV_PHASE_WRITE);
    EXPECT_EQ(c.total, static_cast<int>(size));
    // The count may stand still between two calls but must not go back.
    EXPECT_GE(c.done, last);
    last = c.done;
  }
  EXPECT_EQ(progressLog.calls.back().done, static_cast<int>(size));

  progressLog.calls.clear();
  ASSERT_EQ(Send(PcFile("t.txt", "text"), "\\t.txt"), 1);
  ASSERT_FALSE(progressLog.calls.empty());
  // A text is converted before it is written, so its first call is of another phase, unlike the
  // recording above, which has write calls alone.
  EXPECT_EQ(progressLog.calls.front().phase, DV_PHASE_CONVERT);
}

TEST_F(SendTest, ProtectedAudioBookRangeIsCopied) {
  std::string book;
  // The letters repeat every 26 bytes, so a range that begins a few bytes off would not match.
  // Byte 1000 is an m, as 1000 % 26 is 12.
  for (int i = 0; i < 5000; ++i) book += static_cast<char>('a' + i % 26);
  const std::string source = PcFile("book.aa", book);
  // The two numbers are the start and the length, not the start and the end: the card gets bytes
  // 1000 to 2999.
  ASSERT_EQ(binding.SendFileEx(source, "\\book.aa", "Book", 1000, 2000, 1, options), 1);
  EXPECT_EQ(TempDir::Read(OnCard("book.aa")), book.substr(1000, 2000));
  DvAttributesEx record;
  std::memset(&record, 0, sizeof record);
  ASSERT_EQ(binding.GetAttributesEx("\\book.aa", record), 1);
  EXPECT_EQ(record.audioStart, 1000u);
  // The record keeps the size of the whole source beside the 2000 bytes stored, so it can be seen
  // that the card holds a part.
  EXPECT_EQ(record.sourceSize, 5000u);
  EXPECT_EQ(record.size, 2000u);

  // A length of -1 means up to the end, here the last 1000 bytes.
  ASSERT_EQ(binding.SendFileEx(source, "\\book.aa", "Book", 4000, -1, 1, options), 1);
  EXPECT_EQ(TempDir::Read(OnCard("book.aa")), book.substr(4000));
  ASSERT_EQ(binding.SendFileEx(source, "\\whole.aa", "Book", 0, -1, 1, options), 1);
  EXPECT_EQ(TempDir::Read(OnCard("whole.aa")), book);
  // The start lies behind the 5000 bytes of the source, so there is nothing that could be sent.
  EXPECT_EQ(binding.SendFileEx(source, "\\bad.aa", "Book", 6000, -1, 1, options), 0);
  EXPECT_EQ(ErrorNumber(), DV_ERR_BAD_PARAMETER);
}

// An MP3 file with an ID3v2.3 title and a few silent frames.
std::string Mp3WithTitle(const std::string& title) {
  std::string frame = "TIT2";
  // The size of a frame counts the encoding byte as well as the title: 13 for "Morning Song". In
  // ID3v2.3 it is written as four plain bytes, the highest first.
  const uint32_t size = static_cast<uint32_t>(title.size() + 1);
  frame += {static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
            static_cast<char>(size)};
  // Two flag bytes come first, then the encoding byte 0 for ISO-8859-1. The length is given
  // because a string made from zero bytes alone would be empty.
  frame += std::string("\0\0\0", 3) + title;
  std::string tag = "ID3";
  tag += std::string("\x03\x00\x00", 3);
  const uint32_t n = static_cast<uint32_t>(frame.size());
  // Unlike the size of the frame, the size of the tag uses just seven bits of each byte, so that
  // it cannot look like the start of an audio frame.
  tag += {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F), static_cast<char>((n >> 7) & 0x7F),
          static_cast<char>(n & 0x7F)};
  tag += frame;
  // The header says 128 kbit/s at 44.1 kHz, which makes a frame of 417 bytes: 4 for the header and
  // 413 of silence.
  for (int i = 0; i < 4; ++i) tag += std::string("\xFF\xFB\x90\x00", 4) + std::string(413, '\0');
  return tag;
}

TEST_F(SendTest, DefaultTitleComesFromTheFilesOwnTags) {
  std::string title = "unchanged";
  ASSERT_EQ(binding.GetDefaultFileTitle(PcFile("song.mp3", Mp3WithTitle("Morning Song")), title), 1);
  EXPECT_EQ(title, "Morning Song");
  ASSERT_EQ(binding.GetDefaultFileTitle(PcFile("plain.txt", "text"), title), 1);
  // A file without a title of its own is no failure: the call succeeds and empties the text left
  // from the call before.
  EXPECT_EQ(title, "");
  EXPECT_EQ(binding.GetDefaultFileTitle(temp / "pc/none.mp3", title), 0);

  // The settings are written while the library is loaded, and the next call must already follow
  // them.
  temp.Write("config/OVR/Quillet Transfer/settings.ini", "[Settings]\nFileNameAsTitle=1\n");
  ASSERT_EQ(binding.GetDefaultFileTitle(temp / "pc/song.mp3", title), 1);
  // The file still carries the tag "Morning Song", so the setting goes before the tag. The title
  // is the name without its ending.
  EXPECT_EQ(title, "song");
}

TEST_F(SendTest, DefaultTitleOfAFileOfGigabytesComesFromItsEnd) {
  // 4 GiB, sparse: only the ID3v1 tag at its end holds data.
  const std::string path = temp / "pc/huge.mp3";
  fs::create_directories(temp / "pc");
  // An ID3v1 tag is "TAG" followed by a title field of 30 bytes, here 14 letters and 16 zeros. The
  // next line fills it up to the fixed 128 bytes.
  std::string tag = "TAG" + std::string("Four Gigabytes") + std::string(16, '\0');
  tag += std::string(128 - tag.size(), '\0');
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // This sets the length without writing data, so the file takes hardly any room on the disk. 4
  // GiB does not fit in 32 bits: a size cut to that width would be 0.
  ASSERT_EQ(ftruncate(fd, 4ll << 30), 0);
  // The tag must fill exactly the last 128 bytes, as that is where a reader looks for it.
  ASSERT_EQ(pwrite(fd, tag.data(), tag.size(), (4ll << 30) - 128), 128);
  close(fd);
  std::string title;
  ASSERT_EQ(binding.GetDefaultFileTitle(path, title), 1);
  EXPECT_EQ(title, "Four Gigabytes");
}

}  // namespace
}  // namespace dvlink_test
