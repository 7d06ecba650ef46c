/*
 * Recognises a talking book's entry file, finds it in a folder, and derives the speed factor,
 * range title and page offset the book gets on the device. The functions share no state. The
 * folder search decides only after the whole listing is read, because a later entry can change the
 * answer.
 */
#include "books/TalkingBooks.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <vector>

#include "platform/TextPath.h"
#include "send/SendRules.h"

namespace books {

bool IsTalkingBookFile(const std::string& pcPath) {
  std::string path = pcPath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return send::IsTalkingBookStart(path);
}

std::string FindBookInFolder(const std::string& folder) {
  std::string base = folder;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  auto join = [&base](const std::string& name) { return base == "/" ? "/" + name : base + "/" + name; };
  auto isFile = [](const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  };
  DIR* dir = opendir(base.c_str());
  if (!dir) return {};
  std::string ncc;
  std::vector<std::string> packages;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // A disc's file system may spell the name in capitals.
    if (strcasecmp(name.c_str(), "ncc.html") == 0 && isFile(join(name))) ncc = join(name);
    else if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".opf") == 0) packages.push_back(join(name));
  }
  closedir(dir);
  if (!ncc.empty()) return ncc;
  // With two packages nothing tells which one is the book, so the answer is empty rather than
  // whichever readdir gave first.
  return packages.size() == 1 ? packages[0] : std::string();
}

// A stored scale of 150000 gives 1.5; with tsm 0 the scale is ignored.
double SpeedFactor(long tsm, long tsmScale) { return tsm ? static_cast<double>(tsmScale) * 0.00001 : 1.0; }

std::string RangeTitle(const std::string& bookTitle, const std::string& fromLabel, const std::string& throughLabel) {
  std::string range = fromLabel + " through " + throughLabel;
  // Without this, a book titled like its first label would become "Intro Intro through Chapter 2".
  if (bookTitle.empty() || strcasecmp(bookTitle.c_str(), fromLabel.c_str()) == 0) return range;
  return bookTitle + " " + range;
}

int16_t PageOffset(const BookInfo& info) {
  if (info.pagesA == 0 && info.pagesB == 0) return 0;
  // A first page of 5 gives the offset 4.
  return static_cast<int16_t>(info.pagesA - 1);
}

}  // namespace books
