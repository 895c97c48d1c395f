/*
 * Checks how combat skills gain levels and what those levels are worth. A skill's stored state is
 * its experience; the level is worked out from it by a search over the level costs, and
 * resistances and ratings come from the level. Saved maps go through a reader that also folds
 * older skill names into present ones. Grants from hits run through a world and its actor, and are
 * compared with the plain addition and with fresh worlds, because the amount is kept between hits.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <functional>
#include <limits>
#include <vector>

#include "imports/item_services.h"
#include "sim/progression/combat_skills.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {
namespace {

namespace bj = boost::json;
using S = CombatSkill;

ElementProgression read(const char* text) {
  // The parsed value has to stay alive during the call, as if_object returns a pointer into it, or
  // null when the text holds something other than an object.
  const bj::value v = bj::parse(text);
  return ElementProgression::fromJson(v.if_object());
}

TEST(CombatSkills, LevelCostsGrowAfterLevelTwenty) {
  struct Case {
    int64_t xp, level;
  };
  // Twenty levels at 175,000 make 3,500,000, and level 21 still costs the same. The next one costs
  // 176,480, so 3,851,479 is one point short of level 22.
  for (const Case& c : {Case{0, 0}, Case{-5, 0}, Case{174'999, 0}, Case{175'000, 1}, Case{3'500'000, 20},
                        Case{3'675'000, 21}, Case{3'851'479, 21}, Case{3'851'480, 22}, Case{1'072'825'720, 149},
                        Case{1'073'741'824, 149}}) {
    EXPECT_EQ(ElementProgression::levelFromXp(c.xp), c.level) << c.xp;
  }
  for (auto [level, start] : {std::pair<int64_t, int64_t>{0, 0}, {-3, 0}, {20, 3'500'000}, {50, 21'411'400},
                              {100, 265'370'400}, {149, 1'072'825'720}}) {
    EXPECT_EQ(ElementProgression::totalXpForLevel(level), start) << level;
    // Levels at or below zero all start at 0, so a start of 0 cannot give back -3.
    if (level > 0) {
      EXPECT_EQ(ElementProgression::levelFromXp(start), level);
    }
  }
  // Levels have no upper bound, and the biggest total stays a level, not an overflow.
  const int64_t top = ElementProgression::levelFromXp(INT64_MAX);
  EXPECT_GT(top, 200'000);
  EXPECT_LE(ElementProgression::totalXpForLevel(top), INT64_MAX);
  // The level after the highest reachable one has no start that fits, so its total is held at the
  // maximum and does not wrap to a negative number.
  EXPECT_EQ(ElementProgression::totalXpForLevel(top + 1), INT64_MAX);
  // A level plus the experience into it: 2 * 175,000 + 10. A negative remainder counts as zero.
  EXPECT_EQ(ElementProgression::developmentXp(2, 10), 350'010);
  EXPECT_EQ(ElementProgression::developmentXp(2, -10), 350'000);
}

// The level search starts from bounds the costs give: every level's first
// and last experience point must still land on that level, far and near.
TEST(CombatSkills, LevelSearchBoundsKeepEveryStartExact) {
  std::vector<int64_t> levels;
  for (int64_t l = 1; l <= 400; ++l) levels.push_back(l);
  // Beyond 400 the levels grow by about a tenth each time, which reaches far up the curve without
  // checking each level.
  for (int64_t l = 401; l < 300'000; l = l * 11 / 10 + 7) levels.push_back(l);
  for (int64_t level : levels) {
    const int64_t start = ElementProgression::totalXpForLevel(level);
    if (start == INT64_MAX) break;  // the search's cap: covered above
    EXPECT_EQ(ElementProgression::levelFromXp(start), level) << level;
    // One point below a start has to give the level before, which catches a search that ends one
    // level too high.
    EXPECT_EQ(ElementProgression::levelFromXp(start - 1), level - 1) << level;
  }
}

TEST(CombatSkills, ReadsSavedMapsWithTheirMigrations) {
  struct Case {
    const char* json;
    S skill;
    int64_t xp;
  };
  // A plain number is cut to a whole one and held at 1,073,741,824, while the map form adds its
  // level and xp and can reach the 64-bit maximum. Old names merge by addition, as staff 100 and
  // club 50 give club 150, but physicalDamage is used only where bareHanded is missing.
  const Case cases[] = {
      {R"({"fire": 500000})", S::fire, 500'000},
      {R"({"sword": {"xp": 10, "level": 2}})", S::sword, 350'010},
      {R"({"sword": {"xp": -5}})", S::sword, 0},
      {R"({"sword": "abc"})", S::sword, 0},
      {R"({"sword": 2e9})", S::sword, 1'073'741'824},
      {R"({"sword": 1e308})", S::sword, 1'073'741'824},
      {R"({"sword": -7})", S::sword, 0},
      {R"({"sword": 12.9})", S::sword, 12},
      {R"({"sword": {"xp": "x", "level": "y"}})", S::sword, 0},
      {R"({"sword": {"level": 1e300}})", S::sword, INT64_MAX},
      {R"({"physicalDamage": 200000})", S::bareHanded, 200'000},
      {R"({"physicalDamage": 200000, "bareHanded": 7})", S::bareHanded, 7},
      {R"({"staff": 100, "club": 50})", S::club, 150},
      {R"({"staff": 100, "club": 50})", S::staff, 0},
      {R"({"sword": 10, "sword2h": 5})", S::sword, 15},
      {R"({"axe2h": {"xp": 3}})", S::axe, 3},
      {R"({"unknown": 5, "fire": null})", S::fire, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.json).xpOf(c.skill), c.xp) << c.json;

  const ElementProgression fire = read(R"({"fire": 500000})");
  EXPECT_EQ(fire.levelOf(S::fire), 2);
  // Level 2 starts at 350,000, which leaves 150,000 of the 500,000.
  EXPECT_EQ(fire.xpIntoLevelOf(S::fire), 150'000);
  // A null pointer reads as no training at all; the cast gives it the type the reader expects.
  EXPECT_EQ(ElementProgression::fromJson(static_cast<const bj::object*>(nullptr)), ElementProgression{});
}

TEST(CombatSkills, WritesOnlyTrainedSkillsAndReadsThemBack) {
  ElementProgression p;
  p.setXp(S::dagger, 42);
  EXPECT_EQ(bj::serialize(p.toJson()), R"({"dagger":{"xp":42}})");
  EXPECT_TRUE(ElementProgression{}.toJson().empty());

  p.setXp(S::fire, 9'000'000'000);  // beyond the plain-number cap, kept by the map form
  p.setLevel(S::sword, 30);
  const bj::object written = p.toJson();
  // Equality covers every skill, so the written form may lose neither the large total nor the one
  // set through a level.
  EXPECT_EQ(ElementProgression::fromJson(&written), p);
}

TEST(CombatSkills, AddingExperienceCountsLevelsGained) {
  ElementProgression p;
  EXPECT_EQ(p.addXp(S::ice, 0), 0);
  EXPECT_EQ(p.addXp(S::ice, -100), 0);
  EXPECT_EQ(p.xpOf(S::ice), 0);
  EXPECT_EQ(p.addXp(S::ice, 174'999), 0);
  // The return value is the number of levels gained. This point completes 175,000; the next
  // addition makes 3,675,000, which is level 21, so 20 are gained.
  EXPECT_EQ(p.addXp(S::ice, 1), 1);
  EXPECT_EQ(p.addXp(S::ice, 3'500'000), 20);
  EXPECT_EQ(p.levelOf(S::ice), 21);
  p.setXp(S::ice, INT64_MAX - 1);
  p.addXp(S::ice, 100);
  EXPECT_EQ(p.xpOf(S::ice), INT64_MAX);  // saturates, never wraps
}

// A hit's grant adds its experience as addXp would, across a level's start,
// beyond the flat levels and up against the top, where it saturates.
TEST(CombatSkills, AHitsGrantAddsAsAddXpWould) {
  HeadlessDungeonState w;
  w.addActor(HeadlessActor("m", 100, 0, 0));
  HeadlessActor& a = *w.actorState("m");
  a.hunterClassId = "fireMage";
  // The first grant only measures the amount for these inputs, so the starts below hold whatever
  // the grant formula gives.
  w.grantCombatSkillXp("m", S::fire);
  const int64_t amount = a.combatSkills.xpOf(S::fire);
  ASSERT_GT(amount, 0);
  constexpr int64_t kTop = std::numeric_limits<int64_t>::max();
  // Each start puts the sum on an edge: exactly on level 1, one point short of it, across the
  // start of level 22, exactly at the 64-bit maximum, and past it.
  for (int64_t start : {int64_t(0), 175'000 - amount, 175'000 - amount - 1, int64_t(3'851'479), int64_t(1'072'825'720),
                        kTop - amount, kTop - amount + 1, kTop}) {
    a.combatSkills.setXp(S::fire, start);
    // A copy taken before the grant, so both additions begin from the same total.
    ElementProgression expected = a.combatSkills;
    expected.addXp(S::fire, amount);
    w.grantCombatSkillXp("m", S::fire);
    EXPECT_EQ(a.combatSkills.xpOf(S::fire), expected.xpOf(S::fire)) << start;
    EXPECT_EQ(a.combatSkills.levelOf(S::fire), expected.levelOf(S::fire)) << start;
  }
}

// The grant's amount is worked out once for a run of hits with the same
// inputs: a change of any input between two grants must give the amount a
// grant in a fresh world with that input gives.
TEST(CombatSkills, AGrantFollowsEachOfItsInputs) {
  struct Case {
    const char* what;
    std::function<void(HeadlessDungeonState&, HeadlessActor&)> change;
    // Fire unless a case says otherwise; only the "another skill" case sets it, as there the skill
    // itself is the changed input.
    CombatSkill skill = S::fire;
  };
  auto rates = [](double proficiency, int64_t xpMultiplier) {
    WorldRates::Parts p;
    p.proficiencyRate = proficiency;
    p.xpMultiplier = xpMultiplier;
    return WorldRates::sanitized(p);
  };
  const Case cases[] = {
      {"another class", [](auto&, HeadlessActor& a) { a.hunterClassId = "iceMage"; }},
      {"no class", [](auto&, HeadlessActor& a) { a.hunterClassId.reset(); }},
      {"another skill", [](auto&, auto&) {}, S::ice},
      {"the player's multiplier", [](auto&, HeadlessActor& a) { a.expMultiplier = 3; }},
      {"the world's bonus", [](HeadlessDungeonState& w, auto&) { w.xpBonusPercent = 40; }},
      {"the proficiency rate", [&](HeadlessDungeonState& w, auto&) { w.setWorldRates(rates(2.5, 1)); }},
      {"the world's multiplier", [&](HeadlessDungeonState& w, auto&) { w.setWorldRates(rates(1.0, 2)); }},
  };
  // Sets up the same starting point for each world, so the change under test is the only
  // difference. The returned actor lives inside w and must not outlast it.
  auto world = [](HeadlessDungeonState& w) -> HeadlessActor& {
    w.addActor(HeadlessActor("m", 100, 0, 0));
    HeadlessActor& a = *w.actorState("m");
    a.hunterClassId = "fireMage";
    return a;
  };
  for (const Case& c : cases) {
    HeadlessDungeonState w;
    HeadlessActor& a = world(w);
    // Makes the world work out an amount before the change; without it there would be nothing
    // outdated for the second grant to reuse.
    w.grantCombatSkillXp("m", S::fire);
    c.change(w, a);
    // The first grant already added fire experience, so only the difference belongs to the second
    // one.
    const int64_t before = a.combatSkills.xpOf(c.skill);
    w.grantCombatSkillXp("m", c.skill);
    const int64_t got = a.combatSkills.xpOf(c.skill) - before;
    // Another grant in between, so the fresh world works its amount out.
    HeadlessDungeonState other;
    world(other);
    // A different skill in a different world, so an amount shared between worlds could not serve
    // the fresh one either.
    other.grantCombatSkillXp("m", S::club);
    HeadlessDungeonState fresh;
    HeadlessActor& f = world(fresh);
    c.change(fresh, f);
    fresh.grantCombatSkillXp("m", c.skill);
    EXPECT_EQ(got, f.combatSkills.xpOf(c.skill)) << c.what;
  }
  // The changes are real: each gives another amount than the plain grant.
  HeadlessDungeonState plainWorld;
  HeadlessActor& plain = world(plainWorld);
  plainWorld.grantCombatSkillXp("m", S::fire);
  for (const Case& c : cases) {
    // The baseline holds fire experience only, so a case that trains ice has nothing to be
    // compared with here.
    if (c.skill != S::fire) continue;
    HeadlessDungeonState w;
    HeadlessActor& a = world(w);
    c.change(w, a);
    w.grantCombatSkillXp("m", S::fire);
    EXPECT_NE(a.combatSkills.xpOf(S::fire), plain.combatSkills.xpOf(S::fire)) << c.what;
  }
}

TEST(CombatSkills, ResistancesRatingsAndStrongestElement) {
  ElementProgression p;
  p.setLevel(S::fire, 10);
  p.setLevel(S::ice, 100);
  // Each level gives 0.3 percent, so fire has 3 of its own. It also gets half of the strongest
  // element's 30, which is 15, while ice as the strongest gets no such addition.
  EXPECT_DOUBLE_EQ(p.elementalResistancePercent(S::fire), 3 + 15);
  EXPECT_DOUBLE_EQ(p.elementalResistancePercent(S::ice), 30);
  EXPECT_DOUBLE_EQ(p.elementalResistancePercent(S::death), 15);  // untrained: half the strongest
  EXPECT_DOUBLE_EQ(p.elementalResistancePercent(S::sword), 0);

  ElementProgression master;
  master.setLevel(S::fire, 300);
  // 300 levels would give 90, but the limit is 75. The other elements get half of the limited
  // value, 37.5 and not 45.
  EXPECT_DOUBLE_EQ(master.elementalResistancePercent(S::fire), 75);
  EXPECT_DOUBLE_EQ(master.elementalResistancePercent(S::ice), 37.5);

  ElementProgression fighter;
  fighter.setLevel(S::club, 40);
  fighter.setLevel(S::sword, 10);
  EXPECT_EQ(fighter.highestWeaponSkillLevel(), 40);
  // Taken from the best weapon skill: 40 * 0.3 = 12. Level 400 below would give 120 and stops at
  // 75.
  EXPECT_DOUBLE_EQ(fighter.physicalResistancePercent(), 12);
  // Five points a level of the skill the weapon trains: a staff uses club, so 40 * 5, and a
  // two-handed sword uses sword, so 10 * 5. The wand goes with bareHanded, untrained here, and
  // gets 0.
  EXPECT_EQ(fighter.physicalOutgoingRating(WeaponFamily::staff), 200);
  EXPECT_EQ(fighter.physicalOutgoingRating(WeaponFamily::sword2h), 50);
  EXPECT_EQ(fighter.physicalOutgoingRating(WeaponFamily::wand), 0);
  fighter.setLevel(S::club, 400);
  EXPECT_DOUBLE_EQ(fighter.physicalResistancePercent(), 75);

  ElementProgression tie;
  tie.setLevel(S::ice, 5);
  tie.setLevel(S::fire, 5);
  // Ice was set first and fire still wins the tie, so the order of training does not decide.
  EXPECT_EQ(tie.highestElement(), DamageElement::fire);
  EXPECT_FALSE(fighter.highestElement());  // weapon skills never name an element
}

TEST(CombatSkills, AttacksTrainTheirSkill) {
  // A physical attack trains the skill of its weapon, with wands counted as bare hands. An
  // elemental attack trains its element whatever the weapon, as the ice hit with a sword shows.
  EXPECT_EQ(combat_skill::forAttack(DamageElement::physical, WeaponFamily::wand), S::bareHanded);
  EXPECT_EQ(combat_skill::forAttack(DamageElement::physical, WeaponFamily::axe2h), S::axe);
  EXPECT_EQ(combat_skill::forAttack(DamageElement::physical, WeaponFamily::staff), S::club);
  EXPECT_EQ(combat_skill::forAttack(DamageElement::ice, WeaponFamily::sword), S::ice);
  EXPECT_EQ(combat_skill::label(S::physicalDefense), "Defense");
  EXPECT_TRUE(combat_skill::isWeaponSkill(S::distance));
  // staff is still a skill value, but its saved experience is read into club, and it does not
  // count as a weapon skill.
  EXPECT_FALSE(combat_skill::isWeaponSkill(S::staff));
}

}  // namespace
}  // namespace vorthune
