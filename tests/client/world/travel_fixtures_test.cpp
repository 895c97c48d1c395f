/*
 * Drives TravelFixtures against a small hand-built world and checks which effects it asks for and
 * in what order. FixturesWorld plays both sides of the TravelWorld interface: it answers questions
 * from plain fields a test can set, and it records effects in a text log or in vectors. A test
 * sets the fields, calls a method on fx, lets the executor run until idle, then compares what was
 * recorded. Intents leave through the client runtime and are collected in a vector, so no
 * simulation acts on them.
 */
#include "support/local_runtime.h"
#include "components/game/world/travel_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/game/map/map_layer.h"
#include "platform/runtime/executor.h"
#include "sim/protocol/intent_movement.h"
#include "sim/client_runtime.h"

using namespace vorthune;

namespace {

// Flags such as toHome and opensInstance keep their defaults here; a stair that needs one gets it
// set after this call.
DungeonStair makeStair(int64_t x, int64_t y, int64_t toFloor, int64_t toX, int64_t toY, const char* kind = "stair") {
  DungeonStair s;
  s.x = x;
  s.y = y;
  s.toFloor = toFloor;
  s.toX = toX;
  s.toY = toY;
  s.kind = kind;
  return s;
}

// The tile given is the upper of the two a stone covers: a stone at (3, 5) also takes (3, 6).
TeleportStone makeStone(const char* id, int64_t x, int64_t y) {
  TeleportStone s;
  s.id = id;
  s.x = x;
  s.y = y;
  return s;
}

// Answers come straight from the fields, so a test changes a field before the call it should
// influence. Floors, flags and landings are independent of each other; nothing here checks that
// they make sense together.
struct FixturesWorld final : TravelWorld {
  engine::VirtualExecutor ex;
  std::vector<DungeonFloor> floors;
  int64_t current = 101;
  bool inFlight = false, dead = false, connected = false, mounted = false, exitStair = false;
  bool blocked = false;
  double fight = 0;
  std::vector<std::string> discovered;
  std::vector<std::string> log;
  std::vector<SimIntentPtr> intents;
  // The callback captures this world and appends to its intents, so the world has to stay at the
  // address where it was built. The vector is declared above the runtime and therefore outlives
  // this member's hold on it.
  std::shared_ptr<ClientRuntime> clientRuntime =
      vorthune::test::localClientRuntime([this](const SimIntentPtr& i) { intents.push_back(i); });
  std::vector<TileXY> pads;
  std::vector<TravelPadLabel> labels;
  std::vector<TravelStonePad> stonePads;
  std::vector<std::pair<size_t, bool>> activeChanges;
  std::vector<int64_t> missingSprites;
  std::vector<TileXY> nonPvp;  // on floor 100
  int64_t reachable = 0;       // a change to any other floor lands nowhere
  // Heard while the pads sync: a test that syncs again from inside one.
  std::function<void(const DungeonStair&)> onEntryLabel;
  // Valid tiles run from 0 to 19 on both axes, which lets a stone at (19, 19) have its lower tile
  // off the map.
  std::unique_ptr<MapLayer> items = std::make_unique<MapLayer>(std::make_shared<LayerMatrix>(20, 20));
  std::unique_ptr<MapLayer> obstacles = std::make_unique<MapLayer>(std::make_shared<LayerMatrix>(20, 20));
  // Declared last so that it is destroyed first, while the layers and lists of the world it was
  // given still exist.
  std::unique_ptr<TravelFixtures> fx;

