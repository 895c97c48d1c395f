// The client's Zorer Iziru: the phase its own clock moves on from a status,
// the events it takes for the local player only, the rows' actions, the
// status line, and the panel's requests (pending only once one went out,
// and never for longer than ten seconds).
#include "components/ui/night_reign/night_reign_client.h"

#include <gtest/gtest.h>

#include "night_reign_sink_recorder.h"
#include "components/ui/ingame/ingame_states.h"
#include "ingame_test_support.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "sim/protocol/event_quest.h"
#include "client/ingame/night_reign_panel_recorder.h"

using namespace vorthune;
namespace find = engine::testing::find;
namespace ui = engine::ui;

namespace {

// nightReignState() hands out one state shared by the whole process, so each host clears it on the
// way in and out. Otherwise an enlistment or run from one test would show up in the next.
struct ReignHost {
  engine::testing::Tester t{ui::Size{1280, 720}};
  NightReignState& s = nightReignState();
  double now = 1000;
  NightReignSinkRecorder sink;
  // References into the sink, so they must stay declared after it: members are initialised in
  // declaration order.
  std::vector<std::string>&chat = sink.chats, &banners = sink.banners, &sounds = sink.sounds;
  int64_t& gold = sink.gold;
  ReignHost() {
    ingametest::resetInGameStates();
    s.reset();
    // The lambda reads `now` through this host, so a test moves time by adding to `now`. The state
    // outlives the host, which is why the destructor has to take the clock away again.
    s.clock = [this] { return now; };
  }
  ~ReignHost() {
    // The tester is destroyed after this body has run, so a mounted panel or overlay would still
    // stand while the state is reset. Mounting an empty box first takes it down.
    t.mount(ui::sizedBox(1, 1));
    t.pump();
    s.reset();
    s.clock = nullptr;
    ingametest::resetInGameStates();
  }
  // Feeds a status through applyNightReignEvent and expects the event to be taken. Its seconds
  // count from the clock's reading at the call, so a later change of `now` shortens them.
  void status(const std::string& phase, double seconds, std::vector<int64_t> perTier = {}) {
    NightReignStatusEvent e;
    e.phase = phase;
    e.secondsUntilStart = seconds;
    e.enlistedPerTier = std::move(perTier);
    EXPECT_TRUE(applyNightReignEvent(e, sink, s));
  }
};

TEST(NightReignClient, ThePhaseMovesOnByTheLocalClock) {
  ReignHost h;
  EXPECT_EQ(nightReignHudLabel(h.s), std::nullopt);
  h.status("enlisting", 600);
  EXPECT_EQ(nightReignHudLabel(h.s), "Zorer Iziru 10m");
  // A second enlisting status renews the countdown but adds no second chat line. The two counts
  // given fill the first tiers and the remaining ones read 0.
  h.status("enlisting", 90, {1, 2});
  EXPECT_EQ(h.s.phase(), NightReignPhase::enlisting);
  EXPECT_EQ(h.chat, (std::vector<std::string>{"Zorer Iziru enlistment is open. Tap Zorer Iziru under your status to join."}));
  EXPECT_EQ(h.s.enlistedPerTier(), (std::array<int64_t, 4>{1, 2, 0, 0}));
  // 90 - 61 leaves 29 s, and the phase has become locked without another status arriving.
  h.now += 61;
  EXPECT_EQ(h.s.phase(), NightReignPhase::locked);
  EXPECT_NEAR(h.s.secondsUntilStart(), 29, 1e-9);
  EXPECT_EQ(nightReignStatusLine(h.s), "Starting in " + NightReignRules::formatCountdown(29) + " - enlistment closed");
  // 29 - 30 puts the clock one second past the start, which is enough for idle.
  h.now += 30;
  EXPECT_EQ(h.s.phase(), NightReignPhase::idle);
  // The idle status at the start: "begun", once.
  h.status("idle", 0);
  EXPECT_EQ(h.banners, (std::vector<std::string>{"Zorer Iziru has begun!"}));
  h.status("idle", 0);
  EXPECT_EQ(h.banners.size(), 1u);
}

TEST(NightReignClient, EventsOfOtherPlayersChangeNothingAndRunsCountDown) {
  ReignHost h;
  h.status("enlisting", 300);
  NightReignEnlistmentEvent other;
  // The sink compares this id with "me". Its gold starts at -1, so -1 afterwards shows that the
  // event's goldAfter of 10 was not passed on.
  other.actorId = "someone";
  other.tierIndex = 2;
  other.goldDelta = -500;
  other.goldAfter = 10;
  applyNightReignEvent(other, h.sink, h.s);
  EXPECT_EQ(h.s.enlistedTier(), -1);
  EXPECT_EQ(h.gold, -1);

  // A copy that differs in the actor alone, so the different outcome can come from nothing else.
  // The gold set is goldAfter, not a sum worked out from goldDelta.
  NightReignEnlistmentEvent mine = other;
  mine.actorId = "me";
  applyNightReignEvent(mine, h.sink, h.s);
  EXPECT_EQ(h.s.enlistedTier(), 2);
  EXPECT_EQ(h.gold, 10);
  // rfind with position 0 is a prefix test: it returns 0 on a match at the start and npos
  // otherwise. The rest of the line is left open.
  EXPECT_EQ(h.chat.back().rfind("Enlisted in Zorer Iziru (", 0), 0u) << h.chat.back();
  // A refund with no enlistment known: the gold, no line.
  const size_t lines = h.chat.size();
  NightReignEnlistmentEvent refund = mine;
  refund.tierIndex = -1;
  refund.goldDelta = 500;
  // Ends the enlistment in tier 2 first; with it still known, the refund would not be the case
  // meant here.
  h.s.applyResult();
  applyNightReignEvent(refund, h.sink, h.s);
  EXPECT_EQ(h.chat.size(), lines);

  // While a run is reported, both texts describe it instead of the enlistment countdown still
  // going on from the 300 s status. 492 s is 8 x 60 + 12, hence 08:12.
  NightReignRunEvent run;
  run.actorId = "me";
  run.wave = 6;
  run.totalWaves = 6;
  run.monstersLeft = 37;
  run.secondsLeft = 492;
  applyNightReignEvent(run, h.sink, h.s);
  EXPECT_EQ(nightReignStatusLine(h.s), "Wave 6/6 - 37 monsters left - 08:12");
  EXPECT_EQ(nightReignHudLabel(h.s), "Wave 6/6 - 08:12");
  h.now += 5.5;  // no run report for more than 5 s: the run is gone
  EXPECT_FALSE(h.s.run());
  // A negative time comes out as an empty optional, not as a time below zero.
  run.secondsLeft = -1;
  applyNightReignEvent(run, h.sink, h.s);
  EXPECT_FALSE(h.s.runSecondsLeft());

  NightReignResultEvent left;
  left.actorId = "me";
  left.outcome = "left";
  applyNightReignEvent(left, h.sink, h.s);
  EXPECT_FALSE(h.s.run());
  EXPECT_TRUE(h.banners.empty());
  EXPECT_TRUE(h.sounds.size() == 1u && h.sounds[0] == "world/night_reign_call");  // only the opening call
}

TEST(NightReignClient, RowActionsFollowBracketGoldPhaseAndPending) {
  const NightReignTier& two = *NightReignTier::of(2);
  const NightReignTier& one = *NightReignTier::of(1);
  const int64_t rebirths = 25;
  // The table below takes 25 rebirths to mean bracket 2. If the rules change, the test stops here
  // instead of failing row by row for a reason hard to see.
  ASSERT_EQ(NightReignRules::bracketForRebirths(rebirths), 2);
  struct Case {
    const char* name;
    const NightReignTier& tier;
    // The tier index of the current enlistment, -1 for none. 0 is a real tier.
    int64_t enlisted;
    bool pending;
    NightReignPhase phase;
    int64_t gold;
    NightReignRowAction want;
  };
  // Each disabled row should have one cause. 1 << 30 gold rules out the fee where something else
  // is meant to block, and the enlisted rows hold 0 gold because cancelling does not depend on it.
  const std::vector<Case> cases{
      {"own bracket, fee paid", two, -1, false, NightReignPhase::enlisting, two.feeGold, NightReignRowAction::enlist},
      {"one gold short", two, -1, false, NightReignPhase::enlisting, two.feeGold - 1, NightReignRowAction::enlistDisabled},
      {"another bracket", one, -1, false, NightReignPhase::enlisting, 1 << 30, NightReignRowAction::enlistDisabled},
      {"enlisted here", two, 2, false, NightReignPhase::enlisting, 0, NightReignRowAction::cancel},
      {"enlisted, locked", two, 2, false, NightReignPhase::locked, 0, NightReignRowAction::cancelDisabled},
      {"enlisted elsewhere", two, 1, false, NightReignPhase::enlisting, 1 << 30, NightReignRowAction::enlistDisabled},
      {"request under way", two, -1, true, NightReignPhase::enlisting, 1 << 30, NightReignRowAction::enlistDisabled},
  };
  for (const Case& k : cases)
    EXPECT_EQ(nightReignRowAction(k.enlisted, k.pending, k.phase, k.gold, rebirths, k.tier), k.want) << k.name;
  EXPECT_EQ(nightReignRejectMessage("wrong_tier"), "You can only enlist in the bracket for your rebirths.");
  // An unknown reason code falls back to a general sentence.
  EXPECT_EQ(nightReignRejectMessage("???"), "Zorer Iziru refused that request.");
  // Seconds round up, so 2.1 reads as 3, and wave 6 is announced as the final one.
  EXPECT_EQ(nightReignWaveIncomingMessage(6, 2.1), "Final wave incoming in 3s!");
  EXPECT_EQ(nightReignResultMessage("victory", 40), "Zorer Iziru cleared! +40 XP");
}

TEST(NightReignPanel, EnlistGoesPendingOnlyAfterASendAndGivesUpAfterTenSeconds) {
  ReignHost h;
  const NightReignTier& two = *NightReignTier::of(2);
  // Registers itself as the panel's world when built and empties the ports when destroyed, so it
  // has to live through every tap below.
  reigntest::NightReignPanelRecorder world;
  // Exactly the fee, and rebirths that fall in bracket 2: the least that leaves this row's enlist
  // button usable.
  world.heroGold = two.feeGold;
  world.heroRebirths = 25;
  bool& delivered = world.delivered;
  delivered = false;
  // Counts attempts, not deliveries: the recorder notes the tier before it returns `delivered`. A
  // refused send therefore still raises the count, and pending() tells the two apart.
  auto sends = [&world] { return world.enlisted.size(); };
  h.status("enlisting", 600);
  h.s.openPopup();
  h.t.mount(ui::stack({ui::positionedFill(nightReignPanel([&h] { h.s.closePopup(); }))},
                      {ui::Alignment::topLeft(), ui::StackFit::expand}));
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::text("Your bracket")));

  // No world took it: the rows stay usable.
  h.t.tap(find::byKey("night-reign-enlist-2"));
  EXPECT_EQ(sends(), 1u);
  EXPECT_EQ(world.enlisted, std::vector<int64_t>{2});
  EXPECT_FALSE(h.s.pending());
  delivered = true;
  h.t.pump();
  h.t.tap(find::byKey("night-reign-enlist-2"));
  EXPECT_EQ(sends(), 2u);
  EXPECT_TRUE(h.s.pending());
  h.t.pump();
  h.t.tap(find::byKey("night-reign-enlist-2"));
  EXPECT_EQ(sends(), 2u);  // disabled while it waits
  // `now` has not moved since the tap, so exactly the limit has passed: reaching it already ends
  // the wait.
  h.now += NightReignState::kPendingGiveUpSeconds;
  EXPECT_FALSE(h.s.pending());

  // A refusal shows under the rows; reopening clears it.
  NightReignEnlistmentEvent refused;
  refused.actorId = "me";
  refused.reason = "insufficient_gold";
  applyNightReignEvent(refused, h.sink, h.s);
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::text("You do not have enough gold to enlist.")));
  h.s.closePopup();
  h.s.openPopup();
  EXPECT_FALSE(h.s.rejectReason());
}

