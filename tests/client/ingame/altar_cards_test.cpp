// The altar cards over the game screen: picks sent in tap order, refusals
// and their texts, the summon's private flag, the bag rows, and the card's
// backdrop. Screenshots go to build/screenshots (altar_*.png).
#include <gtest/gtest.h>

#include "net/client/net_combat_sheet.h"

#include <filesystem>

#include "components/ui/arena/arena_panel.h"
#include "components/ui/celebration_cards.h"
#include "components/ui/ingame/death_overlay.h"
#include "components/ui/doll_tutorial/doll_spotlight.h"
#include "components/ui/game_boot_state.h"
#include "components/ui/ingame/game_controls_mount.h"
#include "components/game/spells/spells.h"
#include "components/ui/ingame/hud_info_popup.h"
#include "components/ui/ingame/reconnect_screen.h"
#include "components/ui/ingame/status_chips.h"
#include "components/ui/shell_services.h"
#include "ingame_test_support.h"
#include "platform/runtime/executor.h"
#include "platform/testing/tester.h"
#include "platform/ui/gestures.h"
#include "platform/ui/keys.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/scheduler.h"
#include "platform/ui/text.h"
#include "components/game/items/client_bag.h"
#include "components/game/items/item.h"
#include "components/ui/travel/altar_overlays.h"
#include "sim/protocol/event_world.h"
#include "sim/protocol/intent_movement.h"
#include "components/ui/character/offense_card.h"
#include "components/ui/character/character_stats_tab.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/ingame/ingame_overlays.h"
#include "components/ui/quest/quest_complete.h"
#include "components/ui/party/party_states.h"
#include "components/ui/inspect/player_inspect.h"
#include "components/ui/overlay_frame.h"
#include "platform/ui/ui_root.h"

using namespace vorthune;
using engine::testing::Tester;
namespace find = engine::testing::find;
namespace keys = engine::ui::keys;
namespace ui = engine::ui;

namespace {

// Two item ids and no key items, so the card has to collect two picks before it sends.
items::OfferAltair twoItemAltar() {
  items::OfferAltair a;
  a.x = 40;
  a.y = 12;
  a.itemIds = {266, 1001};
  a.toFloor = 7;
  return a;
}

// The item list stays empty, so there is nothing to pick and opening the card is enough to send.
items::OfferAltair keyOnlyAltar() {
  items::OfferAltair a;
  a.x = 5;
  a.y = 6;
  a.keyItemIds = {2159};
  return a;
}

items::SummonAltair oneItemSummon() {
  items::SummonAltair a;
  a.x = 9;
  a.y = 3;
  a.itemIds = {2159};
  a.creatureId = 12;
  return a;
}

// The third row sits at bag position 4, not 2. A test that picks it can therefore tell whether the
// card sends the bag position or the row's place in the list.
std::vector<AltarBagRow> threeRows() {
  return {{0, 266, "Health Potion", 3}, {1, 1001, "Short Sword", 1}, {4, 2159, "Crystal", 2}};
}

// Counts notifications and keeps what the card sent.
struct AltarFixture : ::testing::Test {
  std::vector<SimIntentPtr> sent;
  // Both overlay states add to this one counter, so tests compare it before and after a step.
  int notes = 0;
  engine::ui::ListenerId offerId = 0, summonId = 0;
  AltarPickState::Submit send = [this](SimIntentPtr i) { sent.push_back(std::move(i)); };

