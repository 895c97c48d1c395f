// The two-player trade on the client: what the server's trade events make
// of the state, the texts they show, and the one intent each operation
// sends, built from the local bag and gold.
#include <gtest/gtest.h>

#include <set>

#include "client/ingame/ingame_test_support.h"
#include "client/items/item_catalogue_fixture.h"
#include "client/sim_bridge/bridge_fakes.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/ui/shell_services.h"
#include "components/ui/party/party_states.h"
#include "components/ui/trade/player_trade.h"
#include "components/ui/trade/player_trade_panel.h"
#include "platform/testing/tester.h"
#include "sim/protocol/intent_trade.h"
#include "client/social/social_world_recorder.h"

namespace vorthune::player_trade_test {
namespace {

using namespace items_test;

struct TradeHero : bridge_test::FakeCharacter {
  void onEquipmentChange() override {}
};

// An offer names items by instance id, so a bag stack needs one to be offered. Tests use plain
// item() where a stack must stay unofferable.
ItemPtr tagged(int64_t classId, int64_t count, const std::string& id) {
  ItemPtr it = item(classId, count);
  it->instanceId = id;
  return it;
}

// Each test starts from reset shared state and records the intents it sends. The member order
// matters: sent is declared before social, which gets its address, so it outlives social when the
// fixture is destroyed.
struct TradeFixture : ::testing::Test, ItemCatalogueFixture, OpenFloorFixture {
  engine::testing::Tester t;
  TradeHero hero;
  std::vector<SimIntentPtr> sent;
  std::optional<socialtest::SocialRig> social;
  // Points into social->world, so it is valid only between social.emplace and social.reset. Tests
  // flip it to play being offline.
  bool* online = nullptr;
  int notified = 0;
  engine::ui::Subscription sub;

