// Wild spawns of a world without a client spawner: filled from the floor's
// zones when a player arrives, respawned on their home tile after the
// cooldown, which counts only while the floor is watched; a zone document
// naming a creature the catalogue lacks stops the world from being built.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include "imports/creature_balance.h"
#include "sim/quests/quest_import.h"
#include "net/server/coop_world_fixture.h"
#include "sim/monsters/wild_spawns.h"
#include "sim/protocol/event_presence.h"
#include "sim/server/coop_world_dungeon.h"
#include "sim/step/headless_world_sim_harness.h"
#include "sim/world/headless_dungeon_state.h"

using namespace vorthune;
namespace bj = boost::json;

namespace wild_spawns_test {

constexpr int64_t kFloor = 101;
constexpr int kSide = 24;

struct WildSpawnsTest : ::testing::Test {
  void SetUp() override {
    CreatureBalanceData::loadFromDecoded(
        bj::parse(R"({"creatures":[{"id":5,"class_name":"rat","hp":20,"experience":3}]})"));
  }
  void TearDown() override { CreatureBalanceData::loadFromDecoded(bj::parse(R"({"creatures":[]})")); }

  // One open floor: the left half zone 0, the right half zone 1 (no
  // creature at that index: left empty), a start tile and a stair.
  static CoopWorldContent world(const std::string& roster, const std::string& spawns = "[]") {
    bj::array zones;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) zones.emplace_back(x < kSide / 2 ? 0 : 1);
    const std::string registry = R"({"floors":[{"id":101,"map":"m.json","zones":"z.json","creatures":)" + roster +
                                 R"(,"start":{"x":3,"y":3},"stairs":[{"x":5,"y":20,"dir":"up","toFloor":100,"toX":1,"toY":1}]}]})";
    const std::string zoneDoc = bj::serialize(bj::object{
        {"width", kSide}, {"height", kSide}, {"zones", zones}, {"spawns", bj::parse(spawns)}});
    return CoopWorldContent::fromFiles(registry,
                                       {{"m.json", coop_world_fixture::openMapText(kSide)}, {"z.json", zoneDoc}});
  }
  static std::vector<int64_t> snapshotIds(const SimEvents& events) {
    std::vector<int64_t> ids;
    for (const auto& e : events)
      if (const auto s = eventAs<EntitySnapshotEvent>(e)) ids.push_back(s->entityId);
    return ids;
  }
};

TEST_F(WildSpawnsTest, AFloorFillsWhenAPlayerArrivesClearOfHimTheStartAndTheStairs) {
  auto w = createCoopDungeon(world("[5]"), nullptr);
  HeadlessWorldSimHarness harness(*w);
  for (int i = 0; i < 10; ++i) (void)harness.tickStep(0.05);
  EXPECT_TRUE(w->monstersOnFloor(kFloor).empty()) << "an empty floor waits for its first player";

  w->addActor(HeadlessActor("A", kFloor, 6 * 16 + 8, 8 * 16 + 8));
  std::vector<int64_t> ids;
  for (int i = 0; i < 5 && ids.empty(); ++i) ids = snapshotIds(harness.tickStep(0.05));
  ASSERT_EQ(ids.size(), 6u) << "six of the roster's creature in its zone";
  std::set<std::pair<int64_t, int64_t>> tiles;
  for (int64_t id : ids) {
    const HeadlessMonsterSnapshot* m = w->monster(id);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->spriteId, 5);
    const int64_t x = int64_t(m->worldX) / 16, y = int64_t(m->worldY) / 16;
    tiles.insert({x, y});
    EXPECT_LT(x, kSide / 2) << "zone 0 only";
    EXPECT_GT(std::max(std::abs(x - 6), std::abs(y - 8)), 4) << x << "," << y;
    EXPECT_FALSE(x == 3 && y == 3);
    EXPECT_FALSE(x == 5 && y == 20);
  }
  EXPECT_EQ(tiles.size(), 6u);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(snapshotIds(harness.tickStep(0.05)).empty()) << "filled once";
}

