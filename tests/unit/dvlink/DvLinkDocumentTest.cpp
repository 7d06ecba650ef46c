// Documents sent through the device library: word-processor files and web
// pages become the device's text through the filter plug-in, with sections
// and paragraphs as for a ".txt"; a file the filter cannot read leaves
// nothing on the card.
#include "CardFixture.h"
#include "support/DocumentFixtures.h"

namespace dvlink_test {
namespace {

using testing_support::TempDir;
using testing_support::WordDocumentXml;
using testing_support::WordParagraph;

class DocumentSendTest : public CardTest {
 protected:
  std::string Report() {
    const std::string body = WordParagraph("Chapter One", "Heading1") +
                             "<w:p><w:r><w:t>First line</w:t><w:br/><w:t>second line</w:t></w:r></w:p>" +
                             WordParagraph("The caf\xC3\xA9.");
    const std::string path = temp / "pc/report.docx";
    std::filesystem::create_directories(temp / "pc");
    EXPECT_TRUE(testing_support::WriteDocx(path, WordDocumentXml(body)));
    return path;
  }
};

TEST_F(DocumentSendTest, DocumentsAreAcceptedWithoutARange) {
  for (const char* name : {"a.doc", "b.DOCX", "c.rtf", "d.htm", "e.Html"}) {
    const std::string path = PcFile(name, "x");
    EXPECT_EQ(binding.CanBeFiltered(path), 1) << name;
    EXPECT_EQ(binding.CanBeFilteredEx(path), 0) << name;
  }
}

TEST_F(DocumentSendTest, TextOfADocumentIsStoredWithSectionsAndItsLines) {
  temp.Write("data/sections.ini", "[Sections]\n1=Chapter\n");
  const std::string report = Report();
  ASSERT_EQ(Send(report, "\\report.txt", "Report"), 1) << SubCode();
  EXPECT_EQ(TempDir::Read(OnCard("report.txt")),
            "\x1d" "Chapter One\r\n\r\nFirst line\r\nsecond line\r\n\r\nThe caf\xC3\xA9.\r\n");

  options.sectionsOff = 1;
  options.lineOriented = 1;
  ASSERT_EQ(Send(report, "\\report2.txt", "Report"), 1);
  EXPECT_EQ(TempDir::Read(OnCard("report2.txt")),
            "Chapter One\r\n\r\nFirst line\r\nsecond line\r\n\r\nThe caf\xC3\xA9.\r\n");

  const std::string page = PcFile("page.HTML", "<html><body><script>var hidden;</script><h1>Caf&eacute;</h1>"
                                               "<p>Text</p></body></html>");
  ASSERT_EQ(Send(page, "\\page.txt"), 1);
  EXPECT_EQ(TempDir::Read(OnCard("page.txt")), "Caf\xC3\xA9\r\n\r\nText\r\n");
}

TEST_F(DocumentSendTest, ADocumentTheFilterCannotReadLeavesNothingOnTheCard) {
  ASSERT_EQ(Send(Report(), "\\kept.txt"), 1);
  const std::string kept = TempDir::Read(OnCard("kept.txt"));
  std::string corruptZip = "PK\x03\x04";
  corruptZip += std::string(100, '\x11');
  const std::vector<std::string> unreadable = {
      PcFile("corrupt.docx", corruptZip),
      PcFile("empty.docx", ""),
      PcFile("photo.doc", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11)),
      PcFile("letter.rtf", "no rtf here"),
  };
  for (const std::string& path : unreadable) {
    EXPECT_EQ(Send(path, "\\kept.txt"), 0) << path;
    EXPECT_EQ(ErrorNumber(), DV_ERR_LIBRARY) << path;
    EXPECT_EQ(TempDir::Read(OnCard("kept.txt")), kept) << "the file it would replace is untouched";
    EXPECT_EQ(Send(path, "\\new.txt"), 0) << path;
    EXPECT_FALSE(CardHas("new.txt")) << path;
    EXPECT_EQ(TemporaryFiles(), 0) << path;
  }
}

}  // namespace
}  // namespace dvlink_test
