/*
 * Tests how a floor is prepared for simulation, which floors count as its stack or lie visibly
 * below it, and what happens to monsters whose floor is out of view. In the first part a recorder
 * plays the world and logs the requests as text, so a test can compare their exact order once it
 * has run the executor. In the second part a real creature manager works with a set of ids that
 * plays the simulation. Those tests park monsters, change the set or the viewed floor, and then
 * call update to have each monster restored, kept or dropped.
 */
#include "components/game/world/floor_sim.h"
#include "components/game/world/parked_monsters.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "../creatures/creature_fixture.h"
#include "platform/runtime/executor.h"
#include "sim/lower_floors.h"

using namespace vorthune;

namespace {

// Each floor starts at tile (4, 5), which is pixel (64, 80) with tiles of 16. The spawn positions
// expected below depend on it.
DungeonFloor floorSimFloor(int64_t id, const char* zones) {
  DungeonFloor f;
  f.id = id;
  f.zones = zones;
  f.startX = 4;
  f.startY = 5;
  return f;
}

// A world of two floors that records what the preparation asks of it.
struct FloorSimRecorder : FloorSimWorld {
  engine::VirtualExecutor ex;
  std::vector<DungeonFloor> floors = {floorSimFloor(100, "city.zones"), floorSimFloor(101, "start.zones")};
  bool authority = true;
  int64_t current = 101;
  bool failSpawn = false;
  std::optional<SpawnCentre> remote;
  // While gateNav is set, loading the navigation hangs on this completer. A test can then change
  // the world in the middle of a preparation and let it go on with complete().
  engine::Completer<void> navGate;
  bool gateNav = false;
  std::vector<std::string> log;

  // Holds a reference to this recorder, so it is declared last: the members its calls read are
  // built before it and destroyed after it.
  ClientFloorSim sim{*this};

  bool isSimAuthority() const override { return authority; }
  // The pointer leads into the floors vector and stays valid as long as the vector is not changed.
  // An unknown id gives null.
  const DungeonFloor* floorById(int64_t id) const override {
    for (auto& f : floors)
      if (f.id == id) return &f;
    return nullptr;
  }
  int64_t currentFloorId() const override { return current; }
  bool floorChangeInFlight() const override { return false; }
  bool populationTopUp(int64_t) const override { return false; }
  engine::Future<void> loadMapIntoSim(const DungeonFloor& f) override {
    log.push_back("map " + std::to_string(f.id));
    return engine::Future<void>::value();
  }
  engine::Future<void> ensureNavLoaded(int64_t) override {
    return gateNav ? navGate.future() : engine::Future<void>::value();
  }
  engine::Future<void> loadZones(const std::string& z) override {
    log.push_back("zones " + z);
    return engine::Future<void>::value();
  }
  void syncFloorSigns(int64_t) override {}
  SpawnCentre characterPosition() const override { return SpawnCentre{32, 48}; }
  std::optional<SpawnCentre> remotePoseOnFloor(int64_t) const override { return remote; }
  // The call is logged before it can fail, so a broken attempt still leaves its line. The error is
  // thrown directly and not returned in a future, and the preparation must turn it into a failed
  // future itself.
  engine::Future<void> spawnGroup(int64_t f, SpawnCentre at, bool) override {
    log.push_back("spawn " + std::to_string(f) + " at " + std::to_string(int(at.x)) + "," + std::to_string(int(at.y)));
    if (failSpawn) throw std::runtime_error("spawner broke");
    return engine::Future<void>::value();
  }
  void bindNav(int64_t f) override { log.push_back("bind " + std::to_string(f)); }
  void unbindNav() override { log.push_back("unbind"); }
  void detachMonstersOf(int64_t f) override { log.push_back("detach " + std::to_string(f)); }
};

}  // namespace