TEST_F(WildSpawnsTest, ADeadMonsterReturnsHomeAfterItsCooldownCountedOnlyWhileWatched) {
  auto w = createCoopDungeon(world("[5]"), nullptr);
  const std::map<int64_t, TileXY> watched{{kFloor, {6, 8}}}, none;
  const std::vector<int64_t> ids = snapshotIds(w->wildSpawns.tick(*w, watched, 0.05));
  ASSERT_EQ(ids.size(), 6u);
  const HeadlessMonsterSnapshot home = *w->monster(ids[0]);
  w->applyMonsterDamage(ids[0], 1000);
  ASSERT_FALSE(w->monster(ids[0])->alive);
  // Nobody on the floor: the wait does not run however long it is.
  EXPECT_TRUE(w->wildSpawns.tick(*w, none, 10'000).empty());
  EXPECT_TRUE(w->wildSpawns.tick(*w, watched, 0.05).empty()) << "the death is seen: the wait starts";
  EXPECT_TRUE(w->wildSpawns.tick(*w, watched, 69.9).empty()) << "at least 70 s";
  EXPECT_TRUE(w->wildSpawns.tick(*w, none, 10'000).empty());
  const std::vector<int64_t> back = snapshotIds(w->wildSpawns.tick(*w, watched, 20.2));
  ASSERT_EQ(back.size(), 1u) << "at most 90 s";
  const HeadlessMonsterSnapshot* again = w->monster(back[0]);
  EXPECT_NE(back[0], ids[0]);
  EXPECT_TRUE(again->alive);
  EXPECT_EQ(again->spriteId, 5);
  EXPECT_EQ(again->worldX, home.worldX);
  EXPECT_EQ(again->worldY, home.worldY);
  EXPECT_TRUE(w->wildSpawns.tick(*w, watched, 100).empty()) << "the others lived on";
}

// Each world made reads its map and zones again (nothing of their text is
// held between worlds): a second world fills its floor as the first did, and
// one made after the map went missing is refused with the file's name.
TEST_F(WildSpawnsTest, AWorldMadeAgainReadsItsFilesAfreshAndFillsTheSame) {
  CoopWorldContent content = world("[5]");
  std::map<std::string, int> reads;
  bool mapGone = false;
  content.readFile = [inner = content.readFile, &reads, &mapGone](const std::string& path) {
    ++reads[path];
    return mapGone && path == "m.json" ? std::nullopt : inner(path);
  };
  const std::map<int64_t, TileXY> watched{{kFloor, {6, 8}}};
  auto homes = [&](HeadlessDungeonState& w) {
    std::set<std::pair<double, double>> at;
    for (int64_t id : snapshotIds(w.wildSpawns.tick(w, watched, 0.05)))
      at.insert({w.monster(id)->worldX, w.monster(id)->worldY});
    return at;
  };
  auto first = createCoopDungeon(content, nullptr);
  auto second = createCoopDungeon(content, nullptr);
  EXPECT_EQ((std::map<std::string, int>{{"m.json", 2}, {"z.json", 2}}), reads);
  const auto homesFirst = homes(*first);
  EXPECT_EQ(homesFirst.size(), 6u);
  EXPECT_EQ(homes(*second), homesFirst);
  EXPECT_EQ(second->wildSpawns.zonesOf(kFloor)->zoneAt(kSide - 1, 0), 1);
  EXPECT_TRUE(second->canWalkTile(kFloor, 3, 3));

  mapGone = true;
  try {
    createCoopDungeon(content, nullptr);
    FAIL() << "a world without its map was made";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Missing world file: m.json");
  }
}

TEST_F(WildSpawnsTest, AZoneNamingAMissingCreatureIsRefusedWithItsId) {
  struct Case {
    const char* what;
    std::string roster, spawns;
  } cases[] = {
      {"the roster", "[5,77]", "[]"},
      {"a spawn node", "[5]", R"([{"x":2,"y":2,"creatureId":77}])"},
  };
  for (const Case& c : cases) {
    try {
      (void)createCoopDungeon(world(c.roster, c.spawns), nullptr);
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Spawn zones of floor 101 (z.json) name a missing creature: 77") << c.what;
    }
  }
}

}  // namespace wild_spawns_test
