// Where the world starts and as whom, before any manager exists.
#include "components/game/world/world_boot.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "components/game/map/map_layer.h"
#include "components/ui/game_boot_state.h"

using namespace vorthune;

namespace {

// A catalogue of the given floors, whose old floor 7 is 101 now.
class SetFloors final : public WorldFloorRegistry {
 public:
  // The city id is given apart from the set and need not be in it, which is how a case gets a
  // catalogue without its city.
  explicit SetFloors(std::set<int64_t> ids, int64_t city = 100) : _ids(std::move(ids)), _city(city) {}
  bool isRegistered(int64_t id) const override { return _ids.count(id) != 0; }
  int64_t migrate(int64_t id) const override { return id == 7 ? 101 : id; }
  int64_t cityFloorId() const override { return _city; }
  // The set is ordered, so the first floor is the one with the lowest id: 200 for {200, 300}. The
  // empty check comes first because begin of an empty set must not be dereferenced.
  std::optional<int64_t> firstRegistered() const override {
    return _ids.empty() ? std::nullopt : std::optional<int64_t>(*_ids.begin());
  }

 private:
  std::set<int64_t> _ids;
  int64_t _city;
};

SetFloors bootRegistry(std::set<int64_t> ids, int64_t city = 100) { return SetFloors(std::move(ids), city); }

// Name, sprite and experience all differ from those of a new hero, so a test can tell saved values
// from defaults.
WorldSaveStart bootSave(int64_t floor, int64_t x, int64_t y, bool instance = false) {
  WorldSaveStart s;
  s.floorId = floor;
  s.tile = {x, y};
  s.name = "Ada";
  s.spriteId = 12;
  s.experience = 900;
  s.hasActiveInstance = instance;
  return s;
}

}  // namespace

// The saved floor is kept when it is registered, after old ids are migrated. The arena ring and
// the event floor lead to the Heights at (101, 107). A lost instance leads to the city with a new
// tile and a flag to clear the instance, whereas an unknown floor such as 555 leads to the city
// without replacing the tile.
TEST(WorldBoot, StartFloorFollowsTheSaveUnlessItCannotBeUsed) {
  struct Case {
    const char* what;
    std::optional<WorldSaveStart> save;
    std::set<int64_t> registered;
    int64_t floor;
    // Set only where the saved position is replaced; empty leaves the choice of tile to later
    // steps.
    std::optional<TileXY> tile;
    bool clearInstance;
  };
  // Neither -1200 nor 555 is in here, so the instance floor counts as dead unless a case registers
  // it.
  const std::set<int64_t> world{100, 101, 103, 104, 200};
  const Case cases[] = {
      {"no save", std::nullopt, world, 101, std::nullopt, false},
      {"a saved floor", bootSave(200, 5, 6), world, 200, std::nullopt, false},
      {"a migrated id", bootSave(7, 5, 6), world, 101, std::nullopt, false},
      {"inside the arena ring", bootSave(103, 90, 100), world, 101, TileXY{101, 107}, false},
      {"arena floor outside the ring", bootSave(103, 76, 100), world, 103, std::nullopt, false},
      {"ring's far corner", bootSave(103, 108, 109), world, 101, TileXY{101, 107}, false},
      {"the night-reign event floor", bootSave(104, 3, 3), world, 101, TileXY{101, 107}, false},
      {"a dead instance floor", bootSave(-1200, 9, 9, true), world, 100, TileXY{101, 107}, true},
      {"a live instance floor", bootSave(-1200, 9, 9, true), {100, 101, -1200}, -1200, std::nullopt, false},
      {"an unknown floor", bootSave(555, 9, 9), world, 100, std::nullopt, false},
      {"no city in the catalogue", bootSave(555, 9, 9), {200, 300}, 200, std::nullopt, false},
  };
  for (const Case& c : cases) {
    WorldStartFloor got = resolveWorldStartFloor(c.save, bootRegistry(c.registered));
    EXPECT_EQ(got.floorId, c.floor) << c.what;
    EXPECT_EQ(got.tile, c.tile) << c.what;
    EXPECT_EQ(got.clearActiveInstance, c.clearInstance) << c.what;
  }
}

