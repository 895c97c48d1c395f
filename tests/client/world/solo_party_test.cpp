// The solo world hands the simulation's party and teleport-request events
// to the client's party states: the HUD and the prompts follow them, and
// the chat gets the states' texts.
#include "solo_run.h"

#include "components/ui/party/party_states.h"
#include "sim/protocol/event_social.h"

using namespace vorthune;
using solo_world_test::SoloRun;

// Feeds hand-built events through the solo bridge in two batches, a party forming along with a
// teleport request, then the disbanding, and after each reads the party states and the chat lines.
TEST(SoloWorldParty, PartyAndRequestEventsReachTheirStatesAndTheChat) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  // The party states are reached through free functions, not through this run, so they are emptied
  // before the first event and again at the end.
  resetPartySocialStates();
  PartyUpdatedEvent joined;
  joined.partyId = "party-1";
  joined.leaderActorId = "local";
  joined.members = {{"local", "Hero"}, {"vp-1", "Bot"}};
  joined.reason = "joined";
  FriendTeleportRequestedEvent request;
  request.fromActorId = "chr-9";
  request.fromName = "Ann";
  request.toActorId = "local";
  request.expiresInSeconds = 60;
  r.solo().bridge()->applyEvents({std::make_shared<PartyUpdatedEvent>(joined),
                                  std::make_shared<FriendTeleportRequestedEvent>(request)});
  EXPECT_TRUE(partyState().hasParty());
  // Asserted, not expected: the next line dereferences the pending request.
  ASSERT_TRUE(friendTeleportState().pending());
  EXPECT_EQ(friendTeleportState().pending()->requesterName, "Ann");
  const auto& lines = r.solo().chatLines();
  // Both texts come from one batch, so each is searched for wherever it stands in the chat.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Party formed."), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Ann wants to teleport to you."), lines.end());

  PartyUpdatedEvent disbanded = joined;
  // The copy keeps the party's id and leader; only the emptied member list and the reason differ
  // from the joining event.
  disbanded.members.clear();
  disbanded.reason = "disbanded";
  r.solo().bridge()->applyEvents({std::make_shared<PartyUpdatedEvent>(disbanded)});
  EXPECT_FALSE(partyState().hasParty());
  EXPECT_EQ(r.solo().chatLines().back(), "The party disbanded.");
  resetPartySocialStates();
}
