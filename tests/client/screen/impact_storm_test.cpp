/*
 * Drives the impact feedback and the storm's lightning, and checks what each gives off. The
 * feedback calls are static and reach whichever post-process is in the live slot, so those tests
 * put one there and read back its shake, flashes and freeze. The lightning is stepped at a fixed
 * rate with callbacks that log each flash and thunder against a running clock, and the tests check
 * the gaps between the logged times.
 */
#include <gtest/gtest.h>

#include <vector>

#include "components/game/sfx/screen/impact_feedback.h"
#include "client/screen/screen_scene_recorder.h"
#include "components/game/sfx/screen/screen_fx.h"

namespace vorthune {
namespace {

// A live post-process for the feedback to reach, over a scene whose impact
// option the test sets; no longer live afterwards.
struct LiveFx {
  // Declared before fx, whose initializer takes it.
  std::shared_ptr<ScreenSceneRecorder> scene = std::make_shared<ScreenSceneRecorder>();
  std::shared_ptr<ScreenFx> fx = std::make_shared<ScreenFx>(scene);
  // The slot does not keep its post-process alive; the fx member does, for as long as this struct
  // lives.
  LiveFx() { ScreenFx::setLive(fx); }
  ~LiveFx() { ScreenFx::setLive(nullptr); }
};

TEST(ImpactFeedbackHits, PlayerHitsScaleFromTwelveToFortyTwoPercent) {
  struct Case {
    int64_t damage, maxHp;
    double shake, flash, freeze;
  };
  // Strength runs over the 0.3 between 12 % and 42 %: 260 of 1000 gives r = (0.26 - 0.12) / 0.3 =
  // 0.467, so a shake of 0.35 + 0.4 * 0.467 = 0.537; 271 gives r = 0.503 and the freeze sets in. A
  // flash of -1 stands for no flash at all.
  const Case cases[] = {
      {120, 1000, 0.35, 0.08, 0},     // exactly 12 %
      {119, 1000, 0, -1, 0},          // 11.9 %: nothing
      {420, 1000, 0.75, 0.18, 0.06},  // 42 %
      {900, 1000, 0.75, 0.18, 0.06},  // above is capped
      {260, 1000, 0.35 + 0.4 * (0.14 / 0.3), 0.08 + 0.1 * (0.14 / 0.3), 0},  // r under 0.5: no freeze
      {271, 1000, 0.35 + 0.4 * (0.151 / 0.3), 0.08 + 0.1 * (0.151 / 0.3), 0.06},
      {0, 1000, 0, -1, 0},
      {50, 0, 0, -1, 0},
  };
  for (const Case& c : cases) {
    // Fresh for each case, as shakes and flashes add up on one post-process.
    LiveFx live;
    ImpactFeedback::playerHit(c.damage, c.maxHp);
    SCOPED_TRACE(c.damage);
    EXPECT_NEAR(live.fx->shakeAmount(), c.shake, 1e-9);
    EXPECT_NEAR(live.fx->freezeLeft(), c.freeze, 1e-12);
    if (c.flash < 0) {
      EXPECT_TRUE(live.fx->flashes().empty());
    } else {
      ASSERT_EQ(live.fx->flashes().size(), 1u);
      EXPECT_EQ(live.fx->flashes()[0].argb, 0xFFFF2A1Au);
      EXPECT_NEAR(live.fx->flashes()[0].strength, c.flash, 1e-9);
      EXPECT_EQ(live.fx->flashes()[0].duration, 0.22);
    }
  }
}

TEST(ImpactFeedbackHits, OnlyTheLocalPlayersCritsAndSlamsAreFeltAndOnlyWhenWanted) {
  {
    LiveFx live;
    ImpactFeedback::monsterHit(true, false);
    ImpactFeedback::monsterHit(false, true);
    // Neither flag alone is enough.
    EXPECT_EQ(live.fx->shakeAmount(), 0);
    ImpactFeedback::monsterHit(true, true);
    EXPECT_NEAR(live.fx->shakeAmount(), 0.3, 1e-12);
    EXPECT_EQ(live.fx->freezeLeft(), 0.05);
    ASSERT_EQ(live.fx->flashes().size(), 1u);
    EXPECT_EQ(live.fx->flashes()[0].argb, 0xFFFFE8C0u);
    ImpactFeedback::groundSlam();
    // The 0.3 of the hit plus 0.65 for the slam; no update runs between them, so nothing has
    // decayed.
    EXPECT_NEAR(live.fx->shakeAmount(), 0.95, 1e-12);
  }
  {
    LiveFx live;
    live.scene->impact = false;  // the impact option off, or enhanced lighting off
    ImpactFeedback::playerHit(900, 1000);
    ImpactFeedback::monsterHit(true, true);
    ImpactFeedback::groundSlam();
    EXPECT_EQ(live.fx->shakeAmount(), 0);
    EXPECT_TRUE(live.fx->flashes().empty());
    EXPECT_EQ(live.fx->freezeLeft(), 0);
  }
  // With no live post-process nothing happens, and nothing breaks.
  ImpactFeedback::playerHit(900, 1000);
  ImpactFeedback::groundSlam();
}

struct StormLog {
  std::vector<double> flashes, flashTimes, thunderTimes;
  // Carried over from one run to the next, so the phases of a test share one clock.
  double t = 0;
  void run(StormLightning& s, bool active, double seconds, double dt = 1 / 60.0) {
    // Each time noted is the time elapsed once the step that made it ran.
    for (double end = t + seconds; t < end - 1e-9;) {
      t += dt;
      s.update(
          active,
          [this](double k) {
            flashes.push_back(k);
            flashTimes.push_back(t);
          },
               [this] { thunderTimes.push_back(t); }, dt);
    }
  }
};

TEST(StormLightningTiming, StrikesComeFourteenToFortySecondsApartWithThunderAfter) {
  for (uint64_t seed : {1u, 2u, 3u, 99u}) {
    StormLightning storm(seed);
    StormLog log;
    log.run(storm, true, 200);
    ASSERT_FALSE(log.flashes.empty());
    EXPECT_GE(log.flashTimes.front(), 14 - 1e-9);
    std::vector<double> strikes;
    // Full strength marks a strike, 0.7 its second flash, which must not count as a strike of its
    // own.
    for (size_t i = 0; i < log.flashes.size(); ++i)
      if (log.flashes[i] == 1.0)
        strikes.push_back(log.flashTimes[i]);
      else
        EXPECT_EQ(log.flashes[i], 0.7);
    for (size_t i = 1; i < strikes.size(); ++i) {
      // Times are known only to the step, 1/60 s or about 0.017, hence the slack of 0.02.
      EXPECT_GE(strikes[i] - strikes[i - 1], 14 - 0.02);
      EXPECT_LE(strikes[i] - strikes[i - 1], 40 + 0.02);
    }
    // Every strike's thunder comes 0.5 to 2.5 s after it.
    ASSERT_GE(log.thunderTimes.size(), strikes.size() - 1);
    // Thunder i belongs to strike i, since 2.5 s at most is far less than the 14 s between
    // strikes. The last strike is left out: its thunder may fall after the run ends.
    for (size_t i = 0; i + 1 < strikes.size(); ++i) {
      EXPECT_GE(log.thunderTimes[i] - strikes[i], 0.5 - 0.02);
      EXPECT_LE(log.thunderTimes[i] - strikes[i], 2.5 + 0.02);
    }
  }
}

TEST(StormLightningTiming, AStormThatStopsDropsItsPendingFlashAndWaitsSevenSecondsAgain) {
  StormLightning storm(7);
  StormLog log;
  log.run(storm, true, 14.01);  // the first strike, its thunder and maybe a second flash pending
  ASSERT_EQ(log.flashes.size(), 1u);
  EXPECT_GE(storm.thunderDelay(), 0);
  // Longer than the longest thunder delay, so thunder that was not dropped would have been logged.
  log.run(storm, false, 5);
  // -1 means none pending.
  EXPECT_EQ(storm.thunderDelay(), -1);
  EXPECT_EQ(storm.secondFlashDelay(), -1);
  EXPECT_EQ(log.flashes.size(), 1u);
  EXPECT_TRUE(log.thunderTimes.empty());
  const double restart = log.t;
  const size_t before = log.flashes.size();
  log.run(storm, true, 60);
  ASSERT_GT(log.flashes.size(), before);
  EXPECT_GE(log.flashTimes[before] - restart, 7 - 1e-9);

  // A storm that never stopped long enough still waits the 7 s.
  StormLightning fresh(8);
  StormLog quick;
  quick.run(fresh, true, 13);
  quick.run(fresh, false, 0.1);
  // After 13 s a countdown begun at 14 has 1 s left; even a 0.1 s pause lifts it to 7 or more.
  EXPECT_GE(fresh.strikeCountdown(), 7);
}

}  // namespace
}  // namespace vorthune
