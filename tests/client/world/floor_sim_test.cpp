#include "components/game/world/floor_sim.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/runtime/executor.h"
#include "sim/lower_floors.h"

using namespace vorthune;

namespace {

DungeonFloor floorSimFloor(int64_t id, const char* zones) {
  DungeonFloor f;
  f.id = id;
  f.zones = zones;
  f.startX = 4;
  f.startY = 5;
  return f;
}

struct FloorSimWorld {
  engine::VirtualExecutor ex;
  std::vector<DungeonFloor> floors = {floorSimFloor(100, "city.zones"), floorSimFloor(101, "start.zones")};
  bool authority = true;
  int64_t current = 101;
  bool failSpawn = false;
  std::optional<SpawnCentre> remote;
  engine::Completer<void> navGate;
  bool gateNav = false;
  std::vector<std::string> log;

  ClientFloorSim sim{ports()};

  ClientFloorSim::Ports ports() {
    ClientFloorSim::Ports p;
    p.isSimAuthority = [this] { return authority; };
    p.floorById = [this](int64_t id) -> const DungeonFloor* {
      for (auto& f : floors)
        if (f.id == id) return &f;
      return nullptr;
    };
    p.currentFloorId = [this] { return current; };
    p.floorChangeInFlight = [] { return false; };
    p.loadMapIntoSim = [this](const DungeonFloor& f) {
      log.push_back("map " + std::to_string(f.id));
      return engine::Future<void>::value();
    };
    p.ensureNavLoaded = [this](int64_t) { return gateNav ? navGate.future() : engine::Future<void>::value(); };
    p.loadZones = [this](const std::string& z) {
      log.push_back("zones " + z);
      return engine::Future<void>::value();
    };
    p.characterPosition = [] { return SpawnCentre{32, 48}; };
    p.remotePoseOnFloor = [this](int64_t) { return remote; };
    p.spawnGroup = [this](int64_t f, SpawnCentre at, bool) {
      log.push_back("spawn " + std::to_string(f) + " at " + std::to_string(int(at.x)) + "," + std::to_string(int(at.y)));
      if (failSpawn) throw std::runtime_error("spawner broke");
      return engine::Future<void>::value();
    };
    p.bindNav = [this](int64_t f) { log.push_back("bind " + std::to_string(f)); };
    p.unbindNav = [this] { log.push_back("unbind"); };
    p.detachMonstersOf = [this](int64_t f) { log.push_back("detach " + std::to_string(f)); };
    p.tickDyingOffView = [this](double, int64_t) { log.push_back("tick dying"); };
    return p;
  }
};

}  // namespace

TEST(ClientFloorSim, AShownFloorIsPopulatedOnce) {
  FloorSimWorld w;
  auto first = w.sim.ensureFloorSim(101);
  w.ex.runUntilIdle();
  ASSERT_TRUE(first.isReady());
  EXPECT_EQ(w.log, (std::vector<std::string>{"map 101", "zones start.zones", "spawn 101 at 32,48", "zones start.zones"}));
  EXPECT_TRUE(w.sim.spawned(101));
  w.log.clear();
  w.sim.tickOffViewFloors(0.25);
  w.ex.runUntilIdle();
  EXPECT_EQ(w.log, (std::vector<std::string>{"tick dying"}));  // no second population
}

