// Standing still at night in rain in the running game: the drops, the
// veils and the night's wisps move on the lighting's steps, so the game
// view rests between them and the game is ticked on the steps, not on
// every frame of the screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/game/world/doll_tutorial_guide.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "sim/day_night_cycle.h"
#include "sim/protocol/event_presence.h"
#include "sim/protocol/event_quest.h"
#include "sim/protocol/events.h"
#include "world_screen.h"

using namespace vorthune;
using ingametest::WorldScreen;

namespace {

struct NightHour {
  int64_t origin = DayNightCycle::originMs();
  NightHour() { DayNightCycle::alignNowToHour(0); }
  ~NightHour() { DayNightCycle::setOriginMs(origin); }
};

// The rain over the land, started as the world tells it.
void startRain(SoloWorld& solo) {
  ASSERT_TRUE(solo.bridge()->world().startRain("mainland", 900));
  LandWeatherEvent rain;
  rain.landId = "mainland";
  rain.raining = true;
  solo.bridge()->applyEvents({makeEvent(rain)});
}

TEST(StillNightRain, TheGameIsTickedOnTheLightingsStepsAlone) {
  NightHour midnight;
  WorldScreen w{engine::ui::Size{1280, 720}};
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  SoloWorld* solo = w.solo();
  ASSERT_TRUE(solo && solo->bridge());
  // Past the doll tutorial: its bobbing guide arrow moves every frame.
  StoryFlagsEvent done;
  done.actorId = "local";
  done.flags = {"tutorial.training_doll.done"};
  solo->bridge()->applyEvents({makeEvent(done)});
  startRain(*solo);
  w.t.pumpResting(engine::milliseconds(7000));  // the rain fades in over five seconds
  ASSERT_TRUE(solo->rainShownHere());
  const EnhancedLightingLayer* lighting = EnhancedLightingLayer::current();
  ASSERT_TRUE(lighting && lighting->active());
  const int painted = w.t.framesPainted();
  const int ticks = w.t.pumpResting(engine::milliseconds(3000));
  EXPECT_GT(lighting->weather().streaksLastFrame(), 0u) << "the drops fall";
  // The steps come 20 a second, and the view watches a few frames at full
  // rate once a second; each step repaints the rainy view.
  EXPECT_GE(w.t.framesPainted() - painted, 3 * 19);
  EXPECT_LE(ticks, 3 * 40) << "ticked on every frame, not on the lighting's steps";
}

}  // namespace

namespace {

TEST(StillNightRain, ANewHerosDollGuideBobsOnTheStepsAndTheViewRests) {
  NightHour midnight;
  WorldScreen w{engine::ui::Size{1280, 720}};
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  SoloWorld* solo = w.solo();
  ASSERT_TRUE(solo && solo->bridge() && solo->hero());
  ASSERT_EQ(dollTutorialPhaseOf(solo->hero()->storyFlags), DollTutorialPhase::findDoll) << "a new hero's tutorial";
  auto& view = w.t.stateOf<engine::e2d::GameViewElement>(engine::testing::find::byType<engine::e2d::GameView>());
  auto* game = dynamic_cast<MyGame*>(view.game());
  ASSERT_TRUE(game && game->dollGuide());
  DollTutorialGuide& guide = *game->dollGuide();
  startRain(*solo);
  w.t.pumpResting(engine::milliseconds(7000));
  ASSERT_TRUE(solo->rainShownHere());

  // Over a second the window takes every rest: the arrow's time is that of
  // the frame ticked last (each a step), one value a step, never one of
  // the frames let pass.
  const engine::e2d::Vector2 camera = game->gameCamera().viewfinder.position;
  std::vector<double> bobs;
  int ticks = 0;
  for (const auto end = w.t.now() + engine::milliseconds(1000); w.t.now() < end; ++ticks) {
    w.t.pumpResting(engine::Duration(1));
    bobs.push_back(guide.bobTime(camera));
  }
  EXPECT_LE(ticks, 40) << "ticked on every frame, not on the lighting's steps";
  std::sort(bobs.begin(), bobs.end());
  bobs.erase(std::unique(bobs.begin(), bobs.end()), bobs.end());
  EXPECT_GE(bobs.size(), 19u) << "the arrow bobs on each step";
  EXPECT_EQ(guide.bobTime(camera), guide.time()) << "the last frame ticked is a step's";

  // A frame between two steps draws the time of the step before it; a
  // camera that moved draws its own.
  w.t.pump(engine::Duration(1000));
  ASSERT_FALSE(game->atDrawStep());
  EXPECT_LT(guide.bobTime(camera), guide.time());
  EXPECT_EQ(guide.bobTime(camera + engine::e2d::Vector2{1, 0}), guide.time());
}

}  // namespace
