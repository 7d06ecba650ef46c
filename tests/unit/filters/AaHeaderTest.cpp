// The header of a protected audio book, and the staged preview plug-in
// CvSound.so through its GetPreview entry: title and description come from
// the header, the sample is speech, broken headers fail cleanly.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <sys/stat.h>
#include <string>

#include "AaHeader.h"
#include "device/DvLink.h"
#include "device/PreviewPlugin.h"
#include "support/AaFixture.h"
#include "support/TempDir.h"

namespace {

using testing_support::AaBook;
using testing_support::TempDir;

// Feeds audio book headers to ParseAaHeader and then runs whole book files through the built
// preview plug-in. The parser tests take bytes from AaBook, patch or cut them at computed offsets
// and check the strings left in AaInfo. The plug-in tests write books into a temporary folder, and
// RunGetPreview loads the library, calls its entry, copies the outputs and frees them. The two
// halves share only the AaBook layout, so the offsets worked out here must change with it.
bool Parse(const std::string& bytes, filters::AaInfo& info) {
  return filters::ParseAaHeader(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), info);
}

// "Caf\xE9" is not valid UTF-8, so its byte is taken as Latin-1 and comes out as C3 A9. In "
// one\r\ntwo\x01 " CR and LF turn into one space each, which gives the two blanks of "one  two";
// the NUL case passes a length of 9, or the literal would end at "Book".
TEST(AaHeaderTest, TitleAndDescriptionFromTheDictionary) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string title, description;
  } cases[] = {
      {"both, among other keys",
       {{"author", "J. Tolkien"}, {"title", "The Hobbit"}, {"description", "There and back again."}},
       "The Hobbit",
       "There and back again."},
      {"accents in UTF-8", {{"title", "Caf\xC3\xA9: \xC3\xA9t\xC3\xA9"}}, "Caf\xC3\xA9: \xC3\xA9t\xC3\xA9", ""},
      {"Latin-1 becomes UTF-8", {{"title", "Caf\xE9"}}, "Caf\xC3\xA9", ""},
      {"control characters become spaces, ends trimmed",
       {{"description", " one\r\ntwo\x01 "}},
       "",
       "one  two"},
      {"a NUL ends a value", {{"title", std::string("Book\0junk", 9)}}, "Book", ""},
      {"no pairs", {}, "", ""},
  };
  for (const Case& c : cases) {
    filters::AaInfo info;
    ASSERT_TRUE(Parse(AaBook(c.pairs), info)) << c.what;
    EXPECT_EQ(info.title, c.title) << c.what;
    EXPECT_EQ(info.description, c.description) << c.what;
  }
}

TEST(AaHeaderTest, AHugeValueIsCutForThePane) {
  filters::AaInfo info;
  ASSERT_TRUE(Parse(AaBook({{"description", std::string(100000, 'x')}}), info));
  // 100000 letters go in and 16384, which is 16 KiB, come out; the cut is no failure.
  EXPECT_EQ(info.description.size(), 16384u);
}

TEST(AaHeaderTest, BrokenHeadersAreRefused) {
  const std::string good = AaBook({{"title", "The Hobbit"}}, 16);
  // Overwrites four bytes of a copy, highest byte first, as the header stores its numbers; good
  // itself stays whole for the next case.
  auto patched = [&good](size_t at, uint32_t value) {
    std::string bytes = good;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
    return bytes;
  };
  const size_t dictionaryEntry = 16 + 12;  // the second entry of the table
  // 16 bytes before the table, three entries of 12 bytes and 8 more bytes put the dictionary at
  // 60. It opens with a four-byte pair count; a pair is one byte, two four-byte lengths, the key
  // and the value.
  const size_t dictionaryAt = 16 + 36 + 8;
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not a book", "RIFF....WAVEfmt "},
      {"wrong magic", patched(4, 0x12345678)},
      {"a table of one entry", patched(8, 1)},
      {"a table of millions", patched(8, 0xFFFFFFFF)},
      {"the dictionary past the end", patched(dictionaryEntry + 4, 0xFFFFFFF0)},
      {"the dictionary longer than the file", patched(dictionaryEntry + 8, 0xFFFFFFFF)},
      {"millions of pairs", patched(dictionaryAt, 0x7FFFFFFF)},
      {"a key longer than the block", patched(dictionaryAt + 5, 0xFFFFFFFF)},
      {"a value longer than the block", patched(dictionaryAt + 9, 0xFFFFFFFF)},
  };
  for (const Case& c : cases) {
    // Filled beforehand, so the check below fails if a refusal leaves old strings in place.
    filters::AaInfo info{"stale", "stale"};
    EXPECT_FALSE(Parse(c.bytes, info)) << c.what;
    EXPECT_TRUE(info.title.empty() && info.description.empty()) << c.what << ": a refused header tells nothing";
  }
  // A title read before a broken pair is not told either.
  {
    std::string bytes = AaBook({{"title", "The Hobbit"}, {"description", "x"}});
    // Skips the count and the whole first pair ("title" is 5 bytes, "The Hobbit" 10), then one
    // byte and the key length of the second: 60 + 4 + 24 + 5 = 93.
    const size_t descriptionValueLength = dictionaryAt + 4 + (1 + 8 + 5 + 10) + 5;
    for (size_t i = 0; i < 4; ++i) bytes[descriptionValueLength + i] = '\xFF';
    filters::AaInfo info;
    EXPECT_FALSE(Parse(bytes, info));
    EXPECT_EQ(info.title, "");
  }
  // Cut anywhere before the dictionary ends: refused, never read past the end.
  const size_t end = dictionaryAt + 4 + 1 + 8 + 5 + 10;
  for (size_t size = 0; size < end; ++size) {
    filters::AaInfo info;
    // A copy of its own: passing good with a smaller size would leave the missing bytes readable
    // behind the cut.
    std::string cut = good.substr(0, size);
    EXPECT_FALSE(Parse(cut, info)) << size;
  }
  filters::AaInfo info;
  // 88 bytes pass where 87 failed, so the loop above stops at the exact border.
  EXPECT_TRUE(Parse(good.substr(0, end), info)) << "the audio is not needed";
}

