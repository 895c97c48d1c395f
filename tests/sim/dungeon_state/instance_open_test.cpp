/*
 * Opens instances through applyOpenInstance and checks who pays what, which events come back, and
 * which floors, exits and refusals result. An accepted opening puts its InstanceOpenedEvent first
 * in the list; a refusal gives either an empty list or a MoveRejectedEvent with a reason. Class
 * definitions come from short JSON texts, and a second fixture reuses the same helpers with story
 * activity classes. The class, quest and item tables are static, so each test that changes one
 * also puts it back.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <boost/json.hpp>

#include "imports/dungeon_class_import.h"
#include "imports/item_balance.h"
#include "sim/protocol/event_instance.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/event_presence.h"
#include "sim/quests/quest_catalog.h"
#include "sim/world/headless_dungeon_state.h"

#include "dungeon_state_support.h"

using namespace vorthune;

namespace {

using test::kCity;

// Goes through fromJson, so a field left out of the text gets the parser's default. as_object()
// throws if the text is not a JSON object. The parsed value is a temporary that lives until
// fromJson has returned.
DungeonClassDef classFrom(const char* json) { return DungeonClassDef::fromJson(boost::json::parse(json).as_object()); }

class InstanceOpenTest : public ::testing::Test {
 protected:
  // Each class serves a different path: "crypt" has a capacity of 4, "boss" holds its exit back
  // and has a cooldown, "sea" has a tile theme that changes the stair kind, and "hard" demands
  // level 30.
  void SetUp() override {
    saved_ = DungeonClasses::all();
    DungeonClasses::bind({
        classFrom(R"({"id":"crypt","name":"C","maxCapacity":4,"levels":[{"name":"C1","creatureIds":[1,2]}]})"),
        classFrom(R"({"id":"boss","name":"B","bossCreatureId":77,"completionCooldownSeconds":60,
                      "levels":[{"name":"B1","creatureIds":[1]}]})"),
        classFrom(R"({"id":"sea","tileTheme":"north_sea","levels":[{"creatureIds":[1]}]})"),
        classFrom(R"({"id":"hard","minimumLevel":30,"levels":[{"creatureIds":[1]}]})"),
    });
  }
  void TearDown() override { DungeonClasses::bind(saved_); }

  // Places the actor at tile (12, 14) of the city, 16 world units to a tile. Tests compare against
  // this tile when the portal opens where the opener stands.
  HeadlessActor& add(HeadlessDungeonState& w, const std::string& id, int64_t gold) {
    HeadlessActorOptions o;
    o.gold = gold;
    w.addActor(HeadlessActor(id, kCity, 12 * 16, 14 * 16, o));
    return *w.actorState(id);
  }
  // The goldCost of 0 is no more than a claim as well: the world still charges its own fare. The
  // tile (99, 97) takes effect only when a test also sets cityFloorId to kCity.
  static OpenInstanceIntent intent(const std::string& actor, const std::string& classId, int64_t seed,
                                   int64_t levels = 3) {
    OpenInstanceIntent i;
    i.actorId = actor;
    i.classId = classId;
    i.seed = seed;
    i.cityFloorId = 555;  // a client's claim: ignored for a present opener
    i.cityX = 99;
    i.cityY = 97;
    i.levelCount = levels;
    i.goldCost = 0;
    return i;
  }

  std::vector<DungeonClassDef> saved_;
};

// The portal costs what the quest catalogue says, not a price of its own.
TEST_F(InstanceOpenTest, ThePortalCostsTheCataloguesPrice) {
  QuestCatalog::loadFromJsonString(R"({"portalGoldCost": 650, "quests": []})");
  // The destructor also runs when an ASSERT leaves the test early, so the price of 650 cannot
  // reach other tests.
  struct Reset {
    ~Reset() { QuestCatalog::clear(); }
  } reset;
  HeadlessDungeonState w;
  add(w, "p", 800);
  add(w, "poor", 600);
  // 800 - 650 leaves 150. The second actor has 600, enough for the 500 charged when no catalogue
  // is loaded but not for this price.
  const auto events = w.applyOpenInstance(intent("p", "crypt", 7));
  ASSERT_FALSE(events.empty());
  const auto opened = eventAs<InstanceOpenedEvent>(events[0]);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->goldSpent, 650);
  EXPECT_EQ(w.actorState("p")->gold, 150);
  EXPECT_TRUE(w.applyOpenInstance(intent("poor", "crypt", 8)).empty()) << "600 gold does not pay for it";
  EXPECT_EQ(w.actorState("poor")->gold, 600);
}

TEST_F(InstanceOpenTest, OpenChargesThePortalAtTheOpenersTileAndJoinIsFree) {
  HeadlessDungeonState w;
  add(w, "p", 800);
  auto events = w.applyOpenInstance(intent("p", "crypt", 7));
  // The opening, its capacity, then one snapshot per planned monster.
  ASSERT_GE(events.size(), 2u);
  // Everything after the first two events must be a monster snapshot, and each id must already be
  // known to the world, so no client hears of a monster that cannot be looked up.
  for (size_t k = 2; k < events.size(); ++k) {
    auto monster = eventAs<EntitySnapshotEvent>(events[k]);
    ASSERT_TRUE(monster);
    EXPECT_TRUE(w.monster(monster->entityId));
  }
  auto opened = eventAs<InstanceOpenedEvent>(events[0]);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->instanceId, "inst_crypt_7");
  EXPECT_EQ(opened->floorIds, (std::vector<int64_t>{-1000, -1001, -1002}));
  EXPECT_EQ(opened->cityFloorId, kCity);
  EXPECT_EQ(opened->cityX, 12);
  // With no quest catalogue loaded the fare is 500, which leaves 300 of the 800 gold.
  EXPECT_EQ(opened->goldSpent, 500);
  EXPECT_EQ(opened->actorId, "p");
  EXPECT_EQ(opened->maxCapacity, 4);
  EXPECT_TRUE(eventAs<InstanceCapacityChangedEvent>(events[1]));
  EXPECT_EQ(w.actorState("p")->gold, 300);
  EXPECT_EQ(w.focusedShardId, "inst_crypt_7");
  // The obstacle layers of all three floors exist as soon as the instance is open, before anyone
  // travels in.
  for (int64_t f : opened->floorIds) EXPECT_NE(w.floorObstacles(f), nullptr);

  // The portal travel now leads in.
  TravelIntent in;
  in.actorId = "p";
  in.floorId = -1000;
  auto travel = w.applyTravel(in);
  ASSERT_FALSE(travel.empty());
  EXPECT_EQ(eventAs<TravelEvent>(travel[0])->floorId, -1000);

  add(w, "q", 800);
  // The same class and seed give the same id, inst_crypt_7, so this is a join and not a second
  // opening. It costs nothing, and the event carries no actorId.
  events = w.applyOpenInstance(intent("q", "crypt", 7));
  opened = eventAs<InstanceOpenedEvent>(events.at(0));
  EXPECT_EQ(opened->goldSpent, 0);
  EXPECT_FALSE(opened->actorId);
  EXPECT_EQ(w.actorState("q")->gold, 800);
  EXPECT_EQ(w.instanceShards.size(), 1u);

  // A second instance beside it takes the next block.
  events = w.applyOpenInstance(intent("q", "crypt", 8, 2));
  // The first instance uses only -1000 to -1002, yet the next one starts at -1016. Floor numbers
  // are handed out in blocks of 16, however few levels an instance has.
  EXPECT_EQ(eventAs<InstanceOpenedEvent>(events.at(0))->floorIds, (std::vector<int64_t>{-1016, -1017}));
}

// An entrance the quest board opens at the city's ritual site stands there
// in the simulation too, so the opener walks over and steps in through it.
TEST_F(InstanceOpenTest, AnEntranceOpenedInTheCityStandsAtTheRitualSite) {
  HeadlessDungeonState w;
  add(w, "p", 800);  // by the board, at (12, 14)
  OpenInstanceIntent open = intent("p", "crypt", 7);
  // Naming the city's own floor makes the tile in the intent count. With the helper's 555 the
  // portal would stand on the opener's tile instead.
  open.cityFloorId = kCity;
  auto opened = eventAs<InstanceOpenedEvent>(w.applyOpenInstance(open).at(0));
  ASSERT_TRUE(opened);
  EXPECT_EQ((FloorTile{opened->cityFloorId, opened->cityX, opened->cityY}), (FloorTile{kCity, 99, 97}));
  TravelIntent in;
  in.actorId = "p";
  in.floorId = -1000;
  // Sets the position directly, without walking, and then asks to travel. An empty event list
  // counts as not having entered.
  auto enteredFrom = [&](int64_t x, int64_t y) {
    w.actorState("p")->worldX = double(x * 16);
    w.actorState("p")->worldY = double(y * 16);
    const SimEvents events = w.applyTravel(in);
    const auto travel = events.empty() ? nullptr : eventAs<TravelEvent>(events.front());
    return travel && travel->floorId == -1000;
  };
  // The failing attempt has to come first: once the travel succeeds, "p" is no longer on the city
  // floor.
  EXPECT_FALSE(enteredFrom(12, 14)) << "the opener's old tile is no portal";
  EXPECT_TRUE(enteredFrom(99, 97));
}

TEST_F(InstanceOpenTest, SilentAndReasonedRefusals) {
  HeadlessDungeonState w;
  add(w, "poor", 499);
  // 499 is one short of the fare of 500. The refusal sends no event and leaves both the gold and
  // the shard list untouched.
  EXPECT_TRUE(w.applyOpenInstance(intent("poor", "crypt", 1)).empty());
  EXPECT_EQ(w.actorState("poor")->gold, 499);
  EXPECT_TRUE(w.instanceShards.empty());
  EXPECT_TRUE(w.applyOpenInstance(intent("nobody", "crypt", 1)).empty());
  add(w, "rich", 5000);
  EXPECT_TRUE(w.applyOpenInstance(intent("rich", "missing", 1)).empty());

  // Unlike a missing class or too little gold, a level that is too low is explained, and the
  // reason carries the required level after the colon.
  auto events = w.applyOpenInstance(intent("rich", "hard", 1));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(eventAs<MoveRejectedEvent>(events[0])->reason, "level_required:30");

  // The cooldown is written straight into the map, so no boss has to be killed first.
  w.completionCooldowns.set("boss", 30);
  events = w.applyOpenInstance(intent("rich", "boss", 1));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(eventAs<MoveRejectedEvent>(events[0])->reason, "instance_cooldown");
  // Three refusals in a row, for an unknown class, the level and the cooldown, have taken nothing.
  EXPECT_EQ(w.actorState("rich")->gold, 5000);
}

TEST_F(InstanceOpenTest, ExitLinksAndStairKinds) {
  HeadlessDungeonState w;
  add(w, "p", 5000);
  w.applyOpenInstance(intent("p", "boss", 3, 2));
  HeadlessInstanceShard& boss = *w.shardById("inst_boss_3");
  // A class with a boss starts without its way back to the city; the link is kept on the shard
  // until it is revealed.
  ASSERT_TRUE(boss.pendingExitLink);
  const int64_t deepest = boss.shard.floorIds.back();
  for (const auto& l : w.stairsOnFloor(deepest)) EXPECT_NE(l.toFloor, kCity);
  // Revealing moves the link onto the deepest floor, where it is added as the last one, and clears
  // the pending slot so that it cannot be added twice.
  w.revealPendingInstanceExit(boss);
  EXPECT_FALSE(boss.pendingExitLink);
  const auto links = w.stairsOnFloor(deepest);
  ASSERT_FALSE(links.empty());
  EXPECT_EQ(links.back().toFloor, kCity);
  EXPECT_EQ(links.back().kind, "teleport");
  EXPECT_EQ(w.stairsOnFloor(boss.shard.floorIds.front()).at(0).kind, "stair");

  // The "boss" instance has the same opener and was never entered, so this opening may drop it
  // (see OpenersUnenteredInstanceIsDroppedSilently). Do not read the boss reference below this
  // line.
  w.applyOpenInstance(intent("p", "sea", 3, 2));
  const HeadlessInstanceShard& sea = *w.shardById("inst_sea_3");
  EXPECT_FALSE(sea.pendingExitLink);  // no boss: the exit stands from the start
  EXPECT_EQ(w.stairsOnFloor(sea.shard.floorIds.front()).at(0).kind, "teleport");
  EXPECT_EQ(w.stairsOnFloor(sea.shard.floorIds.back()).back().toFloor, kCity);
}

TEST_F(InstanceOpenTest, OpenersUnenteredInstanceIsDroppedSilently) {
  HeadlessDungeonState w;
  add(w, "p", 5000);
  w.applyOpenInstance(intent("p", "crypt", 1, 2));
  // The first instance was never entered, so its opener's next opening replaces it. No
  // InstanceClosedEvent is sent for it.
  auto events = w.applyOpenInstance(intent("p", "crypt", 2, 2));
  for (const auto& e : events) EXPECT_FALSE(eventAs<InstanceClosedEvent>(e));
  EXPECT_EQ(w.instanceShards.keys(), (std::vector<std::string>{"inst_crypt_2"}));
  // The old instance is dropped before floors are assigned, so the new one gets the freed block at
  // -1000 and not the next one at -1016.
  EXPECT_EQ(w.shardById("inst_crypt_2")->shard.floorIds.front(), -1000);
}

TEST_F(InstanceOpenTest, SameSeedSameFloorsAndRestore) {
  HeadlessDungeonState a, b;
  HeadlessDungeonState::Activation act;
  act.cityFloorId = kCity;
  act.classId = "crypt";
  act.levelCount = 3;
  act.seed = 42;
  a.activateGeneratedInstance(act);
  // These values are set only after the first world has been activated. They describe a saved run
  // and reach just the restoring world, so the floors must match from class, level count and seed
  // alone.
  act.bossKilled = true;
  act.playersInside = 99;
  act.timeoutRemainingSeconds = 1e9;
  b.restoreInstanceMetadata(act);
  const HeadlessInstanceShard& sa = *a.shardById("inst_crypt_42");
  const HeadlessInstanceShard& sb = *b.shardById("inst_crypt_42");
  EXPECT_EQ(sa.generated->entranceStart, sb.generated->entranceStart);
  for (int64_t f : sa.shard.floorIds) {
    const ObstacleLayer* la = a.floorObstacles(f);
    const ObstacleLayer* lb = b.floorObstacles(f);
    ASSERT_TRUE(la && lb);
    // Compares the 20 by 20 tiles in the corner of each floor, not the whole map.
    for (int64_t y = 0; y < 20; ++y)
      for (int64_t x = 0; x < 20; ++x) EXPECT_EQ(la->isWalkable(x, y), lb->isWalkable(x, y));
  }
  // The saved 99 players are cut to the class capacity of 4.
  EXPECT_EQ(sb.state().playersInside, 4);
  EXPECT_TRUE(sb.state().bossKilled);
  EXPECT_EQ(sb.state().remainingSeconds, static_cast<double>(sb.state().timeLimitSeconds));  // clamped to the limit
  EXPECT_FALSE(sb.shard.openedByActorId);

  // Restoring an unknown class throws, whereas applyOpenInstance answers the same mistake with an
  // empty list.
  act.classId = "missing";
  EXPECT_THROW(b.restoreInstanceMetadata(act), InstanceArgumentError);
}

}  // namespace

namespace {

// The story activities open through the same door: a giver's cooldown, the
// one entry item, and their own floor count.
class StoryActivityOpenTest : public InstanceOpenTest {
 protected:
  // Replaces the base SetUp without calling it, so it has to fill saved_ itself; the inherited
  // TearDown restores from that field.
  void SetUp() override {
    saved_ = DungeonClasses::all();
    DungeonClasses::bind({
        classFrom(R"({"id":"kemet_scarab_hive","levels":[{"creatureIds":[1]},{"creatureIds":[1]},{"creatureIds":[1]},
                      {"creatureIds":[1]}]})"),
        classFrom(R"({"id":"kemet_jackal_warrens","levels":[{"creatureIds":[1]}]})"),
        classFrom(R"({"id":"plague_bat_cave","levels":[{"creatureIds":[1]}]})"),
        classFrom(R"({"id":"crypt","levels":[{"creatureIds":[1]}]})"),
    });
  }
  // Returns the reason of the first rejection in the list, which also lets a failed assertion
  // print why an opening was refused.
  static std::string refusal(const SimEvents& events) {
    for (const SimEventPtr& e : events)
      if (auto r = eventAs<MoveRejectedEvent>(e)) return r->reason;
    return "";
  }
};

TEST_F(StoryActivityOpenTest, AGiversActivitiesWaitOutItsCooldownOthersDoNot) {
  HeadlessDungeonState w;
  HeadlessActor& p = add(w, "p", 600);
  // This is the entry item of the bat cave opened further down; without it that opening would fail
  // with activity_item_required and not test the cooldown.
  p.inventory.push_back(HeadlessInventoryEntry{.itemClassId = 9655, .count = 1});
  const SimEvents hive = w.applyOpenInstance(intent("p", "kemet_scarab_hive", 1, 2));
  const auto opened = eventAs<InstanceOpenedEvent>(hive.at(0));
  ASSERT_TRUE(opened) << refusal(hive);
  EXPECT_EQ(opened->levelCount, 4) << "a story activity builds its own levels, whatever was asked";
  EXPECT_EQ(opened->goldSpent, 0);
  ASSERT_TRUE(p.activityStartedAtByGiver.find("neferkhet"));
  EXPECT_FALSE(p.activityStartedAtByGiver.find("zezavu")) << "only the hive's giver waits";

  // The warrens have not been opened before. They are refused because they share their giver with
  // the hive, and the start time is kept per giver, not per class.
  EXPECT_EQ(refusal(w.applyOpenInstance(intent("p", "kemet_jackal_warrens", 2))), "activity_cooldown");
  EXPECT_TRUE(eventAs<InstanceOpenedEvent>(w.applyOpenInstance(intent("p", "kemet_scarab_hive", 1)).at(0)))
      << "joining the open hive is no new start";
  EXPECT_TRUE(eventAs<InstanceOpenedEvent>(w.applyOpenInstance(intent("p", "plague_bat_cave", 3)).at(0)))
      << "Zezavu's activities stay open";
  EXPECT_TRUE(eventAs<InstanceOpenedEvent>(w.applyOpenInstance(intent("p", "crypt", 4)).at(0)))
      << "no ordinary dungeon waits";
  // 600 - 500 for the crypt leaves 100; the hive, joining it and the bat cave were free.
  EXPECT_EQ(p.gold, 100) << "the story activities cost nothing, the crypt its portal";
}

TEST_F(StoryActivityOpenTest, TheBatCaveTakesItsEntryItemOnce) {
  HeadlessDungeonState w;
  HeadlessActor& p = add(w, "p", 0);
  EXPECT_EQ(refusal(w.applyOpenInstance(intent("p", "plague_bat_cave", 1))), "activity_item_required");
  EXPECT_FALSE(p.activityStartedAtByGiver.find("zezavu")) << "a refusal starts no cooldown";
  p.inventory.push_back(HeadlessInventoryEntry{.itemClassId = 9655, .count = 1});
  // The same seed can be tried again at once, because the refusal above recorded no start time for
  // the giver.
  const SimEvents events = w.applyOpenInstance(intent("p", "plague_bat_cave", 1));
  ASSERT_TRUE(eventAs<InstanceOpenedEvent>(events.at(0))) << refusal(events);
  EXPECT_TRUE(p.inventory.empty()) << "the last one takes its row";
  // The bag event has no fixed place in the list, so it is searched for by type.
  const auto bag = std::find_if(events.begin(), events.end(),
                                [](const SimEventPtr& e) { return eventAs<EquipmentChangedEvent>(e) != nullptr; });
  ASSERT_NE(bag, events.end());
  EXPECT_TRUE(eventAs<EquipmentChangedEvent>(*bag)->inventory.empty());
}

// A dungeon scroll read to open the portal pays for it: the world takes one
// from the opener's bag (and says so with the bag) and no gold. A scroll the
// actor does not hold, or one of another dungeon, pays nothing: the fare
// stands and the bag is left as it is. Joining the open instance with one
// spends it too.
TEST_F(InstanceOpenTest, AScrollReadPaysForThePortalWithItself) {
  constexpr int64_t kCryptScroll = 990100, kSeaScroll = 990101;
  // These rows tell the world which class each scroll opens. The table is static, so they remain
  // until the Reset below erases them.
  for (auto [id, opens] : {std::pair{kCryptScroll, "crypt"}, std::pair{kSeaScroll, "sea"}}) {
    ItemBalanceEntry row;
    row.id = id;
    row.kind = ItemKind::scroll;
    row.opensInstance = opens;
    ItemBalanceData::byId().set(id, row);
  }
  struct Reset {
    // The literals must stay equal to kCryptScroll and kSeaScroll above, or the rows would leak
    // into other tests.
    ~Reset() {
      ItemBalanceData::byId().erase(990100);
      ItemBalanceData::byId().erase(990101);
    }
  } reset;
  struct Case {
    const char* name;
    std::optional<int64_t> named;  // the scroll the intent names
    int64_t held;                  // what the bag holds, two of it
    int64_t goldAfter, scrollsAfter;
  };
  // Only the first case spends a scroll: gold stays at 800 and two scrolls become one. In the
  // other three the fare of 500 leaves 300 gold and both scrolls.
  const Case cases[] = {
      {"its own scroll", kCryptScroll, kCryptScroll, 800, 1},
      {"a scroll not held", kCryptScroll, kSeaScroll, 300, 2},
      {"another dungeon's scroll", kSeaScroll, kSeaScroll, 300, 2},
      {"no scroll named", std::nullopt, kCryptScroll, 300, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each case keeps seed 7 an opening; in a shared world the second case would
    // merely join.
    HeadlessDungeonState w;
    HeadlessActor& p = add(w, "p", 800);
    p.inventory.push_back(HeadlessInventoryEntry{.itemClassId = c.held, .count = 2});
    OpenInstanceIntent open = intent("p", "crypt", 7);
    open.scrollItemClassId = c.named;
    const SimEvents events = w.applyOpenInstance(open);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(eventAs<InstanceOpenedEvent>(events[0])->goldSpent, 800 - c.goldAfter);
    EXPECT_EQ(w.actorState("p")->gold, c.goldAfter);
    ASSERT_EQ(w.actorState("p")->inventory.size(), 1u);
    EXPECT_EQ(w.actorState("p")->inventory[0].count, c.scrollsAfter);
    const bool bagSent = std::any_of(events.begin(), events.end(),
                                     [](const SimEventPtr& e) { return eventAs<EquipmentChangedEvent>(e) != nullptr; });
    // The bag is sent exactly when a scroll was taken from it; a plain gold payment sends none.
    EXPECT_EQ(bagSent, c.scrollsAfter == 1);
  }

  HeadlessDungeonState w;
  add(w, "p", 800);
  ASSERT_FALSE(w.applyOpenInstance(intent("p", "crypt", 7)).empty());
  // 100 gold would not pay a fare, and none is asked for a join. The scroll is spent all the same,
  // and as the last one it takes its row with it.
  HeadlessActor& q = add(w, "q", 100);
  q.inventory.push_back(HeadlessInventoryEntry{.itemClassId = kCryptScroll, .count = 1});
  OpenInstanceIntent join = intent("q", "crypt", 7);
  join.scrollItemClassId = kCryptScroll;
  ASSERT_FALSE(w.applyOpenInstance(join).empty());
  EXPECT_TRUE(w.actorState("q")->inventory.empty()) << "the joining reader's scroll is spent";
  EXPECT_EQ(w.actorState("q")->gold, 100);
}

}  // namespace
