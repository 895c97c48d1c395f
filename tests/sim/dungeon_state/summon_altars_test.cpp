// Calling a boss at a summon altar: the checks in their order, the items
// taken, the monster and its summon record, and who is told.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "dungeon/tile_ids.h"
#include "imports/creature_balance.h"
#include "sim/lands.h"
#include "sim/protocol/events.h"
#include "sim/dungeon_state/world_fixture.h"
#include "sim/world/floor_altar_tables.h"

using namespace vorthune;
using namespace vorthune::test;

namespace summon_altar_world_test_detail {

constexpr int64_t kCreature = 950;
// The map document in the last test repeats both item ids and the creature id as plain numbers, so
// they have to change together.
constexpr int64_t kBone = 3101;
constexpr int64_t kEmber = 3102;

HeadlessInventoryEntry stack(int64_t classId, int64_t count = 1) {
  HeadlessInventoryEntry e;
  e.itemClassId = classId;
  e.count = count;
  return e;
}

struct SummonAltarTest : ::testing::Test {
  SummonAltarTest() {
    // The catalogue is static. Starting from empty makes this creature the only one a summon can
    // find.
    CreatureBalanceData::byId().clear();
    CreatureBalanceEntry c;
    c.id = kCreature;
    c.hp = 800;
    c.displayName = "Cinder Wyrm";
    CreatureBalanceData::byId().set(kCreature, c);
    LayerMatrix items(24, 24);
    // An altar needs two things that agree: this tile in the floor's items layer and the record
    // set below. The tests further down remove or move one of them to reach the failures.
    items.set(5, 5, WorldTiles::kSummonAltar);
    world.w->ensureFloorMap(land, openFloor(24, 24, {}, {{"items", items}}), {}, &noTileOverrides());
    world.w->summonAltairsByFloor.set(land, {items::SummonAltair{5, 5, {kBone, kEmber}, kCreature, std::nullopt, true}});
    HeadlessActor& p = world.add("p", land, 5, 6);
    // Two bones but one ember, so a summon uses up the second stack and only reduces the first.
    p.inventory = {stack(kBone, 2), stack(kEmber)};
  }
  ~SummonAltarTest() override { CreatureBalanceData::byId().clear(); }

  SimEvents summon(std::vector<int64_t> indices, bool isPrivate = false) {
    SummonAltairIntent i;
    i.actorId = "p";
    i.tileX = 5;
    i.tileY = 5;
    i.inventoryIndices = std::move(indices);
    i.isPrivate = isPrivate;
    return world.w->applySummonAltair(i);
  }
  // Returns the reason only if the output is exactly one failed result. A success, no result or
  // any extra event yields the fixed text instead, so comparing with a reason also proves nothing
  // else was sent.
  std::optional<std::string> refusal(const SimEvents& out) {
    auto r = first<SummonAltairResultEvent>(out);
    if (!r || r->success || out.size() != 1) return "not one refusal";
    return r->reason;
  }

