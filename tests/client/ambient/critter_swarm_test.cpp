// The swarm: how many of each kind are wanted, entries, flocks, fleeing,
// calls and their gaps, bumping into walls, lights, and the drawn snake.
#include <gtest/gtest.h>

#include "client/ambient/ambient_fixtures.h"
#include "client/ambient/ambient_scene_recorder.h"

#include <cmath>

#include "components/game/ambient/critter_swarm.h"

namespace vorthune::critter_swarm_test {
namespace {

using ambient_test::K;
using engine::gfx::Offset;
using engine::gfx::Rect;

// 30 by 20 tiles of 16 px, exactly the cells that everywhere() hands out.
const Rect kView = Rect::fromLTWH(0, 0, 480, 320);
const Offset kFarPlayer{-5000, -5000};

// Every kind may live on every tile of the view.
CritterCensus everywhere() {
  CritterCensus c;
  std::vector<TileXY> cells;
  for (int64_t y = 0; y < 20; ++y)
    for (int64_t x = 0; x < 30; ++x) cells.push_back({x, y});
  // With 600 cells for each kind, a minimum such as the fox's thirty snow cells never stands in
  // the way.
  for (const auto& k : critterKinds()) c.set(k, cells);
  return c;
}

// A swarm with its voice connected but no layer around it. The lights are declared before the
// swarm, which holds their address, so they outlive it. The fixed seed makes arrivals repeat from
// run to run.
struct Fixture {
  LightSources lights;
  CritterSwarm swarm{Rng(11), &lights};
  AmbientSceneRecorder scene;
  std::optional<int64_t> floor = 100;
  Fixture() {
    swarm.census = everywhere();
    swarm.voice.emplace(scene, floor);
  }
  // By default a sixtieth of a second in full daylight at quality 3, with the player too far away
  // to startle anything.
  void frames(int n, double darkness = 0, int quality = 3, Offset player = kFarPlayer, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) swarm.update(quality, player, kView, dt, darkness);
  }
  int count(CritterKindId id) const { return swarm.aliveOf(K(id)); }
};

TEST(CritterSwarm, LowQualityHalvesTheCountsRoundingUp) {
  Fixture f;
  // Both tables are indexed by the kind's own index; 3 becomes 2 and 1 stays 1, so low quality
  // removes no kind altogether.
  const int full[] = {1, 2, 3, 1, 2, 3, 1};
  const int low[] = {1, 1, 2, 1, 1, 2, 1};
  for (const auto& k : critterKinds()) {
    EXPECT_EQ(f.swarm.wanted(k, 3, 0), full[k.index]) << k.toString();
    EXPECT_EQ(f.swarm.wanted(k, 0, 0), low[k.index]) << k.toString();
  }
  // Run for minutes at quality 0: never more than wanted of a kind.
  for (int s = 0; s < 120; ++s) {
    f.frames(60, 0, 0);
    // The kind at index 2 may stand one above its low count.
    for (const auto& k : critterKinds()) EXPECT_LE(f.swarm.aliveOf(k), low[k.index] + (k.index == 2 ? 1 : 0));
  }
}

TEST(CritterSwarm, AtNightTheDayKindsLeaveAndTheSnakeDigsIn) {
  Fixture f;
  // Waits up to 100 simulated seconds for all four kinds, since their arrivals are random and the
  // checks below need them present.
  for (int i = 0; i < 600 && (f.count(CritterKindId::snake) == 0 || f.count(CritterKindId::bird) == 0 ||
                              f.count(CritterKindId::butterfly) == 0 || f.count(CritterKindId::fox) == 0);
       ++i)
    f.frames(10);
  ASSERT_GT(f.count(CritterKindId::snake), 0);
  ASSERT_GT(f.count(CritterKindId::butterfly), 0);
  for (const CritterKindId id : {CritterKindId::snake, CritterKindId::bird, CritterKindId::butterfly})
    EXPECT_EQ(f.swarm.wanted(K(id), 3, 0.5), 0);
  EXPECT_EQ(f.swarm.wanted(K(CritterKindId::frog), 3, 0.5), 2);
  // One dark frame is enough: the change of state must not wait for a timer.
  f.frames(1, 0.5);
  for (const Critter& c : f.swarm.critters) {
    if (c.kind == &K(CritterKindId::snake)) {
      EXPECT_EQ(c.state, CritterState::dig);
    } else if (c.kind == &K(CritterKindId::butterfly)) {
      EXPECT_EQ(c.state, CritterState::leave);
    } else if (c.kind == &K(CritterKindId::fox) && !c.startled) {
      EXPECT_NE(c.state, CritterState::leave);
    }
  }
}

TEST(CritterSwarm, AFoxFleesThePlayerOnceAtTwicePlusItsSpeed) {
  Fixture f;
  Critter fox(K(CritterKindId::fox), 0, 200, 200);
  fox.targetX = 100;
  fox.targetY = 200;
  f.swarm.critters.push_back(fox);
  // Player positions are the corner of a 16 px body and critter positions are centres, hence the 8
  // taken off.
  const Offset player{200 - 8 + 30, 200 - 8};  // 30 px to its right
  f.swarm.update(3, player, kView, 0.1, 0);
  const Critter& c = f.swarm.critters[0];
  EXPECT_EQ(c.state, CritterState::leave);
  EXPECT_TRUE(c.startled);
  EXPECT_LT(c.targetX, 0);  // away from the player
  // 30 px/s times 2.2 for 0.1 s is 6.6 px.
  EXPECT_NEAR(c.step, 30 * 2.2 * 0.1, 1e-9);
  const double tx = c.targetX;
  // The player now stands exactly on the fox. Being startled already, it keeps its target instead
  // of choosing a new way out.
  f.swarm.update(3, Offset{c.x - 8, c.y - 8}, kView, 0.1, 0);  // right on top of it
  EXPECT_EQ(f.swarm.critters[0].targetX, tx);
}

TEST(CritterSwarm, AFrogInTheAirFinishesItsHopBeforeFleeing) {
  Fixture f;
  Critter frog(K(CritterKindId::frog), 0, 200, 200);
  // Phase 2 is the airborne part of the hop, set by hand here together with its two ends.
  frog.hopPhase = 2;
  frog.timer = 0.32;
  frog.hopFrom = {200, 200};
  frog.hopTo = {210, 200};
  f.swarm.critters.push_back(frog);
  f.swarm.update(3, {200 - 8, 200 - 8}, kView, 0.1, 0);
  EXPECT_EQ(f.swarm.critters[0].hopPhase, 2);
  // The decision to leave comes at once, but the phase is untouched after 0.1 s. By 0.4 s the frog
  // has come down at hopTo, x 210, not somewhere on its way.
  EXPECT_EQ(f.swarm.critters[0].state, CritterState::leave);
  f.frames(3, 0, 3, kFarPlayer, 0.1);
  EXPECT_NE(f.swarm.critters[0].hopPhase, 2);
  EXPECT_NEAR(f.swarm.critters[0].x, 210, 1e-9);
}

TEST(CritterVoice, GapsHoldForAllCrittersOfAKey) {
  AmbientSceneRecorder scene;
  const std::optional<int64_t> floor = 100;
  CritterVoice v(scene, floor);
  const auto& fox = K(CritterKindId::fox);
  const auto& frog = K(CritterKindId::frog);
  // The clock is set by hand for each row. The fox's gap is 6 s and the frog's 2.5 s, and a call
  // exactly at the gap sounds: 8.4 is too early after 6.0, 8.5 is not. The frog croaks at 6.0
  // right beside the fox because gaps are kept per key.
  struct Step {
    double at;
    const CritterKind* kind;
    CritterCall call;
    double roll;
    bool sounds;
  } steps[] = {
      {0.0, &fox, CritterCall::voice, 0.0, true},   {5.9, &fox, CritterCall::voice, 0.0, false},
      {6.0, &fox, CritterCall::voice, 0.0, true},   {6.0, &fox, CritterCall::voice, 0.35, false},  // roll
      {6.0, &frog, CritterCall::voice, 0.1, true},  {8.4, &frog, CritterCall::voice, 0.1, false},
      {8.5, &frog, CritterCall::voice, 0.1, true},  {8.5, &frog, CritterCall::wings, 0.0, false},  // no such call
      {9.0, &K(CritterKindId::butterfly), CritterCall::voice, 0.0, false},
  };
  for (const Step& s : steps) {
    v.clock = s.at;
    EXPECT_EQ(v.call(*s.kind, s.call, 0, 0, s.roll), s.sounds) << s.at << " " << s.kind->toString();
  }
  std::vector<std::string> played;
  for (const SfxCue& c : scene.cues) played.push_back(c.key);
  // Four rows are expected to sound and four cues are recorded, so a refused call leaves none
  // behind.
  EXPECT_EQ(played, (std::vector<std::string>{"critter/fox_yip", "critter/fox_yip", "critter/frog_croak",
                                              "critter/frog_croak"}));
}

TEST(CritterSwarm, EightBumpsInARowFadeACritterOut) {
  Fixture f;
  // With every tile blocked, each frame's move fails and counts as one bump.
  f.swarm.blocked = [](int64_t, int64_t) { return true; };
  Critter fox(K(CritterKindId::fox), 0, 200, 200);
  fox.state = CritterState::leave;
  fox.targetX = 400;
  fox.targetY = 200;
  f.swarm.critters.push_back(fox);
  f.frames(7);
  EXPECT_EQ(f.swarm.critters[0].bumps, 7);
  EXPECT_FALSE(f.swarm.critters[0].fading);
  f.frames(1);
  EXPECT_TRUE(f.swarm.critters[0].fading);
  f.frames(1, 0, 3, kFarPlayer, 0.3);
  ASSERT_EQ(f.swarm.critters.size(), 1u);
  // 0.3 s is half of the fade, so the whole takes 0.6 s. At 0.59 s the fox is still listed; at
  // 0.61 s it is removed.
  EXPECT_NEAR(f.swarm.critters[0].fade, 0.5, 1e-9);
  const double x = f.swarm.critters[0].x;
  f.frames(1, 0, 3, kFarPlayer, 0.29);
  EXPECT_EQ(f.swarm.critters[0].x, x);  // a fading critter no longer moves
  f.frames(1, 0, 3, kFarPlayer, 0.02);
  EXPECT_TRUE(f.swarm.critters.empty());
}

TEST(CritterSwarm, AFlockFliesInAVBehindItsLeader) {
  // The size of a flock is drawn at random, so seeds are tried until one gives three birds; that
  // flock is checked and the test ends.
  for (uint64_t seed = 0; seed < 64; ++seed) {
    LightSources lights;
    CritterSwarm s(Rng(seed), &lights);
    s.census = everywhere();
    s.spawnFor(K(CritterKindId::bird), kView, 3, kFarPlayer);
    if (s.critters.size() != 3) continue;
    const Critter& lead = s.critters[0];
    EXPECT_TRUE(lead.leader);
    const Offset along{std::cos(lead.heading), std::sin(lead.heading)};
    // The heading turned a quarter, which points right on a screen whose y runs downwards.
    const Offset right{-along.y, along.x};
    const double back[] = {0, 11, 22}, side[] = {0, 8, -8};
    for (size_t j = 0; j < 3; ++j) {
      const Offset d = Offset{s.critters[j].x, s.critters[j].y} - Offset{lead.x, lead.y};
      // The minus sign turns distance ahead into distance behind: the second bird trails 11 px and
      // 8 to the right, the third 22 px and 8 to the left.
      EXPECT_NEAR(-(d.x * along.x + d.y * along.y), back[j], 1e-9);
      EXPECT_NEAR(d.x * right.x + d.y * right.y, side[j], 1e-9);
      EXPECT_EQ(s.critters[j].heading, lead.heading);
      EXPECT_NEAR(s.critters[j].lift - lead.lift, 2.0 * double(j), 1e-9);
    }
    return;
  }
  FAIL() << "no flock of three in 64 seeds";
}

TEST(CritterSwarm, GlowingKindsCarryALightThatGoesWithThem) {
  Fixture f;
  f.swarm.census = CritterCensus();
  CritterCensus only;
  std::vector<TileXY> cells;
  for (int64_t x = 0; x < 30; ++x) cells.push_back({x, 10});
  only.set(K(CritterKindId::salamander), cells);
  f.swarm.census = only;
  // At most 50 simulated seconds, in full darkness.
  for (int i = 0; i < 3000 && f.count(CritterKindId::salamander) == 0; ++i) f.frames(1, 1);
  ASSERT_GT(f.count(CritterKindId::salamander), 0);
  ASSERT_EQ(f.lights.lights().size(), size_t(f.count(CritterKindId::salamander)));
  const auto& light = f.lights.lights()[0];
  // The alpha is masked off and checked apart, so this pins the colour without fixing its
  // strength.
  EXPECT_EQ(light->baseColor & 0xFFFFFF, 0xFF8A3Cu);
  EXPECT_GT(light->baseColor >> 24, 0u);
  f.swarm.release();
  EXPECT_TRUE(f.lights.lights().empty());
  EXPECT_TRUE(f.swarm.critters.empty());
}

TEST(CritterSwarm, SpritesTurnInEightDirections) {
  const double deg = M_PI / 180;
  // Rounds to the nearest 45 degrees: 100 / 45 is 2.2, giving 90, and -170 / 45 is -3.8, giving
  // -180, which is not turned into +180.
  EXPECT_NEAR(CritterSwarm::spriteAngle(100 * deg), 90 * deg, 1e-12);
  EXPECT_NEAR(CritterSwarm::spriteAngle(-170 * deg), -180 * deg, 1e-12);
  EXPECT_NEAR(CritterSwarm::spriteAngle(20 * deg), 0, 1e-12);
}

TEST(CritterSwarm, ASnakeSinkingIntoItsHoleShortensToNothing) {
  Critter snake(K(CritterKindId::snake), 0, 100, 100);
  snake.hole = {100, 100};
  // Twenty points 1 px apart make a trail of 19 px, longer than the 16 px body, so its length does
  // not limit the drawing.
  for (int i = 0; i < 20; ++i) snake.trail.push_back({100.0 - i, 100});
  // Counts the rects in the two body colours and passes over the rest, such as the hole.
  const auto bodyCount = [](const RectBatch& b) {
    size_t n = 0;
    for (const auto& e : b.entries()) n += e.argb == 0xFF8A6630 || e.argb == 0xFFC9A25A;
    return n;
  };
  RectBatch b;
  CritterSwarm::addSnake(snake, b);
  // 16 / 1.5 rounds down to 10 steps, plus the piece at the start.
  EXPECT_EQ(bodyCount(b), 11u);  // every 1.5 px of 16
  snake.state = CritterState::dig;
  for (double depth : {4.0, 10.0}) {
    snake.digDepth = depth;
    b.clear();
    CritterSwarm::addSnake(snake, b);
    // At depth 4 there are 12 px left and 9 pieces, at depth 10 there are 6 px and 5 pieces.
    EXPECT_EQ(bodyCount(b), size_t(std::floor((16 - depth) / 1.5)) + 1) << depth;
  }
  // Fully sunk is a case of its own: the formula above would still give one piece, but none is
  // drawn.
  snake.digDepth = 16;
  b.clear();
  CritterSwarm::addSnake(snake, b);
  ASSERT_EQ(b.size(), 1u);  // the hole alone
  EXPECT_EQ(b.entries()[0].width, 5);
}

TEST(CritterSwarm, ATrotterWithoutAHauntLeavesAtOnce) {
  Fixture f;
  f.swarm.census = CritterCensus();
  // spawnFor still creates the cat when the census has no cell for it; lacking a place to go, it
  // starts out leaving.
  f.swarm.spawnFor(K(CritterKindId::cat), kView, 1, kFarPlayer);
  ASSERT_EQ(f.swarm.critters.size(), 1u);
  EXPECT_EQ(f.swarm.critters[0].state, CritterState::leave);
}

TEST(CritterSwarm, ReleaseForgetsCallsAndClocks) {
  Fixture f;
  // Ten seconds, long enough for something to have arrived, so that release has something to
  // clear.
  f.frames(600);
  ASSERT_FALSE(f.swarm.critters.empty());
  f.swarm.release();
  EXPECT_TRUE(f.swarm.critters.empty());
  EXPECT_EQ(f.swarm.particles.count(), 0u);
  // The voice itself stays connected; what goes is its memory of past calls, so old gaps can't
  // silence the next floor.
  EXPECT_TRUE(f.swarm.voice->lastPlayed.empty());
  for (const auto& k : critterKinds()) {
    // The clocks are back to the state before any arrival, so the short first wait applies again.
    EXPECT_TRUE(f.swarm.clock(k).first());
    EXPECT_FALSE(f.swarm.clock(k).remaining());
  }
}

}  // namespace
}  // namespace vorthune::critter_swarm_test
