/*
 * Checks the character sheet's stats tab and the skill tree state that outlives it. Some tests
 * call the plain functions that turn figures into texts, tile widths, chips and button faces;
 * others mount the tab through StatsHost, which stands in for the hero, and look its parts up by
 * key. Timers run on the time the tester pumps, but the reputation line also reads the host's
 * clock, so a test of the countdown has to move both. The skill tree tests share one process-wide
 * state, so they reset it at both ends and take their listener off again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "client/ingame/hero_intent_recorder.h"
#include "components/ui/character/character_stats_tab.h"
#include "components/ui/character/skill_tree_state.h"
#include "imports/item_services.h"
#include "platform/testing/tester.h"
#include "platform/ui/navigator.h"
#include "sim/progression/character_progress.h"

namespace stats_tab_test {

using namespace vorthune;
namespace ui = engine::ui;
using engine::testing::Tester;
namespace find = engine::testing::find;

TEST(CharacterStatsTab, NumbersAreWrittenAsTheSheetShowsThem) {
  EXPECT_EQ(fmtPercent(12), "12");
  EXPECT_EQ(fmtPercent(12.5), "12.5");
  // A whole number loses its decimals, but 12.04 is not whole and keeps one, even though that one
  // rounds to 0.
  EXPECT_EQ(fmtPercent(12.04), "12.0");
  EXPECT_EQ(healingReceivedText(-12.5), "-12.5%");
  EXPECT_EQ(healingReceivedText(0), "+0%");
  // The second figure appears only when it differs visibly: 20.04 is too close to 20 to be
  // written.
  EXPECT_EQ(cooldownLine(20, 20.04), "20%");
  EXPECT_EQ(cooldownLine(20, 35), "20% / 35%");
  // Tempering 5 lifts every element to at least 5 and never past 75.
  for (double v : {0.0, 3.0, 40.0, 72.0, 75.0, 90.0}) {
    const double t = temperedPercent(v, 5);
    EXPECT_GE(t, 5) << v;
    EXPECT_LE(t, 75) << v;
  }
  EXPECT_EQ(temperedPercent(90, 0), 90) << "no bonus, no cap";
  // A negative bonus also leaves the value alone, so neither the floor nor the cap applies without
  // a positive one.
  EXPECT_EQ(temperedPercent(-4, -1), -4);
  EXPECT_EQ(std::string(hunter_class::displayName(std::string("fireMage"))), "Fire Mage");
  // A missing class and an unknown id both fall back to the same name.
  EXPECT_EQ(std::string(hunter_class::displayName(std::nullopt)), "Hunter");
  EXPECT_EQ(std::string(hunter_class::displayName(std::string("no-such-class"))), "Hunter");
}

TEST(CharacterStatsTab, TileWidthsSpreadTheLastRowOverTheWidth) {
  struct Case {
    int64_t count;
    double width;
    std::vector<double> want;
  };
  // Tiles stand 8 apart, so three in a row share the width less two gaps: (500 - 16) / 3.
  const double third = (500.0 - 16) / 3;
  // Widths 400 and 420 lie on either side of the change from two columns to three. A short last
  // row is stretched to the full width: five tiles in 500 give a row of three and then two of (500
  // - 8) / 2 = 246, and three tiles in 300 leave the last one with all 300.
  const Case cases[] = {
      {4, 400, {196, 196, 196, 196}},
      {5, 500, {third, third, third, 246, 246}},
      {1, 300, {300}},
      {3, 300, {146, 146, 300}},
      {6, 420, {(420.0 - 16) / 3, (420.0 - 16) / 3, (420.0 - 16) / 3, (420.0 - 16) / 3, (420.0 - 16) / 3,
                (420.0 - 16) / 3}},
      {0, 400, {}},
  };
  for (const Case& c : cases) {
    const auto got = statTileWidths(c.count, c.width);
    // Must stop the test on a mismatch, because the loop below indexes both lists by the same i.
    ASSERT_EQ(got.size(), c.want.size()) << c.count << " in " << c.width;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-9) << c.count << " tile " << i;
  }
}

TEST(CharacterStatsTab, VitalsChipsAndGold) {
  CharacterStatsInputs in;
  in.gold = 1'250'000;
  auto chips = characterVitalsChips(in);
  EXPECT_LE(chips.size(), 10u) << "without a combat sheet at most ten chips";
  const auto gold = std::find_if(chips.begin(), chips.end(), [](const StatChipLine& c) { return c.label == "Gold"; });
  ASSERT_NE(gold, chips.end());
  // 1,250,000 is 1.25 kk; the chip keeps one decimal, and the tooltip carries the exact amount.
  EXPECT_EQ(gold->value, "1.2kk");
  EXPECT_EQ(gold->tooltip, "1,250,000 gold");
  auto has = [&](const char* label) {
    return std::any_of(chips.begin(), chips.end(), [&](const StatChipLine& c) { return c.label == label; });
  };
  EXPECT_FALSE(has("Defense")) << "no physical resistance, no Defense chip";
  // The Defense chip is read from the physical entry in the resistances and has no input of its
  // own.
  in.resistances.push_back({DamageElement::physical, 12.5});
  chips = characterVitalsChips(in);
  EXPECT_TRUE(has("Defense"));
}

TEST(CharacterStatsTab, RebirthButtonFaceFollowsTheCap) {
  struct Case {
    int64_t level, rebirths;
    bool armed;
    int64_t cap;
    const char* label;
  };
  // The cap rises with the rebirths and stops at 1000: 140 and 500 rebirths share it. Below the
  // cap the label names the level still to reach; at the cap it depends on whether the button is
  // armed.
  const Case cases[] = {
      {299, 0, false, 300, "Rebirth at level 300"},
      {300, 0, false, 300, "Be reborn"},
      {300, 0, true, 300, "Tap again to be reborn"},
      {340, 12, false, 350, "Rebirth at level 350"},
      {1000, 140, false, 1000, "Be reborn"},
      {999, 500, false, 1000, "Rebirth at level 1000"},
  };
  for (const Case& c : cases) {
    const auto f = RebirthButtonFace::of(c.level, c.rebirths, c.armed);
    EXPECT_EQ(f.cap, c.cap) << c.rebirths;
    EXPECT_EQ(f.label, c.label) << c.level << "/" << c.rebirths;
  }
  // Experience below the level's start (after a loss) reads 0.
  const int64_t start = CharacterProgress::experienceForLevel(40);
  // 500 below the start would otherwise read as a negative amount. Comparing four characters takes
  // in the separator, so the figure must be exactly 0.
  EXPECT_EQ(experienceTrackText(start - 500, 40).substr(0, 4), "0 / ");
}

// The hero behind the tab: it supplies the inputs and the time and counts the intents it receives.
// Tests change its fields before mounting, or move nowMs while the tab is up.
struct StatsHost : StatsTabHero {
  CharacterStatsInputs in;
  int sent = 0, opened = 0;
  int64_t nowMs = 1'900'000'000'000;
  codec::WireTime now() const override { return codec::WireTime::fromEpochMs(nowMs); }
  void openChronicle() override { ++opened; }
  void reincarnate() override { ++sent; }
  StatsHost() {
    in.className = "Fire Mage";
    in.level = 300;
    in.experience = CharacterProgress::experienceForLevel(300);
    in.rebirths = 23;
    in.hitPoints = 840;
    in.maxHitPoints = 900;
    in.mana = 310;
    in.maxMana = 420;
    in.gold = 1'250'000;
    in.resistances = {{DamageElement::physical, 18},
                      {DamageElement::fire, 30},
                      {DamageElement::ice, 12.5},
                      {DamageElement::death, 4}};
    in.passives = {"Fire spells burn 10% longer.", "Regain 2% mana on each kill."};
  }
  ui::V view() {
    return ui::make<ui::Navigator>([this](ui::BuildContext&) {
      // The shared pointer is built on an empty owner and so never deletes the host. The host must
      // therefore outlive the tester, which is why each test declares it first.
      return ui::make<CharacterStatsTab>(in, std::shared_ptr<StatsTabHero>(std::shared_ptr<void>(), this));
    });
  }
};

// Writes a picture into the build directory for people to look at. Only the writing is checked;
// nothing is compared with an earlier picture.
void shot(Tester& t, const std::string& name) {
  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(t.screenshot((dir / ("character_stats_" + name + ".png")).string()));
}

TEST(CharacterStatsTab, ShowsTheClassBlockAndTheCards) {
  StatsHost h;
  Tester t({548, 900});
  t.mount(h.view());
  t.pumpFor(engine::milliseconds(300));
  // 23 rebirths are written as tens and a rest: 2 grand ones and 3.
  EXPECT_EQ(t.textOf(find::byKey("character-rebirths")), "Grand Rebirths: 2, Rebirths: 3");
  EXPECT_TRUE(t.exists(find::byKey("character-passives")));
  EXPECT_TRUE(t.exists(find::byKey("character-resistances")));
  EXPECT_TRUE(t.exists(find::byKey("character-resist-physical")));
  for (const char* e : {"fire", "ice", "death"})
    EXPECT_TRUE(t.exists(find::byKey(std::string("character-resist-") + e))) << e;
  EXPECT_FALSE(t.exists(find::byKey("character-resist-blood"))) << "a 0% element is dropped";
  shot(t, "full");

  // No class lines and no resistances: neither card.
  StatsHost bare;
  bare.in.passives.clear();
  bare.in.resistances.clear();
  bare.in.rebirths = 0;
  Tester t2({548, 900});
  t2.mount(bare.view());
  t2.pumpFor(engine::milliseconds(300));
  EXPECT_FALSE(t2.exists(find::byKey("character-passives")));
  EXPECT_FALSE(t2.exists(find::byKey("character-resistances")));
  EXPECT_FALSE(t2.exists(find::byKey("character-rebirths")));
  // The Defense chip goes together with the card, since clearing the resistances removed the
  // physical entry too.
  EXPECT_FALSE(t2.exists(find::byKey("character-stat-Defense")));
}

// The sheet's four chips follow the chips every character has, and thorns
// show only with a thorns source.
TEST(CharacterStatsTab, SheetChipsAndThorns) {
  CharacterStatsInputs in;
  // Reads the inputs by reference, so each call sees them as they are at that moment.
  auto labels = [&] {
    std::vector<std::string> out;
    for (const StatChipLine& c : characterVitalsChips(in)) out.push_back(c.label);
    return out;
  };
  const auto base = labels();
  EXPECT_EQ(std::count(base.begin(), base.end(), "Thorns"), 0);
  in.thornsTreePercent = 30;
  in.thornsItemPercent = 25;
  const auto thorns = characterVitalsChips(in);
  const auto t = std::find_if(thorns.begin(), thorns.end(), [](const StatChipLine& c) { return c.label == "Thorns"; });
  ASSERT_NE(t, thorns.end());
  // The tree's 30 and the item's 25 add up to 55, which is shown uncapped; only the PvP figure is
  // held at 45.
  EXPECT_EQ(t->value, "55% (PvP 45%)") << "players take at most 45";
  EXPECT_LE(thorns.size(), 10u) << "without a combat sheet at most ten chips";

  // The figures are given by position: life steal, mana leech, healing received, stun resistance.
  // The chips below follow the same order.
  in.sheet = CharacterStatsInputs::SheetFigures{12.5, 3, -12.5, 20};
  const auto chips = characterVitalsChips(in);
  // The sheet's chips are appended whole and drop none of the earlier ones, so the limit of ten
  // does not hold once a sheet is present.
  ASSERT_EQ(chips.size(), thorns.size() + 4);
  const std::pair<const char*, const char*> tail[] = {
      {"Life Steal", "12.5%"}, {"Mana Leech", "3%"}, {"Healing Received", "-12.5%"}, {"Stun Resistance", "20%"}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(chips[thorns.size() + i].label, tail[i].first);
    EXPECT_EQ(chips[thorns.size() + i].value, tail[i].second);
  }
}

// The standing and its countdown: peaceful without attacks; hostile after a
// kill, counting down each second while the line shows.
TEST(CharacterStatsTab, ReputationCountsDownAndTheChronicleButtonOpens) {
  EXPECT_EQ(reputationName(PlayerReputation::neutral), "Neutral");
  EXPECT_EQ(chronicleButtonText(3, 12), "Chronicle  ·  3 / 12 chapters");
  StatsHost h;
  // A reference into the host, so that moving it also moves the time the mounted tab reads.
  int64_t& nowMs = h.nowMs;
  const int& opened = h.opened;
  h.in.chronicleDone = 2;
  h.in.chronicleTotal = 9;
  {
    // This tester ends with the block, before the kill time is set, so the second one mounts a new
    // tab on the changed inputs.
    Tester t({548, 900});
    t.mount(h.view());
    t.pump();
    EXPECT_EQ(t.textOf(find::byKey("character-reputation")), "Peaceful");
    EXPECT_EQ(t.textOf(find::byKey("character-reputation-next")), "Highest standing");
    EXPECT_EQ(t.textOf(find::byKey("character-chronicle")), "Chronicle  ·  2 / 9 chapters");
    t.tap(find::byKey("character-chronicle"));
    EXPECT_EQ(opened, 1);
  }
  // Killed a player three hours ago: hostile, 9 h to Neutral.
  h.in.lastPlayerKillAt = codec::WireTime::fromEpochMs(nowMs - 3 * 3600 * 1000);
  Tester t({548, 900});
  t.mount(h.view());
  t.pump();
  EXPECT_EQ(t.textOf(find::byKey("character-reputation")), "Hostile");
  EXPECT_EQ(t.textOf(find::byKey("character-reputation-next")), "9h until Neutral");
  // 61 s off 9 h leaves 8 h 58 min 59 s, and the line drops the seconds. The pumped second only
  // fires the tab's own tick, which then reads the host's clock again.
  nowMs += 61'000;
  t.pump(engine::milliseconds(1000));
  EXPECT_EQ(t.textOf(find::byKey("character-reputation-next")), "8h 58m until Neutral") << "the line ticks each second";
}

TEST(CharacterStatsTab, RebirthNeedsTwoTapsWithinSixSeconds) {
  StatsHost h;
  // Without rebirths the cap is 300, which the host's level just meets, so the button takes taps.
  h.in.rebirths = 0;
  Tester t({548, 900});
  t.mount(h.view());
  t.pumpFor(engine::milliseconds(300));
  EXPECT_FALSE(t.exists(find::byKey("character-rebirth-offer")));
  // 5 seconds apart: one intent, and the button disarms.
  t.tap(find::byKey("character-rebirth"));
  t.pumpFor(engine::milliseconds(100));
  EXPECT_TRUE(t.exists(find::byKey("character-rebirth-offer"))) << "armed shows the offer";
  shot(t, "rebirth_armed");
  // With the 100 ms above this makes 5 s since the first tap, inside the six.
  t.pumpFor(engine::milliseconds(4900));
  t.tap(find::byKey("character-rebirth"));
  t.pumpFor(engine::milliseconds(100));
  EXPECT_EQ(h.sent, 1);
  EXPECT_FALSE(t.exists(find::byKey("character-rebirth-offer")));
  // 7 seconds apart: the first arming ran out, so the second tap arms again.
  t.tap(find::byKey("character-rebirth"));
  t.pumpFor(engine::milliseconds(7000));
  EXPECT_FALSE(t.exists(find::byKey("character-rebirth-offer"))) << "the arming runs out";
  t.tap(find::byKey("character-rebirth"));
  t.pumpFor(engine::milliseconds(100));
  // Still the one intent from the first pair: the late tap armed the button and sent nothing.
  EXPECT_EQ(h.sent, 1);
  EXPECT_TRUE(t.exists(find::byKey("character-rebirth-offer")));

  // Below the cap the button takes no taps.
  StatsHost low;
  low.in.level = 299;
  low.in.rebirths = 0;
  Tester t2({548, 900});
  t2.mount(low.view());
  t2.pumpFor(engine::milliseconds(300));
  t2.tap(find::byKey("character-rebirth"));
  t2.pumpFor(engine::milliseconds(100));
  EXPECT_FALSE(t2.exists(find::byKey("character-rebirth-offer")));
  EXPECT_EQ(low.sent, 0);
}

// The selection outlives the tab and notifies only when it changes; only a
// learning event counts for the flash; a reset clears the selection.
TEST(SkillTreeState, TheSelectionAndTheLearnCountOutliveTheTab) {
  // One object for the whole process, so whatever an earlier test left behind has to go first.
  SkillTreeState& s = skillTreeState();
  s.resetForTest();
  int notified = 0;
  const auto id = s.addListener([&] { ++notified; });
  s.select(std::nullopt);
  EXPECT_EQ(notified, 0) << "nothing selected stays so quietly";
  s.select("ice_root");
  s.select("ice_root");
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(s.selectedNodeId, std::optional<std::string>("ice_root"));
  s.applyEvent("Not enough points.", false);
  EXPECT_EQ(s.learnSerial, 0) << "a refusal learns nothing";
  EXPECT_FALSE(s.lastLearnedNodeId);
  // The third argument names the learned node, and it is what makes an event a learning one; the
  // message is empty here because nothing was refused.
  s.applyEvent("", false, "ice_root");
  s.applyEvent("", false, "frost_bite");
  EXPECT_EQ(s.learnSerial, 2);
  EXPECT_EQ(s.lastLearnedNodeId, std::optional<std::string>("frost_bite"));
  EXPECT_EQ(s.selectedNodeId, std::optional<std::string>("ice_root")) << "learning keeps the selection";
  s.applyEvent("", true);
  EXPECT_FALSE(s.selectedNodeId) << "a reset clears it";
  // The reset takes the selection but leaves the count, which only ever rises with learning.
  EXPECT_EQ(s.learnSerial, 2);
  // The listener holds a reference to the local counter and must be gone before that counter is.
  s.removeListener(id);
  s.resetForTest();
}

}  // namespace stats_tab_test

#include "components/ui/ingame/ingame_states.h"
#include "components/ui/shell_services.h"
#include "sim/protocol/intent_combat.h"

namespace stats_tab_test {

TEST(SkillTreeState, ResetOfferOpensOnceAndEndsWithTheReset) {
  SkillTreeState& s = skillTreeState();
  s.resetForTest();
  int notified = 0;
  const auto id = s.addListener([&] { ++notified; });
  // Before the world binds nothing is sent and nothing is raised.
  s.confirmReset();
  s.reincarnate();
  s.closeReset();
  EXPECT_EQ(notified, 0) << "closing no offer says nothing";

  HeroIntentRecorder world;
  const std::vector<SimIntentPtr>& sent = world.sent;
  // The state only borrows the recorder, which has to stay alive for as long as anything is sent
  // through it.
  s.world = &world;
  s.confirmReset();
  EXPECT_TRUE(sent.empty()) << "no offer, no reset";
  s.openReset("npc_trainer", "");
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(s.resetNpcName, "");
  // Taking the request also clears it, so one offer opens the view once, however often it is
  // asked.
  EXPECT_TRUE(s.takeOpenRequest());
  EXPECT_FALSE(s.takeOpenRequest());
  s.confirmReset();
  ASSERT_EQ(sent.size(), 1u);
  auto reset = intentAs<ResetSkillTreeIntent>(sent[0]);
  ASSERT_TRUE(reset);
  EXPECT_EQ(reset->npcId, "npc_trainer");
  EXPECT_TRUE(s.resetNpcId) << "the offer waits for the answer";

  // The reset event settles the offer. Its message is empty, so the banner text checked below is
  // the state's own.
  s.applyEvent("", true);
  EXPECT_FALSE(s.resetNpcId);
  EXPECT_EQ(gameBannerState().message().value_or(""), "Your skills are unlearned. Every point is yours to spend again.");
  // Compared with the count just before, because the steps above have already notified several
  // times.
  const int before = notified;
  s.applyEvent("", false);
  EXPECT_EQ(notified, before + 1) << "every event notifies once";
  s.removeListener(id);
  s.resetForTest();
}

}  // namespace stats_tab_test
