/*
 * Checks what MyWorld does in a frame and with a tap by recording the calls it makes on its
 * services. An update goes through camera, map, spawner, night and bridge, with some steps left
 * out depending on authority, travel and floor. Saving runs on the world's own summed frame time,
 * while floor travel waits on the virtual executor's clock, so tests move the two separately.
 */
#include "components/game/world/my_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/executor.h"

using namespace vorthune;

namespace {

// Calls are logged by name in the order they arrive, so a test can compare a whole frame at once.
// The counters serve where several frames are added up.
struct WorldFrameServices : MyWorldServices {
  std::vector<std::string> calls;
  bool authority = true;
  bool bubble = false;
  bool remote = false;
  int saves = 0;
  int bridgeTicks = 0;
  int spawnerTicks = 0;
  bool isSimAuthority() const override { return authority; }
  void followCharacter(GameCamera&) override { calls.push_back("follow"); }
  void prepareMap(const Rect&, double) override { calls.push_back("map"); }
  void updateSpawner(double) override {
    ++spawnerTicks;
    calls.push_back("spawner");
  }
  // Floor 101, where the fixture starts, is the one registered floor, which lets a test see the
  // night step drop out on floor 100.
  bool isRegisteredFloor(int64_t id) const override { return id == 101; }
  void syncNight(int64_t) override { calls.push_back("night"); }
  void persistSave() override {
    ++saves;
    calls.push_back("save");
  }
  void tickBridge(double) override {
    ++bridgeTicks;
    calls.push_back("bridge");
  }
  bool tapChatBubble(Vector2) override {
    calls.push_back("tap bubble");
    return bubble;
  }
  bool remotePlayerAt(Vector2) override {
    calls.push_back("tap remote");
    return remote;
  }
  void characterTap(Vector2 at) override { calls.push_back("tap character " + std::to_string(int(at.x))); }
};

// Floor travel that never leaves its floor: the frame tests need only the flag.
struct WorldFrameTravel : FloorTravelWorld {
  engine::VirtualExecutor& ex;
  explicit WorldFrameTravel(engine::VirtualExecutor& e) : ex(e) {}
  const DungeonFloor* floorById(int64_t id) const override {
    // Built on first use and shared by all fixtures, so the pointers handed out stay valid for the
    // rest of the run.
    static DungeonFloor f[2] = {[] { DungeonFloor d; d.id = 100; return d; }(),
                                [] { DungeonFloor d; d.id = 101; return d; }()};
    return id == 100 ? &f[0] : id == 101 ? &f[1] : nullptr;
  }
  int64_t migrateFloorId(int64_t id) const override { return id; }
  bool simSessionConnectedOrBound() const override { return false; }
  bool isSimAuthority() const override { return true; }
  void publishSimTravel(int64_t, int64_t, int64_t) override {}
  const MapLayer* obstaclesLayer() const override { return nullptr; }
  void placeCharacterAt(int64_t, int64_t) override {}
  void beginTravelVeil(const std::string&) override {}
  void endTravelVeil() override {}
  bool isMaterialized(const DungeonFloor&) const override { return false; }
  void leaveFloor(int64_t) override {}
  engine::Future<void> loadFloor(const DungeonFloor&) override { return engine::Future<void>::value(); }
  void enteredFloor(int64_t, TileXY) override {}
  engine::Future<void> presentFloor(const DungeonFloor&, TileXY) override { return engine::Future<void>::value(); }
  engine::Future<void> ensureFloorSim(int64_t) override { return engine::Future<void>::value(); }
  int64_t nowMicros() const override { return ex.now().count(); }
  // The future completes when virtual time reaches the timer, so a travel delay costs no real
  // waiting. The timer's callback shares ownership of the completer and keeps it alive until then.
  engine::Future<void> delayMicros(int64_t micros) override {
    auto c = std::make_shared<engine::Completer<void>>();
    ex.addTimer(engine::Duration(micros), [c] { c->complete(); });
    return c->future();
  }
};

// Declaration order matters: the travel world refers to the executor, and the world refers to both
// service objects, so it is built after them and destroyed before them.
struct WorldFrameFixture {
  engine::VirtualExecutor ex;
  WorldFrameServices services;
  WorldFrameTravel travelWorld{ex};
  GameCamera camera;
  MyWorld world{services, travelWorld, 101};
  WorldFrameFixture() { world.camera = &camera; }
};

}  // namespace