  WorldFixture world;
  const int64_t land = Lands::floorIdFor(Lands::mainland());
};

TEST_F(SummonAltarTest, ASummonTakesTheItemsSpawnsNorthAndTellsTheLand) {
  world.add("neighbour", land, 20, 20);
  // Stands on another floor outside the land and must be missing from the notices checked below.
  world.add("elsewhere", 7777, 1, 1);
  const SimEvents out = summon({0, 1});
  // The order is part of the contract: announcements first, then the bag, the monster, and the
  // result last. There are two notices because two actors are in the land, the summoner included.
  EXPECT_EQ(typesOf(out), (std::vector<std::string>{"boss_summoned", "land_summon_notice", "land_summon_notice",
                                                    "equipment_changed", "entity_snapshot", "summon_altair_result"}));
  auto done = first<SummonAltairResultEvent>(out);
  ASSERT_TRUE(done->success);
  EXPECT_EQ(done->creatureId, kCreature);
  const HeadlessMonsterSnapshot* m = world.w->monster(*done->entityId);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->tileX(), 5);
  EXPECT_EQ(m->tileY(), 4);  // north of the altar first
  EXPECT_EQ(m->maxHp, 800);
  EXPECT_EQ(world.w->bossSummonRecords.find(m->entityId)->summonerActorId, "p");
  EXPECT_EQ(world.w->bossSummonRecords.find(m->entityId)->itemIds, (std::vector<int64_t>{kBone, kEmber}));
  EXPECT_EQ(first<BossSummonedEvent>(out)->text, "Cinder Wyrm stirs in " + *Lands::labelFor(land));
  EXPECT_EQ(first<LandSummonNoticeEvent>(out)->text, "Cinder Wyrm has been summoned");
  std::vector<std::string> told;
  for (const SimEventPtr& e : out)
    if (auto n = eventAs<LandSummonNoticeEvent>(e)) told.push_back(n->actorId);
  EXPECT_EQ(told, (std::vector<std::string>{"p", "neighbour"}));
  // The ember stack is gone, not left at zero, and the bone stack went from 2 to 1.
  ASSERT_EQ(world.actor("p").inventory.size(), 1u);
  EXPECT_EQ(world.actor("p").inventory[0].itemClassId, kBone);
  EXPECT_EQ(world.actor("p").inventory[0].count, 1);

  // The same altar again: a second monster with its own record.
  world.actor("p").inventory.push_back(stack(kEmber));
  // The bag now holds one bone at index 0 and the new ember at index 1, so the same indices are
  // valid again.
  auto again = first<SummonAltairResultEvent>(summon({0, 1}));
  ASSERT_TRUE(again && again->success);
  EXPECT_NE(*again->entityId, *done->entityId);
  EXPECT_EQ(world.w->bossSummonRecords.size(), 2u);
  // The first monster still stands at 5,4, so the search moves on to 6,4.
  EXPECT_EQ(world.w->monster(*again->entityId)->tileX(), 6);  // north is taken: north-east
}

TEST_F(SummonAltarTest, APrivateSummonAnnouncesNothing) {
  world.add("neighbour", land, 20, 20);
  // Only the boss announcement and the land notices drop out. The bag, the monster and the result
  // are reported as usual.
  EXPECT_EQ(typesOf(summon({0, 1}, true)),
            (std::vector<std::string>{"equipment_changed", "entity_snapshot", "summon_altair_result"}));
}

TEST_F(SummonAltarTest, RefusalsInTheirOrderKeepTheBag) {
  // Every neighbour of the altar blocked, the player's own tile by the player.
  world.w->relocateActorTo("p", land, 6, 6);
  // Blocks seven of the eight tiles around the altar. The eighth, 6,6, is skipped because the
  // summoner standing there already fills it.
  for (int64_t dy = -1; dy <= 1; ++dy)
    for (int64_t dx = -1; dx <= 1; ++dx)
      if ((dx || dy) && !(dx == 1 && dy == 1)) world.w->walkBlockOverlays.set(FloorTile{land, 5 + dx, 5 + dy}, 60);
  EXPECT_EQ(refusal(summon({0, 1})), "spawnBlocked");
  world.w->relocateActorTo("p", land, 7, 7);
  // Fills the tile the summoner just left. Without this actor 6,6 would be free, and the refusal
  // below would not show that distance is checked before room.
  world.add("blocker", land, 6, 6);
  EXPECT_EQ(refusal(summon({0, 1})), "notAdjacent");  // checked before the blocked tiles
  world.w->removeActor("blocker");
  world.w->relocateActorTo("p", land, 6, 6);
  // The same two items named in reverse still get as far as the blocked tiles, so the order of the
  // indices does not matter.
  EXPECT_EQ(refusal(summon({1, 0})), "spawnBlocked");
  // One of the two required items is missing. The tiles are still blocked, so the items are
  // evidently checked earlier.
  EXPECT_EQ(refusal(summon({0})), "wrongItem");
  // The bag has two entries, so index 7 points past its end.
  EXPECT_EQ(refusal(summon({0, 7})), "badIndex");
  world.actor("p").fightStatusRemaining = 3;
  EXPECT_EQ(refusal(summon({0, 1})), "inCombat");
  CreatureBalanceData::byId().clear();
  EXPECT_EQ(refusal(summon({9, 9})), "invalidCreature");  // before any other check
  // After all these refusals the bag is as it was at the start: nothing may be taken before the
  // last check has passed.
  EXPECT_EQ(world.actor("p").inventory.size(), 2u);
  EXPECT_EQ(world.actor("p").inventory[0].count, 2);
  EXPECT_TRUE(world.w->bossSummonRecords.empty());
}

