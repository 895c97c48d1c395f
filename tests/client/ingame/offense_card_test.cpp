// The character's offense card (weapon skills and elements, offline and on
// a server, the doll step's arrow) and the cards' dismiss-on-any-input
// wrapper. Screenshots go to build/screenshots
// (offense_card_spotlight.png).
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
      {WeaponFamily::bareHanded, CombatSkill::bareHanded},
      {WeaponFamily::dagger, CombatSkill::dagger},
      {WeaponFamily::sword, CombatSkill::sword},
      {WeaponFamily::sword2h, CombatSkill::sword},
      {WeaponFamily::axe2h, CombatSkill::axe},
      {WeaponFamily::staff, CombatSkill::club},
      {WeaponFamily::distance, CombatSkill::distance},
      {WeaponFamily::wand, std::nullopt},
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
  in.skills.setLevel(CombatSkill::axe, 7);      // the local numbers are not used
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

  // The sheet as the client holds it from the server reads the same.
  NetCombatSheet held;
  held.physicalDamageRating = 42;
  held.elementProficiency = sheet.elementProficiency;
  held.proficiencyProgress = sheet.proficiencyProgress;
  const CombatSheetSnapshot fromServer = held.snapshot();
  in.sheet = &fromServer;
  EXPECT_EQ(CharacterOffense::maybeOf(in)->weapons, o->weapons);
  EXPECT_EQ(CharacterOffense::maybeOf(in)->elements, o->elements);

  in.heldFamily = WeaponFamily::wand;  // no weapon row on a server either
  EXPECT_TRUE(CharacterOffense::maybeOf(in)->weapons.empty());
}

// The element tiles share the card's width as the Stats tab's resistances
// do: two columns under 420, and a last odd tile takes the whole row.
TEST(OffenseCard, TheElementTilesShareTheCardsWidth) {
  ingametest::resetInGameStates();
  OffenseInputs in;
  in.skills.setLevel(CombatSkill::fire, 2);
  in.skills.setLevel(CombatSkill::ice, 2);
  in.skills.setLevel(CombatSkill::lightning, 2);
  const auto o = CharacterOffense::maybeOf(in, false);
  ASSERT_TRUE(o);
  ASSERT_EQ(o->elements.size(), 3u);
  Tester t({1280, 720});
  t.mount(
      engine::ui::align(engine::ui::Alignment::topLeft(), engine::ui::sizedBox(300, 400, characterOffenseCard(*o))));
  t.pump();
  const double inner = 300 - 24;
  const std::vector<double> want = statTileWidths(3, inner);
  ASSERT_EQ(want.size(), 3u);
  EXPECT_DOUBLE_EQ(want[0], (inner - 8) / 2);
  EXPECT_DOUBLE_EQ(want[2], inner);
  size_t i = 0;
  for (const OffenseElementRating& e : o->elements) {
    const auto r = t.rectOf(find::byKey("offense-element-" + std::string(damage_element::name(e.element))));
    EXPECT_NEAR(r.right - r.left, want[i], 0.5) << damage_element::name(e.element);
    ++i;
  }
  t.mount(engine::ui::sizedBox(1, 1));
  t.pump();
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

namespace {

// The notice wrapper of the cards: the first key-down anywhere or a tap
// anywhere on it dismisses, held keys once, and the key is never taken.
TEST(DismissOnAnyInput, AHeldKeyDismissesOnceAndStillReachesTheGame) {
  Tester t({400, 300});
  int dismissed = 0, gameKeys = 0;
  // The game's own handler, added before the notice: it must still see every key.
  int game = t.root().focus().addGlobalHandler([&](const engine::KeyEvent&) {
    ++gameKeys;
    return true;
  });
  t.mount(engine::ui::align(
      engine::ui::Alignment::topLeft(),
      engine::ui::keyed("notice", dismissOnAnyInput([&] { ++dismissed; }, engine::ui::sizedBox(200, 100)))));
  t.pump();
  EXPECT_TRUE(t.sendKey('w', engine::KeyPhase::Down, "w"));
  EXPECT_TRUE(t.sendKey('w', engine::KeyPhase::Repeat, "w"));
  EXPECT_TRUE(t.sendKey('w', engine::KeyPhase::Repeat, "w"));
  EXPECT_TRUE(t.sendKey('w', engine::KeyPhase::Up, "w"));
  EXPECT_EQ(dismissed, 1);
  EXPECT_EQ(gameKeys, 4);

  // A tap on its empty, unpainted area counts; one beside it does not.
  t.tapAt({100, 50});
  EXPECT_EQ(dismissed, 2);
  t.tapAt({300, 200});
  EXPECT_EQ(dismissed, 2);

  // Gone from the tree, it hears no more keys.
  t.mount(engine::ui::sizedBox(1, 1));
  t.pump();
  t.sendKey('w');
  EXPECT_EQ(dismissed, 2);
  EXPECT_EQ(gameKeys, 5);
  t.root().focus().removeGlobalHandler(game);
}

}  // namespace
