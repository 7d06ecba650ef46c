// Text preparation for the device and the matching of device names.
#include <gtest/gtest.h>

#include "DevicePath.h"
#include "TextConversion.h"

namespace dvlink {
namespace {

TEST(TextConversion, SourcesBecomeUtf8) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {"\xEF\xBB\xBF" "caf\xC3\xA9", "caf\xC3\xA9"},       // UTF-8 with its mark
      {"caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},        // Windows-1252
      {std::string("\xFF\xFEh\0\xE9\0", 6), "h\xC3\xA9"},   // UTF-16 little-endian
      {std::string("\xFE\xFF\0h\0\xE9", 6), "h\xC3\xA9"},   // UTF-16 big-endian
      {"\xC3", "\xC3\x83"},                                  // a cut UTF-8 sequence is not UTF-8
  };
  for (const auto& [raw, utf8] : cases) EXPECT_EQ(DecodeToUtf8(raw), utf8);
}

TEST(TextConversion, ParagraphsAndLineEnds) {
  const std::vector<std::tuple<std::string, bool, std::string>> cases = {
      {"a\nb\n", false, "a b\r\n"},
      {"a\nb\n", true, "a\r\nb\r\n"},
      {"a\r\rb", false, "a\r\n\r\nb"},
      {"a  \n  b\nc", false, "a\r\n  b c"},
      {"", false, ""},
  };
  for (const auto& [raw, lineOriented, expected] : cases) {
    TextOptions options;
    options.lineOriented = lineOriented;
    EXPECT_EQ(PrepareText(raw, options), expected) << raw;
  }
}

TEST(TextConversion, MarkerLinesStartSectionsAndStandAlone) {
  TextOptions options;
  options.markers = {"Chapter"};
  EXPECT_EQ(PrepareText("Intro\n  CHAPTER 1\nText\nmore\n", options), "Intro\r\n\x1d  CHAPTER 1\r\nText more\r\n");
  options.markers.clear();
  EXPECT_EQ(PrepareText("Chapter 1\nText\n", options), "Chapter 1 Text\r\n");
}

TEST(DevicePaths, NamesCompareWithoutCase) {
  EXPECT_EQ(FoldName("Books\xC3\x89t\xC3\xA9"), "books\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(FoldName("\xC3\x97"), "\xC3\x97");  // the multiplication sign has no lower case
}

TEST(DevicePaths, SplittingRefusesWaysOut) {
  std::vector<std::string> names;
  const std::vector<std::string> current = {"Books"};
  ASSERT_TRUE(SplitDevicePath("a\\.\\b", "/cards/c", current, names).ok());
  EXPECT_EQ(names, (std::vector<std::string>{"Books", "a", "b"}));
  ASSERT_TRUE(SplitDevicePath("/cards/c\\x", "/cards/c", current, names).ok());
  EXPECT_EQ(names, (std::vector<std::string>{"x"}));
  ASSERT_TRUE(SplitDevicePath("/cards/cx", "/cards/c", current, names).ok());
  EXPECT_EQ(names, (std::vector<std::string>{"cards", "cx"}));
  for (const char* bad : {"..", "\\a\\..", "\\.QUILLET\\x", "a\\.qltmp-1", "\\a\x01"})
    EXPECT_EQ(SplitDevicePath(bad, "/cards/c", current, names).code, DV_ERR_BAD_PARAMETER) << bad;
  // ".quillet" below the root is an ordinary name.
  EXPECT_TRUE(SplitDevicePath("\\a\\.quillet", "/cards/c", current, names).ok());
}

}  // namespace
}  // namespace dvlink
