// The solo spawner: progressive zone spawns, spawn nodes, carried-over
// cooldowns, the frame budget, spawn groups and out-of-season recalls.
#include <gtest/gtest.h>

#include <map>

#include "components/game/creatures/wild_monster_spawner.h"
#include "creature_fixture.h"
#include "sim/monsters/spawn_nodes.h"

using namespace vorthune;
using namespace vorthune::creature_test;

namespace {

// The spawner's world as a test sets it: its clock, one roster for every
// floor, the catalogue's two creatures and a season switch.
struct SpawnWorld final : WildSpawnWorld {
  int64_t nowMs = 1'000'000;
  // The ids have to match the fixture's catalogue, because an id missing there answers with a null
  // creature.
  std::vector<int64_t> roster{11, 12};
  std::map<int64_t, const CreatureData*> catalogue;
  bool winter = true;
  int64_t nowEpochMs() const override { return nowMs; }
  std::vector<int64_t> floorRoster(int64_t) const override { return roster; }
  const CreatureData* creature(int64_t id) const override {
    const auto it = catalogue.find(id);
    return it == catalogue.end() ? nullptr : it->second;
  }
  // A node without an event is always in season. Any event name, whatever it says, follows the one
  // switch.
  bool inSeason(const std::optional<std::string>& event) const override { return !event || winter; }
};

struct SpawnFixture : ::testing::Test {
  CreatureFloor f{20, 20};
  CreatureData rat, bat;
  SpawnWorld spawnWorld;
  std::unique_ptr<WildMonsterSpawner> spawner;
  bool authority = true;
  std::optional<int64_t> viewed = 1;
  // A fixed seed makes the random picks the same in each run.
  Rng rng{7};