  TradeFixture() {
    ingametest::resetInGameStates();
    social.emplace(&sent);
    online = &social->world.online;
    *online = true;
    // Subscribed after the reset, so notified does not count the set-up's own changes.
    sub = engine::ui::Subscription(&playerTradeState(), [this] { ++notified; });
  }
  ~TradeFixture() override {
    // The subscription goes first. Its callback captures this, and the resets below may notify
    // while the fixture is being torn down.
    sub = {};
    equipmentStateManager().clear();
    social.reset();
    ingametest::resetInGameStates();
  }
  // The items go straight into the bag's list without a capacity check, so a test can hold more
  // stacks than the bag has rows. The floor is built before initState dereferences world, and the
  // bag and gold are filled before the hero is handed over.
  void bindHero(int64_t capacity, std::vector<ItemPtr> items, int64_t gold) {
    buildFloor();
    hero.bag = Inventory(capacity);
    for (auto& i : items) hero.bag.items.push_back(i);
    hero.goldCount = gold;
    equipmentStateManager().initState(*world, hero);
  }
  // Calls applyOpened directly and so skips the event dispatcher. The revision given here is the
  // one later offers must carry as expectedRevision.
  void open(int64_t revision = 4) {
    playerTradeState().applyOpened(TradeOpenedEvent{.actorId = "local", .partnerName = "Ann", .offerRevision = revision});
  }
  template <class I>
  const I& last() {
    EXPECT_FALSE(sent.empty());
    const I* i = intentAs<I>(*sent.back());
    EXPECT_TRUE(i) << "the last intent has another kind";
    // On a wrong kind the failure is already recorded. The static default gives the caller a
    // reference that stays valid, so its own checks can run on instead of reading through null.
    static const I none{};
    return i ? *i : none;
  }
};

TEST_F(TradeFixture, EventsOfTheLocalPlayerFillTheStateAndOthersChangeNothing) {
  PlayerTradeState& s = playerTradeState();
  // A request to another player: also on the requester's client nothing shows.
  applyPlayerTradeEvent(TradeInviteReceivedEvent{.fromName = "Ann", .toActorId = "vp-2"});
  // The rig's own actor is "local", so an invite addressed to "vp-2" must be dropped even though
  // it reaches this client.
  EXPECT_FALSE(s.pendingInvite);
  applyPlayerTradeEvent(TradeInviteReceivedEvent{.fromName = "Ann", .toActorId = "local"});
  ASSERT_TRUE(s.pendingInvite);
  EXPECT_EQ(s.pendingInvite->fromName, "Ann");

  // An update first opens the trade with no partner name ("Trade - player").
  TradeUpdatedEvent u{.actorId = "local", .offerRevision = 7, .selfGold = 10, .partnerGold = 20};
  u.partnerItems = {{.itemInstanceId = "p1", .quantity = 3, .itemClassId = 7401}};
  u.partnerConfirmed = true;
  applyPlayerTradeEvent(u);
  EXPECT_TRUE(s.isOpen());
  EXPECT_FALSE(s.partnerName);
  // The update carries the trade's full picture: revision, both gold amounts, the lines and the
  // confirmations. The own confirmation was not set in the event and therefore reads false.
  EXPECT_EQ(s.offerRevision, 7);
  EXPECT_EQ(s.partnerGold, 20);
  EXPECT_TRUE(s.partnerConfirmed);
  EXPECT_FALSE(s.ownConfirmed);
  ASSERT_EQ(s.partnerLines.size(), 1u);

  // The opened event clears the invite and names the partner; offers stay.
  applyPlayerTradeEvent(TradeOpenedEvent{.actorId = "local", .partnerName = "Ann", .offerRevision = 8});
  EXPECT_FALSE(s.pendingInvite);
  EXPECT_EQ(s.partnerName, "Ann");
  // The 10 gold came with the update at revision 7. Opening moves the revision to 8 and must not
  // wipe offers that arrived before it.
  EXPECT_EQ(s.ownGold, 10);

  // Another actor's update and cancellation leave it all.
  applyPlayerTradeEvent(TradeUpdatedEvent{.actorId = "vp-2", .offerRevision = 99});
  // nullopt means no text to show. The actor check has to come before the reset, or a stranger's
  // cancellation would close this trade.
  EXPECT_EQ(applyPlayerTradeEvent(TradeCancelledEvent{.actorId = "vp-2", .reason = "cancelled"}), std::nullopt);
  EXPECT_EQ(s.offerRevision, 8);
  EXPECT_TRUE(s.isOpen());

  // A completed trade resets everything.
  applyPlayerTradeEvent(TradeCompletedEvent{.actorId = "local"});
  EXPECT_FALSE(s.isOpen());
  EXPECT_FALSE(s.partnerName);
  EXPECT_TRUE(s.partnerLines.empty());
  EXPECT_EQ(s.ownGold, 0);
  EXPECT_EQ(sent.size(), 0u) << "events send nothing";
}

// Each reason runs through three situations in turn: an open trade, a pending invite, and nothing
// at all. Unlisted reasons such as "timeout" and the empty one share the general text "Trade
// ended."
TEST_F(TradeFixture, CancellationTextsFollowTheReasonOnlyWhileATradeRan) {
  const struct {
    const char* reason;
    std::optional<std::string> text;
  } cases[] = {
      {"declined", "Trade declined."},
      {"cancelled", "Trade cancelled."},
      {"partner_disconnected", "Trade cancelled \u2014 partner disconnected."},
      {"timeout", "Trade ended."},
      {"", "Trade ended."},
  };
  for (const auto& c : cases) {
    open();
    EXPECT_EQ(applyPlayerTradeEvent(TradeCancelledEvent{.actorId = "local", .reason = c.reason}), c.text) << c.reason;
    EXPECT_FALSE(playerTradeState().isOpen());
    // A pending invite counts as a running trade too.
    playerTradeState().setPendingInvite("Ann");
    // The cancellation above already closed the trade, so here the invite alone must be enough to
    // bring up the text.
    EXPECT_EQ(applyPlayerTradeEvent(TradeCancelledEvent{.actorId = "local", .reason = c.reason}), c.text) << c.reason;
    EXPECT_FALSE(playerTradeState().pendingInvite);
    // Nothing running: the state resets and nothing is said.
    const int before = notified;
    EXPECT_EQ(applyPlayerTradeEvent(TradeCancelledEvent{.actorId = "local", .reason = c.reason}), std::nullopt);
    // Listeners are told even though nothing was running. The check asks for more than before, not
    // for an exact number of notifications.
    EXPECT_GT(notified, before);
  }
}

// No trade is open and no invite is pending on the requester's side, so the remembered outgoing
// request is what makes the decline text appear.
TEST_F(TradeFixture, TheRequesterHearsADeclineOnceAndOnlyForItsOwnRequest) {
  PlayerTradeState& s = playerTradeState();
  s.requestTrade("vp-2");
  ASSERT_EQ(s.outgoingRequest(), "vp-2");
  EXPECT_EQ(applyPlayerTradeEvent(TradeCancelledEvent{.actorId = "local", .reason = "declined"}), "Trade declined.");
  EXPECT_FALSE(s.outgoingRequest());
  // The first decline used up the remembered request, so a repeated event finds nothing running
  // and stays silent.
  EXPECT_EQ(applyPlayerTradeEvent(TradeCancelledEvent{.actorId = "local", .reason = "declined"}), std::nullopt);
  // An accepted request opens the trade and forgets the request.
  s.requestTrade("vp-2");
  open();
  EXPECT_FALSE(s.outgoingRequest());
  // The decliner's own state was cleared when it declined: no text.
  s.reset();
  s.setPendingInvite("Ann");
  // declineInvite clears the invite at once, without waiting for an answer. The server's
  // "declined" event that follows then meets an idle state.
  s.declineInvite();
  EXPECT_EQ(applyPlayerTradeEvent(TradeCancelledEvent{.actorId = "local", .reason = "declined"}), std::nullopt);
}

// errorMessage takes the code and an optional server text. A code without a text of its own, here
// goldOverflow and even ok, falls back to "Trade request failed."
TEST_F(TradeFixture, ErrorTextsPreferTheServersMessage) {
  const struct {
    TradeResultCode code;
    const char* text;
  } cases[] = {
      {TradeResultCode::notAvailable, "Player trading is not available right now."},
      {TradeResultCode::unknownTarget, "Player not found."},
      {TradeResultCode::cannotTradeSelf, "You cannot trade with yourself."},
      {TradeResultCode::tooFar, "You are too far away to trade."},
      {TradeResultCode::foreignItem, "You cannot trade that item."},
      {TradeResultCode::duplicateItem, "Duplicate item in trade offer."},
      {TradeResultCode::insufficientGold, "Not enough gold."},
      {TradeResultCode::inventoryFull, "Not enough bag space."},
      {TradeResultCode::staleRevision, "Trade offer changed \u2014 try again."},
      {TradeResultCode::notReady, "Both players must mark ready."},
      {TradeResultCode::notConfirmed, "Waiting for both confirmations."},
      {TradeResultCode::goldOverflow, "Trade request failed."},
      {TradeResultCode::ok, "Trade request failed."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlayerTradeState::errorMessage(c.code, std::nullopt), c.text);
    // An empty message counts as none; otherwise the player would see a blank error.
    EXPECT_EQ(PlayerTradeState::errorMessage(c.code, std::string()), c.text);
  }
  open();
  // The code tooFar alone would give "You are too far away to trade.", so this result proves that
  // the message wins over the code.
  EXPECT_EQ(applyPlayerTradeEvent(TradeErrorEvent{.actorId = "local", .code = TradeResultCode::tooFar,
                                                  .message = "Walk closer."}),
            "Walk closer.");
  EXPECT_TRUE(playerTradeState().isOpen()) << "a refusal leaves the trade as it was";
  // For the local player this code would give a text even without a message, so nullopt shows that
  // the actor is checked first.
  EXPECT_EQ(applyPlayerTradeEvent(TradeErrorEvent{.actorId = "vp-2", .code = TradeResultCode::tooFar}), std::nullopt);
}

TEST_F(TradeFixture, RequestsNeedAConnectionAndAnswersFollowTheInvite) {
  PlayerTradeState& s = playerTradeState();
  *online = false;
  // An offline request is refused with a banner and leaves no trace: no intent, and no remembered
  // target that a later decline could match.
  s.requestTrade("vp-2");
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(gameBannerState().message(), "Player trading requires an online connection.");
  EXPECT_FALSE(s.outgoingRequest());

  *online = true;
  s.requestTrade("vp-2");
  EXPECT_EQ(last<RequestTradeIntent>().targetActorId, "vp-2");
  EXPECT_EQ(last<RequestTradeIntent>().actorId, "local");
  EXPECT_FALSE(s.isOpen()) << "the trade opens only when the partner accepts";

  s.acceptInvite();
  EXPECT_EQ(sent.size(), 1u) << "no invite, nothing to accept";
  s.declineInvite();
  EXPECT_TRUE(intentAs<DeclineTradeIntent>(*sent.back())) << "a decline is sent even without an invite";
  s.setPendingInvite("Ann");
  s.acceptInvite();
  EXPECT_TRUE(intentAs<AcceptTradeIntent>(*sent.back()));
  EXPECT_FALSE(s.pendingInvite);
  s.confirmTrade();
  // Confirming twice sends two intents with the same prefix, which gives the id check below a pair
  // that could collide.
  s.confirmTrade();
  s.cancelTrade();
  // The recorded order is request, decline, accept, confirm, confirm, cancel. The second to last
  // is thus the second confirm, and index 2 below is the accept.
  EXPECT_TRUE(intentAs<ConfirmTradeIntent>(*sent[sent.size() - 2]));
  EXPECT_TRUE(intentAs<CancelTradeIntent>(*sent.back()));
  EXPECT_FALSE(s.isOpen()) << "a cancel waits for the server";

  // Every request id is the prefix, a counter and the run's random part;
  // none repeats, whatever the clock does.
  std::set<std::string> ids;
  for (const SimIntentPtr& i : sent) {
    // The cast is unchecked. It holds because this test sends nothing but trade intents, which
    // share the TradeIntent base with its requestId.
    const std::string& id = static_cast<const TradeIntent&>(*i).requestId;
    EXPECT_TRUE(ids.insert(id).second) << id;
  }
  // rfind with position 0 can match only at the start, so a result of 0 means the id begins with
  // the prefix.
  EXPECT_EQ(static_cast<const TradeIntent&>(*sent[0]).requestId.rfind("req-", 0), 0u);
  EXPECT_EQ(static_cast<const TradeIntent&>(*sent[2]).requestId.rfind("acc-", 0), 0u);
  EXPECT_NE(PlayerTradeState::newRequestId("off"), PlayerTradeState::newRequestId("off"));
}

TEST_F(TradeFixture, OffersAreBuiltFromTheBagAndTheHeldRevision) {
  // Four stacks, of which two can be offered: an id of blanks counts as missing, just like no id
  // at all.
  bindHero(25, {tagged(7401, 5, "a"), tagged(7101, 1, "b"), tagged(7402, 40, "  "), item(7403, 2)}, 600);
  PlayerTradeState& s = playerTradeState();
  // Items without an instance id are not offered.
  ASSERT_EQ(s.bagItemsForOffer().size(), 2u);
  s.toggleBagOffer("a");
  EXPECT_TRUE(sent.empty()) << "no open trade, no offer";
  open(4);
  // A toggle builds its offer from the lines the server last confirmed plus or minus the tapped
  // item. Nothing is confirmed yet, so the first sends a alone and the second sends b alone, not a
  // and b together.
  s.toggleBagOffer("a");
  s.toggleBagOffer("b");
  ASSERT_EQ(sent.size(), 2u);
  // Both changes before an answer carry revision 4 and the unchanged lines.
  for (const SimIntentPtr& i : sent) {
    const auto& o = *intentAs<UpdateTradeOfferIntent>(*i);
    EXPECT_EQ(o.expectedRevision, 4);
    ASSERT_EQ(o.items.size(), 1u);
  }
  // A tap offers the whole stack: all 5 pieces of a.
  EXPECT_EQ(intentAs<UpdateTradeOfferIntent>(*sent[0])->items[0], (TradeOfferLine{.itemInstanceId = "a", .quantity = 5}));
  EXPECT_FALSE(s.isOffered("a")) << "highlighted only once the server lists it";

  TradeUpdatedEvent u{.actorId = "local", .offerRevision = 5, .selfGold = 0};
  u.selfItems = {{.itemInstanceId = "a", .quantity = 5, .itemClassId = 7401}};
  applyPlayerTradeEvent(u);
  EXPECT_TRUE(s.isOffered("a"));
  s.toggleBagOffer("a");
  EXPECT_TRUE(last<UpdateTradeOfferIntent>().items.empty()) << "a second tap takes it out";
  EXPECT_EQ(last<UpdateTradeOfferIntent>().expectedRevision, 5);
  const size_t before = sent.size();
  s.toggleBagOffer("gone");
  s.toggleBagOffer("");
  EXPECT_EQ(sent.size(), before) << "an item not in the bag does nothing";

  // Gold: above the held gold sends the held gold, below 0 sends 0, lines kept.
  const struct {
    int64_t asked, sent;
  } golds[] = {{250, 250}, {601, 600}, {INT64_MAX, 600}, {-5, 0}, {INT64_MIN, 0}};
  // The amount is clamped to 0..600, the gold the hero holds: 601 becomes 600 and -5 becomes 0.
  // The int64 extremes check that the clamp itself does not overflow.
  for (const auto& g : golds) {
    s.submitGoldOffer(g.asked);
    EXPECT_EQ(last<UpdateTradeOfferIntent>().gold, g.sent) << g.asked;
    // An offer replaces lines and gold together, so a gold change has to repeat the confirmed
    // lines or it would withdraw them.
    EXPECT_EQ(last<UpdateTradeOfferIntent>().items, s.ownLines);
  }
  EXPECT_EQ(s.maxDraftGold(), 600);
}

TEST_F(TradeFixture, AnOfferNeverListsMoreLinesThanTheBagHasRows) {
  // Three stacks in a bag of capacity 2, so the third is there to tap while the offer is already
  // at its limit.
  bindHero(2, {tagged(7401, 1, "a"), tagged(7101, 1, "b"), tagged(7102, 1, "c")}, 0);
  open();
  TradeUpdatedEvent u{.actorId = "local", .offerRevision = 5};
  u.selfItems = {{.itemInstanceId = "a", .quantity = 1}, {.itemInstanceId = "b", .quantity = 1}};
  applyPlayerTradeEvent(u);
  playerTradeState().toggleBagOffer("c");
  // The confirmed offer has two lines and the capacity is 2, so adding c is dropped before
  // sending. The limit applies to adding only, as the removal below shows.
  EXPECT_TRUE(sent.empty());
  playerTradeState().toggleBagOffer("b");
  ASSERT_EQ(sent.size(), 1u) << "taking a line out still works";

  // A hostile update cannot make the client hold an unbounded offer.
  TradeUpdatedEvent flood{.actorId = "local", .offerRevision = 6};
  flood.partnerItems.assign(10'000, TradeOfferLine{.itemInstanceId = "x", .quantity = 1});
  applyPlayerTradeEvent(flood);
  // The 10,000 lines are cut to the fixed maximum and the update is not refused as a whole.
  EXPECT_EQ(playerTradeState().partnerLines.size(), PlayerTradeState::kMaxOfferLines);
}

// bindHero is not called, so no bag or gold is known. The gold offer is still sent, but clamped to
// the 0 gold held: 100 becomes 0.
TEST_F(TradeFixture, WithoutACharacterThereIsNothingToOffer) {
  open();
  EXPECT_TRUE(playerTradeState().bagItemsForOffer().empty());
  EXPECT_EQ(playerTradeState().maxDraftGold(), 0);
  playerTradeState().submitGoldOffer(100);
  EXPECT_EQ(last<UpdateTradeOfferIntent>().gold, 0);
}

// Two kinds of too much differ here. 9000 is a readable number and is capped to 500, while a
// number too long to read counts as 0, like text. A single foreign character voids the whole
// field, so "12a" is 0 and not 12.
TEST(TradeGoldField, ReadsDigitsAndCountsTheRestAsZero) {
  const struct {
    const char* field;
    int64_t most, value;
  } cases[] = {
      {"", 500, 0},         {"250", 500, 250}, {"9000", 500, 500},
      {"abc", 500, 0},      {"12a", 500, 0},   {"99999999999999999999999", 500, 0},
      {"-4", 500, 0},       {"0", 500, 0},     {"007", 500, 7},
      {"100", 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(readGoldOffer(c.field, c.most), c.value) << c.field;
}

}  // namespace
}  // namespace vorthune::player_trade_test
