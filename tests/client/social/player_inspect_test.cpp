// Inspecting another player: the local check refuses in combat before
// moving and names a moving target, the simulation's answer opens the
// panel only for the viewer it is meant for, a refusal leaves the shown
// player, and the panel shows sex, rebirths and the worn slots.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/items/item_catalogue_fixture.h"
#include "components/ui/party/party_states.h"
#include "components/ui/inspect/player_inspect.h"
#include "components/ui/shell_services.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "sim/protocol/intent_social.h"
#include "client/social/social_world_recorder.h"

using namespace vorthune;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

// Records what an inspection leads to: intents in sent and texts in banners. The inspect state is
// shared between tests, so it is closed both when the rig is built and when it goes.
struct InspectRig {
  socialtest::SocialRig social;
  std::vector<SimIntentPtr>& sent = social.sent;
  // Every game banner shown, in order.
  std::vector<std::string> banners;
  // Changes that leave no message are skipped, so clearing a banner adds no entry. The callback
  // holds this, so a rig must not be copied or moved. Declared after banners, the subscription
  // ends before the list it writes to is destroyed.
  engine::ui::Subscription bannerSub{&gameBannerState().changes(), [this] {
                                       if (const auto& m = gameBannerState().message()) banners.push_back(*m);
                                     }};
  bool& inCombat = social.world.inCombat;
  bool& moving = social.world.moving;

  InspectRig() {
    social.world.me = "chr-a";
    PlayerInspectState& s = playerInspectState();
    s.close();
  }
  ~InspectRig() { playerInspectState().close(); }
};

// Builds a successful answer about chr-b. The viewer is the player the answer is meant for, and
// only slot 1 is filled, with a single sword.
PlayerInspectedEvent inspected(std::string viewer, std::string name, int64_t rebirths) {
  PlayerInspectedEvent e;
  e.actorId = std::move(viewer);
  e.targetActorId = "chr-b";
  e.targetName = std::move(name);
  e.result = PlayerInspectResult::ok;
  e.rebirths = rebirths;
  e.sex = "female";
  HeadlessInventoryEntry sword;
  sword.itemClassId = items_test::kSword;
  sword.count = 1;
  e.equipment[1] = sword;
  return e;
}

}  // namespace

