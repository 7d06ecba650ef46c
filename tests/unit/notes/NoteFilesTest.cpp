// The note files on disk: the card found ignoring case and without links,
// each file's time read once, copies to the PC never half written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "notes/NoteFiles.h"
#include "support/TempDir.h"

namespace {

using notes::FileState;
using testing_support::TempDir;
namespace fs = std::filesystem;

// A fatal check inside a helper ends only the helper. The failure is reported, but the calling
// test carries on.
void SetTime(const std::string& path, uint32_t t) { ASSERT_TRUE(notes::SetPcFileTime(path, t)); }

// Card paths are the native root followed by parts separated by backslashes. NOTES is matched
// without regard to case but as a whole part, so NOTESX does not count. An empty text means the
// note lies directly in NOTES, while no value means the path is not that of a note. A doubled
// backslash adds no empty folder.
TEST(NotePaths, SubfolderBelowNotes) {
  const std::string root = "/media/ana/QUILLET";
  struct Case {
    const char* path;
    std::optional<std::string> sub;
  };
  const Case cases[] = {
      {"/media/ana/QUILLET\\NOTES\\plan.txt", ""},
      {"/media/ana/QUILLET\\notes\\Work\\2011\\plan.txt", "Work\\2011"},
      {"/media/ana/QUILLET\\NOTES\\Work\\\\plan.txt", "Work"},
      {"/media/ana/QUILLET\\NOTESX\\plan.txt", std::nullopt},
      {"/media/ana/QUILLET\\Books\\plan.txt", std::nullopt},
      {"/media/ana/QUILLET\\NOTES", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(notes::SubfolderOf(root, c.path), c.sub) << c.path;
  notes::NoteSyncEntry e;
  e.name = "plan.txt";
  e.subfolder = "Work";
  // The way back: the root, NOTES in capitals, the subfolder and the name, joined by backslashes.
  EXPECT_EQ(notes::DevicePathOf(root, e), "/media/ana/QUILLET\\NOTES\\Work\\plan.txt");
}

TEST(NoteTimes, CardNamesIgnoreCaseAndLinksAreNotNotes) {
  TempDir dir;
  const std::string card = dir / "card";
  std::string deviceNote = dir.Write("card/Notes/Work/Plan.TXT", "device");
  SetTime(deviceNote, 1'300'000'600);
  std::string outside = dir.Write("secret.txt", "not on the card");
  fs::create_symlink(outside, card + "/Notes/Work/link.txt");
  // The target does not exist yet; the next line creates it with a file inside. Without that file
  // the later Missing for "Linked" would say nothing about links.
  fs::create_symlink(dir / "elsewhere", card + "/Notes/Linked");
  dir.Write("elsewhere/a.txt", "x");
  std::string pcNote = dir.Write("pc/plan.txt", "pc");
  SetTime(pcNote, 1'300'000'000);

  notes::NativeNoteTimes times(card);
  notes::NoteSyncEntry e;
  e.name = "plan.txt";
  e.pcFolder = dir / "pc";
  // Neither this spelling nor that of the name matches the disk, which has Work and Plan.TXT below
  // Notes. DeviceNativePath must return the spelling on the disk, since the file system itself may
  // tell them apart.
  e.subfolder = "work";
  FileState dev = times.DeviceFile(e);
  EXPECT_EQ(dev.kind, FileState::Present);
  EXPECT_EQ(dev.time, 1'300'000'600u);
  EXPECT_EQ(times.DeviceNativePath(e), deviceNote);
  FileState pc = times.PcFile(e);
  EXPECT_EQ(pc.kind, FileState::Present);
  EXPECT_EQ(pc.time, 1'300'000'000u);

  // Both a linked file and a file inside a linked folder are reported as missing, although
  // following the link would find them.
  e.name = "link.txt";
  EXPECT_EQ(times.DeviceFile(e).kind, FileState::Missing);
  e.name = "a.txt";
  e.subfolder = "Linked";
  EXPECT_EQ(times.DeviceFile(e).kind, FileState::Missing);
  e.name = "PLAN.txt";  // the PC's names keep their case
  EXPECT_EQ(times.PcFile(e).kind, FileState::Missing);

  // Turns a card path into the path on this machine, again ignoring case, and answers with an
  // empty text when it refuses.
  EXPECT_EQ(notes::NativePathOfDeviceFile(card, card + "\\NOTES\\WORK\\plan.txt"), deviceNote);
  EXPECT_EQ(notes::NativePathOfDeviceFile(card, card + "\\NOTES\\WORK\\link.txt"), "");
  // From card/Notes two steps up lead to secret.txt, which does exist. The empty answer therefore
  // comes from refusing "..", not from a file that is not there.
  EXPECT_EQ(notes::NativePathOfDeviceFile(card, card + "\\NOTES\\..\\..\\secret.txt"), "");
  // The path has to begin with the card's own root; the rest of it would match a note.
  EXPECT_EQ(notes::NativePathOfDeviceFile(card, "/elsewhere\\NOTES\\WORK\\plan.txt"), "");
}

TEST(NoteTimes, EachFileIsReadOnce) {
  TempDir dir;
  notes::NoteSyncList list;
  for (int i = 0; i < 50; ++i) {
    std::string name = "n" + std::to_string(i) + ".txt";
    dir.Write("pc/" + name, "p");
    dir.Write("card/NOTES/" + name, "d");
    notes::NoteSyncEntry e;
    e.name = name;
    e.pcFolder = dir / "pc";
    e.storedTime = e.syncTime = 1;
    list.AddOrReplace(e);
  }
  notes::NativeNoteTimes times(dir / "card");
  notes::CompareEntries(list, times);
  // A pair with a missing file would have been dropped, so 50 entries left show that both files of
  // each pair were found.
  EXPECT_EQ(list.Size(), 50u);
  // 50 files on each side and the NOTES folder itself.
  EXPECT_EQ(times.TimesRead(), 101u);
}

// A missing folder gives Missing and not Unknown. The difference matters to the comparison, which
// forgets a pair for the first and keeps it for the second.
TEST(NoteTimes, AFolderGoneIsMissing) {
  TempDir dir;
  notes::NativeNoteTimes times(dir / "card");
  notes::NoteSyncEntry e;
  e.name = "a.txt";
  e.pcFolder = dir / "nowhere";
  EXPECT_EQ(times.PcFile(e).kind, FileState::Missing);
  EXPECT_EQ(times.DeviceFile(e).kind, FileState::Missing);
}

TEST(PcCopies, WholeWritableTimedAndNeverOverAKeptVersion) {
  TempDir dir;
  std::string source = dir.Write("card/NOTES/plan.txt", "new text");
  // The source is read-only, so the writable check below fails if the copy takes over its
  // permissions.
  chmod(source.c_str(), 0444);
  SetTime(source, 1'300'000'600);
  std::string target = dir.Write("pc/plan.txt", "old text");
  // A time of 0 means that the copy takes the source's time. The last argument allows an existing
  // target to be replaced.
  ASSERT_TRUE(notes::WritePcCopy(source, target, 0, true, true));
  EXPECT_EQ(TempDir::Read(target), "new text");
  EXPECT_EQ(notes::PcFileTime(target), 1'300'000'600u);
  EXPECT_EQ(access(target.c_str(), W_OK), 0);
  // No temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "pc"), fs::directory_iterator()), 1);

  // A given time wins over the source's.
  ASSERT_TRUE(notes::WritePcCopy(source, target, 1'400'000'000, true, true));
  EXPECT_EQ(notes::PcFileTime(target), 1'400'000'000u);

  // Without replace an existing file stays as it was.
  std::string other = dir.Write("pc/other.txt", "mine");
  // The refusal must come back as false, so that the caller does not take the existing file for
  // the new copy.
  EXPECT_FALSE(notes::WritePcCopy(source, other, 0, true, false));
  EXPECT_EQ(TempDir::Read(other), "mine");

  // A link on the card is not read; a missing PC folder fails cleanly.
  fs::create_symlink(other, dir / "card/NOTES/link.txt");
  // The link leads to a readable file, so the copy would succeed if links were followed.
  EXPECT_FALSE(notes::WritePcCopy(dir / "card/NOTES/link.txt", dir / "pc/l.txt", 0, true, true));
  EXPECT_FALSE(notes::WritePcCopy(source, dir / "gone/plan.txt", 0, true, true));
}

// The label goes in front of the extension, or at the end when there is none, as with README. If
// that name is taken a number is added, beginning at 2. The caller gets a name that no file had at
// the time of asking.
TEST(PcCopies, KeptVersionNamesAreFree) {
  TempDir dir;
  std::string note = dir.Write("pc/plan.txt", "x");
  EXPECT_EQ(notes::KeptVersionName(note, "PC copy"), dir / "pc/plan (PC copy).txt");
  dir.Write("pc/plan (PC copy).txt", "y");
  EXPECT_EQ(notes::KeptVersionName(note, "PC copy"), dir / "pc/plan (PC copy 2).txt");
  EXPECT_EQ(notes::KeptVersionName(dir / "pc/README", "Quillet copy"), dir / "pc/README (Quillet copy)");
}

}  // namespace
