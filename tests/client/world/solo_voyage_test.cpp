// Voyages in the composed solo world over the real bundle: the hero pays a
// harbour captain's fare to an isle no captain stands on, and leaves it by
// the portal on its landing plaza, which leads to wherever the hero lives.

#include "solo_run.h"

#include "components/ui/dialogue/dialogue_overlay_state.h"
#include "components/ui/ship/ship_voyage_panel.h"
#include "components/ui/ship/ship_voyage_state.h"
#include "imports/floor_catalog_load.h"
#include "sim/npcs/npc_catalog.h"
#include "sim/respawn_destinations.h"
#include "sim/ship_travel.h"

using solo_world_test::settledOn;
using solo_world_test::SoloRun;

namespace solo_voyage_test {

// Taps the captain, as a player does, and sails from the chart he opens:
// what a tap on the land's island calls.
void sailFrom(SoloRun& r, const std::string& captainId, const std::string& landId) {
  const NpcCatalogEntry* captain = NpcCatalog::byId(captainId);
  ASSERT_TRUE(captain);
  ASSERT_EQ(r.solo().floorId(), captain->floorId) << "the hero starts on the quay";
  r.until([&] { return r.solo().cityNpcProxy(captainId) != nullptr; }, 120);
  NpcPresentationProxy* proxy = r.solo().cityNpcProxy(captainId);
  ASSERT_TRUE(proxy) << captainId << " stands on floor " << r.solo().floorId();
  proxy->onTapDown();
  // He greets first; his answer "Show me your chart." opens it.
  DialogueOverlayStateManager& talk = dialogueOverlayStateManager();
  ASSERT_TRUE(r.until([&] { return talk.isOpen() && talk.node(); }, 1200)) << captainId;
  std::optional<DialogueChoice> chart;
  for (const DialogueChoice& a : talk.choices())
    if (a.action == DialogueAction::open) chart = a;
  ASSERT_TRUE(chart);
  talk.choose(*chart);
  ASSERT_TRUE(r.until([] { return shipVoyageOverlayState().isOpen(); }, 600)) << captainId << "'s chart opens";
  ASSERT_TRUE(shipVoyageWorld()) << "the chart sails through the world";
  ASSERT_TRUE(sailShipVoyage(landId));
}

struct HomeCase {
  const char* residence;  // the story flag the hero lives by; none for the mainland
};

class SoloVoyage : public ::testing::TestWithParam<HomeCase> {};

TEST_P(SoloVoyage, TheGauntletIsleIsSailedToAndLeftByThePortalHome) {
  // On the Vyre Watch quay, beside Captain Brann.
  WorldSaveStart quay;
  quay.floorId = 100;
  quay.tile = NpcCatalog::byId("captain_brann")->approachTile();
  SoloRun r(quay);
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  if (GetParam().residence) r.hero().storyFlags.setTrue(GetParam().residence);
  r.hero().gold = 1000;
  const ShipPort* isle = ShipTravel::portFor("gauntlet_isle");
  ASSERT_TRUE(isle);
  const int64_t isleFloor = isle->floorId();
  sailFrom(r, "captain_brann", "gauntlet_isle");
  ASSERT_TRUE(settledOn(r, isleFloor)) << "refused: " << shipVoyageOverlayState().rejectionReason.value_or("none");
  EXPECT_TRUE(r.until([&] { return r.hero().gold == 1000 - 150; })) << "gold " << r.hero().gold;

  // No captain waits on the isle; the plaza's portal is the way off.
  for (const NpcCatalogEntry* n : NpcCatalog::withCapability(NpcCapability::shipCaptain))
    EXPECT_NE(n->floorId, isleFloor) << n->id;
  const DungeonFloor* floor = FloorCatalogLoad::byId(isleFloor);
  ASSERT_TRUE(floor);
  const DungeonStair* portal = nullptr;
  for (const DungeonStair& s : floor->stairs)
    if (s.toHome) portal = &s;
  ASSERT_TRUE(portal) << "the landing plaza has a portal home";
  ASSERT_TRUE(portal->isTeleport());
  EXPECT_LE(std::max(std::abs(portal->x - isle->x), std::abs(portal->y - isle->y)), 10) << "beside the landing";

  const RespawnDestination home = RespawnDestinationAuthority::home(r.hero().storyFlags);
  // A resident abroad goes to his own land, not to the portal's fallback.
  if (GetParam().residence) {
    EXPECT_NE(home.floorId, portal->toFloor);
  }
  r.tapWorld({double(portal->x) * 16 + 8, double(portal->y) * 16 + 8});
  ASSERT_TRUE(settledOn(r, home.floorId))
      << "hero at " << r.tile().x << "," << r.tile().y << " on " << r.solo().floorId();
  EXPECT_LE(std::max(std::abs(r.tile().x - home.x), std::abs(r.tile().y - home.y)), 2)
      << "hero at " << r.tile().x << "," << r.tile().y;
  r.frames(30);
  EXPECT_EQ(r.solo().floorId(), home.floorId) << "the hero stayed at home";
  const HeadlessActor* actor = r.solo().bridge()->world().state().actorState("local");
  ASSERT_TRUE(actor);
  EXPECT_EQ(actor->floorId, home.floorId) << "the simulation holds the hero at home too";
  EXPECT_EQ(actor->gold, 1000 - 150) << "one fare, paid once";
}

// The fare is paid only at a captain talked to: a voyage asked for beside
// Brann before he was spoken to, or from the square, is refused and costs
// nothing.
TEST(SoloVoyageRefusal, AVoyageWithoutTheCaptainsWordIsRefused) {
  struct Case {
    int64_t floorId;
    TileXY tile;
  };
  const NpcCatalogEntry* brann = NpcCatalog::byId("captain_brann");
  ASSERT_TRUE(brann);
  for (const Case& c : {Case{brann->floorId, brann->approachTile()}, Case{101, {101, 107}}}) {
    WorldSaveStart start;
    start.floorId = c.floorId;
    start.tile = c.tile;
    SoloRun r(start);
    if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
    r.hero().gold = 1000;
    shipVoyageOverlayState().rejectionReason.reset();
    ASSERT_TRUE(sailShipVoyage("gauntlet_isle"));
    ASSERT_TRUE(r.until([] { return shipVoyageOverlayState().rejectionReason.has_value(); }))
        << "on " << c.floorId << " the voyage was never answered";
    EXPECT_EQ(*shipVoyageOverlayState().rejectionReason, "not_at_captain") << "on " << c.floorId;
    EXPECT_FALSE(shipVoyageOverlayState().sailingToLandId) << "the chart stops waiting";
    r.frames(30);
    EXPECT_EQ(r.solo().floorId(), c.floorId);
    EXPECT_EQ(r.hero().gold, 1000);
  }
}

INSTANTIATE_TEST_SUITE_P(Homes, SoloVoyage, ::testing::Values(HomeCase{nullptr}, HomeCase{"residence.kemet"}));

}  // namespace solo_voyage_test
