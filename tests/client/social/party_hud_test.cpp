// The party HUD and the answer prompts, headless: the list shows only with
// two members, its buttons follow who the row is and what the hero casts,
// its numbers refresh only when they changed, and the prompts stack and
// answer through their states.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "components/game/spells/friend_heal_pin.h"
#include "components/ui/party/party_hud.h"
#include "components/ui/party/party_states.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "sim/protocol/intent_social.h"
#include "client/social/social_world_recorder.h"

using namespace vorthune;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

// Mounts a view in a 1280 by 720 tester on top of a recorded social world in which the player is
// chr-a. Members are destroyed in reverse order, so social goes before the tester; the destructor
// therefore mounts an empty box first, taking the party widgets down while the world they read
// still exists.
struct HudRig {
  Tester t{engine::ui::Size{1280, 720}};
  socialtest::SocialRig social;
  // These references reach into social, so they have to be declared after it. Writing to stats or
  // healer changes the world the HUD reads.
  std::vector<SimIntentPtr>& sent = social.sent;
  std::map<std::string, PartyMemberStats>& stats = social.world.stats;
  bool& healer = social.world.healer;

  explicit HudRig(engine::ui::V view) {
    // The party states and the pin are shared by the tests in this process, so leftovers are
    // cleared before the view is mounted. Otherwise the first frame could show the party of an
    // earlier test.
    resetPartySocialStates();
    friendHealPin().unpin();
    social.world.me = "chr-a";
    t.mount(std::move(view));
    t.pump();
  }
  ~HudRig() {
    t.mount(engine::ui::sizedBox(1, 1));
    t.pump();
    resetPartySocialStates();
  }
  // Replaces the party the way an incoming event does, then pumps one frame so the tree reflects
  // it. Stats and the healer flag are best set before the call, since that frame already reads
  // them. Names become "N-" plus the id, which the text finders rely on.
  void party(std::vector<std::string> ids, std::string leader) {
    PartyUpdatedEvent e;
    e.partyId = "p1";
    e.leaderActorId = std::move(leader);
    for (const std::string& id : ids) e.members.push_back({id, "N-" + id});
    e.reason = "joined";
    partyState().applyUpdated(e);
    t.pump(engine::milliseconds(16));
  }
};

engine::ui::V hudView() { return engine::ui::align(engine::ui::Alignment::topLeft(), partyHud()); }

}  // namespace

TEST(PartyHealthTone, GreyAtZeroRedUpToAQuarterGreenAbove) {
  // A quarter itself still counts as low: 25 of 100 and 1 of 4 are low, while 26 of 100 and 2 of 7
  // (about 28.6%) are healthy. Hit points of zero or less are empty whatever the maximum, values
  // above the maximum stay healthy, and a maximum of 0 must not break the comparison.
  const std::tuple<int64_t, int64_t, PartyHealthTone> cases[] = {
      {0, 100, PartyHealthTone::empty},  {25, 100, PartyHealthTone::low},   {26, 100, PartyHealthTone::healthy},
      {1, 4, PartyHealthTone::low},      {2, 7, PartyHealthTone::healthy},  {-5, 100, PartyHealthTone::empty},
      {500, 100, PartyHealthTone::healthy}, {0, 0, PartyHealthTone::empty}, {1, 0, PartyHealthTone::healthy},
  };
  for (const auto& [hp, max, tone] : cases) EXPECT_EQ(partyHealthTone(hp, max), tone) << hp << "/" << max;
}

TEST(PartyHud, ShowsOnlyWithTwoMembersAndTheOwnRowHasNoButtons) {
  HudRig r(hudView());
  r.party({"chr-a"}, "chr-a");
  EXPECT_FALSE(r.t.exists(find::byKey("party-hud")));

  // Only chr-a gets numbers, the first being the level. The row of chr-b has none and shows the
  // defaults checked below.
  r.stats["chr-a"] = {12, 80, 100, 0};
  r.party({"chr-b", "chr-a"}, "chr-b");
  ASSERT_TRUE(r.t.exists(find::byKey("party-hud")));
  // The star marks the leader, here chr-b, so the player's own name appears without one.
  EXPECT_TRUE(r.t.exists(find::text("\u2605 N-chr-b")));
  EXPECT_TRUE(r.t.exists(find::text("N-chr-a")));
  // Out of view: level 1, no hit points.
  EXPECT_TRUE(r.t.exists(find::text("Lv 1")));
  EXPECT_TRUE(r.t.exists(find::text("Lv 12")));
  EXPECT_TRUE(r.t.exists(find::byKey("party-teleport-chr-b")));
  EXPECT_FALSE(r.t.exists(find::byKey("party-teleport-chr-a")));
  EXPECT_FALSE(r.t.exists(find::byKey("party-pin-chr-b")));  // no friend healing

  r.t.tap(find::byKey("party-teleport-chr-b"));
  r.t.pump();
  // Stops the test before back() is called on an empty list, which would be undefined.
  ASSERT_FALSE(r.sent.empty());
  const auto* tp = intentAs<TeleportToPartyMemberIntent>(*r.sent.back());
  ASSERT_TRUE(tp);
  EXPECT_EQ(tp->memberActorId, "chr-b");
}

