/*
 * Drives DungeonInstanceService against in-memory registries and checks what opening, sealing,
 * revealing and closing a dungeon writes there and takes away again. The fake registries keep
 * floors, maps, zones and minimap names in plain containers, and their clock moves when a test
 * changes it. The service is reached through static calls and its state outlasts a test, so the
 * fixture installs a new fake, resets the service and binds four small classes each time, and
 * undoes this afterwards. The last test runs the same seeds through the headless simulation and
 * compares the obstacles tile by tile.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "dungeon/dungeon_depth.h"
#include "components/game/world/dungeon_instance.h"
#include "sim/dungeon/dungeon_test_support.h"
#include "sim/obstacle_layer.h"
#include "sim/protocol/event_instance.h"
#include "sim/world/headless_dungeon_state.h"

using namespace vorthune;
using namespace vorthune::testing_dungeon;

namespace dungeon_instance_test {

// The containers are public because the tests read them directly and set the clock and the story
// levels by hand.
class FakeRegistries final : public DungeonInstanceRegistries {
 public:
  std::vector<DungeonFloor> floors;
  std::map<std::string, CachedFloorMap> maps;
  std::map<std::string, std::vector<int64_t>> zones;
  std::map<int64_t, std::string> minimap;
  std::vector<int64_t> evicted;
  int64_t portalClears = 0;
  int64_t clockMs = 1000;
  // Separate from clockMs, so moving the cooldown clock leaves this value alone. It becomes the
  // seed of an open that passes none, as in "inst_x_555".
  int64_t micros = 555;
  std::map<std::string, int64_t> storyLevels;

  // The result points into the vector, so it holds good only until a floor is registered or
  // removed.
  const DungeonFloor* floorById(int64_t id) override {
    for (const auto& f : floors)
      if (f.id == id) return &f;
    return nullptr;
  }
  void registerFloor(DungeonFloor floor) override {
    // Dropping the old entry first keeps one floor per id, so registering again replaces a floor.
    unregisterFloor(floor.id);
    floors.push_back(std::move(floor));
  }
  void unregisterFloor(int64_t id) override {
    std::erase_if(floors, [&](const DungeonFloor& f) { return f.id == id; });
  }
  void clearCityEntryPortal() override { ++portalClears; }
  void putMap(const std::string& path, const CachedFloorMap& map) override { maps.insert_or_assign(path, map); }
  void removeMap(const std::string& path) override { maps.erase(path); }
  // Takes the layers, changes one tile and stores a new map of the same size. An unknown path is
  // ignored, but a map without an "items" layer makes at() throw.
  void patchCachedItemsTile(const std::string& path, int64_t x, int64_t y, int64_t gid) override {
    auto it = maps.find(path);
    if (it == maps.end()) return;
    LayerMap layers = it->second.layers();
    layers.at("items").set(x, y, gid);
    it->second = CachedFloorMap(it->second.width(), it->second.height(), std::move(layers));
  }
  // The map itself is ignored; the tests look at the name alone.
  void registerMinimapFloor(int64_t id, const CachedFloorMap&, const std::string& name) override {
    minimap[id] = name;
  }
  void removeMinimapFloor(int64_t id) override { minimap.erase(id); }
  void evictFloorNav(int64_t id) override { evicted.push_back(id); }
  void putCachedZones(const std::string& path, int64_t, int64_t, const std::vector<int64_t>& z) override {
    zones[path] = z;
  }
  void removeCachedZones(const std::string& path) override { zones.erase(path); }
  // A story entry wins over the request and is not clamped, which lets a test ask for more floors
  // than a block of ids holds. Without an entry the request goes through the usual clamp.
  int64_t floorsToBuild(const std::string& classId, int64_t requested) override {
    auto it = storyLevels.find(classId);
    return it != storyLevels.end() ? it->second : DungeonDepth::clampRequestedLevels(requested);
  }
  // Floor 100 is the one floor with a land here, so the land of a dungeon floor has to be found
  // through the floor its instance returns to.
  const Land* landOf(int64_t floorId) override { return floorId == 100 ? &Lands::mainland() : nullptr; }
  int64_t nowMillis() override { return clockMs; }
  int64_t nowMicrosSinceEpoch() override { return micros; }

  // Throws for a path that has no map, so call it only for a floor that is registered.
  int64_t itemAt(const std::string& path, int64_t x, int64_t y) const {
    return maps.at(path).layer("items")->at(x, y);
  }
};

class InstanceServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = std::make_shared<FakeRegistries>();
    DungeonInstanceService::setRegistries(fake);
    DungeonInstanceService::reset();
    // "x" has no boss, "boss" has creature 77, "sea" has a boss and a tile theme, and "tiny" has a
    // map size too small for generation to succeed.
    DungeonClasses::bind({
        classFrom(R"({"id":"x","name":"X","maxCapacity":5,"levels":[{"name":"X1","creatureIds":[1,2]}]})"),
        classFrom(R"({"id":"boss","name":"B","bossCreatureId":77,"levels":[{"name":"B1","creatureIds":[1]}]})"),
        classFrom(R"({"id":"sea","tileTheme":"north_sea","bossCreatureId":5,"levels":[{"creatureIds":[1]}]})"),
        classFrom(R"({"id":"tiny","mapSize":10,"levels":[{"creatureIds":[1]}]})"),
    });
  }
  void TearDown() override {
    // The service is reset while this test's fake is still installed; the registries are taken
    // away after that.
    DungeonInstanceService::reset();
    DungeonInstanceService::setRegistries(nullptr);
    DungeonClasses::bind({});
  }
  std::shared_ptr<FakeRegistries> fake;
};

TEST_F(InstanceServiceTest, OpenBuildsRegistersAndReopensOnce) {
  auto inst = DungeonInstanceService::open("x", 100, 12, 14, 3, std::nullopt, std::nullopt, 7);
  EXPECT_EQ(inst->instanceId, "inst_x_7");
  EXPECT_EQ(DungeonInstance::_mapPath(inst->instanceId, 0), "proc://inst_x_7/floor/0.json");
  // Floor ids count down from -1000, with the entrance floor first and the deepest last.
  EXPECT_EQ(inst->floorIds, (std::vector<int64_t>{-1000, -1001, -1002}));
  EXPECT_TRUE(fake->maps.count("proc://inst_x_7/floor/2.json"));
  EXPECT_TRUE(fake->zones.count("proc://inst_x_7/zones/1.json"));
  EXPECT_EQ(fake->minimap.at(-1000), "X1");
  // The class defines one level, whose name the first floor takes. The third floor is named after
  // the class with its number in Roman numerals.
  EXPECT_EQ(fake->minimap.at(-1002), "X III");
  // Floor 1 links up to floor 0's down stair and down to floor 2's up stair.
  const DungeonFloor* mid = fake->floorById(-1001);
  // An ASSERT, not an EXPECT, because the lines below read through the pointer.
  ASSERT_NE(mid, nullptr);
  ASSERT_EQ(mid->stairs.size(), 2u);
  EXPECT_EQ(mid->stairs[0].dir, "up");
  EXPECT_EQ(mid->stairs[0].toFloor, -1000);
  EXPECT_EQ(mid->stairs[0].toX, inst->floors[0].stairDownX);
  EXPECT_EQ(mid->stairs[1].toFloor, -1002);
  EXPECT_EQ(mid->stairs[1].toX, *inst->floors[2].stairUpX);
  EXPECT_EQ(mid->creatures, (std::vector<int64_t>{1, 2}));
  // No boss: the exit portal is on the deepest floor from the start.
  const DungeonFloor* deepest = fake->floorById(-1002);
  EXPECT_TRUE(inst->exitRevealed);
  EXPECT_FALSE(inst->exitStair.has_value());
  // The portal stands last in the list, after the stairs, so back() finds it. It leads to the
  // floor and tile given to open.
  ASSERT_EQ(deepest->stairs.back().kind, "teleport");
  EXPECT_EQ(deepest->stairs.back().toFloor, 100);
  EXPECT_EQ(deepest->stairs.back().toX, 12);
  EXPECT_FALSE(DungeonInstanceService::beginBossFight());

  // The simulation builds the same floors from the same seed.
  RngDungeonRandom random(7);
  DungeonGenerator g(random);
  const DungeonClassDef& c = *DungeonClasses::byId("x");
  // The generator here starts fresh from seed 7, so a number drawn by the service before floor 0
  // would shift the sequence and break the equality.
  EXPECT_EQ(g.generateFloor(3, 0, c, DungeonClassDepth::levelForDepth(c, 0)), inst->floors[0]);

  // Opening the same class with the same seed again must not add anything: one instance, the same
  // ids, and still three floors in the registry.
  auto again = DungeonInstanceService::open("x", 100, 12, 14, 3, std::nullopt, std::nullopt, 7);
  EXPECT_EQ(DungeonInstanceService::instances().size(), 1u);
  EXPECT_EQ(again->floorIds, (std::vector<int64_t>{-1000, -1001, -1002}));
  EXPECT_EQ(fake->floors.size(), 3u);
}

TEST_F(InstanceServiceTest, FloorIdBlocksAndCurrentOnClose) {
  auto a = DungeonInstanceService::open("x", 100, 1, 1, 3, std::nullopt, std::nullopt, 1);
  auto b = DungeonInstanceService::open("x", 100, 1, 1, 3, std::nullopt, std::nullopt, 2);
  // Ids are handed out in blocks of 16. The first instance uses three, but its block reaches down
  // to -1015, so the second starts at -1016.
  EXPECT_EQ(b->floorIds, (std::vector<int64_t>{-1016, -1017, -1018}));
  EXPECT_EQ(fake->portalClears, 1);  // the second open leaves the first's city portal
  EXPECT_EQ(DungeonInstanceService::current(), b);
  EXPECT_EQ(DungeonInstanceService::instanceOwningFloor(-1001), a);
  // The fake knows no land for -1017 itself; the answer comes by way of return floor 100.
  EXPECT_EQ(DungeonInstanceService::landForFloor(-1017), &Lands::mainland());
  EXPECT_EQ(DungeonInstanceService::matching("x", std::nullopt, 1), a);
  EXPECT_EQ(DungeonInstanceService::byInstanceId(std::string()), nullptr);

  DungeonInstanceService::closeInstance(b->instanceId);
  // Closing the current instance makes the one that is still open current again.
  EXPECT_EQ(DungeonInstanceService::current(), a);
  EXPECT_EQ(fake->floorById(-1016), nullptr);
  EXPECT_FALSE(fake->maps.count("proc://inst_x_2/floor/0.json"));
  EXPECT_FALSE(fake->minimap.count(-1017));
  EXPECT_EQ(fake->evicted, (std::vector<int64_t>{-1016, -1017, -1018}));
  EXPECT_FALSE(DungeonInstanceService::ownsFloor(-1016));
  // An unknown id is passed over and does not throw.
  DungeonInstanceService::closeInstance("nope");
  DungeonInstanceService::closeInstance(a->instanceId);
  EXPECT_EQ(DungeonInstanceService::current(), nullptr);
  // Ids freed by the closed instances are handed out again.
  EXPECT_EQ(DungeonInstanceService::nextExclusiveFloorIds(2), (std::vector<int64_t>{-1000, -1001}));
  // Seventeen floors do not fit into one block of 16.
  EXPECT_THROW(DungeonInstanceService::nextExclusiveFloorIds(17), std::invalid_argument);
  // One used id takes its whole block. With -1017 in use the first block is still free, while
  // -1001 lies in the first block and pushes the new ids to -1016.
  EXPECT_EQ(nextExclusiveInstanceFloorIds(3, {-1017}), (std::vector<int64_t>{-1000, -1001, -1002}));
  EXPECT_EQ(nextExclusiveInstanceFloorIds(3, {-1001}), (std::vector<int64_t>{-1016, -1017, -1018}));
}

TEST_F(InstanceServiceTest, BossSealAndExitReveal) {
  auto inst = DungeonInstanceService::open("boss", 100, 5, 6, 2, std::nullopt, std::nullopt, 3);
  const std::string deepestMap = DungeonInstance::_mapPath(inst->instanceId, 1);
  // The tile of the way up on the deepest floor, watched below in the map's "items" layer:
  // present, gone during the fight, and back afterwards.
  const int64_t ux = *inst->floors[1].stairUpX, uy = *inst->floors[1].stairUpY;
  EXPECT_FALSE(inst->exitRevealed);
  ASSERT_TRUE(inst->exitStair.has_value());
  auto teleports = [&] {
    int64_t n = 0;
    // The floor is looked up on each call, since registering it again replaces the entry and a
    // kept pointer would dangle.
    for (const auto& s : fake->floorById(-1001)->stairs) n += s.kind == "teleport";
    return n;
  };
  EXPECT_EQ(teleports(), 0);
  // The second argument is already return floor 100, yet the run does not count as complete while
  // the exit is hidden.
  EXPECT_FALSE(DungeonInstanceService::shouldCompleteRun(100, 100, -1001));
  EXPECT_EQ(fake->itemAt(deepestMap, ux, uy), 2002);

  EXPECT_TRUE(DungeonInstanceService::beginBossFight());
  // The fight can begin once; a second call reports that nothing was sealed.
  EXPECT_FALSE(DungeonInstanceService::beginBossFight());
  // The seal works in two places: the floor loses its stairs and the map loses the tile that shows
  // them.
  EXPECT_TRUE(fake->floorById(-1001)->stairs.empty());
  EXPECT_EQ(fake->itemAt(deepestMap, ux, uy), 0);
  // Creature 78 is not the boss of this class, so its death leaves the exit hidden.
  EXPECT_FALSE(DungeonInstanceService::tryRevealExitOnBossKill(78));
  EXPECT_FALSE(inst->exitRevealed);

  EXPECT_TRUE(DungeonInstanceService::tryRevealExitOnBossKill(77));
  EXPECT_TRUE(inst->exitRevealed);
  EXPECT_EQ(fake->itemAt(deepestMap, ux, uy), 2002);
  EXPECT_EQ(fake->floorById(-1001)->stairs.size(), 2u);  // the way up and the portal
  EXPECT_EQ(teleports(), 1);
  EXPECT_FALSE(DungeonInstanceService::revealExitPortal());
  // Once the exit is revealed the floor cannot be sealed again.
  EXPECT_FALSE(DungeonInstanceService::beginBossFight());
  // With the exit revealed, a second argument of -1000, a floor of the dungeon, still does not
  // complete the run, while return floor 100 does.
  EXPECT_FALSE(DungeonInstanceService::shouldCompleteRun(100, -1000, -1001));
  EXPECT_TRUE(DungeonInstanceService::shouldCompleteRun(100, 100, -1000));
}

TEST_F(InstanceServiceTest, SeaInstancesUseTeleportsAndNeverSeal) {
  auto inst = DungeonInstanceService::open("sea", 100, 5, 6, 2, std::nullopt, std::nullopt, 3);
  for (const auto& s : fake->floorById(-1000)->stairs) EXPECT_EQ(s.kind, "teleport");
  // The class has a boss, creature 5, and still the fight seals nothing.
  EXPECT_FALSE(DungeonInstanceService::beginBossFight());
}

TEST_F(InstanceServiceTest, CapacityCooldownAndLabels) {
  // Before any update the label shows the class's own capacity with nobody inside; an unknown
  // class gives zeros.
  EXPECT_EQ(DungeonInstanceService::capacityLabelFor("x"), "0/5");
  EXPECT_EQ(DungeonInstanceService::capacityLabelFor("unknown"), "0/0");
  // A count above the capacity is cut to it, so 7 of 5 reads "5/5".
  DungeonInstanceService::updateCapacity("x", 5, 7);
  EXPECT_EQ(DungeonInstanceService::capacityLabelFor("x"), "5/5");
  DungeonInstanceService::updateCapacity("x", 5, 3);
  EXPECT_EQ(DungeonInstanceService::capacityLabelFor("x"), "3/5");
  // With a cooldown running, the label shows the time in place of the count. Ninety seconds read
  // "2m", so the half minute is not cut off.
  DungeonInstanceService::updateCapacity("x", 5, 0, 90);
  EXPECT_EQ(DungeonInstanceService::capacityLabelFor("x"), "2m");
  DungeonInstanceService::updateCapacity("x", 5, 0, 10);
  EXPECT_NEAR(DungeonInstanceService::cooldownRemainingFor("x"), 10, 1e-9);
  // 4500 ms are 4.5 s, which leaves 5.5 of the 10. The step after it brings the total to 14.5 s,
  // and the result stops at 0 instead of going negative.
  fake->clockMs += 4500;
  EXPECT_NEAR(DungeonInstanceService::cooldownRemainingFor("x"), 5.5, 1e-9);
  fake->clockMs += 10000;
  EXPECT_EQ(DungeonInstanceService::cooldownRemainingFor("x"), 0);
}

TEST_F(InstanceServiceTest, BadOpensChangeNothing) {
  auto first = DungeonInstanceService::open("x", 100, 1, 1, 2, std::nullopt, std::string("keep"), 1);
  // A try block is used here because the message is checked as well as the type.
  try {
    DungeonInstanceService::open("ghost", 100, 1, 1, 3);
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Unknown dungeon class: ghost");
  }
  // Two ids are given for three floors, and the lengths have to match.
  EXPECT_THROW(DungeonInstanceService::open("x", 100, 1, 1, 3, std::vector<int64_t>{-5, -6}, std::string("keep")),
               std::invalid_argument);
  EXPECT_THROW(DungeonInstanceService::open("tiny", 100, 1, 1, 3, std::nullopt, std::string("keep")),
               DungeonGenerationError);
  // The fake returns 17 without clamping, one more than a block of ids can hold, so the open fails
  // although 3 floors were requested.
  fake->storyLevels["x"] = 17;
  EXPECT_THROW(DungeonInstanceService::open("x", 100, 1, 1, 3, std::nullopt, std::string("keep")),
               std::invalid_argument);
  EXPECT_EQ(DungeonInstanceService::current(), first);
  // The two floors are those of the first open; the failed ones left none behind.
  EXPECT_EQ(fake->floors.size(), 2u);
  // Given ids of the right length are used as they are; the default seed is the clock.
  fake->storyLevels.clear();
  auto given = DungeonInstanceService::open("x", 100, 1, 1, 2, std::vector<int64_t>{-7, -8});
  EXPECT_EQ(given->floorIds, (std::vector<int64_t>{-7, -8}));
  EXPECT_EQ(given->instanceId, "inst_x_555");
}

TEST_F(InstanceServiceTest, AnySeedBuildsTheSameFloorsHereAndInTheSimulation) {
  // Seed arithmetic wraps by design: the largest and smallest seeds a client
  // can send build floors, spawn monsters and agree on every tile.
  for (int64_t seed : {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(), int64_t{-1}}) {
    SCOPED_TRACE(seed);
    // Each seed starts with an empty service, so instances from the seed before cannot affect the
    // result.
    DungeonInstanceService::reset();
    auto inst = DungeonInstanceService::open("x", 100, 12, 14, 3, std::nullopt, std::nullopt, seed);
    HeadlessDungeonState world;
    HeadlessActorOptions o;
    o.gold = 10000;
    // Positions are in pixels, 16 to a tile, so the actor stands on tile (12, 14), the same one
    // given to the service.
    world.addActor(HeadlessActor("p", 100, 12 * 16, 14 * 16, o));
    OpenInstanceIntent open;
    open.actorId = "p";
    open.classId = "x";
    open.seed = seed;
    open.levelCount = 3;
    const SimEvents events = world.applyOpenInstance(open);
    ASSERT_FALSE(events.empty());
    auto opened = eventAs<InstanceOpenedEvent>(events[0]);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->instanceId, inst->instanceId);
    ASSERT_EQ(opened->floorIds.size(), inst->floors.size());
    EXPECT_GT(events.size(), 2u);  // the planned monsters were spawned
    for (size_t i = 0; i < inst->floors.size(); ++i) {
      const GeneratedFloorData& client = inst->floors[i];
      // Floors are paired by index and looked up by the simulation's own id, so both sides need
      // not use the same numbers.
      const ObstacleLayer* sim = world.floorObstacles(opened->floorIds[i]);
      ASSERT_NE(sim, nullptr);
      // The sizes are settled before the tile loop, which walks the client's width and height on
      // both layers.
      ASSERT_EQ(sim->width(), client.width);
      ASSERT_EQ(sim->height(), client.height);
      // Counting the differences gives one failure per floor with its total, instead of one for
      // each wrong tile.
      int64_t differing = 0;
      for (int64_t y = 0; y < client.height; ++y) {
        for (int64_t x = 0; x < client.width; ++x) differing += sim->valueAt(x, y) != client.obstacles.at(x, y);
      }
      EXPECT_EQ(differing, 0) << "floor " << i;
    }
  }
}

}  // namespace dungeon_instance_test