// The big number shows only to an enlisted player, from 30, red from 5.
TEST(NightReignCountdown, ShowsOnlyWhenEnlistedAndTurnsRedAtFive) {
  ReignHost h;
  // Must come before the status below, or the 40.5 s would be counted from the host's `now`, which
  // the pumps do not move.
  h.s.clock = nullptr;  // the tester's clock, which its pumps move on
  h.t.mount(ui::stack({ui::positionedFill(nightReignCountdownOverlay())}, {ui::Alignment::topLeft(), ui::StackFit::expand}));
  h.status("enlisting", 40.5);
  h.t.pump();
  // 40.5 - 11 leaves 29.5 s, rounded up to the mark 30. The state has the mark even for a player
  // who is not enlisted; the overlay is what holds it back.
  h.t.pump(engine::milliseconds(11000));
  EXPECT_EQ(h.s.countdownMark(), 30);
  EXPECT_FALSE(h.t.exists(find::byKey("night-reign-countdown-mark"))) << "not enlisted";

  NightReignEnlistmentEvent joined;
  joined.actorId = "me";
  joined.tierIndex = 0;
  applyNightReignEvent(joined, h.sink, h.s);
  h.t.pump();
  ASSERT_TRUE(h.t.exists(find::byKey("night-reign-countdown-mark")));
  EXPECT_EQ(h.t.textOf(find::byKey("night-reign-countdown-mark")), "30");
  EXPECT_TRUE(h.t.exists(find::text("Zorer Iziru begins soon")));
  // 125 pumps of 200 ms take 29.5 down to 4.5 s, shown as 5. The 30 pumps after that pass the
  // start by 1.5 s.
  for (int i = 0; i < 5 * 25; ++i) h.t.pump(engine::milliseconds(200));  // 25 s on the overlay's own ticks
  EXPECT_EQ(h.t.textOf(find::byKey("night-reign-countdown-mark")), "5");
  EXPECT_EQ(h.s.countdownMark(), 5);
  for (int i = 0; i < 5 * 6; ++i) h.t.pump(engine::milliseconds(200));
  EXPECT_FALSE(h.t.exists(find::byKey("night-reign-countdown-mark"))) << "gone at the start";
}