  void SetUp() override {
    // The reset comes before the listeners are added, so anything it announces is not counted and
    // each test starts with zero notes.
    ingametest::resetInGameStates();
    offerId = offerAltairOverlayState().addListener([this] { ++notes; });
    summonId = summonAltairOverlayState().addListener([this] { ++notes; });
  }
  void TearDown() override {
    // The listeners capture this fixture while the states live on, so they are removed before the
    // reset can call them and before the fixture goes away.
    offerAltairOverlayState().removeListener(offerId);
    summonAltairOverlayState().removeListener(summonId);
    ingametest::resetInGameStates();
  }
  // Entry i must exist and be an offer; at() throws for an index that was never sent.
  std::vector<int64_t> offeredIndices(size_t i) const {
    return intentAs<OfferAltairIntent>(sent.at(i))->inventoryIndices;
  }
};

TEST_F(AltarFixture, TheCompletingPickSendsThePicksInTapOrder) {
  auto& s = offerAltairOverlayState();
  // Opening copies the altar's item ids into the required list, whose length decides which pick
  // completes the offering.
  openOfferAltarCard(twoItemAltar(), threeRows, send);
  ASSERT_TRUE(s.altar);
  EXPECT_EQ(s.requiredItemIds, (std::vector<int64_t>{266, 1001}));
  EXPECT_FALSE(s.isSubmitting);

  s.offer(threeRows()[2]);
  EXPECT_TRUE(sent.empty());  // one of two: recorded, nothing leaves
  EXPECT_EQ(s.selectedInventoryIndices, (std::vector<int64_t>{4}));
  s.offer(threeRows()[0]);
  ASSERT_EQ(sent.size(), 1u);
  // The positions go out as tapped, 4 before 0. They are neither sorted nor matched to the order
  // of the required ids.
  EXPECT_EQ(offeredIndices(0), (std::vector<int64_t>{4, 0}));
  const auto intent = intentAs<OfferAltairIntent>(sent[0]);
  EXPECT_EQ(intent->tileX, 40);
  EXPECT_EQ(intent->tileY, 12);
  EXPECT_TRUE(s.isSubmitting);

  // In flight: no pick, no second send, no close by Escape.
  s.offer(threeRows()[1]);
  EXPECT_FALSE(s.beginSubmit());
  // Escape reports that it was handled even though the card stays open, so the key press does not
  // fall through to something else.
  EXPECT_TRUE(altarCardEscape(s));
  EXPECT_TRUE(s.altar);
  EXPECT_EQ(sent.size(), 1u);
}

// The card does not filter repeats or compare a pick with the stack: the sword row holds one item,
// yet two taps on it complete the offering.
TEST_F(AltarFixture, TheSameRowTwiceSendsItsPositionTwice) {
  auto& s = offerAltairOverlayState();
  openOfferAltarCard(twoItemAltar(), threeRows, send);
  s.offer(threeRows()[1]);
  s.offer(threeRows()[1]);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(offeredIndices(0), (std::vector<int64_t>{1, 1}));
}

TEST_F(AltarFixture, ARefusalEmptiesThePicksAndTheNextOfferingStartsAfresh) {
  auto& s = offerAltairOverlayState();
  openOfferAltarCard(twoItemAltar(), threeRows, send);
  s.offer(threeRows()[0]);
  s.offer(threeRows()[1]);
  OfferAltairResultEvent no;
  no.actorId = "local";
  no.reason = "wrongItem";
  // The refusal changes the submitting flag, the picks and the error. Counting notes around the
  // call proves that listeners hear of all three in a single notification.
  const int before = notes;
  s.applyResult(no);
  EXPECT_EQ(notes, before + 1);  // set together, told once
  EXPECT_FALSE(s.isSubmitting);
  EXPECT_TRUE(s.selectedInventoryIndices.empty());
  EXPECT_EQ(s.error, "That is not the offering this altar accepts.");
  ASSERT_TRUE(s.altar);

  s.offer(threeRows()[2]);
  s.offer(threeRows()[0]);
  ASSERT_EQ(sent.size(), 2u);
  // Had the refused picks 0 and 1 stayed in the list, they would show up here ahead of 4 and 0.
  EXPECT_EQ(offeredIndices(1), (std::vector<int64_t>{4, 0}));

  OfferAltairResultEvent yes;
  yes.actorId = "local";
  yes.success = true;
  s.applyResult(yes);
  EXPECT_FALSE(s.altar);
  EXPECT_FALSE(s.error);
  // Success also drops the send and bag functions, so a closed card keeps nothing its opener
  // captured.
  EXPECT_FALSE(s.submit);
  EXPECT_FALSE(s.bagRows);
}

TEST_F(AltarFixture, AKeyOnlyAltarSendsAtOnceAndAfterARefusalNothingMore) {
  auto& s = offerAltairOverlayState();
  // There is no tap in this test: the intent asserted next was sent by the open call itself, with
  // an empty list of positions.
  openOfferAltarCard(keyOnlyAltar(), threeRows, send);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(offeredIndices(0).empty());
  EXPECT_TRUE(s.isSubmitting);

  OfferAltairResultEvent no;
  no.reason = "missingKey";
  s.applyResult(no);
  EXPECT_EQ(s.error, "The altar stays cold. It wants something you do not carry.");
  s.offer(threeRows()[0]);  // an altar of no items takes no pick
  EXPECT_EQ(sent.size(), 1u);

  // Only a key-only altar sends without picks.
  openOfferAltarCard(twoItemAltar(), threeRows, send);
  // This altar still waits for two picks, so the key-only path returns false and the count stays
  // at the one intent from the first altar.
  EXPECT_FALSE(s.submitKeyOnly());
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(AltarFixture, CloseIsSilentWhenNothingIsOpenAndAnOpenReplacesTheLast) {
  auto& s = offerAltairOverlayState();
  s.close();
  EXPECT_EQ(notes, 0);

  openOfferAltarCard(twoItemAltar(), threeRows, send);
  s.offer(threeRows()[0]);
  // The error is set by hand, so together with the pick above there is something stale for the
  // next open to clear.
  s.error = "old";
  openOfferAltarCard(keyOnlyAltar(), nullptr, send);
  EXPECT_EQ(s.altar->x, 5);
  EXPECT_FALSE(s.error);
  EXPECT_TRUE(s.selectedInventoryIndices.empty());

  // A card with no send function takes no tap.
  openOfferAltarCard(twoItemAltar(), threeRows, nullptr);
  // Without a send function the pick is not even recorded. Otherwise the card could fill up and
  // have no way to submit.
  s.offer(threeRows()[0]);
  EXPECT_TRUE(s.selectedInventoryIndices.empty());
}

TEST_F(AltarFixture, TheSummonCarriesThePrivateFlagAndOpenClearsIt) {
  auto& s = summonAltairOverlayState();
  openSummonAltarCard(oneItemSummon(), threeRows, send);
  const int before = notes;
  // The setter compares before it notifies. The flag is already false after an open, so this call
  // must leave the count alone.
  s.setPrivateSummon(false);  // unchanged: nobody hears
  EXPECT_EQ(notes, before);
  s.setPrivateSummon(true);
  EXPECT_EQ(notes, before + 1);
  // The row's bag position 4 is what gets sent. The flag is read at this moment, so it has to be
  // set before the completing tap.
  s.summon(threeRows()[2]);  // one item: the first tap sends
  ASSERT_EQ(sent.size(), 1u);
  const auto intent = intentAs<SummonAltairIntent>(sent[0]);
  ASSERT_TRUE(intent);
  EXPECT_TRUE(intent->isPrivate);
  EXPECT_EQ(intent->inventoryIndices, (std::vector<int64_t>{4}));

  SummonAltairResultEvent no;
  no.reason = "spawnBlocked";
  s.apply(no);
  EXPECT_EQ(s.error, "There is no room beside the altar.");
  // A refusal leaves the choice alone, so a second try stays private without another toggle.
  EXPECT_TRUE(s.privateSummon);
  s.isSubmitting = false;
  s.close();
  EXPECT_TRUE(s.privateSummon);  // close keeps it
  openSummonAltarCard(oneItemSummon(), threeRows, send);
  EXPECT_FALSE(s.privateSummon);  // the next open clears it

  SummonAltairResultEvent yes;
  yes.success = true;
  s.apply(yes);
  EXPECT_FALSE(s.altar);
}

// Each altar knows only some of the codes. One that belongs to the other altar, such as
// destinationBlocked on a summon, gets the general refusal, as do an unlisted code and an empty
// one.
TEST(AltarTexts, EachRefusalCodeReadsItsText) {
  struct Row {
    const char* code;
    const char* offer;
    const char* summon;
  };
  const Row rows[] = {
      {"notAdjacent", "Too far from the Offer Altair.", "Too far from the Summon Altair."},
      {"wrongItem", "That is not the offering this altar accepts.", "That is not the offering this altar accepts."},
      {"inCombat", "You cannot offer while in combat.", "You cannot summon while in combat."},
      {"destinationBlocked", "The destination is blocked.", "The summoning was not accepted."},
      {"destinationClosed", "That destination is full.", "The summoning was not accepted."},
      {"badIndex", "That item is no longer in your bag.", "The summoning was not accepted."},
      {"pocketFull", "The pocket is full. Your offering is still in your bag.", "The summoning was not accepted."},
      {"missingKey", "The altar stays cold. It wants something you do not carry.", "The summoning was not accepted."},
      {"spawnBlocked", "The offering was not accepted.", "There is no room beside the altar."},
      {"invalidCreature", "The offering was not accepted.", "This altar has an invalid monster configuration."},
      {"noAltar", "The offering was not accepted.", "The summoning was not accepted."},
      {"", "The offering was not accepted.", "The summoning was not accepted."},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(offerAltairRejectionText(r.code), r.offer) << r.code;
    EXPECT_EQ(summonAltairRejectionText(r.code), r.summon) << r.code;
  }
}

// The function returns a new intent with the actor replaced and the other fields kept. The
// caller's object is shared through a pointer, so a change in place would show up in it too.
TEST(AltarIntents, WhatLeavesCarriesTheLocalActorOnACopy) {
  auto offer = std::make_shared<OfferAltairIntent>();
  offer->actorId = "someone-else";
  offer->inventoryIndices = {2};
  const SimIntentPtr stamped = altarIntentAsLocal(offer);
  EXPECT_EQ(intentAs<OfferAltairIntent>(stamped)->actorId, "local");
  EXPECT_EQ(intentAs<OfferAltairIntent>(stamped)->inventoryIndices, (std::vector<int64_t>{2}));
  EXPECT_EQ(offer->actorId, "someone-else");  // the card's own intent is untouched

  auto summon = std::make_shared<SummonAltairIntent>();
  summon->isPrivate = true;
  const auto s = intentAs<SummonAltairIntent>(altarIntentAsLocal(summon));
  EXPECT_EQ(s->actorId, "local");
  // The private flag has to survive the copy, or a summon meant to be quiet would be announced.
  EXPECT_TRUE(s->isPrivate);
}

TEST(AltarBag, RowsKeepTheBagPositionsAndCounts) {
  Inventory bag{5};
  // The bag holds a stack of three potions, an empty place and a plain item. The rows skip the
  // empty place, so a row's index in the list and its bag position differ from there on.
  bag.items = {std::make_shared<HealingItem>(266, 3, 50, 0, "Health Potion", false, engine::e2d::Vector2{}, nullptr),
               nullptr, std::make_shared<Item>(1001, false, engine::e2d::Vector2{}, nullptr)};
  const auto rows = altarBagRows(bag);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].inventoryIndex, 0);
  EXPECT_EQ(rows[0].itemId, 266);
  EXPECT_EQ(rows[0].count, 3);
  EXPECT_EQ(rows[1].inventoryIndex, 2);  // the empty place keeps its position
  EXPECT_EQ(rows[1].count, 1);
  // The plain item is built without a name, so the row has to get one from somewhere else for the
  // card to show.
  EXPECT_FALSE(rows[1].name.empty());
}