  // Tests reach the stairs of floor 101 by position: 0 is the walking stair, 1 the teleport stair,
  // 2 the home stair and 3 the crypt portal. Floor 100 has a single stair back. Inserting a stair
  // in front of these would silently change what the cases edit.
  FixturesWorld() {
    DungeonFloor start;
    start.id = 101;
    start.stairs = {makeStair(5, 5, 100, 10, 10), makeStair(6, 5, 100, 12, 12, "teleport"),
                    makeStair(7, 5, 100, 3, 3)};
    // With this set the stair's own target of (3, 3) on floor 100 no longer matters; the step at
    // (7, 5) is expected to lead to the respawn home.
    start.stairs[2].toHome = true;
    // Floor -1001 is not among the floors here. The portal is expected to enter its instance by
    // class, so its target is never looked up as a landing.
    DungeonStair portal = makeStair(8, 5, -1001, 1, 1, "teleport");
    portal.opensInstance = "crypt";
    start.stairs.push_back(portal);
    DungeonFloor city;
    city.id = 100;
    city.stairs = {makeStair(10, 10, 101, 5, 5)};
    floors = {start, city};
    reachable = 100;
    fx = std::make_unique<TravelFixtures>(*this);
  }

  const DungeonFloor* floorById(int64_t id) const override {
    // The pointer leads into the vector and goes stale when floors grows, so a test adds its
    // floors before it calls fx. With a repeated id the first one wins.
    for (auto& f : floors)
      if (f.id == id) return &f;
    return nullptr;
  }
  int64_t migrateFloorId(int64_t id) const override { return id; }
  bool isRegisteredFloor(int64_t id) const override { return floorById(id) != nullptr; }
  bool instanceOwnsFloor(int64_t) const override { return false; }
  int64_t currentFloorId() const override { return current; }
  bool floorChangeInFlight() const override { return inFlight; }
  engine::Future<void> pendingFloorChange() override { return engine::Future<void>(); }
  // The log entry carries the options that were set, as in "change 100 10,10 stair exit". The
  // future is complete at once even when the change lands nowhere, so a caller learns whether it
  // arrived from currentFloorId and not from the future.
  engine::Future<void> changeFloor(int64_t f, int64_t x, int64_t y, FloorTravel::Options o) override {
    log.push_back("change " + std::to_string(f) + " " + std::to_string(x) + "," + std::to_string(y) +
                  (o.viaStair ? " stair" : "") + (o.fromDungeonExit ? " exit" : ""));
    if (f == reachable) current = f;
    return engine::Future<void>::value();
  }
  bool characterDead() const override { return dead; }
  double fightStatusRemainingSeconds() const override { return fight; }
  bool mountedInWorld() const override { return mounted; }
  StoryFlags storyFlags() const override { return StoryFlags{}; }
  std::vector<std::string> discoveredStones() const override { return discovered; }
  void stopHeldWalk() override { log.push_back("stop walk"); }
  void respawnAt(int64_t x, int64_t y) override {
    log.push_back("revive " + std::to_string(current) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  // Tiles listed in nonPvp count on floor 100 alone; the same coordinates on another floor are PvP
  // ground.
  bool isNonPvpTile(int64_t f, int64_t x, int64_t y) const override {
    if (f != 100) return false;
    for (TileXY t : nonPvp)
      if (t.x == x && t.y == y) return true;
    return false;
  }
  engine::Future<void> enterProceduralInstance(const std::string& c) override {
    log.push_back("enter " + c);
    return engine::Future<void>::value();
  }
  // The stair is ignored: once exitStair is set, every stair counts as the dungeon exit.
  bool isDungeonExitStair(const DungeonStair&) const override { return exitStair; }
  engine::Future<void> finishDungeonExit() override {
    log.push_back("finish exit");
    return engine::Future<void>::value();
  }
  // The crypt always has 30 seconds left and other classes none, so its portal is cooling down in
  // every test that syncs the pads.
  double cooldownRemainingFor(const std::string& c) const override { return c == "crypt" ? 30.0 : 0.0; }
  std::string capacityLabelFor(const std::string& c) const override { return c + " 1/4"; }
  // With the hook set, the label is always absent and the hook runs in the middle of a pad sync,
  // which is what lets a test call back into the sync. Without it, only stairs that open an
  // instance get a capacity.
  std::optional<std::string> entryPortalCapacityLabel(const DungeonStair& s) const override {
    if (onEntryLabel) {
      onEntryLabel(s);
      return std::nullopt;
    }
    if (!s.opensInstance) return std::nullopt;
    return std::string("0/4");
  }
  std::optional<std::string> currentInstanceClass() const override { return std::nullopt; }
  std::optional<std::string> dungeonClassName(const std::string&) const override { return std::nullopt; }
  bool simConnected() const override { return connected; }
  bool simInputBlocked() const override { return blocked; }
  const ClientRuntime* runtime() const override { return clientRuntime.get(); }
  std::optional<std::string> sessionActorId() const override { return std::nullopt; }
  void publishSimTravel(int64_t f, int64_t x, int64_t y) override {
    log.push_back("publish " + std::to_string(f) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  void playTeleportBurst() override { log.push_back("burst"); }
  void banner(const std::string& b) override { log.push_back("banner " + b); }
  void logLine(const std::string& l) override { log.push_back("log " + l); }
  MapLayer* itemsLayer() const override { return items.get(); }
  MapLayer* obstaclesLayer() const override { return obstacles.get(); }
  // Every sprite exists unless a test lists it as missing, so a failure to load is something a
  // test asks for.
  bool hasTileSprite(int64_t gid) const override {
    return std::find(missingSprites.begin(), missingSprites.end(), gid) == missingSprites.end();
  }
  // Labels go together with the pads but leave a single log entry, so counting "clear pads" counts
  // the sync runs.
  void clearPads() override {
    log.push_back("clear pads");
    pads.clear();
    labels.clear();
  }
  void addPad(TileXY t) override { pads.push_back(t); }
  void addPadLabel(const TravelPadLabel& l) override { labels.push_back(l); }
  void clearStonePads() override {
    log.push_back("clear stones");
    stonePads.clear();
  }
  void addStonePad(const TravelStonePad& s) override { stonePads.push_back(s); }
  // Records the change and leaves stonePads as it was; a test of the refresh must read
  // activeChanges, since the pad's own active flag keeps its value from the sync.
  void setStonePadActive(size_t i, bool a) override { activeChanges.push_back({i, a}); }

  // The call that made f has already run up to its first wait when this starts, so its early
  // effects are in the log by now. What comes back is the whole log since the world was built, not
  // just the part f added. A future that never completes fails the check but still returns the
  // log, which shows how far it got.
  std::vector<std::string> run(engine::Future<void> f) {
    ex.runUntilIdle();
    EXPECT_TRUE(f.isReady());
    return log;
  }
};

}  // namespace

// An empty expected list means the step is refused without a trace: no stop, no banner, no change.
// Comparing the full log also catches an effect that is right but comes in the wrong order.
TEST(TravelFixtures, StairStepsAndTheirRefusals) {
  struct Case {
    const char* name;
    int64_t x, y;
    // Null leaves the world as its constructor made it.
    std::function<void(FixturesWorld&)> setup;
    std::vector<std::string> expected;
  };
  // Asked from the same authority the code uses, so the case holds wherever home is. The text has
  // no " stair" suffix, because going home must not count as arriving by a stair.
  std::string home = [] {
    RespawnDestination h = RespawnDestinationAuthority::home(StoryFlags{});
    return "change " + std::to_string(h.floorId) + " " + std::to_string(h.x) + "," + std::to_string(h.y);
  }();
  const std::vector<Case> cases = {
      {"walking stair", 5, 5, nullptr, {"change 100 10,10 stair"}},
      {"no stair there", 4, 5, nullptr, {}},
      {"change in flight", 5, 5, [](FixturesWorld& w) { w.inFlight = true; }, {}},
      {"dead character", 5, 5, [](FixturesWorld& w) { w.dead = true; }, {}},
      {"fight status into non-PvP ground",
       5,
       5,
       [](FixturesWorld& w) {
         // The walking stair lands on (10, 10) of floor 100, which the next line makes non-PvP;
         // with fight time left the step yields the banner and no change.
         w.fight = 3;
         w.nonPvp = {{10, 10}};
       },
       {std::string("banner ") + kFightStatusZoneBanner}},
      {"fight status, only the landing tile counts",
       5,
       5,
       [](FixturesWorld& w) {
         w.fight = 3;
         w.floors[0].stairs[0].toX = 11;  // lands beside the city stair at (10, 10)
         w.floors[1].stairs[0].x = 11;
         // The landing is now (11, 10), one tile away from this one. A check that looked at
         // neighbouring tiles would refuse the step.
         w.nonPvp = {{10, 10}};
       },
       {"change 100 11,10 stair"}},
      {"fight status into PvP ground", 5, 5, [](FixturesWorld& w) { w.fight = 3; }, {"change 100 10,10 stair"}},
      {"fight status never refuses a dungeon portal",
       8,
       5,
       [](FixturesWorld& w) {
         // An instance portal is entered by its class, so the log holds "enter crypt" and no floor
         // change.
         w.fight = 3;
         w.nonPvp = {{1, 1}};
       },
       {"enter crypt"}},
      {"teleport stair bursts before; mounted, again after",
       6,
       5,
       [](FixturesWorld& w) { w.mounted = true; },
       {"burst", "change 100 12,12 stair", "burst"}},
      {"teleport stair unmounted bursts once", 6, 5, nullptr, {"burst", "change 100 12,12 stair"}},
      {"home stair goes home, without a stair", 7, 5, nullptr, {home}},
      {"connected, unknown target",
       5,
       5,
       [](FixturesWorld& w) {
         // Floor 555 is in no list, so isRegisteredFloor is false for it and a connected hero
         // stays put.
         w.connected = true;
         w.floors[0].stairs[0].toFloor = 555;
       },
       {}},
      {"connected, unknown target that is the dungeon exit",
       5,
       5,
       [](FixturesWorld& w) {
         // Being the dungeon exit lets the unknown floor 555 through. No "finish exit" follows,
         // because only floor 100 is reachable and current stays 101; the last case lands on 100
         // and does finish.
         w.connected = true;
         w.exitStair = true;
         w.floors[0].stairs[0].toFloor = 555;
       },
       {"change 555 10,10 stair exit"}},
      {"dungeon exit finishes once arrived",
       5,
       5,
       [](FixturesWorld& w) { w.exitStair = true; },
       {"change 100 10,10 stair exit", "finish exit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each case, so neither the log nor a changed stair carries over into the next
    // one.
    FixturesWorld w;
    if (c.setup) c.setup(w);
    EXPECT_EQ(w.run(w.fx->tryStairsAt(c.x, c.y)), c.expected);
  }
}

// West covers (3, 5) and (3, 6), east (5, 5) and (5, 6). From (4, 7) both lower tiles are one step
// away diagonally, and west is asked for because it is listed first. From (3, 8) the nearest tile
// of west is two rows off, so nothing is asked.
TEST(TravelFixtures, StoneActivationReachesOneTileAroundEitherTile) {
  struct Case {
    const char* name;
    TileXY at;
    std::vector<std::string> discovered;
    bool blocked;
    std::string expected;  // the stone asked for, empty for none
  };
  const std::vector<Case> cases = {
      {"diagonal to the bottom tile", {4, 7}, {}, false, "west"},
      {"two tiles below the bottom", {3, 8}, {}, false, ""},
      {"beside the top", {2, 5}, {}, false, "west"},
      {"discovered is never asked again; the next stone in order", {4, 6}, {"west"}, false, "east"},
      {"input blocked", {4, 7}, {}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixturesWorld w;
    w.floors[0].teleportStones = {makeStone("west", 3, 5), makeStone("east", 5, 5)};
    w.discovered = c.discovered;
    w.blocked = c.blocked;
    // The intents are read right after this without running the executor, so the request has to be
    // sent within the call itself.
    w.fx->tryActivateNearbyTeleportStone(c.at);
    if (c.expected.empty()) {
      EXPECT_TRUE(w.intents.empty());
      continue;
    }
    ASSERT_EQ(w.intents.size(), 1u);
    // The kind is checked before the cast below, which does not check the type by itself; a
    // different intent stops the test here.
    ASSERT_EQ(w.intents[0]->kind(), ActivateTeleportStoneIntent::kKind);
    auto* intent = static_cast<const ActivateTeleportStoneIntent*>(w.intents[0].get());
    EXPECT_EQ(intent->stoneId, c.expected);
    // sessionActorId returns nothing in this world, and the intent then names the actor "local".
    EXPECT_EQ(intent->actorId, "local");
  }
}

TEST(TravelFixtures, StoneSyncBlocksFreeTilesAndShowsDiscovery) {
  FixturesWorld w;
  w.floors[0].teleportStones = {makeStone("west", 3, 5), makeStone("edge", 19, 19)};
  w.obstacles->writeAt(3, 6, 7);  // an obstacle already there stays
  // An item under the stone's upper tile; the sync is expected to wipe it to 0 so that nothing
  // shows through the stone.
  w.items->writeAt(3, 5, 99);
  w.discovered = {"edge"};
  w.run(w.fx->syncTeleportStones(101));
  EXPECT_EQ(w.obstacles->valueAt(3, 5), kStoneObstacleMarker);
  EXPECT_EQ(w.obstacles->valueAt(3, 6), 7);
  EXPECT_EQ(w.items->valueAt(3, 5), 0);
  EXPECT_EQ(w.obstacles->valueAt(19, 19), kStoneObstacleMarker);  // the bottom tile is off the map
  // Pads come in the order of the floor's stones, so index 0 is west and index 1 is edge. The size
  // is asserted first because the next lines index into the list.
  ASSERT_EQ(w.stonePads.size(), 2u);
  EXPECT_FALSE(w.stonePads[0].active);
  EXPECT_TRUE(w.stonePads[1].active);

  w.discovered = {"edge", "west"};
  w.fx->refreshTeleportStoneVisuals();
  // Edge was active already and is not reported again; only west, at index 0, turned on.
  EXPECT_EQ(w.activeChanges, (std::vector<std::pair<size_t, bool>>{{0, true}}));
}

// A sync that fails must still let go of its guard, or later syncs would take it for one still
// running and never place a stone.
TEST(TravelFixtures, MissingStoneSpriteFailsTheSyncAndReleasesTheGuard) {
  FixturesWorld w;
  w.floors[0].teleportStones = {makeStone("west", 3, 5)};
  w.missingSprites = {kStoneActiveBottomGid};
  // The future is kept instead of going through run, as the test needs to ask it for its error.
  auto failed = w.fx->syncTeleportStones(101);
  w.ex.runUntilIdle();
  ASSERT_TRUE(failed.isReady());
  EXPECT_TRUE(failed.hasError());
  EXPECT_FALSE(w.fx->stoneGuard().syncing());
  w.missingSprites.clear();
  // The same sync succeeds once the sprite is there, which shows the failure left nothing locked.
  // One pad in the end means none was left over or doubled.
  w.run(w.fx->syncTeleportStones(101));
  EXPECT_EQ(w.stonePads.size(), 1u);
}

// Of the four stairs on floor 101, the walking stair and the home stair get neither pad nor label.
// The teleport stair at (6, 5) gets a pad, and the crypt portal at (8, 5) gets a label while its
// 30 seconds run.
TEST(TravelFixtures, PadsSkipCoolingEntrancesButKeepTheirLabels) {
  FixturesWorld w;
  // An item on the pad's tile, which the sync has to clear.
  w.items->writeAt(6, 5, 42);
  w.run(w.fx->syncTeleportPads(101));
  // The plain teleport stair has a pad; the crypt portal cools down.
  EXPECT_EQ(w.pads, (std::vector<TileXY>{{6, 5}}));
  EXPECT_EQ(w.items->valueAt(6, 5), 0);
  // The cooling class is remembered even though no pad was placed for it.
  EXPECT_EQ(w.fx->cooldownPadClassIds(), (std::set<std::string>{"crypt"}));
  ASSERT_EQ(w.labels.size(), 1u);
  EXPECT_EQ(w.labels[0].tile, (TileXY{8, 5}));
  EXPECT_EQ(w.labels[0].title, "crypt");  // unlisted class: its id
  EXPECT_EQ(w.labels[0].classId, "crypt");  // whose capacity the label follows
}

TEST(TravelFixtures, ASecondPadSyncDuringOneRunsOnceMoreWithTheStones) {
  FixturesWorld w;
  int reentries = 0;
  w.onEntryLabel = [&](const DungeonStair& s) {
    // The second run passes the portal and hears the hook again. The counter keeps it from asking
    // once more, which would make every run request another.
    if (s.opensInstance && reentries++ == 0) {
      // Two requests while the first sync runs collapse into one more run.
      EXPECT_TRUE(w.fx->syncTeleportPads(101).isReady());
      EXPECT_TRUE(w.fx->syncTeleportPads(101).isReady());
    }
  };
  // The first entry is the running sync, the second the single repeat, and the third the stones
  // that are synced along with the repeat. Two repeats would show a third "clear pads".
  EXPECT_EQ(w.run(w.fx->syncTeleportPads(101)),
            (std::vector<std::string>{"clear pads", "clear pads", "clear stones"}));
  EXPECT_FALSE(w.fx->padGuard().syncing());
  EXPECT_FALSE(w.fx->padGuard().resyncPending());
}

TEST(TravelFixtures, RespawnOfflineChangesFloorFirstThenRevivesAtHome) {
  FixturesWorld w;
  RespawnDestination h = RespawnDestinationAuthority::home(StoryFlags{});
  // Revive entries name the floor the hero is on at that moment, so a revive ahead of the change
  // would log floor 100.
  w.current = 100;
  // Without this the change would be logged but never land, and the hero would not reach home.
  w.reachable = h.floorId;
  // Registers the home floor. Should it be in the list already, floorById finds the earlier entry
  // and the extra one does no harm.
  w.floors.push_back(DungeonFloor{});
  w.floors.back().id = h.floorId;
  std::string at = std::to_string(h.x) + "," + std::to_string(h.y);
  auto log = w.run(w.fx->respawnAtEntrance());
  EXPECT_EQ(log, (std::vector<std::string>{"stop walk", "change " + std::to_string(h.floorId) + " " + at,
                                           "revive " + std::to_string(h.floorId) + " " + at,
                                           "publish " + std::to_string(h.floorId) + " " + at}));
  // The respawn intent is sent offline too, next to the local move.
  ASSERT_EQ(w.intents.size(), 1u);
  ASSERT_EQ(w.intents[0]->kind(), RespawnIntent::kKind);
  auto* intent = static_cast<const RespawnIntent*>(w.intents[0].get());
  EXPECT_EQ(intent->actorId, "local");
}

// With a connection the held walk stops and one intent goes out; the hero is neither moved,
// revived nor published from here.
TEST(TravelFixtures, RespawnConnectedOnlyAsks) {
  FixturesWorld w;
  w.connected = true;
  EXPECT_EQ(w.run(w.fx->respawnAtEntrance()), (std::vector<std::string>{"stop walk"}));
  EXPECT_EQ(w.intents.size(), 1u);
}

// Each change completes without error while the hero stays on floor 101, so giving up has to
// depend on the floor and not on the futures. The number of tries is bounded, and then the
// returned future carries an error.
TEST(TravelFixtures, EnsureOnFloorGivesUpOnAnUnreachableFloor) {
  FixturesWorld w;
  w.reachable = 0;  // no change ever lands
  auto f = w.fx->ensureOnFloor(100, 1, 1);
  w.ex.runUntilIdle();
  ASSERT_TRUE(f.isReady());
  EXPECT_TRUE(f.hasError());
  EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "change 100 1,1"), TravelFixtures::kEnsureOnFloorTries);
  // rfind with position 0 tests for a prefix. One log line covers the whole failure, not one for
  // each try.
  EXPECT_EQ(std::count_if(w.log.begin(), w.log.end(), [](const std::string& l) { return l.rfind("log ", 0) == 0; }), 1);
}
