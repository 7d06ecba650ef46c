/*
 * Finds the navigation file for the given path and hands it to the loader of its format. A folder
 * is first replaced by the file chosen in it, after which files and folders take the same path
 * through the name checks. The page helpers gather the range of numbered pages in a Book.
 */
#include "BookLoader.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "BookFiles.h"

namespace reader {

bool ParsePageNumber(const std::string& text, long& number) {
  // Nine digits at most, so the value fits even a 32-bit long. `number` is left alone on failure.
  if (text.empty() || text.size() > 9) return false;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  number = value;
  return true;
}

// Must be called in reading order: the first number seen stays firstPage, and lastPage is the
// latest one, not the highest. Labels such as "xii" are passed over.
void NotePage(Book& book, const std::string& text) {
  long number = 0;
  if (!ParsePageNumber(text, number)) return;
  if (!book.hasPages) book.firstPage = number;
  book.lastPage = number;
  book.hasPages = true;
}

bool LoadBook(const std::string& input, Book& book, std::string& error) {
  book = Book();
  // Gives an absolute path with links resolved, in memory that has to be freed here.
  char* real = realpath(input.c_str(), nullptr);
  if (!real) {
    error = "The book " + input + " does not exist.";
    return false;
  }
  std::string path = real;
  std::free(real);

  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    // A folder: its ncc.html, or else its one package file.
    std::string ncc, package;
    int packages = 0;
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* entry = readdir(dir)) {
        std::string name = LowerAscii(entry->d_name);
        if (name == "ncc.html") ncc = path + "/" + entry->d_name;
        else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".opf") == 0) {
          package = path + "/" + entry->d_name;
          ++packages;
        }
      }
      closedir(dir);
    }
    // ncc.html wins over a package file, and packages count only when there is exactly one, as
    // nothing here could choose between two.
    if (!ncc.empty()) path = ncc;
    else if (packages == 1) path = package;
    else {
      error = "The folder " + path + " holds no DAISY book.";
      return false;
    }
  }
  std::string name = LowerAscii(FileNameOf(path));
  if (name == "ncc.html" || name == "ncc.htm") return LoadDaisy202(path, book, error);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".opf") == 0) return LoadDaisy3(path, book, error);
  error = path + " is not a DAISY book (expected ncc.html or a .opf package file).";
  return false;
}

}  // namespace reader
