#include "WordFormats.h"

#include <fstream>
#include <sstream>

#include "DocText.h"
#include "FilterEntry.h"
#include "DocxText.h"
#include "HtmlText.h"
#include "RtfText.h"

namespace filters {
namespace {

// A parsed page takes several times its size: larger pages are refused.
constexpr std::streamoff kMaxPage = 128ll << 20;

bool ReadHtmlFile(const std::string& path, TextBuilder& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size <= 0 || size > kMaxPage) return false;
  in.seekg(0);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (!in.read(bytes.data(), size)) return false;
  return HtmlToText(bytes, out);
}

}  // namespace

WordFormat WordFormatOf(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return WordFormat::Unknown;
  std::string ext = name.substr(dot);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (ext == ".doc") return WordFormat::Doc;
  if (ext == ".docx") return WordFormat::Docx;
  if (ext == ".rtf") return WordFormat::Rtf;
  if (ext == ".htm" || ext == ".html") return WordFormat::Html;
  return WordFormat::Unknown;
}

bool ReadWordFile(const std::string& path, TextBuilder& out) {
  // What a file holds wins over its name where the two disagree in the
  // usual ways: word processors save RTF as ".doc", and a ".docx" renamed
  // ".doc" is still a Word package.
  WordFormat format = WordFormatOf(path);
  if (format == WordFormat::Doc || format == WordFormat::Rtf || format == WordFormat::Docx) {
    char start[5] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(start, sizeof start);
    const std::string head(start, static_cast<size_t>(in.gcount()));
    if (head.rfind("{\\rtf", 0) == 0) format = WordFormat::Rtf;
    else if (head.rfind("PK\x03\x04", 0) == 0) format = WordFormat::Docx;
  }
  switch (format) {
    case WordFormat::Doc: return ReadDocFile(path, OwnFolder(), out);
    case WordFormat::Docx: return ReadDocxFile(path, out);
    case WordFormat::Rtf: return ReadRtfFile(path, out);
    case WordFormat::Html: return ReadHtmlFile(path, out);
    case WordFormat::Unknown: break;
  }
  return false;
}

}  // namespace filters