TEST(ClientFloorSim, AFloorLeftDuringItsPreparationSpawnsDetached) {
  struct Case {
    const char* name;
    std::optional<SpawnCentre> remote;
    std::string spawn;
  };
  const std::vector<Case> cases = {
      {"around its start tile", std::nullopt, "spawn 101 at 64,80"},
      {"around a remote player on it", SpawnCentre{160, 176}, "spawn 101 at 160,176"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FloorSimWorld w;
    w.gateNav = true;
    w.remote = c.remote;
    auto f = w.sim.ensureFloorSim(101);
    w.ex.runUntilIdle();
    w.current = 100;  // the player takes a stair while the navigation loads
    w.navGate.complete();
    w.ex.runUntilIdle();
    ASSERT_TRUE(f.isReady());
    EXPECT_FALSE(f.hasError());
    // The spawner ends with the zones of the floor now shown.
    EXPECT_EQ(w.log, (std::vector<std::string>{"map 101", "zones start.zones", "bind 101", c.spawn, "detach 101",
                                               "unbind", "zones city.zones"}));
  }
}

TEST(ClientFloorSim, AFailedPreparationUnbindsAndIsRetried) {
  FloorSimWorld w;
  w.current = 100;
  w.failSpawn = true;
  auto f = w.sim.ensureFloorSim(101);
  w.ex.runUntilIdle();
  ASSERT_TRUE(f.isReady());
  EXPECT_TRUE(f.hasError());
  EXPECT_EQ(w.log.back(), "unbind");
  EXPECT_FALSE(w.sim.spawned(101));
  EXPECT_FALSE(w.sim.ensuring());
  w.failSpawn = false;
  w.sim.ensureFloorSim(101);
  w.ex.runUntilIdle();
  EXPECT_TRUE(w.sim.spawned(101));
}

TEST(ClientFloorSim, NothingRunsOffTheAuthorityOrWhileBusy) {
  FloorSimWorld w;
  w.authority = false;
  w.sim.ensureFloorSim(101);
  w.sim.tickOffViewFloors(0.25);
  w.ex.runUntilIdle();
  EXPECT_TRUE(w.log.empty());

  FloorSimWorld busy;
  busy.gateNav = true;
  busy.sim.ensureFloorSim(101);
  busy.ex.runUntilIdle();
  busy.sim.ensureFloorSim(100);  // refused while 101 prepares
  busy.navGate.complete();
  busy.ex.runUntilIdle();
  EXPECT_TRUE(busy.sim.spawned(101));
  EXPECT_FALSE(busy.sim.spawned(100));
}

TEST(ClientFloorSim, RegistryAndFloorStacks) {
  DungeonFloor a = floorSimFloor(101, "a.zones");
  DungeonStair home;
  home.toHome = true;
  home.toFloor = 100;
  a.stairs = {home};
  auto registry = headlessStaticFloorRegistry({floorSimFloor(100, "c.zones"), a});
  ASSERT_EQ(registry.size(), 2u);
  EXPECT_EQ(registry[1].id, 101);
  EXPECT_EQ(registry[1].zones, "a.zones");
  ASSERT_EQ(registry[1].stairs.size(), 1u);
  EXPECT_FALSE(registry[1].stairs[0].toHome);

  auto stack = persistentFloorStackIds({floorSimFloor(100, ""), floorSimFloor(-1000, ""), floorSimFloor(99, ""),
                                        floorSimFloor(-999, "")},
                                       100);
  EXPECT_EQ(std::count(stack.begin(), stack.end(), -1000), 0);
  EXPECT_EQ(stack, LowerFloors::sortPersistentStackDescending({100, 99, -999}, 100));

  std::vector<int64_t> deep = {-1000, -1001, -1002, -1003, -1004, -1005, -1006, -1007, -1008};
  auto all = lowerGhostFloorIds(-1000, deep, {}, nullptr);
  EXPECT_LE(all.size(), size_t(LowerFloors::kMaxLowerFloors));
  EXPECT_EQ(all, [&] {
    auto c = LowerFloors::seeThroughLowerFloorIds(-1000, deep, {});
    if (c.size() > 6) c.resize(6);
    return c;
  }());
  auto known = lowerGhostFloorIds(-1000, deep, {}, [](int64_t id) { return id != -1001; });
  EXPECT_EQ(std::count(known.begin(), known.end(), -1001), 0);
}

TEST(ClientFloorSim, OnlyDyingMonstersOfOtherFloorsTick) {
  EXPECT_TRUE(ticksOffView(true, 100, 101, true));
  EXPECT_FALSE(ticksOffView(false, 100, 101, true));
  EXPECT_FALSE(ticksOffView(true, 101, 101, true));
  EXPECT_FALSE(ticksOffView(true, 100, 101, false));
}
