// The offense card: which ratings it lists offline and on a server, the
// progress of a combat skill, and the doll step's arrow under its first bar.
#include <gtest/gtest.h>

#include <filesystem>

#include "components/ui/character/offense_card.h"
#include "components/ui/ingame/doll_spotlight.h"
#include "components/ui/ingame/ingame_states.h"
#include "ingame_test_support.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"

using namespace vorthune;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

std::vector<CombatSkill> offenseWeaponSkillsOf(const CharacterOffense& o) {
  std::vector<CombatSkill> out;
  for (const auto& w : o.weapons) out.push_back(w.skill);
  return out;
}
std::vector<DamageElement> offenseElementsOf(const CharacterOffense& o) {
  std::vector<DamageElement> out;
  for (const auto& e : o.elements) out.push_back(e.element);
  return out;
}

TEST(OffenseCard, TheHeldWeaponShowsEvenUntrainedAndAWandShowsNone) {
  struct Row {
    WeaponFamily held;
    std::optional<CombatSkill> shown;
  };
  const Row rows[] = {
      {WeaponFamily::bareHanded, CombatSkill::bareHanded}, {WeaponFamily::dagger, CombatSkill::dagger},
      {WeaponFamily::sword, CombatSkill::sword},           {WeaponFamily::sword2h, CombatSkill::sword},
      {WeaponFamily::axe2h, CombatSkill::axe},             {WeaponFamily::staff, CombatSkill::club},
      {WeaponFamily::distance, CombatSkill::distance},     {WeaponFamily::wand, std::nullopt},
  };
  for (const Row& r : rows) EXPECT_EQ(weaponSkillShownFor(r.held), r.shown) << int(r.held);

  OffenseInputs in;
  in.heldFamily = WeaponFamily::sword;
  auto sword = CharacterOffense::maybeOf(in);
  ASSERT_TRUE(sword);
  ASSERT_EQ(sword->weapons.size(), 1u);
  EXPECT_EQ(sword->weapons[0], (OffenseWeaponRating{CombatSkill::sword, 0, 0.0}));
  EXPECT_TRUE(sword->elements.empty());

  // A wand with nothing trained and no element: no card at all.
  in.heldFamily = WeaponFamily::wand;
  EXPECT_FALSE(CharacterOffense::maybeOf(in));
  // A fire wand keeps its element at rating 0.
  in.attackElement = DamageElement::fire;
  auto wand = CharacterOffense::maybeOf(in);
  ASSERT_TRUE(wand);
  EXPECT_TRUE(wand->weapons.empty());
  EXPECT_EQ(offenseElementsOf(*wand), (std::vector<DamageElement>{DamageElement::fire}));
}

TEST(OffenseCard, OfflineListsEveryTrainedSkillInOrderAtFiveAPoint) {
  OffenseInputs in;
  in.heldFamily = WeaponFamily::distance;
  in.skills.setLevel(CombatSkill::axe, 3);
  in.skills.setLevel(CombatSkill::bareHanded, 1);
  in.skills.setLevel(CombatSkill::death, 2);
  in.skills.setLevel(CombatSkill::ice, 4);
  in.skills.setLevel(CombatSkill::physicalDefense, 9);  // not a weapon skill
  auto o = CharacterOffense::maybeOf(in);
  ASSERT_TRUE(o);
  EXPECT_EQ(offenseWeaponSkillsOf(*o),
            (std::vector<CombatSkill>{CombatSkill::bareHanded, CombatSkill::axe, CombatSkill::distance}));
  EXPECT_EQ(o->weapons[1].rating, 15);
  EXPECT_EQ(o->weapons[2].rating, 0);
  EXPECT_EQ(offenseElementsOf(*o), (std::vector<DamageElement>{DamageElement::ice, DamageElement::death}));
  EXPECT_EQ(o->elements[0].rating, 20);
}

TEST(OffenseCard, ProgressFollowsTheCombatSkillCurve) {
  ElementProgression p;
  p.setXp(CombatSkill::sword, 87500);  // half of the first level
  EXPECT_DOUBLE_EQ(combatSkillProgressFraction(p, CombatSkill::sword), 0.5);
  p.setLevel(CombatSkill::club, 25);
  p.setXp(CombatSkill::club, p.xpOf(CombatSkill::club) + 20000);
  ASSERT_EQ(p.levelOf(CombatSkill::club), 25);
  EXPECT_DOUBLE_EQ(combatSkillProgressFraction(p, CombatSkill::club), 20000.0 / (175000.0 + 1480.0 * 25));
  EXPECT_DOUBLE_EQ(combatSkillProgressFraction(p, CombatSkill::fire), 0.0);
}

TEST(OffenseCard, OnAServerOnlyTheSheetCounts) {
  OffenseInputs in;
  in.networked = true;
  in.heldFamily = WeaponFamily::axe;
  in.skills.setLevel(CombatSkill::axe, 7);  // the local numbers are not used
  EXPECT_FALSE(CharacterOffense::maybeOf(in));  // before the first sheet

  CombatSheetSnapshot sheet;
  sheet.physicalDamageRating = 42;
  sheet.elementProficiency = {{"earth", 10}, {"fire", 0}, {"physical", 99}};
  sheet.proficiencyProgress = {{"axe", 0.25}};
  in.sheet = &sheet;
  auto o = CharacterOffense::maybeOf(in);
  ASSERT_TRUE(o);
  ASSERT_EQ(o->weapons.size(), 1u);
  EXPECT_EQ(o->weapons[0], (OffenseWeaponRating{CombatSkill::axe, 42, 0.25}));
  EXPECT_EQ(offenseElementsOf(*o), (std::vector<DamageElement>{DamageElement::earth}));
  EXPECT_FALSE(o->elements[0].progress);  // no sheet entry: no bar value

  in.heldFamily = WeaponFamily::wand;  // no weapon row on a server either
  EXPECT_TRUE(CharacterOffense::maybeOf(in)->weapons.empty());
}

TEST(OffenseCard, TheDollStepPutsTheArrowUnderTheFirstBar) {
  ingametest::resetInGameStates();
  OffenseInputs in;
  in.heldFamily = WeaponFamily::sword;
  in.skills.setLevel(CombatSkill::fire, 2);
  const auto o = CharacterOffense::maybeOf(in, true);
  ASSERT_TRUE(o);
  Tester t({1280, 720});
  t.mount(engine::ui::align(engine::ui::Alignment::topLeft(),
                            engine::ui::sizedBox(300, 400, dollTutorialSpotlight(characterOffenseCard(*o)))));
  t.pump();
  t.pump();
  EXPECT_TRUE(t.exists(find::text("Offense")));
  EXPECT_TRUE(t.exists(find::text("+250 XP/hit")));
  EXPECT_TRUE(t.exists(find::byKey("offense-weapon-sword")));
  EXPECT_TRUE(t.exists(find::byKey("offense-element-fire")));
  EXPECT_TRUE(t.exists(find::text("Every hit on a Training Doll fills this bar. Tap anywhere to close.")));
  EXPECT_TRUE(dollTutorialState().link.hasTarget());
  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  t.screenshot((dir / "offense_card_spotlight.png").string());
  t.mount(engine::ui::sizedBox(1, 1));
  t.pump();
  ingametest::resetInGameStates();
}

}  // namespace