TEST(WorldBoot, CharacterWithoutASaveIsTheHeroAtTheHeightsStart) {
  WorldStartFloor floor = resolveWorldStartFloor(std::nullopt, bootRegistry({100, 101}));
  WorldStartCharacter c = resolveWorldStartCharacter(std::nullopt, floor);
  EXPECT_EQ(c.name, "Hero");
  EXPECT_EQ(c.spriteId, 45);
  EXPECT_EQ(c.experience, 0);
  EXPECT_TRUE(c.equipStartingKit);
  EXPECT_EQ(c.tile, (TileXY{101, 107}));
  // World positions are tiles times 16: 101 * 16 = 1616 and 107 * 16 = 1712.
  EXPECT_EQ(c.worldX, 1616);
  EXPECT_EQ(c.worldY, 1712);

  WorldSaveStart save = bootSave(200, 3, 4);
  c = resolveWorldStartCharacter(save, resolveWorldStartFloor(save, bootRegistry({100, 200})));
  EXPECT_EQ(c.name, "Ada");
  EXPECT_EQ(c.spriteId, 12);
  EXPECT_EQ(c.experience, 900);
  // The starting kit goes to a hero without a save; giving it out again on each load would add
  // items.
  EXPECT_FALSE(c.equipStartingKit);
  EXPECT_EQ(c.worldX, 48);
  EXPECT_EQ(c.worldY, 64);
  save.name.clear();  // a save without a name still shows one
  EXPECT_EQ(resolveWorldStartCharacter(save, {200, std::nullopt, false}).name, "Hero");
  // A replaced position moves the character with it.
  c = resolveWorldStartCharacter(bootSave(104, 3, 3), {101, TileXY{101, 107}, false});
  // The save said tile 3, which would give 48; the replaced tile 101 wins.
  EXPECT_EQ(c.worldX, 1616);
}

// The tile to try comes first, the floor's start second. Columns run from 0 to 5, so 40 is off the
// map and treated like the wall. Without a layer the tile is returned unchecked.
TEST(WorldBoot, AnUnwalkableSavedTileFallsBackToTheFloorStart) {
  MapLayer layer(std::make_shared<LayerMatrix>(6, 6));
  layer.writeAt(2, 2, 6000);  // a wall
  EXPECT_EQ(walkableStartTile(&layer, {1, 1}, {4, 4}), (TileXY{1, 1}));
  EXPECT_EQ(walkableStartTile(&layer, {2, 2}, {4, 4}), (TileXY{4, 4}));
  EXPECT_EQ(walkableStartTile(&layer, {40, 2}, {4, 4}), (TileXY{4, 4})) << "off the map";
  EXPECT_EQ(walkableStartTile(nullptr, {2, 2}, {4, 4}), (TileXY{2, 2})) << "no layer yet: nothing to check";
}

TEST(WorldBoot, StagesAndGreetingDependOnTheSession) {
  using S = GameBootStage;
  EXPECT_EQ(defaultGameBootPlan(),
            (GameBootPlan{S::catalogs, S::sprites, S::map, S::lighting, S::creatures, S::joining}));
  // Joining a session adds a stage right after the catalogues. at throws on a plan that is too
  // short, where an index would read past its end.
  EXPECT_EQ(sessionGameBootPlan().at(1), S::connecting);
  EXPECT_EQ(worldChatGreeting(false), "Chat ready (solo). Enter to talk.");
  EXPECT_EQ(worldChatGreeting(true), "Chat ready. Enter to talk. /y yell, /w Name whisper.");
}

// The cases sit on both sides of each limit. Floor -1000 counts as an instance and -999 does not.
// On floor 103 the replaced area starts at x 77 and y 87, and x 109 is outside it again. A running
// match keeps the hero at (77, 87), and the same kind of tile on floor 101 is left alone.
TEST(LoginWorldPose, HomeForDeadInstancesAndTheEventFloorTheHeightsForAnIdleArena) {
  struct Case {
    bool live;
    int64_t floor, x, y;
    bool match;
    LoginWorldPose want;
  };
  const Case cases[] = {
      {false, -1000, 5, 5, false, kLoginHomePose},
      {true, -1000, 5, 5, false, {-1000, 5, 5}},
      {false, -999, 5, 5, false, {-999, 5, 5}},
      {false, 104, 5, 5, false, kLoginHomePose},
      {false, 103, 77, 87, false, {101, 101, 107}},
      {false, 103, 77, 87, true, {103, 77, 87}},
      {false, 103, 76, 87, false, {103, 76, 87}},
      {false, 103, 77, 86, false, {103, 77, 86}},
      {false, 103, 109, 90, false, {103, 109, 90}},
      {false, 101, 90, 100, false, {101, 90, 100}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(resolveLoginWorldPose(c.live, c.floor, c.x, c.y, c.match), c.want)
        << c.floor << " " << c.x << "," << c.y;
}