// Creates the folder first, so a screenshot can be written on a fresh build as well.
std::string altarShot(const std::string& name) {
  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  return (dir / ("altar_" + name + ".png")).string();
}

TEST_F(AltarFixture, TheCardCountsPicksSendsOnTheLastTapAndShowsTheRefusal) {
  Tester t({1280, 720});
  // Both overlays are mounted while closed, as thin wrappers over their states. Opening a card
  // afterwards needs only a state change and a pump to appear.
  t.mount(engine::ui::stack(
      {engine::ui::positionedFill(offerAltairOverlay()), engine::ui::positionedFill(summonAltairOverlay())},
      {engine::ui::Alignment::topLeft(), engine::ui::StackFit::expand}));
  t.pump();
  EXPECT_FALSE(t.exists(find::byKey("offer-altar-overlay")));

  openOfferAltarCard(twoItemAltar(), threeRows, send);
  t.pump();
  EXPECT_TRUE(t.exists(find::text("Offer Altair")));
  EXPECT_TRUE(t.exists(find::text("Select 2 items from your bag")));
  EXPECT_TRUE(t.exists(find::text("Select offering 0 of 2")));
  EXPECT_TRUE(t.exists(find::text("x3")));  // a stack of 1 has no badge
  EXPECT_FALSE(t.exists(find::text("x1")));

  // Tile keys carry the bag position, so tile 4 is the third row, the crystals.
  t.tap(find::byKey("offer-altar-overlay-tile-4"));
  t.pump();
  EXPECT_TRUE(t.exists(find::text("Select offering 1 of 2")));
  EXPECT_TRUE(t.exists(find::text("offered x1")));
  t.screenshot(altarShot("offer_picking"));
  // The second tap on the same tile counts as the second pick. It completes the offering and sends
  // position 4 twice.
  t.tap(find::byKey("offer-altar-overlay-tile-4"));
  t.pump();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(offeredIndices(0), (std::vector<int64_t>{4, 4}));
  EXPECT_TRUE(t.exists(find::text("Offering...")));
  EXPECT_TRUE(t.exists(find::text("Offering selected items...")));
  // The button is still found and tapped, but the altar checked below must stay set while the
  // answer is pending.
  t.tap(find::byKey("offer-altar-overlay-close"));  // disabled in flight
  t.pump();
  EXPECT_TRUE(offerAltairOverlayState().altar);

  OfferAltairResultEvent no;
  no.reason = "notAdjacent";
  offerAltairOverlayState().applyResult(no);
  t.pump();
  EXPECT_TRUE(t.exists(find::text("Too far from the Offer Altair.")));
  // The picks are emptied with the refusal, so the badge on the tile has to go as well.
  EXPECT_FALSE(t.exists(find::text("offered x2")));
  t.screenshot(altarShot("offer_refused"));
  t.tap(find::byKey("offer-altar-overlay-close"));
  t.pump();
  EXPECT_FALSE(t.exists(find::byKey("offer-altar-overlay")));

  // The summon card: an empty bag, and the private row toggles by a tap.
  openSummonAltarCard(oneItemSummon(), nullptr, send);
  t.pump();
  EXPECT_TRUE(t.exists(find::text("Your bag is empty.")));
  EXPECT_TRUE(t.exists(find::text("Select 1 item from your bag")));
  t.tap(find::text("Private summon (do not announce to the world)"));
  t.pump();
  EXPECT_TRUE(summonAltairOverlayState().privateSummon);
  t.screenshot(altarShot("summon_empty_bag"));
  // Swapping in a bare box unmounts both overlays before the tester is destroyed and TearDown
  // resets the states they draw.
  t.mount(engine::ui::sizedBox(1, 1));
  t.pump();
}