TEST(NightReignMarkers, OnlyTheQuadrantsMarkersAreKeptAndAResultClearsThem) {
  ReignHost h;
  // A reference to the sink's answer, so the same event can be sent again from another quadrant.
  // Markers are kept when the quadrant equals the event's tierIndex, here 2.
  std::optional<int64_t>& quadrant = h.sink.quadrant;
  quadrant = 3;
  NightReignMarkersEvent e;
  e.tierIndex = 2;
  e.floorId = NightReignRules::kFloorId;
  e.tiles = {10, 10};
  applyNightReignEvent(e, h.sink, h.s);
  EXPECT_FALSE(h.s.hasMarkersOn(NightReignRules::kFloorId)) << "another quadrant's wave";
  EXPECT_EQ(h.s.markersRevision.value(), 0);
  quadrant = 2;
  applyNightReignEvent(e, h.sink, h.s);
  EXPECT_TRUE(h.s.hasMarkersOn(NightReignRules::kFloorId));
  EXPECT_FALSE(h.s.hasMarkersOn(100)) << "drawn on their own floor only";
  EXPECT_EQ(h.s.markersRevision.value(), 1);

  NightReignResultEvent left;
  left.actorId = "me";
  left.outcome = "left";
  applyNightReignEvent(left, h.sink, h.s);
  EXPECT_FALSE(h.s.hasMarkersOn(NightReignRules::kFloorId));
  // Clearing counts as a change too, so the revision goes up again instead of back to 0.
  EXPECT_EQ(h.s.markersRevision.value(), 2);
  EXPECT_TRUE(h.banners.empty());
  EXPECT_TRUE(h.sounds.empty());
}