TEST(PartyHud, AHealerPinsAMemberAndTheListFoldsIntoAChip) {
  HudRig r(hudView());
  r.healer = true;
  r.party({"chr-a", "chr-b", "chr-c"}, "chr-a");
  EXPECT_FALSE(r.t.exists(find::byKey("party-pin-chr-a")));
  r.t.tap(find::byKey("party-pin-chr-c"));
  r.t.pump();
  EXPECT_EQ(friendHealPin().pinnedActorId(), "chr-c");

  r.t.tap(find::byKey("party-minimize"));
  r.t.pump();
  EXPECT_TRUE(r.t.exists(find::byKey("party-chip")));
  // The folded chip shows the member count, 3, in place of the rows. Leaving stays possible from
  // there, without unfolding the list first.
  EXPECT_TRUE(r.t.exists(find::text("3")));
  EXPECT_FALSE(r.t.exists(find::byKey("party-member-chr-b")));
  r.t.tap(find::byKey("party-leave"));
  r.t.pump();
  EXPECT_TRUE(intentAs<LeavePartyIntent>(*r.sent.back()));
  r.t.tap(find::byKey("party-chip"));
  r.t.pump();
  EXPECT_TRUE(r.t.exists(find::byKey("party-member-chr-b")));
}

TEST(PartyHud, NumbersRefreshWithinAFifthOfASecondAndOnlyWhenTheyChange) {
  HudRig r(hudView());
  r.stats["chr-b"] = {5, 50, 100, 0};
  r.party({"chr-a", "chr-b"}, "chr-a");
  EXPECT_TRUE(r.t.exists(find::text("Lv 5")));
  // Unchanged numbers: the ticks compare and paint nothing.
  int painted = 0;
  // Ten pumps of 100 ms cover a full second, about five refresh intervals. A tick that repainted
  // without a change would raise the count above zero.
  for (int i = 0; i < 10; ++i) {
    r.t.pump(engine::milliseconds(100));
    painted += r.t.lastFramePainted() ? 1 : 0;
  }
  EXPECT_EQ(painted, 0);
  r.stats["chr-b"] = {6, 20, 100, 0};
  // 210 ms is just over the 200 ms interval, so a tick is sure to fall inside it. The pump after
  // it gives the changed row a frame to be built.
  r.t.pump(engine::milliseconds(210));
  r.t.pump();
  EXPECT_TRUE(r.t.exists(find::text("Lv 6")));
}

TEST(PartyPrompts, TheFriendTeleportCoversThePartyInviteAndEachAnswersItsState) {
  // Later children of a stack lie above earlier ones, so this order decides which prompt is on top
  // when several are open: friend teleport, then activity, then party invite.
  engine::ui::V prompts = engine::ui::stack({engine::ui::positionedFill(partyInviteOverlay()),
                                             engine::ui::positionedFill(activitySummonOverlay()),
                                             engine::ui::positionedFill(friendTeleportOverlay())},
                                            {engine::ui::Alignment::topLeft(), engine::ui::StackFit::expand});
  HudRig r(prompts);
  partyState().setPendingInvite("Bo");
  FriendTeleportRequestedEvent fr;
  fr.fromActorId = "chr-c";
  fr.fromName = "Cy";
  fr.toActorId = "chr-a";
  fr.expiresInSeconds = 60;
  friendTeleportState().applyRequested(fr);
  r.t.pump();
  EXPECT_TRUE(r.t.exists(find::text("Bo invited you to their party.")));
  EXPECT_TRUE(r.t.exists(find::text("Nearby members on the same floor share kill XP, +15% per extra member.")));
  EXPECT_TRUE(r.t.exists(find::text("Cy wants to teleport to you. Let them come?")));
  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(r.t.screenshot((dir / "party_prompts.png").string()));

  // The top card takes the tap: the friend's request is answered first.
  r.t.tap(find::byKey("friend-teleport-prompt-confirm"));
  r.t.pump();
  const auto* answer = intentAs<RespondFriendTeleportIntent>(*r.sent.back());
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->accept);
  // Answering removes only the friend's card. The party invite has been waiting beneath it and can
  // now be tapped.
  EXPECT_FALSE(r.t.exists(find::byKey("friend-teleport-prompt")));
  ASSERT_TRUE(r.t.exists(find::byKey("party-invite-prompt")));
  r.t.tap(find::byKey("party-invite-prompt-confirm"));
  r.t.pump();
  EXPECT_TRUE(intentAs<AcceptPartyInviteIntent>(*r.sent.back()));
  EXPECT_FALSE(r.t.exists(find::byKey("party-invite-prompt")));

  // A timed activity invite closes by itself; a party invite would stay.
  ActivitySummonOfferedEvent offer;
  offer.fromName = "Bo";
  offer.toActorId = "chr-a";
  offer.activityTitle = "Rat Warrens";
  offer.instanceId = "i1";
  offer.expiresInSeconds = 60;
  activitySummonState().applyOffered(offer);
  // Accepting used up the invite from Bo, so a new one is set to stand beside the timed offer.
  partyState().setPendingInvite("Di");
  r.t.pump();
  EXPECT_TRUE(r.t.exists(find::text("Bo started Rat Warrens. Teleport to join them?")));
  // One millisecond past the 60 s of the offer. The first pump lets the timer run out and the
  // second builds the tree without the card.
  r.t.pump(engine::milliseconds(60'001));
  r.t.pump();
  EXPECT_FALSE(r.t.exists(find::byKey("activity-summon-prompt")));
  EXPECT_TRUE(r.t.exists(find::byKey("party-invite-prompt")));
}
