#pragma once
// Turning the references inside a book ("chapter%201.smil#p3") into paths of
// files inside the book's folder. A reference that would leave the folder is
// refused, so a book cannot make the reader read or quote other files. Names
// are matched without regard to case when the exact name is missing, since
// books made on other systems often differ in case from their files.
#include <string>

namespace reader {

struct Reference {
  std::string path;      // absolute, inside the book folder; empty when refused
  std::string fragment;  // text after "#", may be empty
};

// Resolves `href` relative to the folder of `fromFile`. `bookFolder` is the
// folder the result must lie in.
Reference ResolveReference(const std::string& bookFolder, const std::string& fromFile,
                           const std::string& href);

// The existing file for a resolved path, trying a case-insensitive match of
// each missing component; empty when there is none. Answers are kept for the
// life of the process (the reader runs once per request), so a file created
// after it was looked up stays unknown.
std::string FindExistingFile(const std::string& path);

std::string FolderOf(const std::string& path);
std::string FileNameOf(const std::string& path);
std::string LowerAscii(std::string text);

}  // namespace reader
