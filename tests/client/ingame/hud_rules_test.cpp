#include <gtest/gtest.h>

#include <cmath>

#include "components/ui/chat/chat_panel.h"
#include "components/game/spells/spell_cooldowns.h"
#include "components/ui/ingame/hud_rules.h"
#include "components/ui/hud_widget_rules.h"
#include "components/ui/shell_services.h"
#include "sim/combat/heal_math.h"
#include "sim/progression/character_progress.h"
#include "utils/compact_number.h"

using namespace vorthune;

namespace {

TEST(RightPane, SlotSizesKeepAtLeastFourColumns) {
  struct Case {
    double row, slot;
    int columns;
  };
  for (auto c : {Case{0, 0, 4}, Case{188, 44, 4}, Case{236, 44, 5}, Case{100, 22, 4}}) {
    EXPECT_DOUBLE_EQ(DockSlots::slotSize(c.row), c.slot) << c.row;
    EXPECT_EQ(DockSlots::columnsFor(c.row), c.columns) << c.row;
  }
}

TEST(RightPane, TinyPanesReserveTheMapBlockAndRefuseSpells) {
  RightPaneMetrics m(0, 0);
  EXPECT_DOUBLE_EQ(m.mapBlockHeight(), 33);
  EXPECT_DOUBLE_EQ(m.heightWithSpells(), 33 + 6 + 30 + 6 + 22);
  EXPECT_FALSE(rightPaneFitsSpells({10, 10}));
  // The docked pane of a 1920 x 1080 solo screen holds the spells.
  EXPECT_TRUE(rightPaneFitsSpells({360, 1034}));
}

TEST(RightPane, RoomForSpellsIsUnknownWithoutAPane) {
  EXPECT_EQ(rightPaneHasRoomForSpells(nullptr, 80, 40), std::nullopt);
  GameScreenLayout l;
  EXPECT_EQ(rightPaneHasRoomForSpells(&l, 80, 40), std::nullopt);
  // A 360 x 700 pane needs 623.7 px inside for the spells: it has 688.
  l.rightPaneRect = Rect::fromLTWH(1560, 40, 360, 700);
  EXPECT_EQ(rightPaneHasRoomForSpells(&l, 0, 40), true);
  EXPECT_EQ(rightPaneHasRoomForSpells(&l, 40, 40), true);
  // Under a full bar 80 px taller than the compact one shown it would not.
  EXPECT_EQ(rightPaneHasRoomForSpells(&l, 120, 40), false);
}

TEST(HudInsets, HotbarStaysOverTheWorldAndNeverBelowTen) {
  EXPECT_EQ(hotbarInsetsOverWorld(nullptr), std::make_pair(10.0, 10.0));
  GameScreenLayout l;
  l.screenSize = {1920, 1080};
  l.worldWindow = Rect::fromLTRB(360, 0, 1560, 1074);
  EXPECT_EQ(hotbarInsetsOverWorld(&l), std::make_pair(364.0, 364.0));
  l.worldWindow = Rect::fromLTRB(0, 0, 1920, 1074);
  EXPECT_EQ(hotbarInsetsOverWorld(&l), std::make_pair(10.0, 10.0));
}

TEST(HudInsets, ChatLiftsOnlyBesideALeftPane) {
  for (double w : {800.0, 1920.0, 5000.0}) EXPECT_EQ(dockedChatLift(0, 1, w), 0);
  EXPECT_NEAR(dockedChatLift(360, 1, 1920), 140.8, 1e-9);
  // A screen wide enough that the band clears the pane's chat: no lift.
  EXPECT_EQ(dockedChatLift(100, 1, 3000), 0);
}

// The keyboard's chat is 400 wide; on touch it takes 58 % of a portrait
// screen and 38 % of a landscape one, between 220 and 360, and rises over
// the touch controls in portrait only.
TEST(HudInsets, TheTouchChatTakesAShareOfTheScreenAndRisesInPortrait) {
  struct Case {
    bool touch;
    engine::ui::Size screen;
    double width, lift;
  };
  for (const Case& c : {Case{false, {390, 844}, 400, 0}, Case{true, {390, 844}, 226.2, 148 * 1.5},
                        Case{true, {300, 640}, 220, 148 * 1.5}, Case{true, {844, 390}, 320.72, 0},
                        Case{true, {1920, 1080}, 360, 0}}) {
    EXPECT_NEAR(chatPanelWidth(c.touch, c.screen), c.width, 1e-9) << c.screen.width;
    EXPECT_NEAR(touchChatLift(c.touch, c.screen, 1.5), c.lift, 1e-9) << c.screen.width;
  }
}

TEST(HudInsets, CombatNumbersAreAskedAtMostEveryTwoSeconds) {
  CombatRefreshGate gate;
  EXPECT_TRUE(gate.allow(engine::milliseconds(0)));
  EXPECT_FALSE(gate.allow(engine::milliseconds(1999)));
  EXPECT_TRUE(gate.allow(engine::milliseconds(2001)));
}

TEST(TopBarLayout, CompactBadgeBreakpointMovesWithTheConnection) {
  // 131 + 97 + 18 + 150 + 160 = 556 is the least row width offline.
  EXPECT_FALSE(gameTopBarCompactShowsCharacterBadge(false, false, 555));
  EXPECT_TRUE(gameTopBarCompactShowsCharacterBadge(false, false, 556));
  EXPECT_FALSE(gameTopBarCompactShowsCharacterBadge(false, true, 556 + 27));
  EXPECT_TRUE(gameTopBarCompactShowsCharacterBadge(false, true, 556 + 28));
  EXPECT_FALSE(gameTopBarCompactShowsCharacterBadge(true, false, 556 + 31));
  EXPECT_DOUBLE_EQ(gameTopBarCharacterBadgeSlotWidth(false, true, 1000), 1000 - 163 - 149 - 12);
  EXPECT_DOUBLE_EQ(gameTopBarCharacterBadgeSlotWidth(true, false, 1000), 1000 - 163 - 40 - 121 - 12);
}

TEST(TopBarLayout, BadgeMovesToTheThirdRowWhenItsTextsDoNotFit) {
  // A fake measure: 6 px per character, wrapping at the width.
  BadgeTextMeasure measure = [](const std::string& text, bool, double width) {
    double w = 6.0 * double(text.size());
    int lines = std::max(1, int(std::ceil(w / width)));
    return std::make_pair(lines, std::min(w, width));
  };
  EXPECT_FALSE(gameTopBarCharacterBadgeFitsInSlot("Hunter", 5, 20, measure));
  EXPECT_FALSE(gameTopBarCharacterBadgeFitsInSlot("Hunter", 5, NAN, measure));
  EXPECT_TRUE(gameTopBarCharacterBadgeFitsInSlot("Hunter", 5, 80, measure));
  // 30 characters need three lines at 60 px.
  EXPECT_FALSE(gameTopBarCharacterBadgeFitsInSlot(std::string(30, 'x'), 5, 80, measure));
  EXPECT_TRUE(gameTopBarPlacesCharacterOnThirdRow("Hunter", false, 5, false, 163 + 121 + 12 + 20, measure));
  EXPECT_FALSE(gameTopBarPlacesCharacterOnThirdRow("Hunter", false, 5, false, 600, measure));
}

TEST(TopBarLayout, TooltipsAndVitals) {
  EXPECT_EQ(characterTooltip(0), "Character (C)");
  EXPECT_EQ(characterTooltip(1), "Character (C): 1 skill point to spend");
  EXPECT_EQ(characterTooltip(7), "Character (C): 7 skill points to spend");
  EXPECT_EQ(resourceLabelCandidates(50, 200, 30).front(), "50 +30 / 200");
  EXPECT_DOUBLE_EQ(heal_math::overhealShieldFraction(200, 30), 0.15);
  EXPECT_EQ(vitalFraction(5, 0), 0);
  EXPECT_EQ(vitalFraction(300, 200), 1);
}

TEST(PingIndicator, LevelsColoursAndLabels) {
  struct Case {
    bool frozen;
    std::optional<int64_t> ms;
    SimPingLevel level;
    uint32_t colour;
  };
  const Case cases[] = {{false, std::nullopt, SimPingLevel::fair, 0xFFFFC107}, {false, 150, SimPingLevel::good, 0xFF4CAF50},
                        {false, 151, SimPingLevel::fair, 0xFFFFC107},          {false, 400, SimPingLevel::fair, 0xFFFFC107},
                        {false, 401, SimPingLevel::poor, 0xFFE53935},          {true, 40, SimPingLevel::poor, 0xFFE53935}};
  for (const auto& c : cases) {
    EXPECT_EQ(simPingLevelFor(c.frozen, c.ms), c.level) << c.ms.value_or(-1);
    EXPECT_EQ(pingDotColor(c.level).value, c.colour);
  }
  EXPECT_EQ(pingLabel(true, 40), "Frozen \u2014 no server response");
  EXPECT_EQ(pingLabel(false, std::nullopt), "Measuring ping\u2026");
  EXPECT_EQ(pingLabel(false, 87), "87 ms");
}

TEST(ExperienceReadouts, MeterRaisesShortRunsToTenSeconds) {
  ExpPerHourMeter m;
  EXPECT_EQ(m.sample(5000, 100), 0);
  EXPECT_EQ(m.sample(5250, 104), 90000);
  EXPECT_EQ(m.sample(6000, 160), 60000);
  // A death penalty below the start reads 0 until the start is passed again.
  EXPECT_EQ(m.sample(4000, 200), 0);
  EXPECT_EQ(m.sample(5100, 460), 100 * 3600 / 360);
  m.reset();
  EXPECT_EQ(m.sample(9000, 500), 0);
}

TEST(ExperienceReadouts, RatesReadCompact) {
  EXPECT_EQ(expPerHourText(12345), "12.3K exp/h");
  EXPECT_EQ(expPerHourText(999), "999 exp/h");
  EXPECT_EQ(expPerHourText(1000), "1K exp/h");
  EXPECT_EQ(expPerHourText(1999), "1.9K exp/h");
}

TEST(ExperienceReadouts, BarAtALevelThresholdIsEmpty) {
  int64_t at = CharacterProgress::experienceForLevel(5);
  int64_t span = CharacterProgress::experienceForLevel(6) - at;
  auto r = experienceBarReadout(5, at);
  EXPECT_EQ(r.progress, 0);
  EXPECT_EQ(r.text, "Lv 5  -  0/" + std::to_string(span) + "  (0%)");
  auto half = experienceBarReadout(5, at + span / 2);
  EXPECT_NEAR(half.progress, 0.5, 0.01);
}

TEST(HudThrottle, TenthOfASecondOrForced) {
  HudNotifyThrottle t;
  EXPECT_FALSE(t.allow(0.04, false));
  EXPECT_FALSE(t.allow(0.04, false));
  EXPECT_TRUE(t.allow(0.04, false));
  EXPECT_FALSE(t.allow(0.04, false));  // counting again from 0
  EXPECT_TRUE(t.allow(0.0, true));     // forced: resets the count
  EXPECT_FALSE(t.allow(0.09, false));
  EXPECT_TRUE(t.allow(0.02, false));
  // One long frame is true once; the surplus is not carried over.
  EXPECT_TRUE(t.allow(0.3, false));
  EXPECT_FALSE(t.allow(0.05, false));
  EXPECT_TRUE(t.allow(std::nan(""), false));
}

TEST(PvpNotice, OfflineAtOnceOnlineOnAMatchingConfirmation) {
  // Every game banner shown, in order.
  std::vector<std::string> shown;
  engine::ui::Subscription bannerSub{&gameBannerState().changes(), [&shown] {
                                       if (const auto& m = gameBannerState().message()) shown.push_back(*m);
                                     }};
  PvpToggleNotice n;
  n.requested(true, false);
  EXPECT_EQ(shown, (std::vector<std::string>{"You enabled PVP mode"}));
  shown.clear();
  n.requested(false, true);
  EXPECT_TRUE(shown.empty());
  n.confirmed(false);
  EXPECT_EQ(shown, (std::vector<std::string>{"You disabled PVP mode"}));
  shown.clear();
  n.requested(true, true);
  // The answer to the arrival's publication comes after the press: not the
  // press's answer, which still shows when it comes.
  n.confirmed(false);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(n.pending(), std::optional<bool>(true));
  n.confirmed(true);
  EXPECT_EQ(shown, (std::vector<std::string>{"You enabled PVP mode"}));
  shown.clear();
  n.confirmed(true);  // no request pending
  n.requested(true, true);
  n.requested(false, true);  // the second request replaces the first
  n.confirmed(true);
  EXPECT_TRUE(shown.empty());
}

}  // namespace