TEST(ClientFloorSim, AShownFloorIsPopulatedOnce) {
  FloorSimRecorder w;
  auto first = w.sim.ensureFloorSim(101);
  w.ex.runUntilIdle();
  ASSERT_TRUE(first.isReady());
  // For the shown floor the monsters spawn around the character, and there is no bind, unbind or
  // detach. The zones are loaded once before the spawn and once more after it.
  EXPECT_EQ(w.log, (std::vector<std::string>{"map 101", "zones start.zones", "spawn 101 at 32,48", "zones start.zones"}));
  EXPECT_TRUE(w.sim.spawned(101));
  w.log.clear();
  // Floor 101 is marked as spawned, so the tick must leave it alone.
  w.sim.tickOffViewFloors();
  w.ex.runUntilIdle();
  EXPECT_TRUE(w.log.empty());  // no second population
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
    FloorSimRecorder w;
    // The gate has to be set before the preparation starts, or it would run to its end before the
    // player can leave.
    w.gateNav = true;
    // A remote player on the floor takes precedence over the start tile as the centre of the
    // spawn. Without one it is 4 * 16 = 64 and 5 * 16 = 80.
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
  FloorSimRecorder w;
  // Preparing 101 while 100 is shown takes the path that binds the navigation of another floor, so
  // the failure has something to undo.
  w.current = 100;
  w.failSpawn = true;
  auto f = w.sim.ensureFloorSim(101);
  w.ex.runUntilIdle();
  // The failure must arrive through the future: it is ready and carries the error.
  ASSERT_TRUE(f.isReady());
  EXPECT_TRUE(f.hasError());
  EXPECT_EQ(w.log.back(), "unbind");
  // Both flags matter for the retry. A floor marked as spawned would not be populated again, and a
  // preparation still marked as running would refuse the next request.
  EXPECT_FALSE(w.sim.spawned(101));
  EXPECT_FALSE(w.sim.ensuring());
  w.failSpawn = false;
  w.sim.ensureFloorSim(101);
  w.ex.runUntilIdle();
  EXPECT_TRUE(w.sim.spawned(101));
}

TEST(ClientFloorSim, NothingRunsOffTheAuthorityOrWhileBusy) {
  FloorSimRecorder w;
  w.authority = false;
  w.sim.ensureFloorSim(101);
  w.sim.tickOffViewFloors();
  w.ex.runUntilIdle();
  EXPECT_TRUE(w.log.empty());

  // A fresh recorder has authority again and an empty log, so the first half cannot influence the
  // second.
  FloorSimRecorder busy;
  busy.gateNav = true;
  busy.sim.ensureFloorSim(101);
  busy.ex.runUntilIdle();
  busy.sim.ensureFloorSim(100);  // refused while 101 prepares
  // The refused request is not queued: once 101 is done, 100 is still not populated.
  busy.navGate.complete();
  busy.ex.runUntilIdle();
  EXPECT_TRUE(busy.sim.spawned(101));
  EXPECT_FALSE(busy.sim.spawned(100));
}

TEST(ClientFloorSim, FloorStacks) {
  // The stack is built around floor 100 from an unsorted list. Floor -1000 must be left out, and
  // the other three must come in the order that LowerFloors gives them.
  auto stack = persistentFloorStackIds({floorSimFloor(100, ""), floorSimFloor(-1000, ""), floorSimFloor(99, ""),
                                        floorSimFloor(-999, "")},
                                       100);
  EXPECT_EQ(std::count(stack.begin(), stack.end(), -1000), 0);
  EXPECT_EQ(stack, LowerFloors::sortPersistentStackDescending({100, 99, -999}, 100));

  std::vector<int64_t> deep = {-1000, -1001, -1002, -1003, -1004, -1005, -1006, -1007, -1008};
  // Nine floors are offered, more than may be shown, so the result has to be cut. The null filter
  // lets all of them through.
  auto all = lowerGhostFloorIds(-1000, deep, {}, nullptr);
  EXPECT_LE(all.size(), size_t(LowerFloors::kMaxLowerFloors));
  // The expected list is built from the see-through rule itself and cut to six, so the test checks
  // the limit without repeating the rule.
  EXPECT_EQ(all, [&] {
    auto c = LowerFloors::seeThroughLowerFloorIds(-1000, deep, {});
    if (c.size() > 6) c.resize(6);
    return c;
  }());
  // With a filter, a floor that it rejects must not appear in the result.
  auto known = lowerGhostFloorIds(-1000, deep, {}, [](int64_t id) { return id != -1001; });
  EXPECT_EQ(std::count(known.begin(), known.end(), -1001), 0);
}