TEST_F(SummonAltarTest, NoAltarOrNoAltarTileOnTheMap) {
  SummonAltairIntent i;
  i.actorId = "p";
  i.tileX = 6;
  i.tileY = 6;
  // With no altar at the named tile the call returns nothing, not a refusal, and an unknown actor
  // gets the same silence.
  EXPECT_TRUE(world.w->applySummonAltair(i).empty());
  i.actorId = "ghost";
  EXPECT_TRUE(world.w->applySummonAltair(i).empty());
  // Adds a record at 6,6, next to the player, while the altar tile on the map is at 5,5. The
  // record alone is not enough.
  world.w->summonAltairsByFloor.set(land, {items::SummonAltair{6, 6, {kBone}, kCreature, std::nullopt, false}});
  i.actorId = "p";
  i.inventoryIndices = {0};
  EXPECT_EQ(refusal(world.w->applySummonAltair(i)), "notAltarTile");
}

TEST_F(SummonAltarTest, AFloorsAltarsComeFromItsMapDocumentAndABrokenOneChangesNothing) {
  // Removes the fixture's record so that the altar found below can only come from the document.
  world.w->summonAltairsByFloor.erase(land);
  const boost::json::object doc = boost::json::parse(R"({
    "summonAltairs": [{"x": 5, "y": 5, "itemIds": [3101, 3102], "creatureId": 950}],
    "offerAltairs": [{"x": 9, "y": 9, "itemId": 3101, "toFloor": 101, "toX": 1, "toY": 1}]})").as_object();
  loadFloorAltars(*world.w, land, doc);
  ASSERT_TRUE(world.w->summonAltairAt(land, 5, 5));
  EXPECT_EQ(world.w->summonAltairAt(land, 5, 5)->itemIds, (std::vector<int64_t>{kBone, kEmber}));
  ASSERT_TRUE(world.w->offerAltairAt(land, 9, 9));
  // The loaded altar is usable because its position matches the altar tile the fixture put on the
  // map.
  EXPECT_TRUE(first<SummonAltairResultEvent>(summon({0, 1}))->success);

  // The value is an object where a list is expected, which has to throw and not be read as having
  // no altars.
  const boost::json::object broken = boost::json::parse(R"({"summonAltairs": {"x": 1}})").as_object();
  try {
    loadFloorAltars(*world.w, land, broken);
    ADD_FAILURE() << "a summon list that is no list fails the floor";
  } catch (const items::OfferAltarParseError& e) {
    // The message must name the floor, so that a failed load can be traced to its map.
    EXPECT_NE(std::string(e.what()).find("floor " + std::to_string(land)), std::string::npos) << e.what();
  }
  EXPECT_TRUE(world.w->summonAltairAt(land, 5, 5)) << "the floor keeps the altars it had";
  // The broken document does not mention offer altars at all, yet those stay too: the load fails
  // before either table is touched.
  EXPECT_TRUE(world.w->offerAltairAt(land, 9, 9));
}

}  // namespace summon_altar_world_test_detail