TEST(PlayerInspect, TheLocalCheckRefusesBeforeAnyIntentIsSent) {
  struct Case {
    bool combat, moving, targetMoving;
    std::optional<std::string> banner;
  };
  // Each row drops the condition that stopped the one before, which fixes the order of the checks:
  // own combat, own movement, then the target's movement. The first row has all three set and must
  // still give only the combat text.
  const Case cases[] = {
      {true, true, true, "You cannot inspect players while in combat."},
      {false, true, true, "Stand still to inspect another player."},
      {false, false, true, "Bo must stand still to be inspected."},
      {false, false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    InspectRig r;
    r.inCombat = c.combat;
    r.moving = c.moving;
    playerInspectState().request("chr-b", c.targetMoving, "Bo");
    if (c.banner) {
      // Comparing the whole list also proves that a refusal shows one banner and not several.
      EXPECT_EQ(r.banners, std::vector<std::string>{*c.banner});
      EXPECT_TRUE(r.sent.empty());
    } else {
      EXPECT_TRUE(r.banners.empty());
      ASSERT_EQ(r.sent.size(), 1u);
      const auto* i = intentAs<InspectPlayerIntent>(*r.sent[0]);
      ASSERT_TRUE(i);
      EXPECT_EQ(i->actorId, "chr-a");
      EXPECT_EQ(i->targetActorId, "chr-b");
    }
  }
}

TEST(PlayerInspect, AnswersOpenThePanelOnlyForTheViewerAndARefusalKeepsTheShownPlayer) {
  items_test::ItemCatalogueFixture catalogue;
  InspectRig r;
  playerInspectState().apply(inspected("chr-z", "Bo", 3));
  EXPECT_FALSE(playerInspectState().equipment);

  playerInspectState().apply(inspected("chr-a", "Bo", 3));
  // The equipment doubles as the sign that the panel is open: it is unset while closed and set
  // once an answer for the viewer is applied.
  ASSERT_TRUE(playerInspectState().equipment);
  ASSERT_TRUE(playerInspectState().equipment->at(1));
  EXPECT_EQ(playerInspectState().equipment->at(1)->classId, items_test::kSword);
  EXPECT_EQ(playerInspectState().sex, CharacterSex::female);

  // The refusal carries another name and 0 rebirths, so overwriting the shown player would be
  // noticed. Only the banner takes its name from the refusal.
  PlayerInspectedEvent refused = inspected("chr-a", "Cy", 0);
  refused.result = PlayerInspectResult::wrongFloor;
  playerInspectState().apply(refused);
  EXPECT_EQ(r.banners, std::vector<std::string>{"Cy is not on this floor."});
  EXPECT_EQ(playerInspectState().targetName, "Bo");
  EXPECT_EQ(playerInspectState().rebirths, 3);
}

TEST(PlayerInspectPanel, ShowsRebirthsSexAndGearAndClosesOnTheDimLayer) {
  items_test::ItemCatalogueFixture catalogue;
  InspectRig r;
  Tester t{engine::ui::Size{1280, 720}};
  t.mount(engine::ui::stack({engine::ui::positionedFill(playerInspectPanel())},
                            {engine::ui::Alignment::topLeft(), engine::ui::StackFit::expand}));
  t.pump();
  EXPECT_FALSE(t.exists(find::byKey("player-inspect-panel")));

  // 23 rebirths: the phoenix emblem turns for as long as it shows.
  playerInspectState().apply(inspected("chr-a", "   ", 23));
  // The turning emblem keeps asking for frames, so waiting for the tree to settle would not end; a
  // fixed 500 ms is pumped instead.
  t.pumpFor(engine::milliseconds(500));
  ASSERT_TRUE(t.exists(find::byKey("player-inspect-panel")));
  // A name of blanks falls back to the general title.
  EXPECT_TRUE(t.exists(find::text("Inspect")));
  EXPECT_TRUE(t.exists(find::text("Female")));
  // Ten rebirths make one grand rebirth, so 23 is shown as 2 and 3.
  EXPECT_TRUE(t.exists(find::text("Grand Rebirths: 2, Rebirths: 3")));
  EXPECT_TRUE(t.exists(find::byKey("player-inspect-rebirth-emblem")));
  t.tap(find::byKey("player-inspect-slot-1"));
  t.pumpFor(engine::milliseconds(500));
  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(t.screenshot((dir / "player_inspect.png").string()));

  // Applied while the panel is open, the answer replaces the player in place. With 0 rebirths the
  // emblem goes away, so settling works again from here on.
  playerInspectState().apply(inspected("chr-a", "Dee", 0));
  t.pumpAndSettle();
  EXPECT_TRUE(t.exists(find::text("Dee")));
  EXPECT_TRUE(t.exists(find::text("Rebirths: 0")));
  EXPECT_FALSE(t.exists(find::byKey("player-inspect-rebirth-emblem")));
  t.tap(find::byKey("player-inspect-card"));
  t.pumpAndSettle();
  // The chosen item's card stays over the new player; a tap beside it
  // closes the card first, the next one the panel.
  t.tapAt({20, 20});
  t.pumpAndSettle();
  // The first tap outside has closed only the item card, so the inspected player must still be
  // there.
  ASSERT_TRUE(playerInspectState().equipment);
  t.tapAt({20, 20});
  t.pumpAndSettle();
  EXPECT_FALSE(playerInspectState().equipment);
  EXPECT_FALSE(t.exists(find::byKey("player-inspect-panel")));
  // Takes the panel down before the rig's destructor closes the state it displays.
  t.mount(engine::ui::sizedBox(1, 1));
  t.pump();
}
