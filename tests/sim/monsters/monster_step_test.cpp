// The monster step on a small floor: who steps, path shares, targeting,
// movement timing, roaming, kiting and melee.
#include "monster_fixture.h"

#include <cmath>
#include <functional>

namespace vorthune::monster_test {
namespace {

using monster_step::Context;

TEST(MonsterStepShareTest, SharesSplitWhatTheBudgetHasLeft) {
  EXPECT_EQ(MonsterAuthority::pathShare(20, 3), 8) << "20 / 3 raised to 8";
  EXPECT_EQ(MonsterAuthority::pathShare(20, 2), 10);
  EXPECT_EQ(MonsterAuthority::pathShare(20, 1), 20);
  EXPECT_EQ(MonsterAuthority::pathShare(1000, 2), 96);
  EXPECT_EQ(MonsterAuthority::pathShare(0, 3), 0);
}

// The floor index cleared and given these spots, as the step takes them.
void takeSpots(monster_step::FloorIndex& f, const std::vector<TileXY>& spots) {
  f.clear();
  for (const TileXY& t : spots) f.addSpot({double(t.x * 16), double(t.y * 16), t});
  f.markNearSpots();
}

// The floor index's bits of the tiles beside its actors answer as a scan of
// the spots, for spots in a cluster, at negative tiles, beside one another,
// and too far apart to mark (the scan then answers); marked again for other
// spots, none of the old bits is left.
TEST(MonsterStepFloorIndexTest, TheTilesBesideTheSpotsAnswerAsAScan) {
  const std::vector<std::vector<TileXY>> cases = {
      {},
      {{5, 5}},
      {{5, 5}, {6, 6}, {9, 5}, {5, 12}},
      {{-3, -7}, {-1, -7}, {0, 0}},
      {{40, 2}, {41, 3}, {2, 30}},
      {{0, 0}, {5000, 3}},
  };
  monster_step::FloorIndex f;
  for (size_t k = 0; k < cases.size(); ++k) {
    takeSpots(f, cases[k]);
    auto scan = [&](TileXY t) {
      for (const TileXY& p : cases[k])
        if (std::max(std::abs(p.x - t.x), std::abs(p.y - t.y)) <= 1) return true;
      return false;
    };
    std::vector<TileXY> asked = {{-100, -100}, {100, 100}, {2500, 1}};
    for (const std::vector<TileXY>& spots : cases)
      for (const TileXY& p : spots)
        for (int64_t dy = -3; dy <= 3; ++dy)
          for (int64_t dx = -3; dx <= 3; ++dx) asked.push_back({p.x + dx, p.y + dy});
    for (const TileXY& t : asked) ASSERT_EQ(f.spotWithinOne(t), scan(t)) << "case " << k << " at " << t.x << "," << t.y;
  }
}

// The spots a tile's scan visits near it (within the acquire radius or one
// tile) are those within that distance, in spot order: spots beside one
// another, at negative tiles, more than 64 of them (several words of the
// packed pass), and far apart.
TEST(MonsterStepFloorIndexTest, TheSpotsNearATileAreVisitedInSpotOrder) {
  std::vector<TileXY> many;
  for (int64_t i = 0; i < 150; ++i) many.push_back({(i * 37) % 90 - 20, (i * 53) % 70 - 11});
  const std::vector<std::vector<TileXY>> cases = {
      {{5, 5}},
      {{15, 15}, {16, 16}, {31, 0}, {32, 47}, {3, 3}},
      {{-13, -29}, {-1, -7}, {0, 0}, {-40, 8}},
      many,
      {{0, 0}, {700, 3}, {699, 650}},
      {{0, 0}, {5000, 3}},
  };
  monster_step::FloorIndex f;
  for (size_t k = 0; k < cases.size(); ++k) {
    takeSpots(f, cases[k]);
    std::vector<TileXY> asked = {{-100, -100}, {100, 100}, {2500, 1}};
    for (const TileXY& p : cases[k])
      for (int64_t dy = -14; dy <= 14; dy += 2)
        for (int64_t dx = -14; dx <= 14; dx += 3) asked.push_back({p.x + dx, p.y + dy});
    for (const int64_t radius : {int64_t{1}, monster_step::kAcquireRadius}) {
      for (const TileXY& t : asked) {
        std::vector<size_t> want, got;
        for (size_t i = 0; i < cases[k].size(); ++i)
          if (monster_ai::cheb(cases[k][i], t) <= radius) want.push_back(i);
        f.forSpotsMaybeWithin(t, radius, [&](size_t i) {
          if (monster_ai::cheb(cases[k][i], t) <= radius) got.push_back(i);
          return false;
        });
        ASSERT_EQ(got, want) << "case " << k << " radius " << radius << " at " << t.x << "," << t.y;
      }
    }
  }
}

class MonsterStepTest : public MonsterWorld {
 protected:
  // A corridor a tile wide with the player "p" at its west end.
  void corridor() {
    floor({
        "#########",
        "#.......#",
        "#########",
    });
    player("p", 2, 1);
  }
  // An owned summon of the player's, a wolf, at the tile.
  int64_t wolfOf(const std::string& owner, int64_t x, int64_t y) {
    HeadlessDungeonState::MonsterSpawn s;
    s.floorId = kFloor;
    s.tileX = x;
    s.tileY = y;
    s.hp = 50;
    s.disposition.ownerActorId = owner;
    s.disposition.summonId = "wolf";
    const int64_t id = w.spawnMonster(s);
    w.summons.set(owner, id);
    return id;
  }
  // The chaser's chase and fight asked once with the path budget spent and
  // its pause over.
  void planSpent(int64_t chaser) {
    budget.remaining = 0;
    m(chaser).chaseReplanCooldown = 0;
    Direct d;
    Context c = context(d);
    monster_step::applyCurrentTargetCombat(c, chaser, 0, false);
  }
};

TEST_F(MonsterStepTest, EmptyBudgetAbortsEverySearch) {
  openFloor(20, 10);
  PathFrameBudget none(0);
  EXPECT_EQ(monster_step::chasePathTo(w, kFloor, {1, 1}, {9, 9}, false, 8, none).status, PathStatus::aborted);
  PathFrameBudget some(50);
  EXPECT_EQ(monster_step::chasePathTo(w, kFloor, {1, 1}, {9, 9}, false, 0, some).status, PathStatus::aborted)
      << "no share, no search";
  EXPECT_EQ(some.remaining, 50);
}

TEST_F(MonsterStepTest, WithoutActorsOnlyTheUnobservedCreatureSteps) {
  openFloor(20, 10);
  const int64_t wild = monster(5, 5);
  const int64_t keeper = monster(12, 5);
  m(keeper).spriteId = 1213;
  steps(40, 0.5);
  EXPECT_EQ(m(wild).motionSequence, 0);
  EXPECT_GT(m(keeper).motionSequence, 0);
}

TEST_F(MonsterStepTest, StalkersAreSeenOnlyNextToTheMonster) {
  struct Case {
    int64_t distance;
    bool alreadyTargeted;
    bool targeted;
  };
  for (const Case& c : {Case{2, false, false}, Case{1, false, true}, Case{2, true, false}, Case{1, true, true}}) {
    SCOPED_TRACE(c.distance * 10 + c.alreadyTargeted);
    reset();
    openFloor(20, 10);
    const int64_t id = monster(5, 5);
    player("p", 5 + c.distance, 5).stalk = true;
    if (c.alreadyTargeted) w.setMonsterTarget(id, "p");
    step();
    EXPECT_EQ(m(id).targetActorId.has_value(), c.targeted);
  }
}

// Whatever hides an actor hides it from an adjacent monster too, and drops
// a target that was already held.
TEST_F(MonsterStepTest, HiddenActorsAreNeitherAcquiredNorKept) {
  struct Case {
    const char* name;
    void (*hide)(HeadlessActor&);
  };
  const Case cases[] = {
      {"connection lost", [](HeadlessActor& a) { a.connectionLost = true; }},
      {"invisible", [](HeadlessActor& a) { a.invisible = true; }},
      {"night dash", [](HeadlessActor& a) { a.nightDashRemaining = 2; }},
  };
  for (const Case& c : cases) {
    for (bool alreadyTargeted : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (alreadyTargeted ? " held" : " new"));
      reset();
      openFloor(20, 10);
      const int64_t id = monster(5, 5);
      c.hide(player("p", 6, 5));
      if (alreadyTargeted) w.setMonsterTarget(id, "p");
      const SimEvents out = step();
      EXPECT_FALSE(m(id).targetActorId.has_value());
      EXPECT_TRUE(all<ActorDamagedEvent>(out).empty());
    }
  }
}

// The strike test: a melee monster strikes what stands beside it and is not
// hidden (a stalker only from afar), a ranged one what is within its range
// and not hidden, whichever test settles the answer first.
TEST_F(MonsterStepTest, TheStrikeTestAsksReachAndHiding) {
  struct Case {
    MonsterAiType ai;
    int64_t distance;
    void (*hide)(HeadlessActor&);
    bool strikes;
  };
  auto seen = [](HeadlessActor&) {};
  auto invisible = [](HeadlessActor& a) { a.invisible = true; };
  auto stalking = [](HeadlessActor& a) { a.stalk = true; };
  const Case cases[] = {
      {MonsterAiType::melee, 0, seen, true},        {MonsterAiType::melee, 1, seen, true},
      {MonsterAiType::melee, 1, invisible, false},  {MonsterAiType::melee, 1, stalking, true},
      {MonsterAiType::melee, 2, seen, false},       {MonsterAiType::melee, 2, stalking, false},
      {MonsterAiType::ranged, 1, invisible, false}, {MonsterAiType::ranged, 3, seen, true},
      {MonsterAiType::ranged, 3, stalking, false},  {MonsterAiType::ranged, 5, seen, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.ai)) + " at " + std::to_string(c.distance));
    reset();
    openFloor(20, 10);
    const int64_t id = monster(5, 5, c.ai);
    m(id).attackRangeTiles = 4;
    HeadlessActor& a = player("p", 5 + c.distance, 5);
    c.hide(a);
    EXPECT_EQ(monster_step::canAttackNow(m(id), a, monster_step::tileOf(m(id)), monster_step::tileOf(a)), c.strikes);
  }
}