  void SetUp() override {
    rat.row.id = 11;
    rat.row.className = "rat";
    bat.row.id = 12;
    bat.row.className = "bat";
    // The lambdas read the fixture's fields at each call, so a test can change the authority or
    // the viewed floor halfway through.
    f.creatureWorld->on.isSimAuthority = [this] { return authority; };
    f.creatureWorld->on.viewFloorId = [this] { return viewed; };
    spawnWorld.catalogue = {{11, &rat}, {12, &bat}};
    spawner = std::make_unique<WildMonsterSpawner>(f.world.get(), *f.creatures, spawnWorld, &rng);
    // The zone cache is shared by the whole process. Resetting it before and after keeps one
    // test's zones from being found by the next.
    ZoneCache::reset();
  }
  void TearDown() override {
    ZoneCache::reset();
  }
  // Zone 0 on the left half, zone 1 on the right.
  void halves() {
    // Cells are stored row by row, so (x, y) is at x + y * 20.
    std::vector<int64_t> zones(400);
    for (int64_t y = 0; y < 20; ++y)
      for (int64_t x = 0; x < 20; ++x) zones[size_t(x + y * 20)] = x < 10 ? 0 : 1;
    // loadZones is given the key alone, so the zones have to be in the cache before it is called.
    ZoneCache::put("z", 20, 20, zones);
    spawner->loadZones("z");
  }
  int64_t monstersOnFloor() const {
    int64_t n = 0;
    for (const auto& c : f.creatures->members()) n += c->kind() == CreatureKind::monster;
    return n;
  }
};

TEST_F(SpawnFixture, AQueueOfTenPlacesFourFourTwo) {
  halves();
  // Pixel (160, 160) is tile (10, 10), the centre of the floor. Five for each of the two zones
  // make the queue of ten.
  spawner->spawnProgressive({160, 160}, 5, {}, 1, false, 0);
  ASSERT_EQ(spawner->queue().size(), 10u);
  std::vector<int64_t> placed;
  for (int i = 0; i < 3; ++i) {
    spawner->update(0.016);
    // These are running totals. An update places at most four, so the steps of 4, 4 and 2 show as
    // 4, 8 and 10.
    placed.push_back(monstersOnFloor());
  }
  EXPECT_EQ(placed, (std::vector<int64_t>{4, 8, 10}));
  // Each got a net id and none stands within 4 tiles of the centre.
  for (const auto& c : f.creatures->members()) {
    EXPECT_TRUE(c->netEntityId);
    // The distance is the larger of the two axis distances, so the empty area round the centre is
    // a square.
    EXPECT_GT(std::max(std::abs(c->gridPosition.x() - 10), std::abs(c->gridPosition.y() - 10)), 4);
  }
}

TEST_F(SpawnFixture, TopUpCountsTheWildMonstersAlreadyThere) {
  halves();
  for (int64_t i = 0; i < 2; ++i) {
    auto m = Monster::fromData(rat, f.creatures.get(), f.world.get(), 1, 1 + i);
    // The floor id has to be set for the rats to count towards floor 1. Both stand in zone 0.
    m->simFloorId(1);
    f.creatures->addCreature(m);
  }
  spawner->spawnProgressive({160, 160}, 5, {{0, 0}}, 1, true, 0);
  int64_t zone0 = 0;
  for (const auto& r : spawner->queue()) {
    zone0 += r.col < 10;
    EXPECT_FALSE(r.col == 0 && r.row == 0);  // reserved
  }
  // The target of 5 less the 2 rats already there leaves 3. The queue is read before any update
  // has taken requests from it.
  EXPECT_EQ(zone0, 3);
}

TEST_F(SpawnFixture, SwarmsPickTheRequestedCountWithoutRepeats) {
  std::vector<std::pair<int64_t, int64_t>> tiles;
  for (int64_t x = 0; x < 12; ++x)
    for (int64_t y = 0; y < 12; ++y) tiles.push_back({x, y});
  for (double t : {0.06, 0.5, 1.0}) {
    auto picks = spawner->_pickSwarmSpawns(tiles, 9, t);
    std::set<std::pair<int64_t, int64_t>> unique(picks.begin(), picks.end());
    EXPECT_EQ(picks.size(), 9u) << t;
    // The size alone would also be right if a tile came up twice, so the set has to reach nine as
    // well.
    EXPECT_EQ(unique.size(), 9u) << t;
  }
  // Asking for more than there are tiles gives each tile once, not repeats and not an endless
  // search.
  EXPECT_EQ(spawner->_pickScatteredSpawns({{1, 1}, {2, 2}}, 5).size(), 2u);
}

TEST_F(SpawnFixture, WithoutTheAuthorityNothingSpawns) {
  authority = false;
  halves();
  spawner->spawnProgressive({160, 160}, 5, {}, 1, false, 0);
  spawner->update(0.016);
  spawner->spawnFromNodes(1);
  EXPECT_EQ(monstersOnFloor(), 0);
}

TEST_F(SpawnFixture, NodeKeysAndTheirCooldowns) {
  ZoneCache::put("a", 1, 1, {0});
  // The cache takes zones but no nodes through put, and find returns a const entry, so the test
  // writes the nodes through a cast. The last number of a node is its cooldown in seconds.
  const_cast<CachedZones*>(ZoneCache::find("a"))->spawnNodes = {{1, 1, 11, 30}, {2, 2, 11, 40}, {3, 3, 11, 50},
                                                                 {4, 4, 11, 80}};
  // A key is the floor id, a colon and the node's index from 0, so "12:3" is the fourth node with
  // its 80 s. Index 4 is one past the end and gives no value, like the malformed keys.
  EXPECT_EQ(WildMonsterSpawner::cooldownForNodeKey("12:3", "a"), 80);
  for (const char* bad : {"12:3:1", "12:x", "12:4", "12:", "12:-1"})
    EXPECT_FALSE(WildMonsterSpawner::cooldownForNodeKey(bad, "a")) << bad;
  EXPECT_FALSE(WildMonsterSpawner::cooldownForNodeKey("12:3", "not cached"));
  EXPECT_THROW(ZoneCache::load("proc://x/zones/0.json"), std::logic_error);
}

TEST_F(SpawnFixture, ACarriedOverDeadlineHoldsTheNodeUntilItPasses) {
  // Zone -1 everywhere leaves no cell in a zone, so the monsters counted here come from the node.
  ZoneCache::put("n", 20, 20, std::vector<int64_t>(400, -1));
  const_cast<CachedZones*>(ZoneCache::find("n"))->spawnNodes = {{3, 3, 11, 80}};
  spawner->loadZones("n");
  SavedMonsterWorld saved;
  saved.pendingRespawns = {{"1:0", 30}};
  // Saved and loaded at the same moment, so no time away is taken off and the full 30 s remain.
  saved.savedAtEpochMs = spawnWorld.nowMs;
  spawner->carryover.load(saved, spawnWorld.nowMs);
  spawner->spawnFromNodes(1);
  EXPECT_EQ(monstersOnFloor(), 0);
  // The wait is counted down by the seconds passed to update, as the world's clock stands still
  // here: 29 s are too few, and 30.5 s are enough.
  spawner->update(29);
  EXPECT_EQ(monstersOnFloor(), 0);
  spawner->update(1.5);
  ASSERT_EQ(monstersOnFloor(), 1);
  auto& m = static_cast<Monster&>(*f.creatures->members()[0]);
  EXPECT_EQ(m.spawnNodeKey, "1:0");
  // The key is held: a second pass spawns nothing more.
  spawner->spawnFromNodes(1);
  EXPECT_EQ(monstersOnFloor(), 1);
}

TEST_F(SpawnFixture, ADeadNodeMonsterComesBackAfterItsCooldownAsAFreshBody) {
  ZoneCache::put("n", 20, 20, std::vector<int64_t>(400, -1));
  const_cast<CachedZones*>(ZoneCache::find("n"))->spawnNodes = {{3, 3, 11, 80}};
  spawner->loadZones("n");
  spawner->spawnFromNodes(1);
  ASSERT_EQ(monstersOnFloor(), 1);
  // Only the manager holds the dying monster: its death must not free it
  // while the death still runs.
  Monster* first = static_cast<Monster*>(f.creatures->members()[0].get());
  first->bridge().beginDeath();
  EXPECT_EQ(monstersOnFloor(), 0);
  EXPECT_EQ(spawner->pendingNodeCooldowns(spawnWorld.nowMs).size(), 1u);
  viewed = 2;  // away: the timer keeps counting
  // 90 s are more than the cooldown of 80 s, so the wait ends while another floor is in view. The
  // monster appears with the first update after the return.
  spawner->update(90);
  EXPECT_EQ(monstersOnFloor(), 0);
  viewed = 1;
  spawner->update(0.016);
  ASSERT_EQ(monstersOnFloor(), 1);
  auto back = std::static_pointer_cast<Monster>(f.creatures->members()[0]);
  EXPECT_FALSE(back->dead());  // a fresh body, not the dead one
  EXPECT_EQ(back->hitPoints, back->maxHitPoints);
  EXPECT_EQ(back->spawnNodeKey, "1:0");
  EXPECT_EQ(back->gridPosition, GridPosition::fromXY(3, 3));
}

TEST_F(SpawnFixture, OutOfSeasonNodesAreRecalledAtOnceThenEveryMinute) {
  ZoneCache::put("n", 20, 20, std::vector<int64_t>(400, -1));
  auto* z = const_cast<CachedZones*>(ZoneCache::find("n"));
  z->spawnNodes = {{3, 3, 11, 80}};
  z->spawnNodes[0].event = "winter";
  spawner->loadZones("n");
  spawner->spawnFromNodes(1);
  ASSERT_EQ(monstersOnFloor(), 1);
  spawnWorld.winter = false;
  spawner->update(0.016);  // the first update recalls
  EXPECT_EQ(monstersOnFloor(), 0);
  spawnWorld.winter = true;
  // The recall started the node's cooldown of 80 s, so being in season again is not enough at 59
  // s. The next 30 s bring it to 89.
  spawner->update(59);  // respawn waits out its cooldown
  EXPECT_EQ(monstersOnFloor(), 0);
  spawner->update(30);
  EXPECT_EQ(monstersOnFloor(), 1);
}

TEST(ZoneFiles, BrokenDocumentsAreErrorsAndNumbersAreHeld) {
  EXPECT_THROW(ZoneCache::parse("[1,2"), std::runtime_error);
  // Fractions are cut off, so 2.9 becomes 2. Cells missing from the list are filled with -1, no
  // zone: 2 x 2 gives four of them.
  const CachedZones z = ZoneCache::parse(R"({"width": 2.9, "height": 2, "zones": []})");
  EXPECT_EQ(z.width, 2);
  EXPECT_EQ(z.zones, std::vector<SpawnZones::Zone>(4, -1));
  // Converting a double that does not fit an integer is undefined in C++, so values have to be
  // limited first: 1e40 is held to 32767 and a height of -5 to 0.
  const CachedZones huge = ZoneCache::parse(R"({"width": 1e300, "height": -5, "zones": [1e40, 0.5]})");
  EXPECT_EQ(huge.height, 0);
  EXPECT_EQ(huge.zones, (std::vector<SpawnZones::Zone>{32767, 0}));
}

}  // namespace
