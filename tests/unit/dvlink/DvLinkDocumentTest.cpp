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

// Sends word-processor files, web pages, e-books and PDFs to the simulated card and compares the
// text that arrives, byte for byte or by passages that must be in it. Some sources are built while
// the test runs, others come from the fixtures folder. For sources that must be refused, the tests
// look at the error, at the card and at the count of temporary files, so that a failed conversion
// is seen to leave no trace.
class DocumentSendTest : public CardTest {
 protected:
  // Builds a document of three paragraphs: a heading, a paragraph with a line break inside it, and
  // one with an accent in UTF-8. They show how the filter treats styles, breaks and characters.
  // The check inside is an EXPECT because ASSERT cannot be used in a function that returns a
  // value.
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
  for (const char* name : {"a.doc", "b.DOCX", "c.rtf", "d.htm", "e.Html", "f.odt", "g.FODT", "h.Epub", "i.PDF", "j.md",
                           "k.markdown"}) {
    // One letter is no valid document of any of these kinds, so acceptance here rests on the
    // ending of the name, in capitals or not. Whether the content can be read shows when the file
    // is sent.
    const std::string path = PcFile(name, "x");
    EXPECT_EQ(binding.CanBeFiltered(path), 1) << name;
    // The second question is about sending a range of the file, which documents do not offer.
    EXPECT_EQ(binding.CanBeFilteredEx(path), 0) << name;
  }
}

TEST_F(DocumentSendTest, TextOfADocumentIsStoredWithSectionsAndItsLines) {
  // This makes "Chapter" a word that begins a section. It has to be written before the send that
  // should mark the heading.
  temp.Write("data/sections.ini", "[Sections]\n1=Chapter\n");
  const std::string report = Report();
  ASSERT_EQ(Send(report, "\\report.txt", "Report"), 1) << SubCode();
  // The byte 0x1D marks the section, an empty line parts the paragraphs, and the break inside a
  // paragraph becomes a single CR LF. The literal is split after \x1d because the C of "Chapter"
  // is a hexadecimal digit and would be read as part of the escape.
  EXPECT_EQ(TempDir::Read(OnCard("report.txt")),
            "\x1d" "Chapter One\r\n\r\nFirst line\r\nsecond line\r\n\r\nThe caf\xC3\xA9.\r\n");

  // Both options stay set for the rest of the test, so the web page below is sent with them too.
  // For the report the one difference is the missing section mark.
  options.sectionsOff = 1;
  options.lineOriented = 1;
  ASSERT_EQ(Send(report, "\\report2.txt", "Report"), 1);
  EXPECT_EQ(TempDir::Read(OnCard("report2.txt")),
            "Chapter One\r\n\r\nFirst line\r\nsecond line\r\n\r\nThe caf\xC3\xA9.\r\n");

  // The script must not reach the card, the entity must become a character, and the heading must
  // be parted from the text by an empty line.
  const std::string page = PcFile("page.HTML", "<html><body><script>var hidden;</script><h1>Caf&eacute;</h1>"
                                               "<p>Text</p></body></html>");
  ASSERT_EQ(Send(page, "\\page.txt"), 1);
  EXPECT_EQ(TempDir::Read(OnCard("page.txt")), "Caf\xC3\xA9\r\n\r\nText\r\n");
}

TEST_F(DocumentSendTest, ADocumentTheFilterCannotReadLeavesNothingOnTheCard) {
  // A good file under this name lets the loop see whether a failed send harms what it was meant to
  // replace.
  ASSERT_EQ(Send(Report(), "\\kept.txt"), 1);
  const std::string kept = TempDir::Read(OnCard("kept.txt"));
  std::string corruptZip = "PK\x03\x04";
  corruptZip += std::string(100, '\x11');
  // Four ways of being unreadable: a ZIP signature with rubbish after it, an empty file, the start
  // of a JPEG picture named .doc, and plain text named .rtf. The picture's length of 11 is given
  // because its NUL bytes would otherwise end the string early.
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
    // The second send goes to a name not yet on the card, where a failure could leave a new,
    // incomplete file instead of spoiling an old one.
    EXPECT_EQ(Send(path, "\\new.txt"), 0) << path;
    EXPECT_FALSE(CardHas("new.txt")) << path;
    EXPECT_EQ(TemporaryFiles(), 0) << path;
  }
}

TEST_F(DocumentSendTest, TodaysKindsArriveAsText) {
  const std::string fixtures = std::string(QUILLET_SOURCE_DIR) + "/tests/fixtures/documents/";
  for (const char* name : {"mill.odt", "mill.epub", "mill.pdf", "mill-pandoc.md"}) {
    // Each file goes to the same name and replaces the one before. A failure stops the loop, so
    // the text read below is the one just sent.
    ASSERT_EQ(Send(fixtures + name, "\\mill.txt"), 1) << name << " " << SubCode();
    const std::string text = TempDir::Read(OnCard("mill.txt"));
    EXPECT_NE(text.find("What the cooperative grinds\r\n"), std::string::npos) << name;
    // The literal is split because the a after \xB1 is a hexadecimal digit and would be taken into
    // the escape.
    EXPECT_NE(text.find("Joaqu\xC3\xADn Pe\xC3\xB1" "alver"), std::string::npos) << name;
  }
}

// A refusal names the file and says why, so that the user knows whether to
// remove a password, look for a copy without protection, or give up; the
// source stays where it was and nothing reaches the card.
TEST_F(DocumentSendTest, ARefusedDocumentSaysWhyAndKeepsItsSource) {
  const std::string fixtures = std::string(QUILLET_SOURCE_DIR) + "/tests/fixtures/documents/";
  std::filesystem::create_directories(temp / "pc");
  // An EPUB is a ZIP file. The rights.xml entry stands for the copy protection, and there is no
  // book content in it.
  ASSERT_TRUE(testing_support::WriteZip(temp / "pc/shop.epub", {{"mimetype", "application/epub+zip"},
                                                                {"META-INF/rights.xml", "<rights/>"}}));
  struct Case {
    std::string path;
    const char* why;
  };
  // The .odt and the .ods both begin with a ZIP signature but are refused for different reasons:
  // the first is a kind that can be sent but is damaged, the second is a kind that cannot be sent
  // at all.
  const std::vector<Case> cases = {
      {fixtures + "letter-password.pdf", "is protected by a password"},
      {fixtures + "scanned.pdf", "has no text, only pictures of its pages"},
      {temp / "pc/shop.epub", "is protected against copying (DRM)"},
      {PcFile("cut.odt", "PK\x03\x04 not much more"), "is damaged"},
      {PcFile("prices.ods", "PK\x03\x04"), "is a spreadsheet: this kind of file cannot be sent"},
      {PcFile("data.xyz", "?"), "is not text, a document, braille, a recording or an audio book"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Send(c.path, "\\new.txt"), 0) << c.path;
    std::string message;
    // The message is fetched straight after the failed send, before another library call could
    // replace it.
    binding.GetErrorMessage(message);
    // The path in quotes must be followed directly by the reason, so this checks that the file
    // named is the one that was sent.
    EXPECT_NE(message.find("'" + c.path + "' " + c.why), std::string::npos) << message;
    EXPECT_FALSE(CardHas("new.txt")) << c.path;
    EXPECT_EQ(TemporaryFiles(), 0) << c.path;
    EXPECT_TRUE(std::filesystem::exists(c.path)) << c.path;
  }
}

}  // namespace
}  // namespace dvlink_test