// 200 by 200 tiles on 100 px at 0.85: dots of 1.36 (the floor of 1.6 x
// scale over 0.45 of a half-pixel cell) and bosses of 2.89.
TEST(NightReignMarkers, DotsKeepTheirSmallestSizeAndSkipTilesOffTheFloor) {
  ReignHost h;
  // Flat x, y pairs, bosses in the first list and other monsters in the last. A tile is 100 / 200
  // = 0.5 px wide and a dot sits at its middle: (20 + 0.5) x 0.5 = 10.25. Tiles run from 0 to 199,
  // so (-1, 5) and (200, 0) are off the floor; drawn, both would reach pixel row 2. The last 5 has
  // no partner.
  h.s.applyMarkers({100, 100, -1, 5, 200, 0}, NightReignRules::kFloorId, 0, {20, 20, 5});
  engine::gfx::Image img = engine::gfx::Image::create(100, 100);
  {
    // The inner scope ends the canvas before any pixel is read.
    engine::gfx::Canvas canvas(img);
    paintNightReignMarkers(canvas, {100, 100}, h.s, NightReignRules::kFloorId, 200, 200, 0.85);
  }
  // The monster on (20, 20) sits at (10.25, 10.25).
  EXPECT_EQ(img.pixel(10, 10), engine::gfx::Color(0xFFE5483B));
  EXPECT_EQ(img.pixel(12, 10).alpha(), 0) << "1.75 px off the centre is outside 1.36";
  // The boss on (100, 100) at (50.25, 50.25): filled inside, its ring at
  // the edge 2.89 out, nothing past it.
  EXPECT_EQ(img.pixel(51, 50), engine::gfx::Color(0xFFFF2D55));
  // This pixel begins 2.75 px from the centre, so the 2.89 radius covers just a sliver of it: some
  // alpha, but no exact colour to expect. The next one begins at 3.75.
  EXPECT_GT(img.pixel(53, 50).alpha(), 0);
  EXPECT_EQ(img.pixel(54, 50).alpha(), 0);
  // The pairs off the floor and the trailing number draw nothing.
  for (int x = 0; x < 100; ++x) EXPECT_EQ(img.pixel(x, 2).alpha(), 0);

  engine::gfx::Image other = engine::gfx::Image::create(100, 100);
  {
    engine::gfx::Canvas canvas(other);
    paintNightReignMarkers(canvas, {100, 100}, h.s, 100, 200, 200, 0.85);
    // Zero tiles across would leave nothing to divide the picture's width by. Both calls paint the
    // same image, so one check covers them.
    paintNightReignMarkers(canvas, {100, 100}, h.s, NightReignRules::kFloorId, 0, 200, 0.85);
  }
  EXPECT_EQ(other.pixel(10, 10).alpha(), 0) << "another floor, or a floor without size";
}

TEST(NightReignMarkers, TheEventFloorsMusicAndSight) {
  ReignHost h;
  const int64_t floor = NightReignRules::kFloorId;
  EXPECT_EQ(nightReignMusicFor(h.s, 100), std::nullopt);
  EXPECT_EQ(nightReignMusicFor(h.s, floor), "night_reign") << "before the first run status";
  h.s.applyRun({5, 6, 20, 300, false});
  EXPECT_EQ(nightReignMusicFor(h.s, floor), "night_reign");
  // The final track depends on the wave having reached the total: 5 of 6 keeps the ordinary one.
  h.s.applyRun({6, 6, 37, 492, false});
  EXPECT_EQ(nightReignMusicFor(h.s, floor), "night_reign_final");
  // The cap belongs to the event floor; elsewhere an empty optional means there is none.
  EXPECT_EQ(nightReignLightRadiusCapFor(floor), 2.0);
  EXPECT_EQ(nightReignLightRadiusCapFor(100), std::nullopt);
}

}  // namespace
