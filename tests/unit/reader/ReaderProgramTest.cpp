// The reader program end to end: books made here, the staged tlr run as a
// process, its files read back the way Quillet Transfer reads them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <iconv.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <filesystem>
#include <functional>

#include "AudioFormat.h"
#include "AudioRender.h"
#include "MonoAudioFile.h"
#include "NavCheck.h"
#include "TestBooks.h"
#include "core/ProgramUtilities.h"
#include "platform/VersionNote.h"
#include "support/TempDir.h"

// POSIX leaves this declaration to the program; it is handed to posix_spawn so that the reader
// runs with the environment of the test.
extern char** environ;

namespace {

using reader_test::BookPlan;
using reader_test::LoadedNavigation;
using testing_support::TempDir;
namespace fs = std::filesystem;

// The build defines the folder as a string literal, which the compiler joins with the name that
// follows.
const std::string kReader = QUILLET_STAGE_DIR "/tlr";

struct RunResult {
  // Stays -1 when the process could not be started. A real exit status lies between 0 and 255, so
  // no test can mistake the two.
  int exitCode = -1;
  std::string out;
  std::string error;
};

// Runs the staged program with these arguments and waits for it to end. Its two output streams go
// to files and not to pipes, so a long message cannot fill a pipe and block the reader while the
// test waits. The arguments reach the program as they are, without a shell, so spaces need no
// quoting.
RunResult RunReader(const std::vector<std::string>& args) {
  TempDir capture;
  std::string outPath = capture / "out", errorPath = capture / "err";
  std::vector<std::string> argv{kReader};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  // The pointers are taken only once argv is complete, because a vector that grows moves its
  // strings and would leave them dangling. The list has to end with a null pointer.
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  RunResult result;
  pid_t pid = 0;
  if (posix_spawn(&pid, kReader.c_str(), &actions, nullptr, raw.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A death by signal becomes 128 plus the signal number, as shells report it: a segmentation
    // fault, signal 11 on Linux, gives 139. A crash therefore never looks like the exit codes 0, 1
    // and 2 that the tests expect.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  // Read after waitpid, when the program has ended and its output is complete.
  result.out = TempDir::Read(outPath);
  result.error = TempDir::Read(errorPath);
  return result;
}

// A newline at the end of the text adds no empty last line: "a\nb\n" gives two lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Gives 0 when the size cannot be read, so a missing file fails a comparison with an expected size
// and throws nothing.
uint64_t FileSize(const std::string& path) {
  std::error_code ec;
  uint64_t size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

// Counts the MP3 frames of a file; -1 when it is not a clean frame sequence.
long CountFrames(const std::string& path) {
  std::string bytes = TempDir::Read(path);
  size_t offset = 0;
  long frames = 0;
  // A frame header takes four bytes, so the loop stops when fewer are left.
  while (offset + 4 <= bytes.size()) {
    size_t length = reader::Mp3FrameLength(reinterpret_cast<const uint8_t*>(bytes.data() + offset));
    // A length of 0 means that no frame begins here. Going on would also loop forever, as the
    // offset would not move.
    if (length == 0) return -1;
    offset += length;
    ++frames;
  }
  // A last frame cut short carries the offset past the end, and one to three stray bytes leave it
  // before the end; both give -1. An empty file counts 0 frames.
  return offset == bytes.size() ? frames : -1;
}

// Returns no samples when the file cannot be opened, which Decode reports as false.
std::vector<float> DecodeAll(const std::string& path) {
  reader::MonoAudioFile decoder;
  std::string error;
  std::vector<float> samples;
  if (!decoder.Open(path, error)) return samples;
  std::vector<float> buffer(4096);
  while (size_t got = decoder.Read(buffer.data(), buffer.size())) samples.insert(samples.end(), buffer.begin(), buffer.begin() + got);
  return samples;
}

// Decodes an MP3 file: its length in seconds and its loudness (RMS).
bool Decode(const std::string& path, double& seconds, double& rms) {
  std::vector<float> samples = DecodeAll(path);
  if (samples.empty()) return false;
  double sum = 0;
  for (float s : samples) sum += s * s;
  // The division holds because the samples are taken to be one channel at the output rate.
  seconds = static_cast<double>(samples.size()) / reader::kOutputRate;
  rms = std::sqrt(sum / samples.size());
  return true;
}

// How alike two stretches of audio are (1: the same), from `skip` on.
double Correlation(const std::vector<float>& a, size_t aStart, const std::vector<float>& b, size_t skip) {
  // This is the sum of products divided by the root of both energies, so loudness cancels out: if
  // b is a at twice the volume, ab is 2aa and bb is 4aa, and the result is still 1. Unrelated
  // audio comes out near 0.
  double ab = 0, aa = 0, bb = 0;
  // Stops at the end of the shorter stretch, so b may run past the end of a.
  for (size_t i = skip; i < b.size() && aStart + i < a.size(); ++i) {
    ab += a[aStart + i] * b[i];
    aa += a[aStart + i] * a[aStart + i];
    bb += b[i] * b[i];
  }
  // Silence or an empty overlap has no energy; it counts as not alike, and a division by zero is
  // avoided.
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

enum class Format { Daisy202, Daisy3 };

struct BookCase {
  const char* name;
  Format format;
  bool audio;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of BookCase;
// without it a failing test would show the parameter as raw bytes.
void PrintTo(const BookCase& c, std::ostream* os) { *os << c.name; }

// The four books are made once for the whole suite.
class ReaderBooks : public ::testing::TestWithParam<BookCase> {
 public:
  // GoogleTest calls this before the first test of a suite. ReaderAudio inherits it, so the books
  // are made again for that suite, after the teardown of an earlier one has deleted the folder.
  static void SetUpTestSuite() {
    books_ = new TempDir;
    for (bool audio : {true, false}) {
      BookPlan plan = reader_test::StandardBook(audio);
      std::string suffix = audio ? "audio" : "text";
      paths_[Key(Format::Daisy202, audio)] = reader_test::MakeDaisy202(plan, *books_ / ("d202-" + suffix));
      paths_[Key(Format::Daisy3, audio)] = reader_test::MakeDaisy3(plan, *books_ / ("d3-" + suffix));
    }
  }
  static void TearDownTestSuite() {
    delete books_;
    books_ = nullptr;
  }

 protected:
  // Gives each pair its own place in paths_: the format adds 0 or 2 and audio adds 0 or 1, so a
  // Daisy 2.02 text book is 0 and a Daisy 3 audio book is 3. A further format would need a larger
  // array.
  static int Key(Format format, bool audio) { return (format == Format::Daisy3 ? 2 : 0) + (audio ? 1 : 0); }
  static std::string BookPath(const BookCase& c) { return paths_[Key(c.format, c.audio)]; }
  static std::string BookPath(Format format, bool audio) { return paths_[Key(format, audio)]; }

  // A fatal failure in SetUp keeps the test body from running, so no test starts the reader with
  // an empty book path.
  void SetUp() override { ASSERT_FALSE(BookPath(GetParam()).empty()) << "the test book could not be recorded"; }

  // Runs the plain /qln request and loads the navigation file it wrote. The exit code is checked
  // with EXPECT because the ASSERT macros return without a value and cannot stand in a function
  // that returns one.
  LoadedNavigation Navigate(const std::string& book) {
    RunResult run = RunReader({book, "/qln", base_});
    EXPECT_EQ(run.exitCode, 0) << run.error;
    return reader_test::LoadNavigationText(TempDir::Read(base_ + ".nav"));
  }

  // Has to be declared before base_, which is built from it: members are initialised in the order
  // of their declaration. GoogleTest makes a new fixture object for each test, so tests do not see
  // each other's output.
  TempDir work_;
  std::string base_ = work_ / "QLDTBConv";

 private:
  static TempDir* books_;
  static std::string paths_[4];
};

TempDir* ReaderBooks::books_ = nullptr;
std::string ReaderBooks::paths_[4];

// ReaderAudio picks its books by index, 0 and 2, so a change of order here has to be carried over
// there.
const BookCase kBooks[] = {{"Daisy202Audio", Format::Daisy202, true},
                           {"Daisy202Text", Format::Daisy202, false},
                           {"Daisy3Audio", Format::Daisy3, true},
                           {"Daisy3Text", Format::Daisy3, false}};

// The names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Books, ReaderBooks, ::testing::ValuesIn(kBooks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ReaderBooks, NavigationFileLoadsWithItsPointsInReadingOrder) {
  const BookCase& book = GetParam();
  LoadedNavigation nav = Navigate(BookPath(book));
  EXPECT_TRUE(fs::exists(base_ + ".tli")) << "the index comes with the navigation file";
  EXPECT_EQ(nav.skippedLines, 0) << TempDir::Read(base_ + ".nav");
  EXPECT_EQ(nav.guid, "urn:test:book-1") << "the identifier as the book gives it";
  EXPECT_EQ(nav.title, "A Small Book");
  // The type is 0 for a book with audio and 1 for a book of text only.
  EXPECT_EQ(nav.type, book.audio ? 0 : 1);
  EXPECT_EQ(nav.pagesA, 1);
  EXPECT_EQ(nav.pagesB, 2);
  EXPECT_FALSE(nav.protectedBook);
  EXPECT_EQ(nav.bitrate, 48);
  EXPECT_EQ(nav.resampleRate, 24000);
  EXPECT_EQ(nav.mode, 1) << "one channel";

  std::vector<std::string> labels;
  for (const auto& p : nav.points) labels.push_back(p.label);
  // The last label is not in the book: it is the end marker, whose position tells where the last
  // real point stops.
  EXPECT_EQ(labels, (std::vector<std::string>{"A Small Book", "Chapter One", "Part One A", "Chapter Two", "End of book"}));
  ASSERT_EQ(nav.points.size(), 5u);
  EXPECT_EQ(nav.points.front().position, 0u);
  for (size_t i = 1; i < nav.points.size(); ++i) {
    // Strictly less, so two points on the same position fail here: each point of this book has
    // content of its own.
    EXPECT_LT(nav.points[i - 1].position, nav.points[i].position) << "every point holds something, in reading order";
    EXPECT_NE(nav.points[i - 1].id, nav.points[i].id);
  }
  if (book.audio) {
    for (const auto& p : nav.points) EXPECT_EQ(p.position % reader::kFrameBytes, 0u) << "points start on frames";
  } else {
    // Positions in a text book are byte offsets into the text file, so the file is written first
    // and then measured against them.
    ASSERT_EQ(RunReader({BookPath(book), "/qln", base_, "/qltext"}).exitCode, 0);
    EXPECT_EQ(nav.points.back().position, FileSize(base_ + ".txt")) << "a text book's end marker is its text size";
    std::string text = TempDir::Read(base_ + ".txt");
    EXPECT_EQ(text.compare(nav.points[3].position, 11, "Chapter Two"), 0) << "a text point sits at its heading";
  }
}

// What is expected comes from the same plan that the books were made from, so a change to the
// standard book needs no change here.
TEST_P(ReaderBooks, TextComesOutInReadingOrder) {
  const BookCase& book = GetParam();
  RunResult run = RunReader({BookPath(book), "/qln", base_, "/qltext"});
  ASSERT_EQ(run.exitCode, 0) << run.error;
  EXPECT_FALSE(fs::exists(base_ + ".nav")) << "the text request writes only the text";
  std::vector<std::string> lines = Lines(TempDir::Read(base_ + ".txt"));
  std::vector<std::string> expected;
  for (const auto& s : reader_test::StandardBook(book.audio).sections) {
    // Page 0 stands for a section without a page number, and such a section has no page line.
    if (s.page) expected.push_back("Page " + std::to_string(s.page));
    expected.push_back(s.heading);
    expected.push_back(s.paragraph);
  }
  size_t at = 0;
  for (const std::string& want : expected) {
    // Each search begins after the line found last: a match at index 3 makes the next one start at
    // 4. Other lines may lie in between, but a wanted line that comes too early is not found and
    // the test fails.
    auto found = std::find(lines.begin() + static_cast<std::ptrdiff_t>(at), lines.end(), want);
    ASSERT_NE(found, lines.end()) << "\"" << want << "\" missing or out of order in:\n" << TempDir::Read(base_ + ".txt");
    at = static_cast<size_t>(found - lines.begin()) + 1;
  }

  // This writes over the full text file, whose lines were read before.
  ASSERT_EQ(RunReader({BookPath(book), "/qln", base_, "/qltext", "3"}).exitCode, 0);
  std::vector<std::string> preview = Lines(TempDir::Read(base_ + ".txt"));
  EXPECT_EQ(preview, std::vector<std::string>(lines.begin(), lines.begin() + 3)) << "the preview is the first N lines";
}

TEST_P(ReaderBooks, TitleRequestWritesTheTitleAndItsRecording) {
  const BookCase& book = GetParam();
  // Puts an old recording under the name the reader will use, so the test can tell whether it is
  // replaced or removed.
  work_.Write("QLDTBConv_title.mp3", "a recording of another book");
  RunResult run = RunReader({BookPath(book), "/qlt", base_});
  ASSERT_EQ(run.exitCode, 0) << run.error;
  // The whole content is compared, so the title has to stand without a newline after it.
  EXPECT_EQ(TempDir::Read(base_ + "_title.txt"), "A Small Book");
  if (book.audio) {
    // A broken file counts as -1 and so fails this check too.
    EXPECT_GT(CountFrames(base_ + "_title.mp3"), 10) << "the book's own title recording";
    double seconds = 0, rms = 0;
    ASSERT_TRUE(Decode(base_ + "_title.mp3", seconds, rms));
    EXPECT_GT(rms, 0.01) << "the title recording is not silence";
  } else {
    EXPECT_FALSE(fs::exists(base_ + "_title.mp3")) << "no recording, and the stale one is gone";
  }
}

class ReaderAudio : public ReaderBooks {};

INSTANTIATE_TEST_SUITE_P(Books, ReaderAudio, ::testing::Values(kBooks[0], kBooks[2]),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ReaderAudio, RangesAreAsLongAsTheirPositionsSay) {
  std::string book = BookPath(GetParam());
  LoadedNavigation nav = Navigate(book);
  ASSERT_EQ(nav.points.size(), 5u);
  const uint32_t end = nav.points.back().position;
  // Point 4 is the end marker, so point 3 is the last one that can be asked for.
  const uint32_t last = static_cast<uint32_t>(nav.points[3].id);

  RunResult whole = RunReader({book, "/qln", base_, "/qlstart", std::to_string(nav.points[0].id), "/qlthrough", std::to_string(last)});
  ASSERT_EQ(whole.exitCode, 0) << whole.error;
  EXPECT_EQ(FileSize(base_ + ".mp3"), end) << "the end marker is the size of the whole book";
  EXPECT_EQ(CountFrames(base_ + ".mp3"), static_cast<long>(end / reader::kFrameBytes)) << "whole frames only";
  double seconds = 0, rms = 0;
  ASSERT_TRUE(Decode(base_ + ".mp3", seconds, rms));
  // A frame lasts 0.024 seconds, which is 576 samples at 24000 a second. The tolerance of 0.05
  // allows about two frames.
  EXPECT_NEAR(seconds, end / reader::kFrameBytes * 0.024, 0.05);
  EXPECT_GT(rms, 0.01) << "the book's speech is in it";
  // Kept in memory because the runs below write to the same file name.
  std::vector<float> wholeAudio = DecodeAll(base_ + ".mp3");

  // Stops before the end marker, which serves only as the end of the last point.
  for (size_t i = 0; i + 1 < nav.points.size(); ++i) {
    std::string id = std::to_string(nav.points[i].id);
    RunResult one = RunReader({book, "/qln", base_, "/qlstart", id, "/qlthrough", id});
    ASSERT_EQ(one.exitCode, 0) << one.error;
    double expected = nav.points[i + 1].position - nav.points[i].position;
    // The length of a point is the distance to the next position; one frame more or less is
    // allowed.
    EXPECT_NEAR(static_cast<double>(FileSize(base_ + ".mp3")), expected, reader::kFrameBytes) << "point " << i;
    // The range is the whole book's audio from the point's position on (the
    // first two frames, where a decoder starts up, aside).
    size_t at = nav.points[i].position / reader::kFrameBytes * reader::kSamplesPerFrame;
    // The byte position becomes a frame number and then a sample number: at 48 kbit/s and 24 ms a
    // frame has 144 bytes, so position 1440 is frame 10 and sample 5760. The audio is compared by
    // likeness and not by equality, as MP3 encoding is lossy and a range need not decode to the
    // same samples as the whole book.
    EXPECT_GT(Correlation(wholeAudio, at, DecodeAll(base_ + ".mp3"), 2 * reader::kSamplesPerFrame), 0.9) << "point " << i;
  }
}

TEST(ReaderProgram, MalformedBooksFailCleanly) {
  struct Case {
    const char* name;
    Format format;
    bool audio;
    // Damages the finished book in the given folder; null where the book is sound and only the
    // request is wrong.
    std::function<void(const std::string& folder)> spoil;
    std::vector<std::string> extra;  // after BOOK /qln BASE
  };
  // Copies the name into the inner function, since the parameter of the outer one is gone by the
  // time the case runs.
  auto remove = [](const char* name) { return [=](const std::string& f) { fs::remove(f + "/" + name); }; };
  auto replace = [](const char* name, const char* content) {
    // Opening the stream empties the old file, and the temporary closes at the end of the
    // statement, so the new content is on disk before the reader starts.
    return [=](const std::string& f) { std::ofstream(f + "/" + name) << content; };
  };
  // The range rows rely on the numbering of the standard book: its four points are 0 to 3 and the
  // end marker is 4, which names a place but holds nothing to play.
  const Case cases[] = {
      {"missing SMIL (2.02)", Format::Daisy202, false, remove("s1.smil"), {}},
      {"missing SMIL (3)", Format::Daisy3, false, remove("s2.smil"), {}},
      {"bad XML in a SMIL file", Format::Daisy202, false, replace("s2.smil", "<smil><body><par id=\"x\">"), {}},
      {"bad XML in the package", Format::Daisy3, false, replace("book.opf", "<package><manifest></package>"), {}},
      {"bad XML in the NCX", Format::Daisy3, false, replace("book.ncx", "<ncx><navMap>&broken;</ncx>"), {}},
      {"bad XML in the text", Format::Daisy3, false, replace("book.xml", "<dtbook><book><p>open</book>"), {"/qltext"}},
      {"missing audio file", Format::Daisy3, true, remove("s1.wav"), {}},
      {"missing audio file for a range", Format::Daisy202, true, remove("s3.mp3"), {"/qlstart", "0", "/qlthrough", "3"}},
      {"empty ncc.html", Format::Daisy202, false, replace("ncc.html", ""), {}},
      {"book without headings", Format::Daisy202, false,
       replace("ncc.html", "<html><head><meta name=\"dc:identifier\" content=\"x\"/></head><body><p>nothing</p></body></html>"), {}},
      {"empty navigation map", Format::Daisy3, false,
       replace("book.ncx", "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\"><navMap/></ncx>"), {}},
      {"SMIL nested deeper than any book", Format::Daisy3, false,
       [](const std::string& f) {
         std::ofstream smil(f + "/s1.smil");
         smil << "<smil><body>";
         // Every element is closed again, so this file is well-formed and the depth alone has to
         // cause the refusal.
         for (int i = 0; i < 200000; ++i) smil << "<seq>";
         for (int i = 0; i < 200000; ++i) smil << "</seq>";
         smil << "</body></smil>";
       },
       {}},
      {"ncc.html nested without end", Format::Daisy202, false,
       [](const std::string& f) {
         std::ofstream ncc(f + "/ncc.html");
         ncc << "<html><body>";
         // These are never closed, which HTML allows, so the page cannot be turned down for bad
         // syntax alone.
         for (int i = 0; i < 200000; ++i) ncc << "<div>";
       },
       {}},
      {"unknown identifier", Format::Daisy3, true, nullptr, {"/qlstart", "99", "/qlthrough", "99"}},
      {"end marker as a point", Format::Daisy3, true, nullptr, {"/qlstart", "0", "/qlthrough", "4"}},
      {"through before start", Format::Daisy3, true, nullptr, {"/qlstart", "2", "/qlthrough", "1"}},
      {"audio of a text book", Format::Daisy3, false, nullptr, {"/qlstart", "0", "/qlthrough", "0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    BookPlan plan = reader_test::StandardBook(c.audio);
    std::string book = c.format == Format::Daisy202 ? reader_test::MakeDaisy202(plan, dir / "book")
                                                    : reader_test::MakeDaisy3(plan, dir / "book");
    ASSERT_FALSE(book.empty());
    // Runs after the book is complete. The test for null is needed because calling an empty
    // std::function throws.
    if (c.spoil) c.spoil(dir / "book");
    // The output folder lies beside the book folder and not inside it, so anything found there was
    // left by the reader.
    fs::create_directories(dir / "out");
    std::vector<std::string> args{book, "/qln", dir / "out/QLDTBConv"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    RunResult run = RunReader(args);
    // A book or range that cannot be used ends with 1; a command line that is not understood ends
    // with 2.
    EXPECT_EQ(run.exitCode, 1);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // message begins with the prefix.
    EXPECT_EQ(run.error.rfind("tlr: ", 0), 0u) << run.error;
    EXPECT_GT(run.error.size(), 10u) << "a message that says what is wrong";
    // GoogleTest evaluates the streamed part only on failure, so the first entry is asked for only
    // when the folder has one.
    EXPECT_TRUE(fs::is_empty(dir / "out")) << "nothing left behind; first: " << fs::directory_iterator(dir / "out")->path();
  }
}

// Text in another character set, written with iconv.
std::string Encoded(const std::string& utf8, const char* charset) {
  // The target set comes first and the source set second. An unknown set gives an empty string,
  // which the caller asserts against.
  iconv_t cd = iconv_open(charset, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  // One input byte can become at most four, as an ASCII letter does in UTF-32, and the four extra
  // bytes leave room for a byte-order mark.
  std::string out(utf8.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* to = out.data();
  size_t toLeft = out.size();
  const size_t r = iconv(cd, &in, &inLeft, &to, &toLeft);
  iconv_close(cd);
  // Fails when a character does not exist in the target set, so test strings have to fit every set
  // used below.
  if (r == static_cast<size_t>(-1)) return {};
  // iconv has lowered toLeft by the bytes it wrote; taking off the rest leaves just the converted
  // text.
  out.resize(out.size() - toLeft);
  return out;
}

// Converts the text from UTF-8 to UTF-8 and drops the result: iconv fails on a malformed sequence
// and on one cut off at the end. The copy is never smaller than the text, so lack of room cannot
// be the cause of a failure.
bool IsValidUtf8(const std::string& text) {
  iconv_t cd = iconv_open("UTF-8", "UTF-8");
  std::string copy(text.size() + 1, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* to = copy.data();
  size_t toLeft = copy.size();
  const bool ok = iconv(cd, &in, &inLeft, &to, &toLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  return ok;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // Moves past the inserted text, so a replacement that contains the searched text is not matched
  // again: the head element is replaced by itself plus the meta element. The searched text must
  // not be empty, or the loop would not end.
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
}

// Older books name their character set in the XML declaration or a meta
// element, or not at all; the title, the points and the text come out as
// UTF-8 whatever the set.
TEST(ReaderProgram, BooksInOtherCharacterSetsComeOutAsUtf8) {
  // The curly apostrophe exists in windows-1252, as byte 0x92, but not in ISO-8859-1, so it shows
  // which of the two sets was used for reading.
  const std::string title = "Le Caf\u00e9\u2019s Tale";
  const std::string chapter = "Chapitre \u00e9t\u00e9";
  struct Case {
    const char* name;
    Format format;
    const char* charset;       // the files are written in it
    std::string declaration;   // replaces the XML declaration
    std::string meta;          // added to the head of the HTML files
    std::vector<std::string> files;
  };
  // Declares ISO-8859-1 for files that are written in windows-1252. The title comes out right only
  // if the reader takes that name to mean windows-1252.
  const std::string meta1252 = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\" />";
  const std::vector<Case> cases = {
      {"XML declaration windows-1252", Format::Daisy202, "WINDOWS-1252",
       "<?xml version=\"1.0\" encoding=\"windows-1252\"?>", "", {"ncc.html", "content.html"}},
      {"meta charset ISO-8859-1 only", Format::Daisy202, "WINDOWS-1252", "", meta1252, {"ncc.html", "content.html"}},
      {"nothing declared", Format::Daisy202, "WINDOWS-1252", "", "", {"ncc.html", "content.html"}},
      {"UTF-16 with a byte-order mark", Format::Daisy202, "UTF-16", "<?xml version=\"1.0\" encoding=\"utf-16\"?>",
       "", {"ncc.html", "content.html"}},
      {"UTF-32 with a byte-order mark", Format::Daisy202, "UTF-32", "<?xml version=\"1.0\" encoding=\"utf-32\"?>",
       "", {"ncc.html", "content.html"}},
      {"DTBook and NCX declared windows-1252", Format::Daisy3, "WINDOWS-1252",
       "<?xml version=\"1.0\" encoding=\"windows-1252\"?>", "", {"book.xml", "book.ncx", "book.opf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    BookPlan plan = reader_test::StandardBook(false);
    plan.title = title;
    plan.sections[0].heading = title;
    plan.sections[1].heading = chapter;
    const std::string book = c.format == Format::Daisy202 ? reader_test::MakeDaisy202(plan, dir / "book")
                                                          : reader_test::MakeDaisy3(plan, dir / "book");
    for (const std::string& name : c.files) {
      std::string text = TempDir::Read(dir / ("book/" + name));
      // The text searched for has to match the declaration the book maker writes, character for
      // character. An empty replacement removes it, which gives the cases without one.
      ReplaceAll(text, "<?xml version=\"1.0\" encoding=\"utf-8\"?>", c.declaration);
      if (!c.meta.empty()) ReplaceAll(text, "<head>", "<head>" + c.meta);
      const std::string encoded = Encoded(text, c.charset);
      ASSERT_FALSE(encoded.empty()) << name;
      // Binary mode keeps the encoded bytes as they are.
      std::ofstream(dir / ("book/" + name), std::ios::binary) << encoded;
    }
    fs::create_directories(dir / "out");
    const std::string base = dir / "out/QLDTBConv";
    RunResult run = RunReader({book, "/qln", base});
    ASSERT_EQ(run.exitCode, 0) << run.error;
    const std::string navText = TempDir::Read(base + ".nav");
    // Checked on the raw text first, so a wrong encoding shows as such and not just as a title
    // that differs.
    EXPECT_TRUE(IsValidUtf8(navText));
    LoadedNavigation nav = reader_test::LoadNavigationText(navText);
    EXPECT_EQ(nav.title, title);
    ASSERT_GE(nav.points.size(), 2u);
    EXPECT_EQ(nav.points[0].label, title);
    EXPECT_EQ(nav.points[1].label, chapter);
    run = RunReader({book, "/qln", base, "/qltext"});
    ASSERT_EQ(run.exitCode, 0) << run.error;
    const std::string text = TempDir::Read(base + ".txt");
    EXPECT_TRUE(IsValidUtf8(text));
    EXPECT_NE(text.find(chapter), std::string::npos) << text;
  }
}

// The parser's work grows with the nesting for every element: pages that
// would nest without end are refused at once, and empty elements closed in
// their start tag (the XHTML way) do not nest at all.
TEST(ReaderProgram, PagesOfManyElementsAreReadInLinearTime) {
  struct Case {
    const char* name;
    std::string filler;  // repeated before the end of the ncc.html body
    int repeat;
    bool loads;
  };
  // Each repeat in the last two rows leaves one div open. A span end tag with no open span closes
  // nothing, and a div end tag inside a table does not reach the div outside it, so 20,000 repeats
  // nest 20,000 deep. The empty divs of the first row close themselves and add no depth.
  const std::vector<Case> cases = {
      {"300,000 empty divs", "<div/>", 300000, true},
      {"20,000 divs opened behind unmatched end tags", "<div></span>", 20000, false},
      {"20,000 divs whose end tags a table stops", "<div><table><span></div></table>", 20000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string book = reader_test::MakeDaisy202(reader_test::StandardBook(false), dir / "book");
    std::string ncc = TempDir::Read(book);
    std::string filler;
    filler.reserve(c.filler.size() * static_cast<size_t>(c.repeat));
    for (int i = 0; i < c.repeat; ++i) filler += c.filler;
    // Goes in before the last body end tag, after the headings, so the points of the book itself
    // stay as they were.
    ncc.insert(ncc.rfind("</body>"), filler);
    std::ofstream(book) << ncc;
    fs::create_directories(dir / "out");
    RunResult run = RunReader({book, "/qln", dir / "out/QLDTBConv"});
    if (c.loads) {
      ASSERT_EQ(run.exitCode, 0) << run.error;
      LoadedNavigation nav = reader_test::LoadNavigationText(TempDir::Read(dir / "out/QLDTBConv.nav"));
      EXPECT_EQ(nav.points.size(), 5u);
    } else {
      EXPECT_EQ(run.exitCode, 1);
      // The message has to name the nesting, so a refusal for some other reason does not pass.
      EXPECT_NE(run.error.find("nested too deeply"), std::string::npos) << run.error;
      EXPECT_TRUE(fs::is_empty(dir / "out"));
    }
  }
}

TEST(ReaderProgram, BooksThatAreNotThereOrNotBooksFailCleanly) {
  TempDir dir;
  dir.Write("notes.txt", "not a book");
  fs::create_directories(dir / "empty");
  fs::create_directories(dir / "out");
  // The three are a path that does not exist, a file that is not a book and a folder with nothing
  // in it.
  for (const std::string& book : {dir / "missing/ncc.html", dir / "notes.txt", dir / "empty"}) {
    for (const char* request : {"/qln", "/qlt"}) {
      RunResult run = RunReader({book, request, dir / "out/QLDTBPreview"});
      EXPECT_EQ(run.exitCode, 1) << book;
      EXPECT_FALSE(run.error.empty());
      EXPECT_TRUE(fs::is_empty(dir / "out")) << book;
    }
  }
}

TEST(ReaderProgram, CommandLinesItDoesNotUnderstandAreRefused) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"book/ncc.html"},
      {"book/ncc.html", "/qln"},
      {"book/ncc.html", "/qln", "base", "/qlt", "base"},
      {"book/ncc.html", "/qln", "base", "/qlstart", "1"},
      {"book/ncc.html", "/qln", "base", "/qlstart", "x", "/qlthrough", "2"},
      {"book/ncc.html", "/qln", "base", "/qltext", "0"},
      {"book/ncc.html", "/qln", "base", "/qltext", "/qlstart", "1", "/qlthrough", "1"},
      {"book/ncc.html", "/qln", "base", "/unknown"},
  };
  for (const auto& args : cases) {
    RunResult run = RunReader(args);
    // The book path in these rows is not made by the test, so 2 instead of 1 shows that the
    // command line is judged before the book is opened.
    EXPECT_EQ(run.exitCode, 2) << ::testing::PrintToString(args);
    EXPECT_FALSE(run.error.empty());
  }
}

TEST(ReaderProgram, TellsItsVersionAndHowToUseIt) {
  RunResult version = RunReader({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // The expected numbers are read from the program file itself, so the printed version and the one
  // the file carries cannot drift apart, and a new version needs no change here.
  auto note = platform::ReadVersionNote(kReader);
  ASSERT_TRUE(note.has_value()) << "the program carries the version note";
  std::string numbers = std::to_string((*note)[0]) + "." + std::to_string((*note)[1]) + "." +
                        std::to_string((*note)[2]) + "." + std::to_string((*note)[3]);
  EXPECT_EQ(version.out, "Tomeline Reader version " + numbers + "\n");

  RunResult help = RunReader({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("/qltext N writes only the first N lines"), std::string::npos) << help.out;
}

TEST(ReaderProgram, QuilletTransferFindsTheStagedReader) {
  // Only the path of ql is given; the reader has to be found beside it in the same folder.
  core::ProgramUtilities utilities(QUILLET_STAGE_DIR "/ql");
  EXPECT_EQ(utilities.GetReaderPath(), kReader);
  // access returns 0 when the file is there and this user may run it.
  EXPECT_EQ(access(kReader.c_str(), X_OK), 0);
}

}  // namespace