TEST(MyWorld, AutosavesEveryTwentySecondsOfWorldTime) {
  WorldFrameFixture f;
  // 80 frames of 0.25 s make 20 s. The step has an exact binary form, so the sum reaches 20 on
  // frame 80 and not one frame later, and the second save falls on frame 160.
  for (int frame = 1; frame <= 160; ++frame) {
    f.world.update(0.25);
    if (frame == 79) {
      EXPECT_EQ(f.services.saves, 0);
    }
    if (frame == 80) {
      EXPECT_EQ(f.services.saves, 1);
    }
  }
  EXPECT_EQ(f.services.saves, 2);
  f.world.update(std::nan(""));  // a broken frame does not poison the timer
  // Had the non-number been added to the timer, the sum would stay a non-number and no later
  // comparison could trigger a save.
  for (int frame = 0; frame < 80; ++frame) f.world.update(0.25);
  EXPECT_EQ(f.services.saves, 3);
}

TEST(MyWorld, OnlyTheAuthorityTicksTheBridgeAndTheSpawnerPausesDuringTravel) {
  WorldFrameFixture f;
  f.world.update(0.016);
  EXPECT_EQ(f.services.calls, (std::vector<std::string>{"follow", "map", "spawner", "night", "bridge"}));
  f.services.authority = false;
  // The spawner still runs without authority, so its count is now 2, while the bridge stays at 1.
  f.world.update(0.016);
  EXPECT_EQ(f.services.bridgeTicks, 1);

  f.services.calls.clear();
  f.world.travel().changeFloor(100, 5, 5);  // veiled for 0.45 s
  // Runs the work that is already due but leaves the veil's timers waiting, so the floor change is
  // still under way.
  f.ex.runUntilIdle();
  ASSERT_TRUE(f.world.floorChangeInFlight());
  f.world.update(0.016);
  // Still the two ticks from before the travel began.
  EXPECT_EQ(f.services.spawnerTicks, 2);
  EXPECT_EQ(f.services.calls.front(), "follow");  // the camera still follows
  // 500 ms of virtual time passes the 450 ms of the veil, so the change can finish.
  f.ex.advanceMs(500);
  f.ex.runUntilIdle();
  EXPECT_EQ(f.world.floorId(), 100);
  f.services.calls.clear();
  f.world.update(0.016);
  // Floor 100 is not registered here: no night, the rest runs.
  EXPECT_EQ(f.services.calls, (std::vector<std::string>{"follow", "map", "spawner"}));
}

TEST(MyWorld, TapsGoToTheBubbleThenARemotePlayerThenTheCharacter) {
  struct Case {
    bool bubble, remote;
    std::vector<std::string> calls;
  };
  // The first receiver to answer true takes the tap and the later ones are not asked. The
  // character comes last and gets the tap's x of 80.
  const Case cases[] = {
      {true, true, {"tap bubble"}},
      {false, true, {"tap bubble", "tap remote"}},
      {false, false, {"tap bubble", "tap remote", "tap character 80"}},
  };
  for (const Case& c : cases) {
    WorldFrameFixture f;
    f.services.bubble = c.bubble;
    f.services.remote = c.remote;
    engine::e2d::TapDownEvent e;
    e.localPosition = {80, 116};
    f.world.onTapDown(e);
    EXPECT_EQ(f.services.calls, c.calls);
  }
}
