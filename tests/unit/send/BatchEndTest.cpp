// The end of a batch: which copies are verified, which sources go, and what
// the user is told about the files the Quillet did not confirm.
#include "send/BatchEnd.h"

#include <gtest/gtest.h>

namespace {

using send::BatchConfirmation;

// Any one of the three conditions is enough to ask for verification; the first row, with none of
// them, is the only one that skips it.
TEST(BatchEndTest, CopiesAreVerifiedWheneverSourcesGo) {
  struct Case {
    bool deleting;
    long setting;
    bool requested;
    bool verify;
  };
  const Case cases[] = {
      {false, 0, false, false}, {true, 0, false, true}, {false, 1, false, true},
      {false, 0, true, true},   {true, 1, true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(send::ShouldVerifyCopies(c.deleting, c.setting, c.requested), c.verify)
        << c.deleting << c.setting << c.requested;
}

// A confirmation holds an overall result, the unconfirmed paths and whether that list is complete.
// With an incomplete list nothing is deleted, because a source missing from it may still be
// unconfirmed.
TEST(BatchEndTest, OnlySourcesWhoseCopiesAreConfirmedAreDeleted) {
  struct Case {
    const char* what;
    BatchConfirmation confirmation;
    std::vector<std::string> deleted;
  };
  const std::vector<Case> cases = {
      {"all confirmed", {true, {}, true}, {"/pc/a.txt", "/pc/b.mp3", "/pc/c.doc"}},
      {"one copy damaged", {false, {"/pc/b.mp3"}, true}, {"/pc/a.txt", "/pc/c.doc"}},
      {"flush failed", {false, {"/pc/a.txt", "/pc/b.mp3", "/tmp/speech.wav"}, true}, {}},
      {"the list was cut short", {false, {"/pc/b.mp3"}, false}, {}},
      {"a work file stood in for its source", {false, {"/tmp/speech.wav"}, true}, {"/pc/a.txt", "/pc/b.mp3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    send::SourcesToDelete sources;
    sources.Add("/pc/a.txt", "/pc/a.txt");
    sources.Add("/pc/b.mp3", "/pc/b.mp3");
    // This source was sent as a work file. The confirmation names the work file, but the source
    // must be the one kept or deleted.
    sources.Add("/pc/c.doc", "/tmp/speech.wav");
    std::vector<std::string> deleted;
    std::vector<std::string> kept =
        sources.DeleteConfirmed(c.confirmation, [&](const std::string& path) { deleted.push_back(path); });
    EXPECT_EQ(deleted, c.deleted);
    // Each of the three sources ends up either kept or deleted, so none is lost from the count.
    EXPECT_EQ(kept.size() + deleted.size(), 3u);
    EXPECT_TRUE(sources.Empty()) << "each source is decided once";
  }
}

// Files appear without their folder, and a colon inside a name survives.
TEST(BatchEndTest, TheMessageNamesTheUnconfirmedFilesAndSaysTheyWereKept) {
  BatchConfirmation c{false, {"/pc/Caf\xC3\xA9: notes.txt", "/pc/b.mp3"}, true};
  EXPECT_EQ(send::UnconfirmedMessage(c, true),
            "The Quillet did not confirm that these files are stored on it:\nCaf\xC3\xA9: notes.txt\nb.mp3\n"
            "They were kept on the PC. Send them again.");
  // Of twelve names, f0 to f9 are listed and "and 2 more" covers the rest. The incomplete list
  // adds "and others", and passing false drops the sentence about files kept on the PC.
  std::vector<std::string> many;
  for (int i = 0; i < 12; ++i) many.push_back("/pc/f" + std::to_string(i) + ".txt");
  const std::string text = send::UnconfirmedMessage({false, many, false}, false);
  EXPECT_NE(text.find("\nf9.txt\nand 2 more\nand others\nSend them again."), std::string::npos) << text;
  EXPECT_EQ(text.find("f10.txt"), std::string::npos);
}

}  // namespace
