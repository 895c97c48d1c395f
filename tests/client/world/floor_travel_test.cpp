/*
 * Checks floor travel by driving it with a scripted world and a virtual clock. The fake world
 * writes each effect it is asked for into one string log, so a test can compare the order of veil,
 * load, placing and publishing as well as their number. Flags on the fake are set before a change
 * starts and choose its path: connected or not, authority or not, floor ready or still to load,
 * load failing or held open. Time moves only when a test advances the executor, which makes the
 * 450 ms veil exact to the millisecond.
 */
#include "components/game/world/floor_travel.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/game/map/map_layer.h"
#include "platform/runtime/executor.h"

using namespace vorthune;

namespace {

// A map of walkable tiles with the given tiles blocked.
std::unique_ptr<MapLayer> travelLayer(int64_t w, int64_t h, const std::vector<TileXY>& blocked,
                                      bool blockAll = false) {
  auto rows = std::make_shared<LayerMatrix>(w, h);
  auto layer = std::make_unique<MapLayer>(rows);
  // Writes nothing unless blockAll is set; otherwise the fresh tiles stay as LayerMatrix made them
  // and just the listed ones become -2, the value these tests use for a blocked tile.
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x)
      if (blockAll) layer->writeAt(x, y, -2);
  for (TileXY t : blocked) layer->writeAt(t.x, t.y, -2);
  return layer;
}

// Stands in for the world a travel acts on. Effects go to log as short strings, queries answer
// from the public fields, and the clock and delays come from the test's executor, which must
// outlive any call that reads the time or adds a timer.
struct TravelFakeWorld : FloorTravelWorld {
  engine::VirtualExecutor& ex;
  // floorById hands out pointers into this vector, so adding a floor while a change is under way
  // could leave one dangling.
  std::vector<DungeonFloor> floors;
  std::vector<std::string> log;
  // Failure messages, kept apart from log so that the exact comparisons of effects are not
  // disturbed by them.
  std::vector<std::string> lines;
  bool connected = false;
  bool authority = true;
  bool materialized = false;
  bool loadThrows = false;
  std::unique_ptr<MapLayer> layer = travelLayer(20, 20, {});
  engine::Completer<void> loadGate;
  bool gateLoad = false;
  // Stays -1 until a veil ends, because 0 is a real result: a veil that ends before the clock has
  // moved.
  int64_t veilEndedAt = -1;

