// The temperer's desk: its numbers, its refusals and the two intents on a
// world where the player stands at Hrolf Vyrehand's with an open grant.
#include <gtest/gtest.h>

#include "build_fixture.h"
#include "sim/character_build/temper_desk.h"
#include "sim/quests/npc_authority.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/intent_shop.h"

namespace vorthune::build_test {
namespace {

// Checks the temperer's two services: a fixed-price temper that takes gear to +9, and a
// chance-based rise from +9 up to +20. The fixture places one player beside the temperer and gives
// short helpers for stocking the bag, sending either intent and reading the outcome. Tests set up
// gear, gems and gold first, then send an intent and compare the events with the player's changed
// state. The gear under test goes by a single instance id, which lets the helpers find it in the
// bag or in a worn slot.
constexpr int64_t kB = TemperDesk::kFirstGem, kS = TemperDesk::kSecondGem;
const std::string kMail = "itm_00000000000000000000000000000001";

class TemperTest : public BuildTest {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    // The temperer must be registered for the player to stand near; the position below is one
    // 16-unit tile to the left of him, at the tile's centre.
    NpcAuthority::ensureCatalogRegistered(world);
    HeadlessActor a("p", 100, 101 * 16 + 8, 102 * 16 + 8);  // beside the temperer at (102, 102)
    a.name = "Ann";
    // Standing close is not the whole condition: the desk also expects this access grant to be
    // open.
    a.npcAccessRemaining.set("temperer_vyre_watch", 45);
    world.addActor(std::move(a));
  }
  // Looks the actor up anew for each call, as the local one in SetUp was moved into the world.
  HeadlessActor& p() { return *world.actorState("p"); }
  // Appends a new row without merging, so one gem kind may be spread over several rows. The desk
  // has to draw on their sum, as held() does.
  void give(int64_t classId, int64_t count) { p().inventory.push_back(item(classId, count)); }
  void gear(int64_t classId, int64_t enhance) {
    HeadlessInventoryEntry e = item(classId, 1, enhance);
    e.itemInstanceId = kMail;
    p().inventory.push_back(e);
  }
  // Removes just the gear and leaves gems and gold alone, so that gear() can bring in a new piece
  // under the same id.
  void dropGear() {
    auto& bag = p().inventory;
    bag.erase(std::remove_if(bag.begin(), bag.end(), [](const auto& r) { return r.itemInstanceId == kMail; }),
              bag.end());
  }
  int64_t held(int64_t classId) { return items::InventoryRowLookup::heldUnits(p().inventory, classId); }
  // Searches the bag first and then slot 2; at() throws if the gear is in neither. The reference
  // points into the live container, so read it before changing the bag or the slot.
  const HeadlessInventoryEntry& mail() {
    for (const auto& r : p().inventory)
      if (r.itemInstanceId == kMail) return r;
    return p().equipment.at(2);
  }
  std::shared_ptr<const ForgeCraftResultEvent> refusal(const SimEvents& events) {
    // These are EXPECT checks because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_EQ(events.size(), 1u);
    auto e = events.empty() ? nullptr : eventAs<ForgeCraftResultEvent>(events[0]);
    EXPECT_TRUE(e && !e->success);
    return e;
  }
  SimEvents temper() {
    TemperIntent i;
    i.actorId = "p";
    i.itemInstanceId = kMail;
    return TemperAuthority::apply(i, world);
  }
  SimEvents rise(double draw) {
    TemperUpIntent i;
    i.actorId = "p";
    i.itemInstanceId = kMail;
    // Fixes the random draw. A rise succeeds when the draw is below the chance, so 0.0 succeeds at
    // any of the levels tested and a draw equal to the chance fails.
    return TemperAuthority::applyRise(i, world, ForgeRandom{[draw] { return draw; }, nullptr});
  }
};

TEST(TemperNumbers, ChanceGemsAndGoldByLevelAndGroup) {
  // The chance falls by 0.03 for each level above 9: 0.9 - 3 * 0.03 = 0.81 at +12 and 0.9 - 10 *
  // 0.03 = 0.6 at +19. The comparison is exact, without tolerance.
  EXPECT_EQ(HolyForgeRites::temperChance(9), 0.9);
  EXPECT_EQ(HolyForgeRites::temperChance(12), 0.81);
  EXPECT_EQ(HolyForgeRites::temperChance(19), 0.6);
  EXPECT_EQ(HolyForgeRites::temperFailureLevel(9), 8);
  EXPECT_EQ(HolyForgeRites::temperGemCost(9, 3), 7);
  // Gold grows with the level: group 3 at +9 costs 3800 * 3 * 9 = 102,600. The level is the first
  // argument, the group the second.
  EXPECT_EQ(HolyForgeRites::temperGoldCost(9, 3), 3800 * 3 * 9);
  EXPECT_EQ(HolyForgeRites::temperGemCost(19, 1), 5);
  EXPECT_EQ(HolyForgeRites::temperGoldCost(19, 1), 2000 * 19);
  EXPECT_EQ(HolyForgeRites::temperGemCost(9, 6), 14);
  EXPECT_EQ(TemperDesk::reasonMessage("missingGems"), "You need 13 Soul Gems and 11 Blessed Gems.");
  EXPECT_EQ(TemperDesk::reasonMessage("whatever"), "Nothing happens.");
  EXPECT_EQ(TemperDesk::riseNeedMessage(TemperRise{.unique = true, .gems = 5}),
            "You need 5 Soul Gems and 5 Blessed Gems.");
  EXPECT_EQ(TemperDesk::riseNeedMessage(TemperRise{.gems = 5}), "You need 5 gems (Soul or Blessed).");
}

TEST_F(TemperTest, TemperingToNineTakesTheFixedPriceAndExactGoldLeavesNothing) {
  gear(200, 8);
  give(kB, 20);
  give(kS, 11);
  // Exactly the price, so the check must accept gold equal to the cost. The gems go from 20 to 7
  // and from 11 to 0, a price of 13 and 11.
  p().gold = TemperDesk::goldFor(200);
  ASSERT_EQ(p().gold, 1000) << "group 0 counts as group 1";
  const SimEvents out = temper();
  ASSERT_EQ(out.size(), 2u);
  auto done = eventAs<ForgeCraftResultEvent>(out[0]);
  ASSERT_TRUE(done && done->success);
  EXPECT_EQ(done->action, "temper");
  EXPECT_EQ(done->goldAfter, 0);
  EXPECT_TRUE(eventAs<EquipmentChangedEvent>(out[1]));
  EXPECT_EQ(mail().enhanceLevel, 9);
  EXPECT_EQ(held(kB), 7);
  EXPECT_EQ(held(kS), 0);
  EXPECT_EQ(p().gold, 0);

  // Now at +9: refused, nothing taken.
  give(kS, 11);
  give(kB, 6);
  p().gold = 5000;
  EXPECT_EQ(refusal(temper())->reason, "alreadyTempered");
  EXPECT_EQ(held(kB), 13);
  EXPECT_EQ(p().gold, 5000);
}

TEST_F(TemperTest, RefusalsNameTheFirstBlockAndTakeNothing) {
  gear(200, 3);
  give(kB, 12);
  p().gold = 100000;
  auto missing = refusal(temper());
  EXPECT_EQ(missing->reason, "missingGems");
  // The map holds the shortfall and not the price: 13 - 12 = 1 of the first gem and 11 - 0 = 11 of
  // the second.
  EXPECT_EQ(missing->missing, (std::map<int64_t, int64_t>{{kB, 1}, {kS, 11}}));
  give(kB, 1);
  give(kS, 11);
  // One gold short of the price of 1000, with the gems now complete.
  p().gold = 999;
  EXPECT_EQ(refusal(temper())->reason, "notEnoughGold");
  EXPECT_EQ(held(kB), 13);
  EXPECT_EQ(mail().enhanceLevel, 3);

  p().inventory.push_back(item(205));  // timed boots never temper
  p().inventory.back().itemInstanceId = "itm_00000000000000000000000000000002";
  TemperIntent boots;
  boots.actorId = "p";
  boots.itemInstanceId = "itm_00000000000000000000000000000002";
  EXPECT_EQ(refusal(TemperAuthority::apply(boots, world))->reason, "notGear");
  // A malformed id gets the same answer as gear that cannot be tempered.
  boots.itemInstanceId = "../not-an-id";
  EXPECT_EQ(refusal(TemperAuthority::apply(boots, world))->reason, "notGear");

  // The player still has just 999 gold, yet the answer is notHere, so the place is checked before
  // the price.
  p().worldX = 90 * 16;  // out of the temperer's talk range
  EXPECT_EQ(refusal(temper())->reason, "notHere");
  EXPECT_EQ(refusal(rise(0))->reason, "notHere");
  TemperIntent stranger;
  stranger.actorId = "nobody";
  stranger.itemInstanceId = kMail;
  // An actor missing from the world gets no event at all, not even a refusal.
  EXPECT_TRUE(TemperAuthority::apply(stranger, world).empty());
}

TEST_F(TemperTest, RiseTakesAMixOfGemsForOrdinaryGear) {
  gear(200, 17);  // group 1 at +17: 5 gems, 34,000 gold
  give(kB, 3);
  give(kS, 9);
  p().gold = 34000;
  const SimEvents out = rise(0.0);
  ASSERT_EQ(out.size(), 2u);
  auto e = eventAs<ItemEnhancedEvent>(out[0]);
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->success);
  EXPECT_EQ(e->gemKind, "high_forge");
  EXPECT_EQ(e->enhanceLevelBefore, 17);
  EXPECT_EQ(e->enhanceLevelAfter, 18);
  EXPECT_EQ(e->goldSpent, 34000);
  EXPECT_EQ(e->goldAfter, 0);
  EXPECT_EQ(e->targetInventoryIndex, 0) << "the gem rows before it were used up";
  // The first gem is used up before the second is touched: 3 + 2 make the 5 needed, which leaves 9
  // - 2 = 7.
  EXPECT_EQ(held(kB), 0);
  EXPECT_EQ(held(kS), 7);
}

