// A braille-ready file or a PDF sent with ql keeps its page numbering: the
// pages are marked in the text, and the page offset lands in the file's
// extended attributes on the card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "QlRun.h"
#include "device/DeviceBinding.h"

using e2e::QlSandbox;

namespace {

int32_t NoProgress(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }

// The extended attributes' page offset of a file on the attached card.
std::optional<int16_t> StoredPageOffset(const std::string& devicePath) {
  device::DeviceBinding binding(QUILLET_STAGE_DIR);
  if (!binding.Load() || binding.Initialize(&NoProgress, 0) != 1) return std::nullopt;
  DvAttributesEx record;
  std::memset(&record, 0, sizeof record);
  if (binding.GetAttributesEx(devicePath, record) != 1) return std::nullopt;
  return record.braillePageOffset;
}

TEST(QlBraillePagesTest, ABrfSentAsTextStoresItsPageOffset) {
  QlSandbox box;
  std::string card = box.AttachCard();
  // Three braille pages whose last lines end in their numbers 5, 6 and 7
  // ("#e" is 5 in braille), so the first page is braille page 5: offset 4.
  std::string book = box.Dir().Write("pc/book.brf",
                                     ",! fir/ page #e\r\n\f,! second page #f\r\n\f,! ?ird page #g\r\n\f");
  // A text file beside it is left alone.
  std::string notes = box.Dir().Write("pc/notes.txt", "Notes\r\n12\r\n\f");
  ASSERT_EQ(box.Run({"/q", "/qlfolder", "\\Braille", book, notes}), 0) << box.Log();
  ASSERT_TRUE(std::filesystem::exists(card + "/Braille/book.brf"));
  EXPECT_EQ(StoredPageOffset("\\Braille\\book.brf"), std::optional<int16_t>(4));
  EXPECT_EQ(StoredPageOffset("\\Braille\\notes.txt"), std::optional<int16_t>(0));
}

// The PDF's preface pages (ii, iii) come before its page 1, the fourth
// page: the device counts pages from 1, so the offset is -3. A PDF whose
// pages are numbered from 1 stores nothing.
TEST(QlBraillePagesTest, APdfSentAsTextKeepsItsPagesAndItsPrintedNumbering) {
  QlSandbox box;
  std::string card = box.AttachCard();
  const std::string fixtures = std::string(QUILLET_SOURCE_DIR) + "/tests/fixtures/documents/";
  ASSERT_EQ(box.Run({"/q", "/qlfolder", "\\Books", fixtures + "pages.pdf", fixtures + "mill.pdf"}), 0) << box.Log();
  std::ifstream in(card + "/Books/pages.txt", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 7) << "8 pages";
  EXPECT_NE(text.find("The Station Log"), std::string::npos);
  EXPECT_EQ(StoredPageOffset("\\Books\\pages.txt"), std::optional<int16_t>(-3));
  EXPECT_EQ(StoredPageOffset("\\Books\\mill.txt"), std::optional<int16_t>(0));
}

}  // namespace