  explicit TravelFakeWorld(engine::VirtualExecutor& e) : ex(e) {
    DungeonFloor city;
    city.id = 100;
    city.name = "City";
    DungeonFloor start;
    start.id = 101;
    start.name = "Start";
    floors = {city, start};
  }
  const DungeonFloor* floorById(int64_t id) const override {
    for (const auto& f : floors)
      if (f.id == id) return &f;
    return nullptr;
  }
  int64_t migrateFloorId(int64_t id) const override { return id; }
  bool simSessionConnectedOrBound() const override { return connected; }
  bool isSimAuthority() const override { return authority; }
  void publishSimTravel(int64_t f, int64_t x, int64_t y) override {
    log.push_back("publish " + std::to_string(f) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  const MapLayer* obstaclesLayer() const override { return layer.get(); }
  void placeCharacterAt(int64_t x, int64_t y) override {
    log.push_back("place " + std::to_string(x) + "," + std::to_string(y));
  }
  void beginTravelVeil(const std::string& name) override { log.push_back("veil " + name); }
  void endTravelVeil() override {
    log.push_back("unveil");
    veilEndedAt = nowMicros();
  }
  bool isMaterialized(const DungeonFloor&) const override { return materialized; }
  void leaveFloor(int64_t prev) override { log.push_back("leave " + std::to_string(prev)); }
  // Logs before it fails or waits, so countOf("load") counts attempts, not successes. The failure
  // is thrown straight from the call, not delivered through the returned future.
  engine::Future<void> loadFloor(const DungeonFloor& f) override {
    log.push_back("load " + std::to_string(f.id));
    if (loadThrows) throw std::runtime_error("map missing");
    if (gateLoad) return loadGate.future();
    return engine::Future<void>::value();
  }
  void enteredFloor(int64_t id, TileXY) override { log.push_back("entered " + std::to_string(id)); }
  engine::Future<void> presentFloor(const DungeonFloor& f, TileXY) override {
    log.push_back("present " + std::to_string(f.id));
    return engine::Future<void>::value();
  }
  engine::Future<void> ensureFloorSim(int64_t id) override {
    log.push_back("floorSim " + std::to_string(id));
    return engine::Future<void>::value();
  }
  int64_t nowMicros() const override { return ex.now().count(); }
  engine::Future<void> delayMicros(int64_t micros) override {
    // Once this returns, the timer's callback is what keeps the completer alive. If the executor
    // is destroyed first, the completer goes with the timer without having been completed, which
    // is the case the last test sets up.
    auto c = std::make_shared<engine::Completer<void>>();
    ex.addTimer(engine::Duration(micros), [c] { c->complete(); });
    return c->future();
  }
  void logLine(const std::string& line) override { lines.push_back(line); }

  // Counts entries that start with the prefix: rfind with position 0 can match only at the start.
  // So "veil" counts "veil City" but not "unveil".
  int countOf(const std::string& prefix) const {
    int n = 0;
    for (const auto& l : log) n += l.rfind(prefix, 0) == 0;
    return n;
  }
};

// The order of the members matters: world refers to ex and travel refers to world, and destruction
// in reverse order lets each go before what it refers to. Travel starts on floor 101, the fake's
// "Start".
struct TravelFixture {
  engine::VirtualExecutor ex;
  TravelFakeWorld world{ex};
  FloorTravel travel{world, 101};
};

}  // namespace

TEST(FloorTravel, LandingSnapsToNeighboursThenTheFirstFreeTile) {
  struct Case {
    const char* name;
    std::vector<TileXY> blocked;
    TileXY expect;
  };
  const TileXY s{5, 5};
  std::vector<TileXY> ring;
  // Nine tiles, since dx = dy = 0 is included: the start tile itself is blocked too, or the snap
  // would simply return it.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) ring.push_back({5 + dx, 5 + dy});
  // Gives the ring minus the tiles to keep free, so each case names its open tiles and not its
  // blocked ones. Keeping {6,5} and {5,6} blocks the other seven, and the expected landing shows
  // which of the two is tried first.
  auto without = [&](std::vector<TileXY> keep) {
    std::vector<TileXY> out;
    for (TileXY t : ring) {
      bool kept = false;
      for (TileXY k : keep) kept |= k == t;
      if (!kept) out.push_back(t);
    }
    return out;
  };
  const Case cases[] = {
      {"free start", {}, s},
      {"north over north-west", without({{5, 4}, {4, 4}}), {5, 4}},
      {"west", without({{4, 5}, {6, 5}, {5, 6}}), {4, 5}},
      {"east over south", without({{6, 5}, {5, 6}}), {6, 5}},
      {"south over diagonals", without({{5, 6}, {4, 4}}), {5, 6}},
      {"north-west first of diagonals", without({{4, 4}, {6, 6}}), {4, 4}},
      {"north-east before south-west", without({{6, 4}, {4, 6}}), {6, 4}},
      {"south-east alone", without({{6, 6}}), {6, 6}},
      {"row-major fallback", ring, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto layer = travelLayer(10, 10, c.blocked);
    EXPECT_EQ(snapLandingTile(*layer, s.x, s.y), c.expect);
  }
  // Row-major: the first free tile of the first row that has one.
  std::vector<TileXY> firstRow;
  // Blocks the whole of row 0. The ring covers only rows 4 to 6, so row 1 is untouched and its
  // first tile, (0, 1), is the answer.
  for (int64_t x = 0; x < 10; ++x) firstRow.push_back({x, 0});
  firstRow.insert(firstRow.end(), ring.begin(), ring.end());
  EXPECT_EQ(snapLandingTile(*travelLayer(10, 10, firstRow), 5, 5), (TileXY{0, 1}));
  // Nothing walkable: the start tile unchanged.
  EXPECT_EQ(snapLandingTile(*travelLayer(4, 4, {}, true), 2, 2), (TileXY{2, 2}));
}

TEST(FloorTravel, ConnectedTravelOnlyPublishes) {
  TravelFixture f;
  f.world.connected = true;
  // With default options a connected travel ends after the publish: the future is ready without
  // any clock advance and the floor is still 101.
  auto done = f.travel.changeFloor(100, 80, 116);
  f.ex.runUntilIdle();
  EXPECT_TRUE(done.isReady());
  EXPECT_EQ(f.world.log, (std::vector<std::string>{"publish 100 80,116"}));
  EXPECT_EQ(f.travel.floorId(), 101);
  // A travel the simulation ordered is carried out here even while connected.
  f.world.authority = false;
  auto ordered = f.travel.changeFloor(100, 3, 4, {.publishSimTravel = false});
  // Goes past the 450 ms veil so the ordered change can finish.
  f.ex.advanceMs(500);
  f.ex.runUntilIdle();
  EXPECT_EQ(f.travel.floorId(), 100);
  // Still the one from the first call; the ordered travel is not sent back.
  EXPECT_EQ(f.world.countOf("publish"), 1);
}

TEST(FloorTravel, SameFloorTravelPlacesWithoutAVeil) {
  TravelFixture f;
  // The stair leads to 101, the floor the fixture already stands on, which is what makes this a
  // travel within one floor.
  DungeonStair stair;
  stair.x = 80;
  stair.y = 116;
  stair.dir = "down";
  stair.toFloor = 101;
  stair.toX = 10;
  stair.toY = 10;
  f.travel.changeFloor(101, 10, 10, {.viaStair = &stair});
  f.ex.runUntilIdle();
  EXPECT_EQ(f.world.countOf("veil"), 0);
  EXPECT_EQ(f.world.countOf("load"), 0);
  EXPECT_FALSE(f.travel.floorChangeInFlight());
  ASSERT_EQ(f.world.countOf("place"), 1);
  EXPECT_NE(f.world.log[0], "place 10,10");  // beside the stair, not on it
}

// Runs the same change to a floor that must be loaded and to one already materialized. The minimum
// veil time applies to the first alone; the second finishes without the clock moving.
TEST(FloorTravel, OtherFloorRunsBehindAVeilOfAtLeastPointFourFiveSeconds) {
  for (bool materialized : {false, true}) {
    SCOPED_TRACE(materialized);
    TravelFixture f;
    f.world.materialized = materialized;
    auto done = f.travel.changeFloor(100, 7, 8);
    f.ex.runUntilIdle();
    EXPECT_EQ(f.travel.floorChangeInFlight(), !materialized);
    if (!materialized) {
      // One millisecond short of the minimum the change must still be running; the next one ends
      // it, at 450000 microseconds on the clock.
      f.ex.advanceMs(449);
      EXPECT_TRUE(f.travel.floorChangeInFlight());
      f.ex.advanceMs(1);
      f.ex.runUntilIdle();
    }
    EXPECT_FALSE(f.travel.floorChangeInFlight());
    EXPECT_EQ(f.world.veilEndedAt, materialized ? 0 : 450000);
    EXPECT_TRUE(done.isReady());
    EXPECT_EQ(f.travel.floorId(), 100);
    EXPECT_FALSE(f.travel.hasPendingFloorChange());
    // The order of the change, then the presentation after the veil, and the
    // authority's one publish of the landing once its floor simulation exists.
    EXPECT_EQ(f.world.log, (std::vector<std::string>{"veil City", "leave 101", "load 100", "entered 100",
                                                      "place 7,8", "unveil", "present 100", "floorSim 100",
                                                      "publish 100 7,8"}));
  }
}

// Who reports a stair travel depends on authority. The authority publishes last, once the floor
// simulation is there; a client without authority publishes first, before the floor changes.
TEST(FloorTravel, AuthorityStairTravelPublishesOnce) {
  for (bool authority : {true, false}) {
    SCOPED_TRACE(authority);
    TravelFixture f;
    f.world.authority = authority;
    f.world.materialized = true;
    DungeonStair stair;
    stair.dir = "down";
    stair.toFloor = 100;
    stair.toX = 10;
    stair.toY = 10;
    f.travel.changeFloor(100, 10, 10, {.viaStair = &stair});
    f.ex.runUntilIdle();
    if (authority) {
      EXPECT_EQ(f.world.countOf("publish"), 1);
      EXPECT_EQ(f.world.log.back().rfind("publish 100", 0), 0u);  // after the floor simulation
    } else {
      EXPECT_EQ(f.world.log.front(), "publish 100 10,10");  // before the floor changes
    }
  }
  // A teleport stair is not reported ahead.
  TravelFixture t;
  t.world.authority = false;
  t.world.materialized = true;
  DungeonStair pad;
  pad.kind = "teleport";
  pad.toFloor = 100;
  pad.toX = 4;
  pad.toY = 4;
  t.travel.changeFloor(100, 4, 4, {.viaStair = &pad});
  t.ex.runUntilIdle();
  EXPECT_NE(t.world.log.front().rfind("publish", 0), 0u);
}

TEST(FloorTravel, AFailingLoadLiftsTheVeilAndLogsOneLine) {
  TravelFixture f;
  f.world.loadThrows = true;
  auto done = f.travel.changeFloor(100, 7, 8);
  f.ex.advanceMs(500);
  f.ex.runUntilIdle();
  EXPECT_TRUE(done.isReady());
  // The failure is handled inside the travel: the caller's future completes normally and the log
  // line is the only trace of the exception.
  EXPECT_FALSE(done.hasError());
  EXPECT_FALSE(f.travel.floorChangeInFlight());
  EXPECT_EQ(f.travel.floorId(), 101);  // failed before the floor changed
  EXPECT_EQ(f.world.countOf("unveil"), 1);
  ASSERT_EQ(f.world.lines.size(), 1u);
  EXPECT_EQ(f.world.lines[0], "changeFloor failed (101 \u2192 100): map missing");
  EXPECT_EQ(f.world.countOf("present"), 0);
}

TEST(FloorTravel, BackToBackChangesQueueAndUnknownFloorsEndSilently) {
  TravelFixture f;
  f.world.gateLoad = true;
  auto first = f.travel.changeFloor(100, 1, 1);
  // Both calls come while the first is held at its load, so they wait their turn: just one load
  // has been started when the count is checked.
  auto second = f.travel.changeFloor(101, 2, 2);
  auto third = f.travel.changeFloor(100, 3, 3);
  f.ex.runUntilIdle();
  EXPECT_EQ(f.world.countOf("load"), 1);
  // Switched off before the gate opens, so the loads of the queued changes return ready futures.
  f.world.gateLoad = false;
  f.world.loadGate.complete();
  // Several rounds, because each queued change starts its own veil, with its own timer, only after
  // the one before it has ended.
  for (int i = 0; i < 5; ++i) {
    f.ex.advanceMs(500);
    f.ex.runUntilIdle();
  }
  EXPECT_TRUE(first.isReady() && second.isReady() && third.isReady());
  EXPECT_EQ(f.world.countOf("load"), 3);
  EXPECT_EQ(f.travel.floorId(), 100);

  // No floor has id 555, so floorById returns null; the future still completes and the load count
  // stays at 3.
  auto unknown = f.travel.changeFloor(555, 1, 1);
  f.ex.runUntilIdle();
  EXPECT_TRUE(unknown.isReady());
  EXPECT_EQ(f.world.countOf("load"), 3);
}

// A world torn down in the middle of a change: whatever wakes the change
// afterwards (the veil's timer, the load finishing, the executor dropping
// its timers) must find it finished quietly, touching neither the freed
// travel nor its world. AddressSanitizer catches a touch of the freed one.
TEST(FloorTravel, AChangeWokenAfterItsTravelIsGoneEndsWithoutTouchingIt) {
  enum class Wake { veilTimerFires, loadCompletes, executorDropsTimer };
  struct Case {
    const char* name;
    Wake wake;
  };
  const Case cases[] = {
      {"the veil's timer fires", Wake::veilTimerFires},
      {"the load completes", Wake::loadCompletes},
      {"the executor drops the veil's timer", Wake::executorDropsTimer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Held by pointer so the last case can destroy it while the world is still alive. After that
    // the world's ex reference dangles, and only log and lines may be read.
    auto ex = std::make_unique<engine::VirtualExecutor>();
    TravelFakeWorld world(*ex);
    // Decides what the change is waiting on when the travel goes: the gated load, or, with the
    // load done at once, the veil's timer.
    world.gateLoad = c.wake == Wake::loadCompletes;
    auto travel = std::make_unique<FloorTravel>(world, 101);
    auto change = travel->changeFloor(100, 1, 1);
    auto queued = travel->changeFloor(101, 2, 2);
    ex->runUntilIdle();
    // Well below 450 ms, so the change is certain to be in the middle.
    ex->advanceMs(10);
    ex->runUntilIdle();
    ASSERT_TRUE(travel->floorChangeInFlight());
    ASSERT_EQ(world.countOf("unveil"), 0);
    travel.reset();
    // Taken after the reset, so the comparison below covers just what happens once the travel is
    // gone.
    const size_t logged = world.log.size();
    switch (c.wake) {
      case Wake::veilTimerFires:
        ex->advanceMs(1000);
        ex->runUntilIdle();
        EXPECT_TRUE(change.isReady());
        EXPECT_TRUE(queued.isReady());
        break;
      case Wake::loadCompletes:
        world.loadGate.complete();
        ex->advanceMs(1000);
        ex->runUntilIdle();
        EXPECT_TRUE(change.isReady());
        break;
      case Wake::executorDropsTimer:
        // Destroys the pending timer and its completer without firing it. Whether the futures
        // become ready is not checked here, only that the world stays untouched.
        ex.reset();
        break;
    }
    EXPECT_EQ(world.log.size(), logged) << "nothing reached the world after the travel went";
    EXPECT_TRUE(world.lines.empty()) << "no failure is reported for a torn-down change";
  }
}