TEST_F(MonsterStepTest, AcquisitionTakesTheFirstAdjacentInActorOrder) {
  openFloor(20, 10);
  const int64_t id = monster(5, 5);
  player("far", 8, 5);
  player("b", 6, 5);
  player("c", 4, 5);
  step();
  EXPECT_EQ(m(id).targetActorId, "b");
}

// A monster passes over the actor it dropped while another is in range;
// alone in range, the dropped one is taken again. Next to the monster it is
// taken first all the same, and the mark waits for an acquisition from range.
TEST_F(MonsterStepTest, ADroppedActorIsPassedOverWhileAnotherIsInRange) {
  struct Spot {
    const char* id;
    int64_t x;
  };
  struct Case {
    const char* name;
    std::vector<Spot> players;
    const char* taken;
    bool markKept;
  };
  const Case cases[] = {
      {"another in range", {{"A", 8}, {"B", 9}}, "B", false},
      {"alone in range", {{"A", 8}}, "A", false},
      {"dropped one adjacent", {{"B", 8}, {"A", 6}}, "A", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    openFloor(20, 10);
    const int64_t id = monster(5, 5);
    for (const Spot& p : c.players) player(p.id, p.x, 5);
    m(id).lastDroppedTargetId = "A";
    step();
    EXPECT_EQ(m(id).targetActorId, c.taken);
    EXPECT_EQ(m(id).lastDroppedTargetId.has_value(), c.markKept);
  }
}

TEST_F(MonsterStepTest, AChaseSwitchesToACloserOwnedSummon) {
  struct Case {
    int64_t actorDistance;
    bool switches;
  };
  for (const Case& c : {Case{5, true}, Case{2, false}}) {
    SCOPED_TRACE(c.actorDistance);
    reset();
    openFloor(30, 10);
    const int64_t id = monster(10, 5);
    player("p", 10 + c.actorDistance, 5);
    const int64_t summon = wolfOf("p", 7, 5);
    w.setMonsterTarget(id, "p");
    step();
    EXPECT_EQ(m(id).targetEntityId == summon, c.switches);
    EXPECT_EQ(m(id).targetActorId.has_value(), !c.switches);
  }
}

TEST_F(MonsterStepTest, StepTimingFollowsTheEffectiveSpeed) {
  HeadlessMonsterSnapshot s;
  struct Case {
    double speed;
    TileXY to;
    double seconds;
  };
  for (const Case& c : {Case{32, {1, 0}, 0.5}, Case{32, {1, 1}, std::sqrt(2.0) * 16 / 24}, Case{0, {0, 1}, 16}}) {
    monster_step::setStepCooldownAfterMove(s, {0, 0}, c.to, c.speed);
    EXPECT_NEAR(s.stepCooldown, c.seconds, 1e-9);
  }
  EXPECT_EQ(s.motionSequence, 3);
  EXPECT_EQ(s.stepFromWorldX, 0.0);
  s.speed = 32;
  s.slowRemainingSeconds = 1;
  s.slowFactor = 0;
  monster_step::setStepCooldownAfterMove(s, {0, 0}, {1, 0}, s.effectiveSpeed());
  EXPECT_DOUBLE_EQ(s.stepCooldown, 16) << "a slow to factor 0 steps at speed 1";
}

// A truce that the story rules hold for a few steps: the monster keeps
// still and strikes nobody while it talks, its cooldowns still run, and a
// snapshot tells clients each change of disposition.
struct ScriptedTruce : MonsterSpellSeam {
  int steps = 0;
  bool tickTruce(HeadlessDungeonState& s, HeadlessMonsterSnapshot& m, SimEvents&, double dt) override {
    if (m.spriteId != 1271) return false;
    ++steps;
    if (steps == 2) {
      m.talkRemainingSeconds = 0.175;
      m.talkNpcId = "thornqueen_sylvara";
      s.monsters.setTarget(m.entityId, std::nullopt);
      m.targetEntityId.reset();
      m.clearChaseStepQueue();
    } else if (m.talkRemainingSeconds > 0) {
      m.talkRemainingSeconds = std::max(0.0, m.talkRemainingSeconds - dt);
    }
    return m.talkRemainingSeconds > 0;
  }
};

TEST_F(MonsterStepTest, ATalkingMonsterKeepsStillAndAnnouncesTheTruce) {
  openFloor(20, 10);
  player("p", 6, 5);
  const int64_t queen = monster(5, 5);
  const int64_t other = monster(12, 5);
  m(queen).spriteId = 1271;
  m(queen).attackCooldown = 0.5;
  ScriptedTruce truce;
  auto tickWith = [&] { return MonsterAuthority::tick(w, ports, nullptr, budget, 0.05, truce); };
  auto snapshotsOf = [](const SimEvents& ev, int64_t id) {
    std::vector<std::shared_ptr<const EntitySnapshotEvent>> out;
    for (const auto& e : all<EntitySnapshotEvent>(ev))
      if (e->entityId == id && !e->moving) out.push_back(e);
    return out;
  };
  tickWith();  // not talking yet
  const double cooldown = m(queen).attackCooldown;

  const SimEvents start = tickWith();
  const auto started = snapshotsOf(start, queen);
  ASSERT_EQ(started.size(), 1u) << "the truce starts";
  EXPECT_EQ(started[0]->disposition.talkNpcId, "thornqueen_sylvara");
  EXPECT_DOUBLE_EQ(m(queen).attackCooldown, cooldown - 0.05);
  EXPECT_FALSE(m(queen).targetActorId) << "the truce cleared its target";

  SimEvents during;
  for (int i = 0; i < 3; ++i) {
    SimEvents e = tickWith();
    during.insert(during.end(), e.begin(), e.end());
  }
  EXPECT_TRUE(snapshotsOf(during, queen).empty()) << "no change, no snapshot";
  EXPECT_TRUE(all<ActorDamagedEvent>(during).empty());
  EXPECT_EQ(m(queen).tileX(), 5);
  EXPECT_NEAR(m(queen).attackCooldown, cooldown - 0.2, 1e-9) << "cooldowns run during the talk";

  const SimEvents end = tickWith();
  const auto ended = snapshotsOf(end, queen);
  ASSERT_EQ(ended.size(), 1u) << "the truce is over";
  EXPECT_FALSE(ended[0]->disposition.talkNpcId);
  EXPECT_TRUE(snapshotsOf(end, other).empty()) << "the truce rules answer only for their creature";
}

TEST_F(MonsterStepTest, IceShardSlowsKeepTheStrongerAndSlowTheSteps) {
  HeadlessMonsterSnapshot s;
  s.speed = 40;
  struct Case {
    double running, incoming;
    bool applied;
    double factor;
  };
  for (const Case& c : {Case{0.4, 0.7, false, 0.4}, Case{0.7, 0.4, true, 0.4}, Case{0.5, 0.5, true, 0.5},
                        Case{0.5, -3, true, 0}}) {
    SCOPED_TRACE(c.incoming);
    s.shardIceSlowSeconds = 0.5;
    s.shardIceSlowFactor = c.running;
    EXPECT_EQ(s.applyShardIceSlow(c.incoming), c.applied);
    EXPECT_DOUBLE_EQ(s.shardIceSlowFactor, c.factor);
    EXPECT_DOUBLE_EQ(s.shardIceSlowSeconds, c.applied ? 2 : 0.5);
  }
  s.shardIceSlowSeconds = 0;
  EXPECT_TRUE(s.applyShardIceSlow(0.7)) << "once run out, a weaker slow applies";
  s.slowRemainingSeconds = 1;
  s.slowFactor = 0.5;
  EXPECT_DOUBLE_EQ(s.effectiveSpeed(), 40 * 0.5 * 0.7) << "both slows multiply";
  s.alive = false;
  EXPECT_FALSE(s.applyShardIceSlow(0.1));
  EXPECT_DOUBLE_EQ(s.shardIceSlowFactor, 0.7);
}

TEST_F(MonsterStepTest, RoamingStaysInTheSquareAroundHome) {
  openFloor(40, 12);
  player("far", 38, 10);  // watches the floor from beyond the acquisition radius
  const int64_t id = monster(5, 5);
  int64_t moves = 0;
  for (int i = 0; i < 200; ++i) {
    budget.remaining = PathFrameBudget::kSimStep;
    step(0.5);
    EXPECT_LE(std::abs(m(id).tileX() - 5), 1);
    EXPECT_LE(std::abs(m(id).tileY() - 5), 1);
    moves = m(id).motionSequence;
  }
  EXPECT_GT(moves, 5);
  EXPECT_FALSE(m(id).targetActorId);
}

// A monster left without a target at the edge of protected ground (where a
// fallen hero wakes) starts home at once; on open ground it waits its half
// minute first.
TEST_F(MonsterStepTest, AMonsterLeftBesideProtectedGroundGoesHomeAtOnce) {
  struct Case {
    const char* name;
    bool protectedGround;
    bool walksHome;
  } cases[] = {{"beside protected ground", true, true}, {"on open ground", false, false}};
  for (const Case& c : cases) {
    reset();
    std::vector<std::string> rows(7, std::string(60, '.'));
    if (c.protectedGround)
      for (int y = 2; y <= 4; ++y) rows[size_t(y)].replace(1, 3, "ooo");
    floor(rows);
    player("far", 58, 3);  // watches the floor from beyond the acquisition radius
    const int64_t id = monster(6, 3);
    m(id).spawnWorldX = 20 * 16;  // home is 14 tiles east
    steps(60);                     // three seconds
    EXPECT_EQ(m(id).tileX() >= 9, c.walksHome) << c.name << ": at " << m(id).tileX();
  }
}

TEST_F(MonsterStepTest, KitingKeepsTheKiteDistance) {
  struct Case {
    int64_t distance;
    int64_t dx;  // sign of the monster's move along x
  };
  for (const Case& c : {Case{3, -1}, Case{4, 0}, Case{5, 1}}) {
    SCOPED_TRACE(c.distance);
    reset();
    openFloor(30, 10);
    const int64_t id = monster(10, 5, MonsterAiType::ranged);
    m(id).kiteDistanceTiles = 4;
    player("p", 10 + c.distance, 5);
    w.setMonsterTarget(id, "p");
    step();
    EXPECT_EQ(monster_step::signOf(m(id).tileX() - 10), c.dx);
  }
}

TEST_F(MonsterStepTest, MeleeReachCountsFromTheTileAnActorLeaves) {
  struct Case {
    bool stepping;
    bool strikes;
  };
  for (const Case& c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.stepping);
    reset();
    openFloor(20, 10);
    const int64_t id = monster(5, 5);
    HeadlessActor& a = player("p", 7, 5);
    if (c.stepping) {
      a.stepFromX = 6 * 16.0;
      a.stepFromY = 5 * 16.0;
      a.stepContactRemaining = 0.4;
    }
    w.setMonsterTarget(id, "p");
    const SimEvents ev = step();
    EXPECT_EQ(all<ActorDamagedEvent>(ev).size(), c.strikes ? 1u : 0u);
    EXPECT_EQ(m(id).attackCooldown, c.strikes ? 3.0 : 0.0);
  }
}

