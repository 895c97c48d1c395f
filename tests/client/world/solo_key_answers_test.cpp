// What a key press in the solo world answers, as the game screen binds the
// keys: R with no potion or at full health, Q with no loot beside the hero,
// and a spell slot pressed without reading its card: each tells what it did
// or why it did nothing, and a potion that would restore nothing is kept.
// And the settings sheet, opened in a fight, holds the solo world still; a
// bite on a hero with no target tells once how to take one.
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
    controls = std::make_unique<GameControlsMount>(r.solo(), noKeysHeld());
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
  // A monster of the start floor that bites (not the training doll).
  Monster* rat() {
    constexpr int64_t kTrainingDoll = 1267;
    if (!r.until([&] { return !r.liveMonsters().empty(); }, 120)) return nullptr;
    r.frames(2);
    Monster* found = nullptr;
    for (Monster* m : r.liveMonsters())
      if (m->netEntityId && m->creatureId != kTrainingDoll) found = m;
    return found;
  }
  // Such a monster, with the hero set on the tile beside it.
  Monster* ratBesideTheHero() {
    Monster* found = rat();
    if (found) r.solo().placeCharacterAt(found->gridPosition.x() - 1, found->gridPosition.y());
    return found;
  }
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

// Q takes the coins beside the hero; a pile two tiles off is out of the
// pull's reach, stays on the ground and the press says why.
TEST(SoloKeyAnswers, QPullsCoinsBesideTheHeroAndSaysWhyNotTwoTilesOff) {
  struct Case {
    int64_t tilesOff;
    bool taken;
  };
  for (const Case c : {Case{2, false}, Case{1, true}}) {
    SCOPED_TRACE(c.tilesOff);
    KeyRun k;
    if (!k.r.bundle) GTEST_SKIP() << "no drawn bundle";
    HeadlessDungeonState& state = k.r.solo().bridge()->world().state();
    const TileXY at = k.r.tile();
    items::CurrencyDrop coins;
    coins.count = 40;
    const items::GroundLootSnapshot pile =
        state.currencyDropSnapshot(coins, k.r.solo().floorId(), "pull-reach-gold", at.x + c.tilesOff, at.y);
    state.placeLoot(pile);
    ASSERT_TRUE(state.lootByKey("pull-reach-gold"));
    k.r.frames(10);
    const int64_t goldBefore = k.hero().gold;
    const auto from = k.mark();
    k.tapKey('q');
    k.r.frames(10);
    EXPECT_EQ(!state.lootByKey("pull-reach-gold"), c.taken);
    EXPECT_EQ(k.hero().gold, goldBefore + (c.taken ? pile.gold : 0));
    if (!c.taken) {
      EXPECT_GT(k.said(std::string(kNothingToPullText), from), 0);
    }
  }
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
  Monster* rat = k.ratBesideTheHero();
  ASSERT_TRUE(rat) << "the start floor is populated";
  Character& hero = k.hero();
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

// A rat bites the hero over and over. With no target the hero does not
// turn on it by itself, and the banner names the key once in the fight;
// with the rat as its target nothing is said.
TEST(SoloKeyAnswers, ABiteOnAHeroWithNoTargetTellsTheKeyOncePerFight) {
  for (const bool targeted : {false, true}) {
    SCOPED_TRACE(targeted);
    KeyRun k;
    if (!k.r.bundle) GTEST_SKIP() << "no drawn bundle";
    Monster* rat = k.ratBesideTheHero();
    ASSERT_TRUE(rat) << "the start floor is populated";
    Character& hero = k.hero();
    hero.setTarget(targeted ? rat : nullptr);
    const auto from = k.mark();
    // A hero that fights back may fell the rat after its first bite.
    for (int bite = 1; bite <= (targeted ? 1 : 3); ++bite) {
      SCOPED_TRACE(bite);
      hero.hitPoints = hero.maxHitPoints;
      const int64_t hp = hero.hitPoints;
      ASSERT_TRUE(k.r.until([&] { return hero.hitPoints < hp; }, 20 * 60)) << "the rat bites";
      k.r.frames(2);
      if (!targeted) {
        EXPECT_EQ(hero.target(), nullptr) << "a bite takes no target by itself";
      }
    }
    const auto shown = std::count(k.banners.begin() + std::ptrdiff_t(from.second), k.banners.end(),
                                  std::string(kBittenWithoutTargetBanner));
    EXPECT_EQ(shown, targeted ? 0 : 1) << "on the banner once";
  }
}

}  // namespace solo_key_answers_test
