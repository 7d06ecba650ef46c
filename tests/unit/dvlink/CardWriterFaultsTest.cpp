// Faults injected into a card for tests play on simulated cards only: a
// faults.ini found on a real volume never stalls or fails a send.
#include <gtest/gtest.h>

#include "CardWriter.h"
#include "card/CardInfo.h"
#include "card/Faults.h"
#include "support/TempDir.h"

namespace dvlink {
namespace {

TEST(CardWriterFaults, InjectedFaultsApplyToSimulatedCardsOnly) {
  testing_support::TempDir temp;
  const std::string root = temp / "card";
  ASSERT_TRUE(WriteCardInfo(root, CardInfo{}));
  Faults faults;
  faults.failNextWrite = DV_SUBCODE_WRITE_FAULT;
  ASSERT_TRUE(WriteFaults(root, faults));
  struct Case {
    const char* what;
    std::string link;  // the attachment link; none for a mounted volume
    bool fails;
  };
  // The volume first: it must leave the fault where it is.
  const std::vector<Case> cases = {
      {"a mounted volume", "", false},
      {"a simulated card", temp / "run/cards/card", true},
  };
  for (const Case& c : cases) {
    WriteContext context;
    context.cardRoot = root;
    context.cardLink = c.link;
    CardWriter writer(context);
    Status s = writer.Open(root, "a.txt");
    EXPECT_EQ(s.ok(), !c.fails) << c.what;
    if (c.fails) {
      EXPECT_EQ(s.subCode, DV_SUBCODE_WRITE_FAULT) << c.what;
    } else {
      EXPECT_EQ(ReadFaults(root).failNextWrite, static_cast<uint32_t>(DV_SUBCODE_WRITE_FAULT)) << c.what;
    }
  }
}

}  // namespace
}  // namespace dvlink
