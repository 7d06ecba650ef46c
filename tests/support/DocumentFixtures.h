#pragma once
// Small documents made by the tests: a Word package zipped with libzip, and
// the XML around a body.
#include <string>
#include <utility>
#include <vector>
#include <zip.h>

namespace testing_support {

// The document part of a Word package around the body's XML.
inline std::string WordDocumentXml(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
         "<w:body>" + body + "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:body></w:document>";
}

// A paragraph of one run.
inline std::string WordParagraph(const std::string& text, const std::string& style = {}) {
  std::string p = "<w:p>";
  if (!style.empty()) p += "<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>";
  return p + "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

// Writes a zip package of the named parts; true when it was written.
inline bool WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& parts) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) return false;
  for (const auto& [name, content] : parts) {
    zip_source_t* source = zip_source_buffer(zip, content.data(), content.size(), 0);
    if (!source || zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(source);
      zip_discard(zip);
      return false;
    }
  }
  return zip_close(zip) == 0;
}

// A Word package: the content types, the document part and any other parts.
inline bool WriteDocx(const std::string& path, const std::string& documentXml,
                      std::vector<std::pair<std::string, std::string>> more = {}) {
  more.insert(more.begin(), {"word/document.xml", documentXml});
  more.insert(more.begin(),
              {"[Content_Types].xml",
               "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
               "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
               "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"});
  return WriteZip(path, more);
}

}  // namespace testing_support