TEST_F(TemperTest, UniqueGearNeedsTheCountInEachGem) {
  gear(201, 17);  // unique, group 1: 5 of each
  // Thirteen gems in total would be plenty for ordinary gear, but a unique needs 5 of each kind,
  // so the second is 1 short.
  give(kB, 9);
  give(kS, 4);
  p().gold = 1000000;
  auto r = refusal(rise(0.0));
  EXPECT_EQ(r->reason, "missingGems");
  EXPECT_EQ(r->missing, (std::map<int64_t, int64_t>{{kS, 1}}));
  give(kS, 1);
  ASSERT_EQ(rise(0.0).size(), 2u);
  EXPECT_EQ(held(kB), 4);
  EXPECT_EQ(held(kS), 0);
}

TEST_F(TemperTest, FailedRiseSpendsEverythingAndDropsALevel) {
  gear(200, 9);  // chance 0.9
  give(kB, 10);
  p().gold = 1000000;
  // The draw equals the chance of 0.9 and therefore fails. The price is taken all the same: 3 gems
  // and 2000 * 9 = 18,000 gold.
  const SimEvents out = rise(0.9);
  auto e = eventAs<ItemEnhancedEvent>(out.at(0));
  ASSERT_TRUE(e);
  EXPECT_FALSE(e->success);
  EXPECT_EQ(mail().enhanceLevel, 8);
  EXPECT_EQ(held(kB), 7);
  EXPECT_EQ(p().gold, 1000000 - 2000 * 9);

  // The failure left the gear at +8, below the +9 where rises begin.
  EXPECT_EQ(refusal(rise(0.0))->reason, "tooLow");
  dropGear();
  gear(200, 20);
  EXPECT_EQ(refusal(rise(0.0))->reason, "maxLevel");
  dropGear();
  // The two refusals took nothing, so 7 gems remain, enough for the 5 that a rise from +19 costs.
  gear(200, 19);
  ASSERT_EQ(rise(0.0).size(), 2u);
  EXPECT_EQ(mail().enhanceLevel, 20) << "+19 rises to +20";
}

TEST_F(TemperTest, WornGearTempersInItsSlot) {
  HeadlessInventoryEntry worn = item(200, 1, 12);
  worn.itemInstanceId = kMail;
  p().equipment[2] = worn;
  give(kB, 10);
  p().gold = 1000000;
  auto e = eventAs<ItemEnhancedEvent>(rise(0.0).at(0));
  ASSERT_TRUE(e);
  // The slot index is set and the bag index is empty, which tells the receiver where the changed
  // gear is.
  EXPECT_EQ(e->targetSlotIndex, 2);
  EXPECT_FALSE(e->targetInventoryIndex);
  EXPECT_EQ(p().equipment.at(2).enhanceLevel, 13);
}

}  // namespace
}  // namespace vorthune::build_test
