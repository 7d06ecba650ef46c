// ql sends word-processor documents and web pages from its command line:
// each arrives on the card as a readable text file under the text
// extension.
#include <gtest/gtest.h>

#include "QlRun.h"
#include "support/DocumentFixtures.h"

using e2e::QlSandbox;
using testing_support::TempDir;

namespace {

// The sandbox has no first instance, so the run started here does the whole send itself and its
// exit code speaks for all three files. The test checks the converted text byte for byte, and then
// that none of the sources was copied over beside it.
TEST(QlDocumentSendTest, ReportNotesAndPageArriveAsTextFiles) {
  QlSandbox box;
  std::string card = box.AttachCard();
  std::filesystem::create_directories(box.Dir() / "pc");
  const std::string report = box.Dir() / "pc/report.docx";
  ASSERT_TRUE(testing_support::WriteDocx(
      report, testing_support::WordDocumentXml(testing_support::WordParagraph("Quarterly report") +
                                               testing_support::WordParagraph("Sales rose in caf\xC3\xA9s."))));
  const std::string notes =
      box.Dir().Write("pc/notes.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Meeting {\\b notes}: na\\u239\\'efve\\par}");
  const std::string page = box.Dir().Write(
      "pc/page.html", "<html><head><script>alert(1)</script></head><body><p>Caf&eacute; menu</p></body></html>");
  std::string output;
  ASSERT_EQ(box.RunCapturing({"/q", report, notes, page}, output, 60000), 0) << output << box.Log();

  struct Expected {
    std::string name, text;
  };
  // Lines end in CR LF, an empty line parts the two Word paragraphs, the script's text is dropped
  // and &eacute; becomes the UTF-8 bytes C3 A9.
  for (const Expected& e : std::vector<Expected>{
           {"report.txt", "Quarterly report\r\n\r\nSales rose in caf\xC3\xA9s.\r\n"},
           {"notes.txt", "Meeting notes: na\xC3\xAFve\r\n"},
           {"page.txt", "Caf\xC3\xA9 menu\r\n"},
       }) {
    EXPECT_EQ(TempDir::Read(card + "/" + e.name), e.text) << e.name;
  }
  for (const char* original : {"report.docx", "notes.rtf", "page.html"})
    EXPECT_FALSE(std::filesystem::exists(card + "/" + original)) << original;
}

}  // namespace
