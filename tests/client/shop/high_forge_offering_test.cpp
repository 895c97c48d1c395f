// The holy forge panel's offering (taps, holds, amounts, the twelve places,
// the bag moving under it) and the overlay state that carries the forge's
// answers to the panels (serials, one notification a frame, open).
#include <gtest/gtest.h>

#include "client/ingame/ingame_test_support.h"
#include "client/items/item_catalogue_fixture.h"
#include "components/game/items/client_bag.h"
#include "components/game/items/item_factory.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/forge/high_forge_offering.h"
#include "platform/testing/tester.h"
#include "sim/protocol/event_items.h"

namespace vorthune::high_forge_offering_test {
namespace {

// Builds an id of "itm_" and 32 digits, zero-padded on the left, so idOf(13) is thirty zeros and
// then 13. The length matters: the offering refuses an id such as "itm_short".
std::string idOf(int n) {
  std::string hex = std::to_string(n);
  return "itm_" + std::string(32 - hex.size(), '0') + hex;
}

// GoogleTest builds a new fixture for each test, so the bag and the offering both start empty. The
// offering is handed the bag on the calls that read it, which lets a test change the bag between
// calls.
struct OfferingTest : items_test::ItemCatalogueFixture, ::testing::Test {
  // Row i holds item `classes[i]` with count `counts[i]` and id idOf(i).
  void fill(const std::vector<std::pair<int64_t, int64_t>>& rows) {
    bag = Inventory(25);
    for (size_t i = 0; i < rows.size(); ++i) {
      ItemPtr it = ItemFactory::create(rows[i].first, false, {.count = rows[i].second});
      it->instanceId = idOf(int(i));
      bag.items.push_back(it);
    }
  }
  Inventory bag{25};
  HighForgeOffering o;
};

TEST_F(OfferingTest, TapsPutInTakeOutAndCountAStackUpToItsSize) {
  fill({{7101, 1}, {7402, 5}});
  EXPECT_FALSE(o.toggle(bag, 0));
  EXPECT_TRUE(o.contains(idOf(0)));
  EXPECT_FALSE(o.toggle(bag, 0)) << "a single item comes back out";
  EXPECT_FALSE(o.contains(idOf(0)));

  // Each tap on a stack raises its count by one. Taps one to five reach 5, and the sixth is
  // refused with a message and leaves the count at 5.
  for (int tap = 0; tap < 5; ++tap) EXPECT_FALSE(o.toggle(bag, 1)) << tap;
  EXPECT_EQ(o.toggle(bag, 1), std::optional<std::string>("All 5 are already in the crucible"));
  ASSERT_EQ(o.resolve(bag).size(), 1u);
  EXPECT_EQ(o.resolve(bag)[0].count, 5);

  // This clears the offering; it does not ask whether it is empty. The hold below therefore starts
  // from nothing and still reaches 5.
  o.empty();
  EXPECT_FALSE(o.offerStack(bag, 1));
  EXPECT_EQ(o.resolve(bag)[0].count, 5) << "a hold offers the whole stack";
  EXPECT_FALSE(o.toggle(bag, 7)) << "a row past the bag is ignored";
  EXPECT_EQ(o.size(), 1u);
}

TEST_F(OfferingTest, TwelvePlacesAndItemsWithoutAnIdAreRefused) {
  // Rows 0 to 12 are single items and row 13 is a stack of three. Eleven singles leave one place,
  // which the stack takes, so row 12 is the item left over.
  std::vector<std::pair<int64_t, int64_t>> rows(13, {7101, 1});
  rows.push_back({7402, 3});
  fill(rows);
  for (int i = 0; i < 11; ++i) ASSERT_FALSE(o.toggle(bag, i));
  EXPECT_FALSE(o.toggle(bag, 13)) << "the stack takes the twelfth place";
  EXPECT_EQ(o.toggle(bag, 12), std::optional<std::string>("The crucible can hold no more"));
  EXPECT_EQ(o.offerStack(bag, 12), std::optional<std::string>("The crucible can hold no more"));
  // The limit counts entries, not units: this tap takes the stack from 1 to 2 while the size stays
  // 12.
  EXPECT_FALSE(o.toggle(bag, 13)) << "raising an offered stack still works";
  EXPECT_EQ(o.countOf(idOf(13)), 2);
  EXPECT_EQ(o.size(), 12u);

  o.empty();
  // One item has no id and the other a malformed one, and both get the same refusal. The offering
  // was cleared first, so a full crucible cannot be the cause.
  bag.items[0]->instanceId.reset();
  bag.items[1]->instanceId = "itm_short";
  for (int row : {0, 1}) {
    EXPECT_EQ(o.toggle(bag, row), std::optional<std::string>("That item is still settling into your satchel"));
    EXPECT_EQ(o.offerStack(bag, row), std::optional<std::string>("That item is still settling into your satchel"));
  }
  EXPECT_EQ(o.size(), 0u);
}

TEST_F(OfferingTest, ReturningByTapAndByAmount) {
  fill({{7402, 4}, {7101, 1}});
  ASSERT_FALSE(o.offerAmount(bag, 0, 3));
  o.returnOne(idOf(0));
  o.returnOne(idOf(0));
  EXPECT_EQ(o.countOf(idOf(0)), 1);
  o.returnOne(idOf(0));
  EXPECT_FALSE(o.contains(idOf(0))) << "the third tap takes the entry out";

  ASSERT_FALSE(o.offerStack(bag, 0));
  // Returning 1 of 4 leaves 3; returning those 3 reaches zero, which removes the entry.
  o.returnAmount(bag, idOf(0), 1);
  EXPECT_EQ(o.countOf(idOf(0)), 3);
  o.returnAmount(bag, idOf(0), 3);
  EXPECT_FALSE(o.contains(idOf(0)));

  ASSERT_FALSE(o.offerAmount(bag, 0, 99));
  EXPECT_EQ(o.countOf(idOf(0)), 4) << "an amount is clamped to the stack";
  ASSERT_FALSE(o.toggle(bag, 1));
  EXPECT_FALSE(o.offerAmount(bag, 1, 1));
  EXPECT_FALSE(o.contains(idOf(1))) << "an amount of a single item acts as a tap";
}

TEST_F(OfferingTest, TheBagMovingUnderTheOffering) {
  fill({{7101, 1}, {7402, 5}, {7102, 1}});
  // Offered in the reverse of bag order, so the checks below can tell offering order from row
  // order.
  ASSERT_FALSE(o.toggle(bag, 2));
  ASSERT_FALSE(o.offerStack(bag, 1));
  ASSERT_FALSE(o.toggle(bag, 0));

  // The sword is sold, the arrows shrink to 2 and move up a row.
  bag.items.erase(bag.items.begin());
  // A new item object under the old id: the entry is found again by id, whatever its row or
  // object.
  bag.items[0] = ItemFactory::create(7402, false, {.count = 2});
  bag.items[0]->instanceId = idOf(1);
  const auto entries = o.resolve(bag);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].id, idOf(2)) << "offering order";
  EXPECT_EQ(entries[0].index, 1);
  EXPECT_EQ(entries[1].id, idOf(1));
  EXPECT_EQ(entries[1].index, 0);
  EXPECT_EQ(entries[1].count, 2) << "a stack that shrank offers its new size";
  EXPECT_EQ(o.size(), 3u) << "resolving keeps the lost id until it is pruned";
  // True means something was dropped, here the sold sword; with nothing left to drop, the second
  // call returns false.
  EXPECT_TRUE(o.prune(bag));
  EXPECT_FALSE(o.contains(idOf(0)));
  EXPECT_FALSE(o.prune(bag));