TEST_F(MonsterStepTest, AHitThatDealsNothingStillStartsTheCooldown) {
  openFloor(20, 10);
  const int64_t id = monster(5, 5);
  player("p", 6, 5).ready = false;  // the world ignores hits on it
  w.setMonsterTarget(id, "p");
  const SimEvents ev = step();
  const auto hits = all<ActorDamagedEvent>(ev);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0]->damageDealt, 0);
  EXPECT_EQ(hits[0]->element, "physical");
  EXPECT_EQ(m(id).attackCooldown, 3.0);
  const auto snaps = all<EntitySnapshotEvent>(ev);
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_EQ(snaps[0]->dirX, 1) << "faces the actor it struck";
  EXPECT_FALSE(snaps[0]->moving);
  // In contact with the cooldown running: no strike, no move, no event.
  EXPECT_TRUE(step().empty());
}

TEST_F(MonsterStepTest, TwoFailedChasesDropTheActorButBlocksDoNot) {
  // p sits in a closed pocket: the chase finds no way.
  floor({
      "..........",
      "......###.",
      "......#.#.",
      "......###.",
      "..........",
  });
  player("p", 7, 2);
  const int64_t stuck = monster(2, 2);
  w.setMonsterTarget(stuck, "p");
  for (int i = 0; i < 2; ++i) {
    Direct d;
    Context c = context(d);
    monster_step::applyCurrentTargetCombat(c, stuck, 96, false);
    EXPECT_EQ(m(stuck).targetActorId.has_value(), i == 0);
  }
  EXPECT_EQ(m(stuck).lastDroppedTargetId, "p");

  // q's pocket has a doorway another monster holds: blocked, not stuck.
  reset();
  floor({
      "..........",
      "...###....",
      "...#.#....",
      "...#.#....",
      "..........",
      "..........",
  });
  player("q", 4, 2);
  monster(4, 3);  // the doorway
  const int64_t crowded = monster(4, 4);
  w.setMonsterTarget(crowded, "q");
  for (int i = 0; i < 3; ++i) {
    Direct d;
    Context c = context(d);
    monster_step::applyCurrentTargetCombat(c, crowded, 96, false);
  }
  EXPECT_EQ(m(crowded).targetActorId, "q");
  EXPECT_EQ(m(crowded).stuckMoveFails, 0);
}

