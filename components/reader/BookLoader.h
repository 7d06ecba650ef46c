#pragma once
// Reading a DAISY book's navigation: ncc.html for DAISY 2.02, the package
// file and its NCX for DAISY 3. The argument may also name the book's folder.
#include <string>

#include "Book.h"

namespace reader {

bool LoadBook(const std::string& path, Book& book, std::string& error);

// The two formats, for callers that know which they have.
bool LoadDaisy202(const std::string& nccPath, Book& book, std::string& error);
bool LoadDaisy3(const std::string& packagePath, Book& book, std::string& error);

// Reads a page number such as "12"; false for "xii" or "12a".
bool ParsePageNumber(const std::string& text, long& number);
void NotePage(Book& book, const std::string& text);

}  // namespace reader
