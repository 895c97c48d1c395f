// Standing still at night in rain in the running game: the drops, the
// veils and the night's wisps move on the lighting's steps, so the game
// view rests between them and the game is ticked on the steps, not on
// every frame of the screen.
#include <gtest/gtest.h>

#include "components/game/lighting/enhanced_lighting_layer.h"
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
  // The rain starts over the land, as the world tells it.
  ASSERT_TRUE(solo->bridge()->world().startRain("mainland", 900));
  LandWeatherEvent rain;
  rain.landId = "mainland";
  rain.raining = true;
  solo->bridge()->applyEvents({makeEvent(rain)});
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