// With the step's path budget spent, a chaser held behind another in a
// corridor plans again after each pause and is held the same; the moment
// the one in front moves off, its next planning takes the freed tile.
TEST_F(MonsterStepTest, AChaserHeldWithTheBudgetSpentStepsOnceTheWayFrees) {
  // The one in front steps back past the target, or is slain where it stood.
  for (const bool slain : {false, true}) {
    SCOPED_TRACE(slain ? "slain" : "steps back");
    reset();
    corridor();
    const int64_t front = monster(3, 1);
    const int64_t behind = monster(4, 1);
    w.setMonsterTarget(behind, "p");
    for (int i = 0; i < 3; ++i) {
      planSpent(behind);
      EXPECT_EQ(m(behind).tileX(), 4) << "held, planning " << i;
      EXPECT_TRUE(m(behind).chasePauseExcused) << "a block, not a failed chase";
      EXPECT_GT(m(behind).chaseReplanCooldown, 0);
    }
    if (slain) {
      w.unregisterMonster(front);
    } else {
      ASSERT_TRUE(w.tryMoveMonsterToTile(*w.monsters.find(front), 1, 1));
    }
    planSpent(behind);
    EXPECT_EQ(m(behind).tileX(), 3) << "the freed tile is taken";
    EXPECT_EQ(budget.remaining, 0);
  }
}

