/*
 * Takes HeadlessDungeonState through the end of an instance's life: closing when empty, closing on
 * request, class cooldowns and run timers. The fixture binds two dungeon classes, one with a 600
 * second cooldown and one with none, and registers shards by hand, so no floors are generated.
 * Tests then move actors or time and read the returned event list by type and order. gtest builds
 * a new fixture, and with it a new world, for each test, but the class table is static and must be
 * saved and put back. A plain test at the end checks how a saved timer is brought within its
 * limit.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "imports/dungeon_class_import.h"
#include "sim/protocol/event_instance.h"
#include "sim/protocol/event_presence.h"
#include "sim/world/headless_dungeon_state.h"

#include "dungeon_state_support.h"

using namespace vorthune;

namespace instance_lifecycle_test {

using test::kCity;

class InstanceLifecycleTest : public ::testing::Test {
 protected:
  // The bound classes are copied before bind replaces them. In the other order TearDown would put
  // the test's own classes back and later tests would see them.
  void SetUp() override {
    saved_ = DungeonClasses::all();
    DungeonClassDef crypt;
    crypt.id = "crypt";
    crypt.maxCapacity = 4;
    crypt.completionCooldownSeconds = 600;
    DungeonClassDef plain;
    plain.id = "plain";
    plain.completionCooldownSeconds = 0;
    DungeonClasses::bind({crypt, plain});
  }
  void TearDown() override { DungeonClasses::bind(saved_); }

  // The class id and seed form the shard id, so ("crypt", 1) becomes inst_crypt_1. The clock
  // starts full at the limit, and a limit of 0 means the shard has no timer. The reference is to
  // the shard the world holds, so flags set through it take effect.
  HeadlessInstanceShard& open(const std::string& classId, int64_t seed, std::vector<int64_t> floors,
                              int64_t timeLimit = 0) {
    HeadlessInstanceShard s;
    s.shard.instanceId = InstanceMiniShard::idFor(classId, seed);
    s.shard.floorIds = std::move(floors);
    s.shard.state.classId = classId;
    s.shard.state.cityFloorId = kCity;
    s.shard.state.maxCapacity = 4;
    s.shard.state.timeLimitSeconds = timeLimit;
    s.shard.state.remainingSeconds = static_cast<double>(timeLimit);
    s.shard.openedByActorId = "opener";
    return w.activateShard(std::move(s));
  }
  // Takes tiles and stores world units, 16 to a tile: (3, 3) becomes (48, 48).
  HeadlessActor& add(const std::string& id, int64_t floor, int64_t x = 1, int64_t y = 1) {
    w.addActor(HeadlessActor(id, floor, static_cast<double>(x * 16), static_cast<double>(y * 16)));
    return *w.actorState(id);
  }
  // Keeps the order in which the events were emitted; events of another type cast to null and are
  // skipped.
  template <class T>
  static std::vector<std::shared_ptr<const T>> all(const SimEvents& events) {
    std::vector<std::shared_ptr<const T>> out;
    for (const auto& e : events)
      if (auto t = eventAs<T>(e)) out.push_back(t);
    return out;
  }

  std::vector<DungeonClassDef> saved_;
  HeadlessDungeonState w;
};

TEST_F(InstanceLifecycleTest, EmptyEnteredInstanceClosesAndMovesTheDeadOut) {
  open("crypt", 1, {-1000, -1001});
  add("bystander", kCity);
  EXPECT_TRUE(w.closeIfInstanceEmpty().empty());  // never entered: waits for the opener
  HeadlessActor& body = add("body", -1001, 3, 3);
  body.hp = 0;
  // This flag arms the closing. Until it is set, an instance with nobody alive inside is kept as
  // long as actors exist elsewhere.
  w.shardForFloor(-1001)->entered = true;
  w.monsters.set(1000, HeadlessMonsterSnapshot{1000, -1001});
  w.walkBlockOverlays.set(HeadlessDungeonState::tileKey(-1001, 2, 2), 3);
  // Floor -10011 begins with the same digits as -1001 but is not part of the instance. Its overlay
  // must survive, so the cleanup has to match whole floor numbers.
  w.walkBlockOverlays.set(HeadlessDungeonState::tileKey(-10011, 2, 2), 3);

  auto events = w.closeIfInstanceEmpty();
  auto travels = all<TravelEvent>(events);
  ASSERT_EQ(travels.size(), 1u);
  EXPECT_EQ(travels[0]->actorId, "body");
  const RespawnDestination home = RespawnDestinationAuthority::home(StoryFlags{});
  EXPECT_EQ(travels[0]->floorId, home.floorId);
  EXPECT_EQ(w.actorState("body")->floorId, home.floorId);
  auto closed = all<InstanceClosedEvent>(events);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0]->floorIds, (std::vector<int64_t>{-1000, -1001}));
  EXPECT_TRUE(all<InstanceCapacityChangedEvent>(events).empty());  // boss alive: no cooldown
  EXPECT_TRUE(w.instanceShards.empty());
  EXPECT_TRUE(w.monsters.empty());
  EXPECT_EQ(w.walkBlockOverlays.keys(), (std::vector<FloorTile>{{-10011, 2, 2}}));
  EXPECT_EQ(w.completionCooldownRemaining("crypt"), 0);
}

// Among several open instances only the entered ones without a living
// actor close, whatever order the actors stand in.
TEST_F(InstanceLifecycleTest, OnlyTheEmptyOnesOfSeveralInstancesClose) {
  open("crypt", 1, {-1000});
  open("crypt", 2, {-1016, -1017});
  open("crypt", 3, {-1032});
  open("crypt", 4, {-1048});
  for (const auto& id : w.instanceShards.keys()) w.instanceShards.find(id)->entered = true;
  add("dead", -1000).hp = 0;
  add("bystander", kCity);
  add("deep", -1017);
  add("alsoDead", -1032).hp = 0;
  add("first", -1048);
  add("second", -1048);
  auto events = w.closeIfInstanceEmpty();
  std::vector<std::string> closed;
  for (const auto& c : all<InstanceClosedEvent>(events)) closed.push_back(c->instanceId);
  // Instances 1 and 3 hold only actors with 0 hp. Number 2 is kept by "deep", who stands on its
  // second floor, so all floors of a shard count and not just the first.
  EXPECT_EQ(closed, (std::vector<std::string>{"inst_crypt_1", "inst_crypt_3"}));
  EXPECT_EQ(w.instanceShards.keys(), (std::vector<std::string>{"inst_crypt_2", "inst_crypt_4"}));
  EXPECT_TRUE(w.closeIfInstanceEmpty().empty());
}

// Neither shard was entered, yet both close: with no actor in the world at all, nobody is left to
// wait for. The focus must be cleared too, or it would name a shard that is gone.
TEST_F(InstanceLifecycleTest, WithoutAnyActorEveryInstanceCloses) {
  open("crypt", 1, {-1000});
  open("crypt", 2, {-1016});
  w.focusedShardId = "inst_crypt_2";
  auto events = w.closeIfInstanceEmpty();
  EXPECT_EQ(all<InstanceClosedEvent>(events).size(), 2u);
  EXPECT_FALSE(w.focusedShardId);
}

TEST_F(InstanceLifecycleTest, BossKillStartsClassCooldownThatTicksOut) {
  open("crypt", 1, {-1000}).shard.state.bossKilled = true;
  open("plain", 1, {-1016}).shard.state.bossKilled = true;
  add("p", -1000);
  // No instance is named, so the shard is found through the floor "p" stands on. Two are open, and
  // the 600 second notice shows that the crypt was chosen.
  auto events = w.applyCloseInstance("p", std::nullopt);
  auto capacity = all<InstanceCapacityChangedEvent>(events);
  ASSERT_EQ(capacity.size(), 1u);
  EXPECT_EQ(capacity[0]->cooldownRemainingSeconds, 600);
  EXPECT_EQ(capacity[0]->playersInside, 0);
  // Travel out, then the cooldown notice, then the close.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_TRUE(eventAs<TravelEvent>(events[0]));
  EXPECT_TRUE(eventAs<InstanceCapacityChangedEvent>(events[1]));
  EXPECT_TRUE(eventAs<InstanceClosedEvent>(events[2]));
  EXPECT_TRUE(w.isCompletionCooldownActive("crypt"));

  // "opener" was never added as an actor; matching the shard's openedByActorId is enough. The boss
  // is dead here too, but a class cooldown of 0 starts nothing and sends no notice.
  events = w.applyCloseInstance("opener", std::string("inst_plain_1"));
  EXPECT_TRUE(all<InstanceCapacityChangedEvent>(events).empty());
  EXPECT_FALSE(w.isCompletionCooldownActive("plain"));

  // 600 - 599 leaves 1 second and no event. The next tick of 5 overshoots, and the notice reports
  // 0, not -4, while the entry is erased from the map.
  EXPECT_TRUE(w.tickInstanceLifecycle(599).empty());
  EXPECT_DOUBLE_EQ(w.completionCooldownRemaining("crypt"), 1);
  events = w.tickInstanceLifecycle(5);
  ASSERT_EQ(events.size(), 1u);
  auto ended = eventAs<InstanceCapacityChangedEvent>(events[0]);
  EXPECT_EQ(ended->maxCapacity, 4);
  EXPECT_EQ(ended->cooldownRemainingSeconds, 0);
  EXPECT_FALSE(w.completionCooldowns.contains("crypt"));
}

TEST_F(InstanceLifecycleTest, StrangersCannotCloseSomeoneElsesInstance) {
  open("crypt", 1, {-1000});
  add("inside", -1000);
  add("stranger", kCity);
  HeadlessActor& admin = add("admin", kCity, 2, 2);
  admin.admin = true;
  // A refusal is answered with exactly one event instead of an empty list, so the shard count is
  // what proves that nothing closed.
  auto refused = w.applyCloseInstance("stranger", std::string("inst_crypt_1"));
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(eventAs<InstanceClosedEvent>(refused[0])->instanceId, "");
  EXPECT_EQ(w.instanceShards.size(), 1u);
  // The only open shard is picked, but an unknown actor may not close it.
  EXPECT_EQ(eventAs<InstanceClosedEvent>(w.applyCloseInstance("nobody", std::nullopt).at(0))->instanceId, "");
  EXPECT_EQ(w.instanceShards.size(), 1u);
  // The admin is neither inside nor the opener; the admin flag alone permits the close.
  auto byAdmin = w.applyCloseInstance("admin", std::string("inst_crypt_1"));
  EXPECT_EQ(all<InstanceClosedEvent>(byAdmin).at(0)->instanceId, "inst_crypt_1");
  EXPECT_TRUE(w.instanceShards.empty());
}

TEST_F(InstanceLifecycleTest, TimersCountDownShowWholeSecondsAndClose) {
  open("crypt", 1, {-1000}, 12);
  open("plain", 1, {-1016}, 0);
  add("p", -1000);
  add("q", -1016);
  struct {
    HeadlessDungeonState& w;
    SimEvents syncDungeonTimerVisibility() {
      // The pointers are gathered anew on each call, so every sync covers all actors as they stand
      // at that moment.
      std::vector<HeadlessActor*> everyone;
      for (auto&& [id, a] : w.actors) everyone.push_back(&a);
      return w.syncDungeonTimerVisibility(everyone, true);
    }
  } timers{w};
  auto shown = timers.syncDungeonTimerVisibility();
  // Only "p" is told, because the shard "q" stands in has a limit of 0.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(eventAs<DungeonTimerEvent>(shown[0])->remainingSeconds, 12);
  EXPECT_TRUE(w.tickDungeonTimers(0.8).empty());
  EXPECT_TRUE(timers.syncDungeonTimerVisibility().empty());  // 11.2 still shows as 12
  // 12 - 0.8 - 1.0 leaves 10.2. Rounded up, the display goes from 12 to 11, and that change of
  // whole second is what triggers a new event.
  w.tickDungeonTimers(1.0);
  shown = timers.syncDungeonTimerVisibility();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NEAR(eventAs<DungeonTimerEvent>(shown[0])->remainingSeconds, 10.2, 1e-9);  // exact, shown as 11
  auto closing = w.tickDungeonTimers(20);
  EXPECT_EQ(all<InstanceClosedEvent>(closing).size(), 1u);
  // After the close "p" gets one last event with 0, so that the display can go away. The sync at
  // the end of the test shows it is not repeated.
  shown = timers.syncDungeonTimerVisibility();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(eventAs<DungeonTimerEvent>(shown[0])->actorId, "p");
  EXPECT_EQ(eventAs<DungeonTimerEvent>(shown[0])->remainingSeconds, 0);
  EXPECT_FALSE(w.dungeonTimerRemainingFor(*w.actorState("q")));
  EXPECT_TRUE(timers.syncDungeonTimerVisibility().empty());
}

}  // namespace instance_lifecycle_test

namespace dungeon_timer_test {

TEST(DungeonTimerStart, TheSavedTimeWithinTheLimit) {
  struct Case {
    std::optional<double> saved;
    int64_t limit;
    double start;
  };
  // A saved 900 is cut to the limit of 600 and -5 is raised to 0. A missing or NaN value starts at
  // the full limit. The limit itself is capped at 31536000, and a limit of 0 or below gives 0
  // whatever was saved.
  for (const Case& c : {Case{std::nullopt, 600, 600}, Case{900, 600, 600}, Case{-5, 600, 0}, Case{250.5, 600, 250.5},
                        Case{std::nullopt, 40000000, 31536000}, Case{100, 0, 0}, Case{100, -3, 0},
                        Case{std::nan(""), 600, 600}}) {
    EXPECT_EQ(DungeonTimerAuthority::initialRemaining(c.saved, c.limit), c.start)
        << (c.saved ? *c.saved : -1) << " of " << c.limit;
  }
}

}  // namespace dungeon_timer_test