TEST_F(AltarFixture, ABackdropTapClosesTheCardUnlessAnOfferIsInFlight) {
  Tester t({1280, 720});
  t.mount(engine::ui::stack(
      {engine::ui::positionedFill(offerAltairOverlay()), engine::ui::positionedFill(summonAltairOverlay())},
      {engine::ui::Alignment::topLeft(), engine::ui::StackFit::expand}));
  openOfferAltarCard(twoItemAltar(), threeRows, send);
  t.pump();
  // A tap on the card itself is the card's.
  t.tap(find::text("Offer Altair"));
  t.pump();
  EXPECT_TRUE(offerAltairOverlayState().altar);
  const auto card = t.rectOf(find::byKey("offer-altar-overlay-card"));
  // The point lies 30 px left of the card's edge but level with its body, so only the backdrop can
  // take the tap.
  t.tapAt({card.left - 30, card.top + 20});
  t.pump();
  EXPECT_FALSE(offerAltairOverlayState().altar);
  EXPECT_FALSE(t.exists(find::byKey("offer-altar-overlay")));

  // In flight the backdrop is as deaf as Close; after the refusal it closes.
  openOfferAltarCard(twoItemAltar(), threeRows, send);
  t.pump();
  // Two different tiles fill the two picks, which puts the card in flight without any call on the
  // state.
  t.tap(find::byKey("offer-altar-overlay-tile-0"));
  t.pump();
  t.tap(find::byKey("offer-altar-overlay-tile-1"));
  t.pump();
  ASSERT_TRUE(offerAltairOverlayState().isSubmitting);
  // A point near the screen's corner is well clear of the card in the middle. The same point is
  // used again after the refusal, so only the submitting flag differs between the two taps.
  t.tapAt({20, 20});
  t.pump();
  EXPECT_TRUE(offerAltairOverlayState().altar);
  OfferAltairResultEvent no;
  no.reason = "inCombat";
  offerAltairOverlayState().applyResult(no);
  t.pump();
  t.tapAt({20, 20});
  t.pump();
  EXPECT_FALSE(offerAltairOverlayState().altar);

  // The summon card closes the same way and keeps its private flag.
  openSummonAltarCard(oneItemSummon(), threeRows, send);
  // Set after the open, because opening clears the flag.
  summonAltairOverlayState().setPrivateSummon(true);
  t.pump();
  t.tapAt({1260, 700});
  t.pump();
  EXPECT_FALSE(summonAltairOverlayState().altar);
  EXPECT_TRUE(summonAltairOverlayState().privateSummon);
  t.mount(engine::ui::sizedBox(1, 1));
  t.pump();
}

}  // namespace