// A chaser held by a thicket on the tile before it, with the budget spent:
// its kept planning read that tile blocked, so when the thicket withers it
// plans afresh and steps on at once (the thicket stops no line).
TEST_F(MonsterStepTest, AHeldChaserPlansAfreshWhenTheTerrainChanges) {
  corridor();
  const int64_t behind = monster(4, 1);
  w.setMonsterTarget(behind, "p");
  w.applyWildGrowthOverlay(3, 1, kFloor, 0.01);
  planSpent(behind);
  planSpent(behind);
  ASSERT_TRUE(m(behind).chasePlanKept);
  ASSERT_EQ(m(behind).tileX(), 4) << "held";
  w.tickSpellOverlays(0.05);
  planSpent(behind);
  EXPECT_EQ(m(behind).tileX(), 3) << "the thicket's tile is taken";
}

// A seam whose taunt names whom the test says.
struct TauntOnDemand : MonsterSpellSeam {
  std::optional<std::string> taunter;
  std::optional<std::string> forcedTarget(const HeadlessDungeonState&, const HeadlessMonsterSnapshot&) const override {
    return taunter;
  }
};

// A chaser held two tiles off by the ring of monsters round its target
// waits out its pause without a sound, step after step; each change it
// answers ends the wait on the very step it comes, as the chase rules say.
TEST_F(MonsterStepTest, AWaitingChaserAnswersEachChangeOnTheStepItComes) {
  using Chaser = HeadlessMonsterSnapshot;
  struct Case {
    const char* what;
    std::function<void(Chaser&, TauntOnDemand&)> change;
    std::function<void(const Chaser&, const SimEvents&)> check;
  };
  auto kept = [](const Chaser& c) { return c.targetActorId == std::optional<std::string>("p"); };
  const std::vector<Case> cases = {
      {"nothing", [](Chaser&, TauntOnDemand&) {},
       [&](const Chaser& c, const SimEvents& ev) {
         EXPECT_TRUE(ev.empty());
         EXPECT_TRUE(kept(c));
         EXPECT_EQ(c.tileX(), 6);
         EXPECT_GT(c.chaseReplanCooldown, 0);
       }},
      {"its target steps to another tile",
       [&](Chaser&, TauntOnDemand&) {
         actor("p").worldY = 7 * 16.0;
         w.syncActorOccupancy("p");
       },
       [&](const Chaser& c, const SimEvents&) {
         EXPECT_TRUE(kept(c));
         EXPECT_EQ(c.chaseGoalTileY, 7) << "chases the new tile";
       }},
      {"its target turns invisible", [&](Chaser&, TauntOnDemand&) { actor("p").invisible = true; },
       [](const Chaser& c, const SimEvents&) { EXPECT_FALSE(c.targetActorId); }},
      {"its target comes under spawn protection",
       [&](Chaser&, TauntOnDemand&) { actor("p").spawnProtectionSeconds = 5; },
       [](const Chaser& c, const SimEvents&) { EXPECT_FALSE(c.targetActorId); }},
      {"another player steps beside it", [&](Chaser&, TauntOnDemand&) { player("q", 7, 4); },
       [](const Chaser& c, const SimEvents&) { EXPECT_EQ(c.targetActorId, "q"); }},
      {"a taunt names another player",
       [&](Chaser&, TauntOnDemand& seam) {
         player("q", 14, 4);
         seam.taunter = "q";
       },
       [](const Chaser& c, const SimEvents&) { EXPECT_EQ(c.targetActorId, "q"); }},
      {"an owned summon comes near", [&](Chaser&, TauntOnDemand&) { wolfOf("p", 8, 4); },
       [](const Chaser& c, const SimEvents&) { EXPECT_TRUE(c.targetEntityId); }},
      {"its target steps away from beside it",
       [&](Chaser&, TauntOnDemand&) {
         HeadlessActor& p = actor("p");
         p.stepFromX = 7 * 16.0;
         p.stepFromY = 4 * 16.0;
         p.stepContactRemaining = 0.2;
       },
       [](const Chaser&, const SimEvents& ev) {
         const auto hits = all<ActorDamagedEvent>(ev);
         ASSERT_EQ(hits.size(), 1u) << "struck where the step began";
         EXPECT_EQ(hits[0]->actorId, "p");
       }},
      {"a magic wall rises across its line", [&](Chaser&, TauntOnDemand&) { w.applyMagicWallOverlay(5, 4, kFloor, 5); },
       [&](const Chaser& c, const SimEvents&) {
         EXPECT_EQ(c.chaseLine.terrain, w.lineTerrainStamp()) << "its line is asked again";
       }},
      {"its chase is forgotten", [](Chaser& c, TauntOnDemand&) { c.clearChaseStepQueue(); },
       [&](const Chaser& c, const SimEvents&) {
         EXPECT_EQ(c.chaseGoalTileX, 4);
         EXPECT_EQ(c.chaseReplanCooldown, 0.5) << "planned again, held again";
       }},
      {"its wait is no longer excused", [](Chaser& c, TauntOnDemand&) { c.chasePauseExcused = false; },
       [](const Chaser& c, const SimEvents&) { EXPECT_EQ(c.stuckMoveFails, 1) << "a failed chase"; }},
      {"its pause runs out", [](Chaser& c, TauntOnDemand&) { c.chaseReplanCooldown = 0.01; },
       [&](const Chaser& c, const SimEvents&) {
         EXPECT_TRUE(kept(c));
         EXPECT_EQ(c.chaseReplanCooldown, 0.5) << "planned again, held again";
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    reset();
    openFloor(16, 9);
    player("p", 4, 4);
    for (int64_t dy = -1; dy <= 1; ++dy)
      for (int64_t dx = -1; dx <= 1; ++dx)
        if (dx || dy) monster(4 + dx, 4 + dy, MonsterAiType::idle);
    const int64_t id = monster(9, 4);
    TauntOnDemand seam;
    auto tick = [&] {
      budget.remaining = PathFrameBudget::kSimStep;
      return MonsterAuthority::tick(w, ports, nullptr, budget, 0.05, seam);
    };
    auto waiting = [&] {
      const Chaser& c = m(id);
      return c.tileX() == 6 && c.chaseStepQueue.empty() && c.chaseReplanCooldown > 0.2 && c.chasePauseExcused;
    };
    for (int i = 0; i < 60 && !waiting(); ++i) tick();
    ASSERT_TRUE(waiting()) << "held two tiles off";
    ASSERT_TRUE(kept(m(id)));
    EXPECT_TRUE(tick().empty()) << "a wait makes no sound";
    k.change(m(id), seam);
    const SimEvents ev = tick();
    k.check(m(id), ev);
  }
}

TEST_F(MonsterStepTest, AnActorSteppingUpToTheMonsterIsNotDropped) {
  openFloor(20, 10);
  const int64_t id = monster(5, 5);
  HeadlessActor& a = player("p", 6, 5);
  // Mid-step toward the monster: out of reach from the tile it leaves.
  a.stepFromX = 8 * 16.0;
  a.stepFromY = 5 * 16.0;
  a.stepContactRemaining = 5;
  w.setMonsterTarget(id, "p");
  for (int i = 0; i < 3; ++i) {
    Direct d;
    Context c = context(d);
    monster_step::applyCurrentTargetCombat(c, id, 96, false);
  }
  EXPECT_EQ(m(id).targetActorId, "p");
  EXPECT_EQ(m(id).stuckMoveFails, 0);
}

// An actor moved by an earlier monster's step (a seam standing in for a
// pull, a knockback or a respawn) is seen where it stands by the monsters
// that step after, both ways: one that came next to a monster is taken,
// one that left is not, though the step noted each where it began.
struct MoveOnFirstStep : MonsterSpellSeam {
  int64_t mover = 0;
  std::string actorId;
  TileXY to;
  bool tickTruce(HeadlessDungeonState& s, HeadlessMonsterSnapshot& m, SimEvents&, double) override {
    if (m.entityId == mover) {
      HeadlessActor& a = *s.actorState(actorId);
      a.worldX = double(to.x * 16);
      a.worldY = double(to.y * 16);
      s.syncActorOccupancy(actorId);
    }
    return false;
  }
};

TEST_F(MonsterStepTest, AnActorMovedInTheStepIsSeenWhereItStands) {
  struct Case {
    const char* what;
    TileXY from, to;
    bool chasing;  // the watcher already chases another actor
    const char* target;
  };
  const Case cases[] = {
      {"out of range, then next to the monster", {1, 1}, {14, 15}, false, "p"},
      {"out of range, then within it", {1, 1}, {10, 15}, false, "p"},
      {"next to the monster, then out of range", {14, 15}, {1, 1}, false, nullptr},
      {"next to a chaser, which turns to it", {1, 1}, {14, 15}, true, "p"},
      {"next to a chaser, then gone", {14, 15}, {1, 1}, true, "q"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    reset();
    openFloor(20, 20);
    player("p", k.from.x, k.from.y);
    MoveOnFirstStep seam;
    seam.mover = monster(1, 18, MonsterAiType::idle);  // steps first, targets nobody
    seam.actorId = "p";
    seam.to = k.to;
    const int64_t watcher = monster(15, 15);
    if (k.chasing) {
      player("q", 15, 6);
      w.setMonsterTarget(watcher, "q");
    }
    MonsterAuthority::tick(w, ports, nullptr, budget, 0.05, seam);
    EXPECT_EQ(m(watcher).targetActorId, k.target ? std::optional<std::string>(k.target) : std::nullopt);
  }
}

TEST(ActorCoordTest, EveryWriteOfAnActorsPlaceIsCounted) {
  HeadlessActor a("a", 1, 16, 32), b("b", 1, 48, 64);
  const uint64_t start = ActorCoord::writes();
  const double read = a.worldX + a.worldY + double(a.tileX());
  EXPECT_EQ(read, 16 + 32 + 1);
  HeadlessActor copy = a;
  EXPECT_EQ(ActorCoord::writes(), start) << "reads and new records are no writes";
  struct Write {
    const char* what;
    void (*apply)(HeadlessActor&, HeadlessActor&);
  };
  const Write writes[] = {
      {"assigned", [](HeadlessActor& x, HeadlessActor&) { x.worldX = 80; }},
      {"stepped", [](HeadlessActor& x, HeadlessActor&) { x.worldY += 16; }},
      {"the same value again", [](HeadlessActor& x, HeadlessActor&) { x.worldY = x.worldY; }},
      {"a record copied over", [](HeadlessActor& x, HeadlessActor& y) { x = y; }},
      {"a record moved over", [](HeadlessActor& x, HeadlessActor& y) { x = std::move(y); }},
  };
  for (const Write& k : writes) {
    const uint64_t before = ActorCoord::writes();
    k.apply(copy, b);
    EXPECT_GT(ActorCoord::writes(), before) << k.what;
  }
  EXPECT_EQ(copy.worldX, 48.0);
}

}  // namespace
}  // namespace vorthune::monster_test
