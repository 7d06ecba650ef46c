/*
 * Exercises a page that edits an ordered list of marker texts and keeps it in the Sections part of
 * a profile file under the keys 1, 2, 3 and so on. Load fills the page, SetUseMarkers switches it
 * on, Select picks a marker, and SetEditText changes a pending text that CommitEdit puts into the
 * list. InsertNew and Save commit that text themselves, Remove drops it, and the moves carry it
 * along. With markers off, Save succeeds without touching the file. The tests compare the list,
 * the selection, the edit and the enabled controls after such steps.
 */
#include "send/SectionMarkers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/ProfileFile.h"
#include "support/TempDir.h"

namespace {

using send::SectionControls;
using send::SectionMarkers;
using testing_support::TempDir;
using List = std::vector<std::string>;

// A page in use with the markers, the first selected.
SectionMarkers PageWith(const List& markers) {
  SectionMarkers page;
  page.SetUseMarkers(true);
  page.Load(markers);
  return page;
}

// Gives a letter for each control that is enabled and a dash for one that is not, in a fixed
// order, so "LEI-DR" means that only Move Up is off.
std::string Controls(const SectionMarkers& page) {
  SectionControls c = page.Controls();
  std::string on;
  // The first entry has to name std::pair, as the type of the list is deduced from it; the bare
  // braces after it cannot supply one.
  for (auto [enabled, letter] : {std::pair{c.list, 'L'}, {c.edit, 'E'}, {c.insert, 'I'}, {c.moveUp, 'U'},
                                 {c.moveDown, 'D'}, {c.remove, 'R'}}) {
    on += enabled ? letter : '-';
  }
  return on;
}

// The list as the device library reads it back: keys "1", "2", ... in order.
List Written(const platform::ProfileFile& file) {
  List values;
  // The key stays in the text so that a gap or a wrong number shows up as well as a wrong value.
  for (const std::string& key : file.Keys("Sections")) values.push_back(key + "=" + file.ReadText("Sections", key));
  return values;
}

// Reading goes up from key 1 and stops at the first missing or empty value, so with keys 1, 2 and
// 4 the third marker is not listed. Saving then leaves just what was listed, which takes key 4 out
// of the file too.
TEST(SectionMarkersFileTest, ReadsUpToTheFirstGapAndWritesBackWithoutGaps) {
  struct Case { const char* what; std::string file; List listed, written; };
  const Case cases[] = {
      {"keys 1, 2 and 4", "[Sections]\n1=Chapter\n2=Part\n4=Book\n", {"Chapter", "Part"}, {"1=Chapter", "2=Part"}},
      {"an empty value ends the list", "[Sections]\n1=Chapter\n2=\n3=Part\n", {"Chapter"}, {"1=Chapter"}},
      {"no section", "[Other]\nx=1\n", {}, {}},
      {"accents and colons", "[Sections]\n1=Kapitel: Über\n", {"Kapitel: Über"}, {"1=Kapitel: Über"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    platform::ProfileFile file(dir.Write("sections.ini", c.file + "[Other]\nx=1\n"));
    SectionMarkers page;
    page.Load(file);
    page.SetUseMarkers(true);
    EXPECT_EQ(page.Markers(), c.listed) << c.what;
    EXPECT_EQ(page.Selection(), c.listed.empty() ? -1 : 0) << c.what;
    ASSERT_TRUE(page.Save(file)) << c.what;
    EXPECT_EQ(Written(file), c.written) << c.what;
    EXPECT_EQ(file.ReadText("Other", "x"), "1") << "other sections stay: " << c.what;
  }
}

TEST(SectionMarkersFileTest, MissingFileListsNothingAndSavingCreatesIt) {
  TempDir dir;
  platform::ProfileFile file(dir / "sections.ini");
  SectionMarkers page;
  page.Load(file);
  page.SetUseMarkers(true);
  EXPECT_TRUE(page.Markers().empty());
  EXPECT_EQ(Controls(page), "--I---");
  ASSERT_TRUE(page.InsertNew());
  page.SetEditText("Chapter");
  // No CommitEdit comes before this, so Save has to commit the typed text itself; otherwise the
  // new marker would still be empty.
  ASSERT_TRUE(page.Save(file));
  EXPECT_EQ(Written(file), (List{"1=Chapter"}));
}

TEST(SectionMarkersFileTest, MarkersOffLeavesTheFileAsItWas) {
  TempDir dir;
  const std::string before = "[Sections]\n1=Chapter\n2=Part\n";
  platform::ProfileFile file(dir.Write("sections.ini", before));
  SectionMarkers page;
  page.Load(file);
  page.SetUseMarkers(true);
  // The removal makes the list differ from the file, so a save that wrote it would show.
  page.Remove();
  page.SetUseMarkers(false);
  ASSERT_TRUE(page.Save(file));
  EXPECT_EQ(TempDir::Read(file.Path()), before);
}

TEST(SectionMarkersFileTest, AFailedWriteIsReported) {
  TempDir dir;
  // The data folder is a file: nothing can be written below it.
  platform::ProfileFile file(dir.Write("data", "not a folder") + "/sections.ini");
  SectionMarkers page = PageWith({"Book"});
  EXPECT_FALSE(page.Save(file));
}

TEST(SectionMarkersFileTest, AFailedWriteKeepsTheOldList) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  TempDir dir;
  const std::string before = "[Sections]\n1=Chapter\n2=Part\n";
  platform::ProfileFile file(dir.Write("data/sections.ini", before));
  SectionMarkers page = PageWith({"Book", "Volume"});
  // Only the folder is made read-only. The file could still be written in place, so the save fails
  // only if it has to create or replace a name in the folder.
  chmod((dir / "data").c_str(), 0500);
  EXPECT_FALSE(page.Save(file));
  // Nothing inside data can be deleted without this permission, so it is given back before the
  // temporary folder goes.
  chmod((dir / "data").c_str(), 0700);
  EXPECT_EQ(TempDir::Read(file.Path()), before) << "never half a list";
}

TEST(SectionMarkersTest, ControlsFollowTheCheckBoxAndTheSelection) {
  SectionMarkers off;
  off.Load(List{"Chapter", "Part"});
  EXPECT_EQ(Controls(off), "------");
  EXPECT_EQ(off.EditText(), "") << "a disabled edit is empty";

  SectionMarkers page = PageWith({"Chapter", "Part", "Book"});
  EXPECT_EQ(page.EditText(), "Chapter");
  EXPECT_EQ(Controls(page), "LEI-DR") << "first: no Move Up";
  page.Select(1);
  EXPECT_EQ(Controls(page), "LEIUDR");
  EXPECT_EQ(page.EditText(), "Part");
  page.Select(2);
  EXPECT_EQ(Controls(page), "LEIU-R") << "last: no Move Down";
  page.Select(7);
  EXPECT_EQ(page.Selection(), 2) << "a position outside the list is ignored";
}

TEST(SectionMarkersTest, TurningMarkersOnShowsTheSelectedMarker) {
  SectionMarkers page;
  page.Load(List{"Chapter"});
  EXPECT_EQ(page.EditText(), "");
  page.SetUseMarkers(true);
  EXPECT_EQ(page.EditText(), "Chapter");
  // Filling the edit from the list does not count as a change by the user.
  EXPECT_FALSE(page.EditModified());
}

TEST(SectionMarkersTest, CommitReplacesOnlyAChangedMarker) {
  SectionMarkers page = PageWith({"Chapter", "Part"});
  page.CommitEdit();
  EXPECT_EQ(page.Markers(), (List{"Chapter", "Part"}));
  page.Select(1);
  page.SetEditText("Teil");
  // The count follows the text being typed, before it is committed to the list.
  EXPECT_EQ(page.CharacterCountText(), "(4 characters)");
  page.CommitEdit();
  EXPECT_EQ(page.Markers(), (List{"Chapter", "Teil"}));
  EXPECT_EQ(page.Selection(), 1);
  EXPECT_FALSE(page.EditModified());
}

TEST(SectionMarkersTest, AnEmptiedMarkerGoesAtTheNextCommit) {
  // In the first row the commit drops the emptied Part, Book moves from 2 to 1 and the selection
  // stays on 1. Book is now the last, so Move Down is off.
  struct Case { List markers; int selected; List after; int selectionAfter; std::string controls; };
  const Case cases[] = {
      {{"Chapter", "Part", "Book"}, 1, {"Chapter", "Book"}, 1, "LEIU-R"},
      {{"Chapter", "Part"}, 1, {"Chapter"}, 0, "LEI--R"},  // the last one: the one before
      {{"Chapter"}, 0, {}, -1, "--I---"},
  };
  for (const Case& c : cases) {
    SectionMarkers page = PageWith(c.markers);
    page.Select(c.selected);
    page.SetEditText("");
    page.CommitEdit();
    EXPECT_EQ(page.Markers(), c.after);
    EXPECT_EQ(page.Selection(), c.selectionAfter);
    EXPECT_EQ(Controls(page), c.controls);
  }
}

TEST(SectionMarkersTest, InsertNewLeftEmptyIsNeverWritten) {
  SectionMarkers page = PageWith({"Chapter", "Part"});
  page.Select(1);
  EXPECT_TRUE(page.InsertNew()) << "the focus goes to the edit";
  // The new marker goes in front of the selected one: Part moves from 1 to 2 and the selection
  // stays on the empty entry at 1.
  EXPECT_EQ(page.Markers(), (List{"Chapter", "", "Part"}));
  EXPECT_EQ(page.Selection(), 1);
  EXPECT_EQ(page.EditText(), "");
  EXPECT_EQ(page.CharacterCountText(), "(0 characters)");
  // The user goes on without typing: the empty marker goes.
  page.CommitEdit();
  EXPECT_EQ(page.Markers(), (List{"Chapter", "Part"}));
  EXPECT_EQ(page.Selection(), 1);
}

TEST(SectionMarkersTest, InsertNewCommitsThePendingEditFirst) {
  SectionMarkers page = PageWith({"Chapter"});
  page.SetEditText("Kapitel");
  // Kapitel is put into the list at 0 first and then pushed to 1 by the new empty marker, which
  // Teil fills. Without that commit the typed Kapitel would be lost or end up in the wrong marker.
  ASSERT_TRUE(page.InsertNew());
  page.SetEditText("Teil");
  page.CommitEdit();
  EXPECT_EQ(page.Markers(), (List{"Teil", "Kapitel"}));

  SectionMarkers empty = PageWith({});
  ASSERT_TRUE(empty.InsertNew());
  EXPECT_EQ(empty.Selection(), 0) << "the top when nothing is selected";
  SectionMarkers off;
  EXPECT_FALSE(off.InsertNew()) << "not while markers are off";
  EXPECT_TRUE(off.Markers().empty());
}

TEST(SectionMarkersTest, RemoveSelectsTheNeighbour) {
  struct Case { List markers; int selected; List after; int selectionAfter; std::string edit, controls; };
  const Case cases[] = {
      {{"Chapter", "Part", "Book"}, 0, {"Part", "Book"}, 0, "Part", "LEI-DR"},
      {{"Chapter", "Part", "Book"}, 2, {"Chapter", "Part"}, 1, "Part", "LEIU-R"},  // the new last one
      {{"Chapter"}, 0, {}, -1, "", "--I---"},  // only Insert New is left
  };
  for (const Case& c : cases) {
    SectionMarkers page = PageWith(c.markers);
    page.Select(c.selected);
    page.SetEditText("pending");  // not committed: it goes with the marker
    page.Remove();
    EXPECT_EQ(page.Markers(), c.after);
    EXPECT_EQ(page.Selection(), c.selectionAfter);
    // The edit shows the neighbour's own text; "pending" must not pass over to it.
    EXPECT_EQ(page.EditText(), c.edit);
    EXPECT_EQ(Controls(page), c.controls);
  }
}

TEST(SectionMarkersTest, MovesKeepThePendingEditWithTheMarker) {
  SectionMarkers page = PageWith({"Chapter", "Part", "Book"});
  page.Select(2);
  page.SetEditText("Volume");
  ASSERT_TRUE(page.MoveUp());
  // The list still holds Book, as the new text is not committed; Volume is only in the edit and
  // has to follow its marker from 2 to 1.
  EXPECT_EQ(page.Markers(), (List{"Chapter", "Book", "Part"}));
  EXPECT_EQ(page.Selection(), 1);
  EXPECT_EQ(page.EditText(), "Volume");
  // PlaceText names the text in the edit and counts from one, so position 1 is "2 of 3".
  EXPECT_EQ(page.PlaceText(), "Volume, 2 of 3");
  page.CommitEdit();
  EXPECT_EQ(page.Markers(), (List{"Chapter", "Volume", "Part"}));
  ASSERT_TRUE(page.MoveDown());
  EXPECT_EQ(page.Markers(), (List{"Chapter", "Part", "Volume"}));
  EXPECT_EQ(page.PlaceText(), "Volume, 3 of 3");
}

TEST(SectionMarkersTest, MovesPastTheEndsChangeNothing) {
  struct Case { int selected; bool up; };
  for (const Case& c : {Case{0, true}, Case{2, false}}) {
    SectionMarkers page = PageWith({"Chapter", "Part", "Book"});
    page.Select(c.selected);
    const List before = page.Markers();
    EXPECT_FALSE(c.up ? page.MoveUp() : page.MoveDown());
    EXPECT_EQ(page.Markers(), before);
    EXPECT_EQ(page.Selection(), c.selected);
  }
  SectionMarkers off;
  off.Load(List{"Chapter", "Part"});
  off.Select(1);
  EXPECT_FALSE(off.MoveUp()) << "not while markers are off";
  EXPECT_EQ(off.Markers(), (List{"Chapter", "Part"}));
}

// The limit counts characters: 300 times é is 600 bytes, and the 254 that are kept take 508. Each
// line break character or tab becomes one space, so \r\n gives two.
TEST(SectionMarkersTest, MarkersAreOneLineOfAtMost254Characters) {
  struct Case { const char* what; std::string in, out; };
  const std::string e = "\xc3\xa9";  // é: two bytes, one character
  std::string many;
  for (int i = 0; i < 300; ++i) many += e;
  std::string kept;
  for (int i = 0; i < 254; ++i) kept += e;
  const Case cases[] = {
      {"short", "Chapter", "Chapter"},
      {"254 letters stay", std::string(254, 'x'), std::string(254, 'x')},
      {"255 letters are cut", std::string(255, 'x'), std::string(254, 'x')},
      {"cut by characters, never inside one", many, kept},
      {"line breaks become spaces", "Chapter\r\nOne\tTwo", "Chapter  One Two"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(send::CleanMarker(c.in), c.out) << c.what;
    SectionMarkers page = PageWith({"x"});
    page.SetEditText(c.in);
    EXPECT_EQ(page.EditText(), c.out) << c.what;
  }
  SectionMarkers page = PageWith({many});
  EXPECT_EQ(page.Markers()[0], kept) << "a long marker in the file is read as 254 characters";
  page.SetEditText(kept);
  EXPECT_EQ(page.CharacterCountText(), "(254 characters)");
}

}  // namespace
