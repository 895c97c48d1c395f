// What a key press in the solo world answers, as the game screen binds the
// keys: R with no potion or at full health, Q with no loot beside the hero,
// and a spell slot pressed without reading its card: each tells what it did
// or why it did nothing, and a potion that would restore nothing is kept.
// And the settings sheet, opened in a fight, holds the solo world still.
#include "solo_run.h"

#include "components/ui/action_bar/action_bar_state.h"
#include "components/ui/ingame/game_controls_mount.h"
#include "components/ui/shell_services.h"
#include "components/ui/settings_sheet.h"
#include "core/spell_ids.h"

namespace solo_key_answers_test {
using namespace solo_world_test;

constexpr int64_t kHealthPotion = 289;

struct KeyRun {
  SoloRun r;
  std::unique_ptr<GameControlsMount> controls;
  KeyRun() {
    if (!r.bundle) return;
    controls = std::make_unique<GameControlsMount>(r.solo(), noKeysHeld);
    potionCooldown() = ItemCooldown{};
    r.frames(2);
  }
  ~KeyRun() {
    controls.reset();
    potionCooldown() = ItemCooldown{};
  }
  Character& hero() { return r.hero(); }
  void tapKey(char c) {
    r.key(c, true);
    r.frames(1);
    r.key(c, false);
    r.frames(2);
  }
  // Every line said, in the chat's log or on the banner, in order.
  std::vector<std::string> banners;
  engine::ui::Subscription bannerSub{&gameBannerState().changes(), [this] {
                                       if (const auto& m = gameBannerState().message()) banners.push_back(*m);
                                     }};
  // How often a line was said since `from` (a `mark`); the hero's own
  // lines are said in both places.
  int64_t said(const std::string& line, std::pair<size_t, size_t> from) {
    const auto& chat = r.solo().chatLines();
    return std::count(chat.begin() + std::ptrdiff_t(std::min(from.first, chat.size())), chat.end(), line) +
           std::count(banners.begin() + std::ptrdiff_t(std::min(from.second, banners.size())), banners.end(), line);
  }
  std::pair<size_t, size_t> mark() { return {r.solo().chatLines().size(), banners.size()}; }
};

TEST(SoloKeyAnswers, RSaysWhyItDrankNothingAndKeepsThePotion) {
  KeyRun k;
  if (!k.r.bundle) GTEST_SKIP() << "no drawn bundle";
  Character& hero = k.hero();
  ASSERT_EQ(bagCount(hero, kHealthPotion), 0) << "a new hero carries no potion";
  auto from = k.mark();
  k.tapKey('r');
  EXPECT_GT(k.said("No health potion in your bag", from), 0);

  ItemFactory::Options two;
  two.count = 2;
  hero.inventory.addItem(ItemFactory::create(kHealthPotion, false, two));
  hero.hitPoints = hero.maxHitPoints;
  k.r.frames(2);
  from = k.mark();
  k.tapKey('r');
  k.r.frames(30);
  EXPECT_GT(k.said("Your health is full", from), 0);
  EXPECT_EQ(bagCount(hero, kHealthPotion), 2) << "kept";

  // Below full it drinks, as before.
  hero.hitPoints = hero.maxHitPoints / 2;
  k.r.frames(2);
  k.tapKey('r');
  EXPECT_TRUE(k.r.until([&] { return bagCount(hero, kHealthPotion) == 1; }, 30));
}

TEST(SoloKeyAnswers, QWithNoLootBesideTheHeroSaysSo) {
  KeyRun k;
  if (!k.r.bundle) GTEST_SKIP() << "no drawn bundle";
  const auto from = k.mark();
  k.tapKey('q');
  EXPECT_GT(k.said(std::string(kNothingToPullText), from), 0);
}

// The first cast of a spell from its slot names it; the next casts of the
// same spell do not say it again.
TEST(SoloKeyAnswers, ASpellSlotPressedBlindNamesWhatItCastOnce) {
  KeyRun k;
  if (!k.r.bundle) GTEST_SKIP() << "no drawn bundle";
  Character& hero = k.hero();
  ActionBarState& bar = actionBarState();
  bar.slots[0] = spell_ids::kLightHealing;
  const auto from = k.mark();
  for (int press = 1; press <= 2; ++press) {
    SCOPED_TRACE(press);
    hero.hitPoints = hero.maxHitPoints / 2;
    hero.mana = hero.maxMana;
    k.r.frames(2);
    const int64_t before = hero.hitPoints;
    k.tapKey('1');
    ASSERT_TRUE(k.r.until([&] { return hero.hitPoints > before; }, 60)) << "it healed";
    k.r.frames(10 * 60);  // past its cooldown
  }
  EXPECT_EQ(k.said("1: Light Healing", from), 1);
}

// A rat bites the hero; with the settings sheet open nothing moves (no
// bite, no step of the rat), and closed the fight goes on.
TEST(SoloKeyAnswers, TheSettingsSheetHoldsTheSoloWorldStill) {
  KeyRun k;
  if (!k.r.bundle) GTEST_SKIP() << "no drawn bundle";
  constexpr int64_t kTrainingDoll = 1267;
  ASSERT_TRUE(k.r.until([&] { return !k.r.liveMonsters().empty(); }, 120));
  k.r.frames(2);
  Monster* rat = nullptr;
  for (Monster* m : k.r.liveMonsters())
    if (m->netEntityId && m->creatureId != kTrainingDoll) rat = m;
  ASSERT_TRUE(rat) << "the start floor is populated";
  Character& hero = k.hero();
  k.r.solo().placeCharacterAt(rat->gridPosition.x() - 1, rat->gridPosition.y());
  hero.setTarget(rat);
  int64_t hp = hero.hitPoints;
  ASSERT_TRUE(k.r.until([&] { return hero.hitPoints < hp; }, 20 * 60)) << "the rat bites";
  hero.setTarget(nullptr);
  settingsSheetOpen = true;
  hp = hero.hitPoints;
  const Vector2 ratAt = rat->position;
  k.r.frames(10 * 60);
  EXPECT_EQ(hero.hitPoints, hp) << "no bite behind the sheet";
  EXPECT_EQ(rat->position, ratAt) << "the rat stands still";
  settingsSheetOpen = false;
  EXPECT_TRUE(k.r.until([&] { return hero.hitPoints < hp; }, 20 * 60)) << "the fight goes on";
}

}  // namespace solo_key_answers_test
