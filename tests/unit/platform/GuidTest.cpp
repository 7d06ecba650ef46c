/*
 * Checks the text form of identifiers, on random ones by pattern and on a fixed one byte by byte.
 */
#include "platform/Guid.h"

#include <gtest/gtest.h>
#include <regex>

namespace {

TEST(GuidTest, NewGuidsAreVersionFourAndDiffer) {
  // The 4 opening the third group marks the version, and 8, 9, A or B opening the fourth marks the
  // variant. The length is 32 digits, 4 hyphens and 2 braces, 38 in all.
  const std::regex form("\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
  std::string a = platform::GuidText(platform::NewGuid());
  std::string b = platform::GuidText(platform::NewGuid());
  EXPECT_TRUE(std::regex_match(a, form)) << a;
  EXPECT_EQ(a.size(), 38u);
  EXPECT_NE(a, b);
}

TEST(GuidTest, TextUsesTheRegistryByteOrder) {
  // The first three fields are stored lowest byte first, so 78 56 34 12 prints as 12345678. The
  // last eight bytes print in stored order.
  platform::Guid g = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE,
                      0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  EXPECT_EQ(platform::GuidText(g), "{12345678-9ABC-DEF0-0123-456789ABCDEF}");
}

}  // namespace
