// The simulation's answers that only the panels take reach them in the solo
// world as the program composes it: the bridge's rows hand them to the
// composition's answers (the minimap's death marker, the forge's codex and
// its rite texts), never straight to a panel.
#include "solo_run.h"

#include <algorithm>
#include <memory>

#include "components/ui/death_marker_state.h"
#include "components/ui/forge/occultist_panel.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_items.h"

using namespace vorthune;
using solo_world_test::SoloRun;

namespace {

bool shown(const std::vector<std::string>& banners, const std::string& text) {
  return std::find(banners.begin(), banners.end(), text) != banners.end();
}

}  // namespace

TEST(SoloWorldPanelAnswers, TheBridgeRowsReachTheMinimapAndTheForge) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  const int64_t now = DeathMarkerState::nowEpochMs();
  DeathMarkerEvent died;
  died.actorId = "local";
  died.marker = DeathMarker{100, 12, 34, now + 60'000};
  DeathMarkerEvent othersDeath = died;
  othersDeath.actorId = "chr-9";
  othersDeath.marker = DeathMarker{100, 1, 1, now + 60'000};
  ForgeCodexEvent codex;
  codex.actorId = "local";
  codex.recipeIds = {600, 601};
  HolyForgeRiteEvent refused;
  refused.actorId = "local";
  refused.rite = "soulSocket";
  HolyForgeRiteEvent burned = refused;
  burned.rite = "wingCrafting";
  r.solo().bridge()->applyEvents(
      {std::make_shared<DeathMarkerEvent>(died), std::make_shared<DeathMarkerEvent>(othersDeath),
       std::make_shared<ForgeCodexEvent>(codex), std::make_shared<HolyForgeRiteEvent>(refused),
       std::make_shared<HolyForgeRiteEvent>(burned)});

  // The hero's own marker, not another player's, is the one on the map.
  EXPECT_EQ(deathMarkerState().activeAt(now), died.marker);
  EXPECT_TRUE(OccultistForgeNews::codex().contains(600));
  EXPECT_TRUE(OccultistForgeNews::codex().contains(601));
  EXPECT_TRUE(shown(r.solo().banners(), "The forge refused the offering"));
  EXPECT_TRUE(shown(r.solo().banners(), "The wings burned away with the offering"));

  // A marker the world takes back leaves the map.
  DeathMarkerEvent cleared;
  cleared.actorId = "local";
  r.solo().bridge()->applyEvents({std::make_shared<DeathMarkerEvent>(cleared)});
  EXPECT_FALSE(deathMarkerState().activeAt(now));
  OccultistForgeNews::clear();
}