// The staged plug-in, loaded for one call as the program does.
struct PreviewRun {
  // Not 0, so a call that never happened cannot pass for the clean failure some tests expect.
  int32_t result = -1;
  std::string sample, title, description;
};

PreviewRun RunGetPreview(const std::string& book, const char* tempFolder) {
  PreviewRun run;
  void* plugin = dlopen((std::string(QUILLET_STAGE_DIR) + "/" PREVIEW_PLUGIN_NAME).c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(plugin, nullptr) << dlerror();
  // gtest's ASSERT macros need a void function, so the helper records the failure and returns by
  // hand.
  if (!plugin) return run;
  auto getPreview = reinterpret_cast<GetPreviewFunction>(dlsym(plugin, PREVIEW_ENTRY_NAME));
  EXPECT_NE(getPreview, nullptr);
  if (getPreview) {
    DvSendOptions options{};
    options.size = DV_SEND_OPTIONS_SIZE;
    options.key = DV_SEND_OPTIONS_KEY;
    options.tempFolder = tempFolder;
    // Address 1 is neither null nor a real buffer, which tells an output the plug-in never set
    // from one it set to null.
    char* outputs[3] = {reinterpret_cast<char*>(1), reinterpret_cast<char*>(1), reinterpret_cast<char*>(1)};
    run.result = getPreview(book.c_str(), &outputs[0], &outputs[1], &outputs[2], &options);
    std::string* into[3] = {&run.sample, &run.title, &run.description};
    for (int i = 0; i < 3; ++i) {
      if (outputs[i] == reinterpret_cast<char*>(1)) ADD_FAILURE() << "output " << i << " left unset";
      else if (outputs[i]) *into[i] = outputs[i];
      // The text is already copied into run, so it outlives both this free and the dlclose below.
      if (outputs[i] != reinterpret_cast<char*>(1)) free(outputs[i]);
    }
  }
  dlclose(plugin);
  return run;
}

class CvSoundTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(temp); }
  // Must stay the first member: config and temp are built from it, and members are initialised in
  // the order of their declaration.
  TempDir dir;
  testing_support::ScopedEnv config{"XDG_CONFIG_HOME", dir / "config"};
  std::string temp = dir / "tmp";
};

TEST_F(CvSoundTest, TitleDescriptionAndASpokenSampleInTheTemporaryFolder) {
  const std::string book = dir.Write("Hobbit.aa", AaBook({{"title", "The Hobbit"}, {"description", "A journey."}}));
  PreviewRun run = RunGetPreview(book, temp.c_str());
  ASSERT_NE(run.result, 0);
  EXPECT_EQ(run.title, "The Hobbit");
  EXPECT_EQ(run.description, "A journey.");
  ASSERT_FALSE(run.sample.empty()) << "the speech engine made no sample";
  EXPECT_EQ(std::filesystem::path(run.sample).parent_path(), std::filesystem::path(temp));
  EXPECT_EQ(std::filesystem::path(run.sample).extension(), ".wav");
  ASSERT_TRUE(std::filesystem::exists(run.sample));
  EXPECT_EQ(TempDir::Read(run.sample).substr(0, 4), "RIFF");
  // A usual WAV header takes 44 bytes, so a header without sound does not pass.
  EXPECT_GT(std::filesystem::file_size(run.sample), 8000u) << "a spoken sample, not an empty file";
}

TEST_F(CvSoundTest, WithoutATemporaryFolderOrTextThereIsNoSample) {
  const std::string book = dir.Write("a.aa", AaBook({{"title", "Only a title"}}));
  PreviewRun run = RunGetPreview(book, nullptr);
  EXPECT_NE(run.result, 0);
  EXPECT_EQ(run.title, "Only a title");
  EXPECT_TRUE(run.sample.empty());

  const std::string silent = dir.Write("b.aa", AaBook({{"author", "Someone"}}));
  run = RunGetPreview(silent, temp.c_str());
  EXPECT_NE(run.result, 0);
  EXPECT_TRUE(run.title.empty() && run.description.empty() && run.sample.empty());
  // Holds only because the first run got no folder; a sample from it would be found here too.
  EXPECT_TRUE(std::filesystem::is_empty(temp)) << "no sample file left behind";
}

TEST_F(CvSoundTest, FilesThatAreNoBooksFailWithEveryOutputEmpty) {
  // Opening a pipe for reading normally waits for a writer, and none comes: a plug-in that just
  // opened it would hang the test.
  const std::string fifo = dir / "pipe.aa";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {dir.Write("text.aa", "just text"), dir / "missing.aa", fifo, dir.Path()}) {
    PreviewRun run = RunGetPreview(path, temp.c_str());
    EXPECT_EQ(run.result, 0) << path;
    EXPECT_TRUE(run.sample.empty() && run.title.empty() && run.description.empty()) << path;
  }
}

}  // namespace