  // Pairs each id with the count left over. A count of zero drops the entry, so only idOf(1)
  // remains.
  o.keepOnly({{idOf(1), 1}, {idOf(2), 0}});
  EXPECT_EQ(o.ids(), std::vector<std::string>{idOf(1)}) << "only the leftovers of a forging stay";
}

struct OverlayStateTest : ::testing::Test {
  // The overlay state is shared by the whole process, so it is reset before each test.
  OverlayStateTest() { ingametest::resetInGameStates(); }
  engine::testing::Tester t;
};

TEST_F(OverlayStateTest, TwoOutcomesInAFrameNotifyOnceAndTheSerialCountsBoth) {
  HighForgeOverlayState& s = highForgeOverlayStateManager();
  // Serials are checked as differences from a starting value, so the test does not rely on where
  // they begin.
  const int64_t before = s.outcomeSerial;
  int outcomes = 0, crafts = 0;
  // Subscriptions, not bare listeners: the notifiers outlive this test,
  // and a later report must not reach its counters.
  engine::ui::Subscription onOutcome(&s.outcomeNotifier, [&] { ++outcomes; });
  engine::ui::Subscription onCraft(&s.craftNotifier, [&] { ++crafts; });
  s.reportOutcome({true, "first", 7101, 9, 0, std::nullopt});
  // Reported before any frame is pumped, so both outcomes share one notification and the later one
  // is kept as lastOutcome. Only the serial shows that there were two.
  s.reportOutcome({false, "second", 0, 0, 0, std::nullopt});
  EXPECT_EQ(outcomes, 0) << "told after the frame";
  t.pump();
  EXPECT_EQ(outcomes, 1);
  EXPECT_EQ(s.outcomeSerial, before + 2);
  ASSERT_TRUE(s.lastOutcome);
  EXPECT_EQ(s.lastOutcome->message, "second");

  const int64_t craftBefore = s.craftSerial;
  // Codex news goes out through the craft notifier too, so a listener needs craftSerial to tell a
  // new craft result from it.
  s.notifyCodex();
  t.pump();
  EXPECT_EQ(crafts, 1);
  EXPECT_EQ(s.craftSerial, craftBefore) << "codex news is no craft result";

  ForgeCraftResultEvent e;
  e.action = "craft";
  e.success = true;
  s.reportCraft(e, "Forged a Sword");
  t.pump();
  EXPECT_EQ(crafts, 2);
  EXPECT_EQ(s.craftSerial, craftBefore + 1);
  ASSERT_TRUE(s.lastCraft);
  EXPECT_EQ(s.lastCraftMessage, std::optional<std::string>("Forged a Sword"));

  s.open();
  EXPECT_TRUE(s.isOpen());
  EXPECT_FALSE(s.lastOutcome);
  EXPECT_FALSE(s.lastCraft);
  EXPECT_FALSE(s.lastCraftMessage);
  EXPECT_EQ(s.outcomeSerial, before + 2) << "open keeps the serials";
  EXPECT_EQ(s.craftSerial, craftBefore + 1);
}

}  // namespace
}  // namespace vorthune::high_forge_offering_test
