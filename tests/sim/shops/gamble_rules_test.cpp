// The gamble tables: bands and odds, the pity lift, the day's rolls from the
// account's ledger or the actor's flags, refusals before anything is drawn
// or charged, and the three events of a win.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <functional>

#include "../dungeon_state/world_fixture.h"
#include "core/rng.h"
#include "imports/item_balance.h"
#include "sim/items/bag_rules.h"
#include "sim/progression/character_progress.h"
#include "sim/protocol/event_quest.h"
#include "sim/quests/gamble_authority.h"

namespace vorthune {
namespace gamble_rules_test {

using test::WorldFixture;

// Runs whole gamble rolls against a one-actor world, and calls the band, tier and prize functions
// directly with hand-picked inputs. The fixture loads a three-item catalogue and gives actor "a"
// gold and level enough for one roll. roll() seeds a fresh generator and passes the fixed time to
// GambleAuthority, and answer() takes the result from the first event. Gold, bag, day flags and
// the pity counter all live on the actor, so a test that rolls more than once has to put them back
// in between.
constexpr int64_t kCity = 100;
constexpr int64_t kDay = 20440;
// One hour into day kDay: 1,766,019,600,000 ms divided by 86,400,000 gives 20440 again, the day
// number the flags below are built with.
constexpr int64_t kNowMs = kDay * 86'400'000 + 3'600'000;
constexpr int64_t kUniqueSword = 7801;

struct GambleRulesTest : ::testing::Test {
  GambleRulesTest() {
    // The catalogue is static and outlives a fixture. It is emptied here and in the destructor so
    // that items one test ingests, such as the rites further down, cannot enter another test's
    // prize pool.
    ItemBalanceData::byId().clear();
    // The Fang Blade is the one unique in the pool, so a unique win can be checked by id. The
    // Plain Blade matches it except for that flag, and the Soul Shard is what a tier pays when it
    // has nothing else to give.
    ItemBalanceData::ingestDecoded(boost::json::parse(R"({"items":[
      {"id":8536,"name":"Soul Shard","kind":"generic","stackSize":100},
      {"id":7801,"name":"Fang Blade","kind":"weapon","group":2,"unique":true},
      {"id":7802,"name":"Plain Blade","kind":"weapon","group":2}]})"));
    world.floor(kCity, 130);
    HeadlessActor& a = world.add("a", kCity, 50, 50);
    // Enough for one roll in the lowest band and not for two: 600000 - 500000 leaves 100000. Tests
    // that roll again refill it first.
    a.gold = 600000;
    a.experience = CharacterProgress::experienceForLevel(60);
  }
  ~GambleRulesTest() override { ItemBalanceData::byId().clear(); }
  HeadlessActor& actor() { return world.actor("a"); }
  // Without accountRolls the day's rolls are counted from the actor's flags. The empty last
  // argument means there is no source of rites, so a passive scroll roll turns into Soul Shards.
  // The generator is new on each call, so the same seed repeats the same draws.
  SimEvents roll(std::optional<int64_t> accountRolls = std::nullopt, uint64_t seed = 7) {
    Rng random(seed);
    return GambleAuthority::roll(*world.w, "a", "grizzle_ashtooth", accountRolls, kNowMs, random, {});
  }
  // The result refers to the event held by out, so a caller that passes a temporary must copy it
  // in the same statement, as with answer(roll(10)). The static empty event gives a valid
  // reference when the check fails.
  static const QuestMasterUtilityEvent& answer(const SimEvents& out) {
    static const QuestMasterUtilityEvent none;
    auto e = out.empty() ? nullptr : eventAs<QuestMasterUtilityEvent>(out[0]);
    EXPECT_TRUE(e);
    return e ? *e : none;
  }
  WorldFixture world;
};

TEST(GambleBands, RebirthsPickTheBandAndTheOddsSplitTenThousand) {
  struct Case {
    int64_t rebirths, cost;
  };
  // Both sides of each band edge: 9 and 10, then 19 and 20. The last band has no upper end, so 300
  // rebirths still cost 15000000.
  for (const Case c : {Case{0, 500000}, {9, 500000}, {10, 2000000}, {19, 2000000}, {20, 15000000}, {300, 15000000}})
    EXPECT_EQ(GambleAuthority::bandFor(c.rebirths).cost, c.cost) << c.rebirths;
  const GambleBand& b0 = GambleAuthority::bands()[0];
  const GambleBand& b2 = GambleAuthority::bands()[2];
  EXPECT_EQ(b0.permyriad(GambleTier::materials), 2751);
  EXPECT_EQ(GambleAuthority::bands()[1].permyriad(GambleTier::materials), 3232);
  EXPECT_EQ(b2.permyriad(GambleTier::materials), 3668);
  struct Roll {
    const GambleBand* band;
    int64_t r;
    GambleTier tier;
  };
  // Tiers are stacked from zero upwards, materials first and unique on top. In band 0 materials
  // own 2751 rolls, 0 to 2750, so 2751 is the first shard roll. In band 2 they own 0 to 3667, and
  // shards run from 3668 to 7000.
  for (const Roll x : {Roll{&b0, 9334, GambleTier::unique}, {&b0, 9333, GambleTier::passiveScroll},
                       {&b0, 6084, GambleTier::wingIngredient}, {&b0, 2751, GambleTier::soulShards},
                       {&b0, 2750, GambleTier::materials}, {&b0, 0, GambleTier::materials},
                       {&b2, 7000, GambleTier::soulShards}, {&b2, 7001, GambleTier::wingIngredient},
                       {&b2, 3667, GambleTier::materials}})
    EXPECT_EQ(GambleAuthority::tierFor(x.r, *x.band), x.tier) << x.r;
}

TEST_F(GambleRulesTest, AWinChargesGrantsAndCountsTheRollOfTheDay) {
  actor().storyFlags.setTrue("gamble." + std::to_string(kDay - 1) + ".1");  // yesterday's
  const SimEvents out = roll();
  // The order is fixed: the answer comes first and the flag change second, and the checks below
  // read them by index.
  ASSERT_EQ(out.size(), 3u);
  const QuestMasterUtilityEvent& win = answer(out);
  EXPECT_EQ(win.reason, "");
  EXPECT_EQ(win.goldAfter, 100000);
  EXPECT_EQ(actor().gold, 100000);
  EXPECT_GT(win.itemCount, 0);
  EXPECT_EQ(items::InventoryRowLookup::heldUnits(actor().inventory, win.itemClassId), win.itemCount);
  ASSERT_EQ(win.lines.size(), 1u);
  EXPECT_TRUE(win.lines[0].starts_with("A win: ")) << win.lines[0];
  // The roll just made counts at once: 10 a day less this one leaves 9.
  EXPECT_TRUE(win.lines[0].ends_with("9 rolls left today.")) << win.lines[0];
  const auto* flags = eventAs<StoryFlagsEvent>(out[1]).get();
  ASSERT_TRUE(flags);
  EXPECT_EQ(flags->flags, std::vector<std::string>{GambleAuthority::flag(kDay, 1)});
  // Flags of past days are removed by the next roll and named in the event, so they neither count
  // towards today nor pile up on the actor.
  EXPECT_EQ(flags->clearedFlags, std::vector<std::string>{"gamble." + std::to_string(kDay - 1) + ".1"});
  EXPECT_TRUE(actor().storyFlags.isTrue(GambleAuthority::flag(kDay, 1)));
  EXPECT_FALSE(actor().storyFlags.contains("gamble." + std::to_string(kDay - 1) + ".1"));
}

TEST_F(GambleRulesTest, TheAccountsCountDecidesTheLastRollAndTheCap) {
  // The account's count includes the roll being made: 10 is the last one allowed and 11 is
  // refused.
  const QuestMasterUtilityEvent tenth = answer(roll(10));
  ASSERT_EQ(tenth.lines.size(), 1u) << tenth.reason;
  EXPECT_TRUE(tenth.lines[0].ends_with("That was your last roll today.")) << tenth.lines[0];
  // The tenth roll was charged, so the purse is filled again to keep a lack of gold from being the
  // reason for the refusal.
  actor().gold = 600000;
  EXPECT_EQ(answer(roll(11)).reason, "daily_cap");
  // Without a ledger the actor's ten flags of today stand in for it.
  actor().gold = 600000;
  for (int n = 1; n <= 10; ++n) actor().storyFlags.setTrue(GambleAuthority::flag(kDay, n));
  EXPECT_EQ(answer(roll()).reason, "daily_cap");
  EXPECT_EQ(actor().gold, 600000) << "a refusal charges nothing";
}

TEST_F(GambleRulesTest, RefusalsComeBeforeAnyDrawOrCharge) {
  struct Case {
    const char* what;
    std::function<void(HeadlessActor&)> tune;
    const char* reason;
  };
  // Each case misses one condition narrowly or plainly: level 24 where 25 is required, one gold
  // less than the 500000 price, and 200 rows that leave no room for a prize.
  const Case cases[] = {
      {"level 24", [](HeadlessActor& a) { a.experience = CharacterProgress::experienceForLevel(24); },
       "level_required"},
      {"short of gold", [](HeadlessActor& a) { a.gold = 499999; }, "not_enough_gold"},
      {"full bag", [](HeadlessActor& a) {
         a.inventory.clear();
         for (int i = 0; i < 200; ++i) a.inventory.push_back(HeadlessInventoryEntry::instantiate(7802, {}));
       },
       "inventory_full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessActor& a = actor();
    // All cases share one actor, so what the previous one changed is undone before the next is
    // tuned.
    a.gold = 600000;
    a.experience = CharacterProgress::experienceForLevel(60);
    a.inventory.clear();
    c.tune(a);
    const int64_t gold = a.gold;
    const size_t rows = a.inventory.size();
    Rng random(7);
    // Comparing the whole generator state shows that nothing was drawn, which an unchanged purse
    // and bag alone would not.
    const Rng untouched = random;
    const SimEvents out = GambleAuthority::roll(*world.w, "a", "grizzle_ashtooth", std::nullopt, kNowMs, random, {});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(answer(out).reason, c.reason);
    EXPECT_TRUE(random == untouched) << "no draw was spent";
    EXPECT_EQ(a.gold, gold);
    EXPECT_EQ(a.inventory.size(), rows);
  }
  // An unknown master gives no events at all, not even a refusal.
  EXPECT_TRUE(GambleAuthority::roll(*world.w, "a", "ulf", std::nullopt, kNowMs, Rng::unseeded(), {}).empty())
      << "a master without a table";
  EXPECT_EQ(GambleAuthority::rejectMessage("daily_cap", {25}, 0), "No more rolls today (10 a day for the whole account).");
  // The last argument is the rebirths count that selects the price: 10 falls in the second band,
  // hence 2000000.
  EXPECT_EQ(GambleAuthority::rejectMessage("not_enough_gold", {25}, 10), "A roll costs 2000000 gold.");
  EXPECT_EQ(GambleAuthority::rejectMessage("level_required", {25}, 0), "Level 25 required to roll here.");
}

// The 400th roll in a row without a top prize is lifted; the counter keeps
// counting through a lifted roll that still falls back to Soul Shards.
TEST_F(GambleRulesTest, PityLiftsTheFourHundredthRoll) {
  bool sawLift = false;
  // The tier after a lift still depends on the draw, so seeds are tried until one gives the
  // unique.
  for (uint64_t seed = 1; seed < 60 && !sawLift; ++seed) {
    actor().gold = 600000;
    actor().storyFlags = {};
    actor().inventory.clear();
    // With 399 misses behind it, this roll is the 400th. The flags were emptied first, which also
    // removes the day's rolls of the previous seed.
    actor().storyFlags.set(GambleState::kPityUnique, int64_t{399});
    const QuestMasterUtilityEvent win = answer(roll(1, seed));
    // Every lifted roll ends as a unique (the pool holds the Fang Blade) or,
    // with no rite to give, Soul Shards for a passive scroll.
    EXPECT_NE(win.tier, "materials") << seed;
    EXPECT_NE(win.tier, "wingIngredient") << seed;
    if (win.tier == "unique") {
      EXPECT_EQ(win.itemClassId, kUniqueSword);
      EXPECT_EQ(win.pityUnique, 0);
      // A unique removes the counter from the flags instead of storing a zero.
      EXPECT_FALSE(actor().storyFlags.contains(GambleState::kPityUnique));
      sawLift = true;
    } else {
      EXPECT_EQ(win.tier, "soulShards");
      EXPECT_EQ(win.pityUnique, 400) << "a fallback keeps counting";
    }
  }
  // Without this the loop could run through its seeds on fallbacks alone and still pass.
  EXPECT_TRUE(sawLift);
  // Below the threshold the counter just counts.
  actor().gold = 600000;
  actor().storyFlags = {};
  const QuestMasterUtilityEvent first = answer(roll(1, 3));
  // The tier for this seed is not fixed here, so the count from nothing to 1 is checked only when
  // no top prize came up.
  if (first.tier != "unique" && first.tier != "passiveScroll") {
    EXPECT_EQ(first.pityUnique, 1);
  }
}

// The tables' rite source: the band's rites group by group, without those
// the actor has learned or carries; a roll that lands on the passive scroll
// tier pays one of them.
TEST_F(GambleRulesTest, ThePassiveScrollTierPaysARiteOfTheBandNotYetKnown) {
  // Each rite tests one rule: 10202 is learned, 10204 is carried, 10205 has a group of the next
  // band and 10206 is legacy. That leaves 10201 and 10203, and 10203 is loaded first so that load
  // order cannot produce the expected order.
  ItemBalanceData::ingestDecoded(boost::json::parse(R"({"items":[
    {"id":10203,"name":"Rite: Third","kind":"scroll","forgeRecipe":{"type":"passive","group":3}},
    {"id":10201,"name":"Rite: First","kind":"scroll","forgeRecipe":{"type":"passive","group":1}},
    {"id":10202,"name":"Rite: Known","kind":"scroll","forgeRecipe":{"type":"passive","group":1}},
    {"id":10204,"name":"Rite: Carried","kind":"scroll","forgeRecipe":{"type":"passive","group":2}},
    {"id":10205,"name":"Rite: Later Band","kind":"scroll","forgeRecipe":{"type":"passive","group":4}},
    {"id":10206,"name":"Rite: Old","kind":"scroll","forgeRecipe":{"type":"passive","group":1,"legacy":true}}]})"));
  HeadlessActor& a = actor();
  a.forgeCodex = {10202};
  a.inventory.push_back(HeadlessInventoryEntry::instantiate(10204, {.count = 1}));
  const GambleBand& first = GambleAuthority::bands()[0];
  EXPECT_EQ(GambleAuthority::rites(a, first), (std::vector<int64_t>{10201, 10203}));
  // Bands do not add up: 10201 and 10203 are still unknown to the actor, yet the second band
  // offers its own group 4 alone.
  EXPECT_EQ(GambleAuthority::rites(a, GambleAuthority::bands()[1]), (std::vector<int64_t>{10205}));
  Rng random(1);
  const GamblePrize prize =
      GambleAuthority::prizeFor(GambleTier::passiveScroll, first, a, random, GambleAuthority::rites);
  EXPECT_EQ(prize.tier, GambleTier::passiveScroll);
  EXPECT_TRUE(prize.itemClassId == 10201 || prize.itemClassId == 10203) << prize.itemClassId;
  EXPECT_EQ(prize.count, 1);
}

TEST_F(GambleRulesTest, ALowLevelUniqueFallsBackToShards) {
  // Level 49 is enough to roll but not to be given a unique, so the prize is changed to six Soul
  // Shards and its tier is reported as such.
  actor().experience = CharacterProgress::experienceForLevel(49);
  Rng random(1);
  const GamblePrize p = GambleAuthority::prizeFor(GambleTier::unique, GambleAuthority::bands()[0], actor(), random, {});
  EXPECT_EQ(p.tier, GambleTier::soulShards);
  EXPECT_EQ(p.itemClassId, 8536);
  EXPECT_EQ(p.count, 6);
  // The level that blocks the unique does not block a rite. The id comes straight from the source
  // given here, though the fixture's catalogue has no item 9901.
  const GamblePrize rite = GambleAuthority::prizeFor(
      GambleTier::passiveScroll, GambleAuthority::bands()[0], actor(), random,
      [](const HeadlessActor&, const GambleBand&) { return std::vector<int64_t>{9901}; });
  EXPECT_EQ(rite.tier, GambleTier::passiveScroll);
  EXPECT_EQ(rite.itemClassId, 9901);
  const GamblePrize mats = GambleAuthority::prizeFor(GambleTier::materials, GambleAuthority::bands()[0], actor(), random, {});
  // The draw picks one of two shapes, 8 units of 10001 to 10009 or a single unit of 10011 to
  // 10019, so either is accepted.
  EXPECT_TRUE((mats.count == 8 && mats.itemClassId >= 10001 && mats.itemClassId <= 10009) ||
              (mats.count == 1 && mats.itemClassId >= 10011 && mats.itemClassId <= 10019))
      << mats.itemClassId << " x" << mats.count;
}

}  // namespace gamble_rules_test
}  // namespace vorthune