// Monsters of floors out of view on the simulation authority: parked when
// their floor is left, back when it shows and the simulation holds them
// alive, dropped once the simulation has forgotten them, with their status
// timers caught up for the time away.
namespace parked_monsters_test {
using namespace vorthune::creature_test;
using engine::e2d::Vector2;

struct ParkedFloors final : ParkedMonsters::Sim {
  bool holdsAlive(int64_t id) const override { return simAlive.contains(id); }
  bool clientPopulated() const override { return populated; }

  CreatureFloor f;
  std::set<int64_t> simAlive;
  bool populated = true;
  // Refers to the manager inside f and to this object as the simulation, so f has to be declared
  // first and outlive it.
  ParkedMonsters parked{*f.creatures, *this};
  // Read by the manager's callback, while update gets its floor as an argument. A test that moves
  // the view and then presents hits has to keep the two in step.
  int64_t viewed = 1;

  ParkedFloors() {
    f.creatureWorld->on.isSimAuthority = [] { return true; };
    // Captures this, so the fixture must not be copied or moved.
    f.creatureWorld->on.viewFloorId = [this]() -> std::optional<int64_t> { return viewed; };
  }
  std::shared_ptr<Monster> monster(int64_t floor, int64_t x, int64_t y) {
    auto m = makeMonster(*f.creatures, f.world.get(), x, y);
    m->simFloorId(floor);
    f.creatures->addCreature(m);
    // A new monster counts as alive in the simulation from the start. Tests that need an
    // unregistered or forgotten one remove its id again.
    simAlive.insert(*m->netEntityId);
    return m;
  }
  bool inScene(const Monster& m) const { return m.parent() != nullptr; }
  // Held by the manager, out of the scene.
  bool isParked(const Monster& m) const { return f.creatures->contains(m) && !m.parent(); }
};

TEST(ParkedMonsters, LeavingAFloorParksOnlyItsMonstersWhichTheManagerKeeps) {
  ParkedFloors w;
  auto here = w.monster(1, 3, 3);
  auto other = w.monster(2, 5, 5);
  auto hero = std::make_shared<TestCharacter>(w.f.creatures.get(), w.f.world.get(), 2, 3);
  w.f.creatures->setCharacter(hero.get(), hero.get());
  w.f.creatures->addCreature(hero);
  // The monster has to be caught between two tiles. Standing still, its pixel position would
  // already match its tile and the snap could not be observed.
  here->moveTo(4, 3);
  here->update(0.1);  // part of a step towards (4, 3)
  ASSERT_TRUE(here->moving());
  ASSERT_NE(here->position, here->gridPosition.absPos());
  // A target and a damage number are set so that parking has something to clear.
  here->setTarget(hero.get());
  here->damageNumbers.emplace_back(7, 0, DamageElement::physical, std::nullopt, "", false);

  w.parked.parkFloor(1);
  EXPECT_FALSE(w.inScene(*here));
  EXPECT_TRUE(w.f.creatures->contains(*here)) << "parked, not removed";
  EXPECT_TRUE(w.isParked(*here));
  EXPECT_EQ(here->target(), nullptr);
  EXPECT_EQ(here->position, here->gridPosition.absPos()) << "snapped onto its tile";
  EXPECT_FALSE(here->moving());
  EXPECT_TRUE(here->damageNumbers.empty()) << "no stale numbers on return";
  EXPECT_TRUE(w.inScene(*other)) << "another floor's monster is left alone";
}

TEST(ParkedMonsters, TheViewedFloorsParkedMonstersComeBackStayOrGoByTheSimulation) {
  struct Case {
    bool simAlive, populated, parked;
    enum { back, stays, removed } expect;
    const char* why;
  } cases[] = {
      {true, true, true, Case::back, "held alive: back in the scene"},
      {false, true, true, Case::removed, "forgotten by a populated simulation"},
      {false, false, true, Case::stays, "a simulation that never took the monsters over"},
      {false, true, false, Case::stays, "in the scene: the kill event removes it, not this"},
  };
  for (const auto& k : cases) {
    // Each row needs its own world, because the update may remove the monster from the manager.
    ParkedFloors w;
    auto m = w.monster(1, 3, 3);
    if (k.parked) w.parked.park(*m);
    // Cleared after the parking, so the monster was alive when it was parked and is forgotten
    // afterwards.
    if (!k.simAlive) w.simAlive.clear();
    w.populated = k.populated;
    w.parked.update(1.0 / 60, 1);
    const bool member = w.f.creatures->contains(*m);
    switch (k.expect) {
      case Case::back: EXPECT_TRUE(member && w.inScene(*m)) << k.why; break;
      case Case::stays: EXPECT_TRUE(member) << k.why; break;
      case Case::removed: EXPECT_FALSE(member) << k.why; break;
    }
    // Staying means that the scene does not change either: the parked monster remains outside and
    // the one that was never parked remains inside.
    if (k.expect == Case::stays) {
      EXPECT_EQ(w.inScene(*m), !k.parked) << k.why;
    }
  }
  // Spawned for a floor left meanwhile, a monster is parked before the
  // simulation holds it: it waits for its registration, then follows the rule.
  {
    ParkedFloors w;
    auto m = w.monster(2, 3, 3);
    // The helper has registered the monster already, so the id is taken out again to get the state
    // before registration.
    w.simAlive.clear();
    w.parked.park(*m);
    for (int i = 0; i < 4; ++i) w.parked.update(1.0 / 60, 1);
    EXPECT_TRUE(w.isParked(*m)) << "not yet registered: kept";
    w.simAlive.insert(*m->netEntityId);
    // This update has to run while the id is held, so that the monster is seen alive once. Without
    // it the next clear would look like a monster still waiting for its registration, and it would
    // be kept.
    w.parked.update(1.0 / 60, 1);
    w.simAlive.clear();
    w.parked.update(1.0 / 60, 1);
    EXPECT_FALSE(w.f.creatures->contains(*m)) << "held once, then forgotten: dropped";
  }
  // While the manager plans on another floor (an off-view population), the
  // viewed floor's monsters wait rather than claim tiles on the wrong map.
  ParkedFloors w;
  auto m = w.monster(1, 3, 3);
  w.parked.park(*m);
  // Floor 9 stands for any floor other than the viewed one. Once the override is reset, the next
  // update brings the monster back.
  w.f.creatures->navigation.floorId = 9;
  w.parked.update(1.0 / 60, 1);
  EXPECT_TRUE(w.isParked(*m));
  w.f.creatures->navigation.floorId.reset();
  w.parked.update(1.0 / 60, 1);
  EXPECT_TRUE(w.inScene(*m));
}

TEST(ParkedMonsters, AParkedMonsterOfAnotherFloorNeverComesBackButIsDroppedOnItsSweep) {
  ParkedFloors w;
  auto a = w.monster(2, 3, 3), b = w.monster(3, 4, 4), c = w.monster(4, 5, 5);
  w.parked.parkFloor(2);
  w.parked.parkFloor(3);
  w.parked.parkFloor(4);
  // At one other floor a frame, six frames are enough to visit each of the three floors twice, so
  // a wrong return or removal would show.
  for (int i = 0; i < 6; ++i) w.parked.update(1.0 / 60, 1);
  for (auto* m : {a.get(), b.get(), c.get()}) {
    EXPECT_TRUE(w.isParked(*m)) << "alive in the simulation, but not on the viewed floor";
  }
  // The simulation forgets all three: one other floor is swept a frame.
  w.simAlive.clear();
  w.parked.update(1.0 / 60, 1);
  int gone = 0;
  // Adds 1 for each monster that the manager no longer holds. Which floor is swept first is left
  // open.
  for (auto* m : {a.get(), b.get(), c.get()}) gone += !w.f.creatures->contains(*m);
  EXPECT_EQ(gone, 1) << "one floor per frame";
  // Two more frames cover the two floors that are left.
  w.parked.update(1.0 / 60, 1);
  w.parked.update(1.0 / 60, 1);
  for (auto* m : {a.get(), b.get(), c.get()}) EXPECT_FALSE(w.f.creatures->contains(*m));
}

TEST(ParkedMonsters, AfterTravelEveryFloorIsSettledAtOnce) {
  ParkedFloors w;
  auto here = w.monster(1, 3, 3), away = w.monster(2, 4, 4), lost = w.monster(3, 5, 5);
  w.parked.parkFloor(1);
  w.parked.parkFloor(2);
  w.parked.parkFloor(3);
  w.simAlive.erase(*lost->netEntityId);
  // One call settles the viewed floor and the others together, where update would need a frame for
  // each other floor. The three monsters cover the three outcomes: back, still parked and dropped.
  w.parked.sweepAll(1);
  EXPECT_TRUE(w.inScene(*here));
  EXPECT_TRUE(w.isParked(*away));
  EXPECT_FALSE(w.f.creatures->contains(*lost));
}

TEST(ParkedMonsters, StatusTimersRunOnForTheTimeAwayAndAreCaughtUpOnReturn) {
  ParkedFloors w;
  auto m = w.monster(1, 3, 3);
  // The three durations are chosen around the 4 seconds away: 5 - 4 leaves 1, 20 - 4 leaves 16,
  // and the slow of 3 has run out and must stop at 0 instead of going negative.
  m->applyStun(5);
  m->applyTaunt(20);
  m->applySlow(3, 0.5);
  w.parked.parkFloor(1);
  // Four seconds on another floor: nothing ticks the parked monster.
  for (int i = 0; i < 240; ++i) w.parked.update(1.0 / 60, 2);
  EXPECT_NEAR(m->stunSeconds(), 5, 1e-9) << "not updated while parked";
  // A step of 0 adds no time of its own, so the timers show just the 240 / 60 = 4 seconds spent
  // away.
  w.parked.update(0, 1);
  ASSERT_TRUE(w.inScene(*m));
  EXPECT_NEAR(m->stunSeconds(), 1, 1e-6);
  EXPECT_NEAR(m->tauntSeconds(), 16, 1e-6);
  EXPECT_EQ(m->slowSeconds(), 0) << "a 3 s slow ran out while away";
  EXPECT_NEAR(m->walkSpeed, m->naturalSpeed, 1e-9) << "and its pace is back";
  // A second visit counts from its own parking, not the first.
  w.parked.parkFloor(1);
  // Half a second away takes the stun from 1 to 0.5. Counted from the first parking it would be
  // 4.5 seconds, and the stun would be gone.
  w.parked.update(0.5, 2);
  w.parked.update(0, 1);
  EXPECT_NEAR(m->stunSeconds(), 0.5, 1e-6);
}

TEST(ParkedMonsters, AParkedMonsterShowsNoNumbersAndTakesItsPositionWithoutAWalk) {
  ParkedFloors w;
  auto m = w.monster(2, 3, 3);
  w.parked.parkFloor(2);
  // The simulation goes on hurting and healing it: its vitals follow, no
  // numbers pile up on a monster nobody draws.
  for (int i = 0; i < 50; ++i) {
    // Damage and healing are both sent, as each could leave a number behind. The manager's
    // detached numbers are checked too, since hits must not end up there instead.
    m->bridge().presentDamage(3, "fire", false);
    m->bridge().presentHeal(2);
  }
  EXPECT_TRUE(m->damageNumbers.empty());
  EXPECT_TRUE(w.f.creatures->detachedDamageHuds().empty());
  // It walks on there: the step lands at once instead of queueing.
  AuthoritativeMotionSample step;
  step.floorId = 2;
  // The step starts where the monster stands and ends at pixel (96, 48), which is tile (6, 3),
  // three tiles to the right. In the scene this would be a walk at the given speed.
  step.fromX = m->position.x;
  step.fromY = m->position.y;
  step.toX = 6 * 16;
  step.toY = 3 * 16;
  step.speed = 40;
  m->bridge().playGridStep(step);
  // Pixel position and tile must change together, or the monster would return to the scene drawn
  // on one tile and standing on another.
  EXPECT_EQ(m->position, Vector2(6 * 16, 3 * 16));
  EXPECT_EQ(m->gridPosition, GridPosition::fromXY(6, 3));
  EXPECT_FALSE(m->moving());
  // Back in the scene, hits show again.
  w.viewed = 2;
  w.parked.update(0, 2);
  ASSERT_TRUE(w.inScene(*m));
  m->bridge().presentDamage(3, "fire", false);
  // Exactly one number shows that the 50 earlier hits were not saved up and replayed on return.
  EXPECT_EQ(m->damageNumbers.size(), 1u);
}

}  // namespace parked_monsters_test
