// The shared potion and rune cooldowns in the solo world as the game screen
// binds it: each ends two seconds after a use, so the next potion drinks and
// the next rune fires, and the action bar counts them down meanwhile.
#include "solo_run.h"

#include "components/catalogs/item_import.h"
#include "components/ui/action_bar/action_bar_state.h"
#include "components/ui/action_bar/action_bar_view_model.h"
#include "components/ui/arena/arena_panel.h"
#include "components/ui/ingame/game_controls_mount.h"

namespace solo_item_cooldowns_test {
using namespace solo_world_test;

constexpr int64_t kHealthPotion = 289;
constexpr int64_t kBloodRune = 8604;
constexpr int kFramesPerSecond = 60;

// The world as the game screen plays it: its controls mounted, both
// cooldowns idle, and the bar's redraws that the hero asks for counted.
// The bar the controls bound, with the redraws the hero asks of it counted.
struct CountedRedraws final : CharacterActionBarPort {
  CharacterActionBarPort* bar = nullptr;
  int count = 0;
  void pressSlot(int64_t slot, std::function<bool()> stillHeld) override { bar->pressSlot(slot, std::move(stillHeld)); }
  void endSlot(int64_t slot) override { bar->endSlot(slot); }
  void endAllSlots() override { bar->endAllSlots(); }
  void drinkPotion(character_rules::PotionKey key) override { bar->drinkPotion(key); }
  void redrawCooldowns() override {
    ++count;
    bar->redrawCooldowns();
  }
};

struct CooldownRun {
  SoloRun r;
  std::unique_ptr<GameControlsMount> controls;
  CountedRedraws counted;
  int& redraws = counted.count;
  CooldownRun() {
    if (!r.bundle) return;
    controls = std::make_unique<GameControlsMount>(r.solo(), noKeysHeld());
    potionCooldown() = ItemCooldown{};
    runeCooldown() = ItemCooldown{};
    counted.bar = r.hero().ports.actionBar;
    r.hero().ports.actionBar = &counted;
  }
  ~CooldownRun() {
    controls.reset();
    potionCooldown() = ItemCooldown{};
    runeCooldown() = ItemCooldown{};
  }
  void tapKey(char c) {
    r.key(c, true);
    r.frames(1);
    r.key(c, false);
  }
};

TEST(SoloItemCooldowns, TwoPotionsTwoSecondsApartBothDrinkAndTheBarCountsDown) {
  CooldownRun run;
  SoloRun& r = run.r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(r.solo().bootstrapped());
  Character& hero = r.hero();
  ItemFactory::Options three;
  three.count = 3;
  hero.inventory.addItem(ItemFactory::create(kHealthPotion, false, three));
  ASSERT_EQ(bagCount(hero, kHealthPotion), 3);
  const ControlsPort port = run.controls->controlsPort();
  auto potionSlot = [&] { return potionSlotFacts(actionBarState(), *port.facts, PotionCarryKind::health, "R"); };

  hero.hitPoints = hero.maxHitPoints / 4;
  run.tapKey('r');
  ASSERT_TRUE(r.until([&] { return bagCount(hero, kHealthPotion) == 2; }, 30)) << "the first potion drinks";
  EXPECT_GT(hero.hitPoints, hero.maxHitPoints / 4);
  ASSERT_GT(potionCooldown().remaining, 0);
  EXPECT_TRUE(potionSlot().cooling);
  EXPECT_FALSE(potionSlot().usable);
  EXPECT_GT(potionSlot().progress, 0);
  EXPECT_FALSE(potionSlot().number.empty()) << "the seconds left";

  // Inside the two seconds the key is refused.
  hero.hitPoints = hero.maxHitPoints / 4;
  run.tapKey('r');
  r.frames(10);
  EXPECT_EQ(bagCount(hero, kHealthPotion), 2);

  // The cooldown runs out on the hero's frames and the bar is told so on
  // the very frame it ends, and at most ten times a second before that.
  run.redraws = 0;
  int frames = 0, redrawsBeforeTheEnd = 0;
  while (potionCooldown().remaining > 0 && frames < 3 * kFramesPerSecond) {
    redrawsBeforeTheEnd = run.redraws;
    r.frames(1);
    ++frames;
  }
  ASSERT_EQ(potionCooldown().remaining, 0) << "the potion cooldown ends";
  EXPECT_EQ(run.redraws, redrawsBeforeTheEnd + 1) << "the last frame redraws the bar";
  EXPECT_GE(run.redraws, 10);
  EXPECT_LE(run.redraws, 2 * 10 + 1);
  EXPECT_FALSE(potionSlot().cooling);
  EXPECT_TRUE(potionSlot().usable);
  EXPECT_EQ(potionSlot().number, "2") << "the count again";

  // 2.1 s after the first, the second potion drinks.
  r.frames(2);
  run.tapKey('r');
  EXPECT_TRUE(r.until([&] { return bagCount(hero, kHealthPotion) == 1; }, 30)) << "the second potion drinks";
  EXPECT_GT(potionCooldown().remaining, 0);
}

// A potion on the bar: the R slot holds the bound one with its count, and a
// slot of the bar that holds a potion (as a saved bar may) names it as the
// catalogue does. A running arena match refuses both ("Cannot use potions
// in the arena", drawn dim) and the key drinks nothing until it ends.
TEST(SoloItemCooldowns, PotionsOnTheBarAreNamedAndWaitOutTheArena) {
  CooldownRun run;
  SoloRun& r = run.r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  Character& hero = r.hero();
  ItemFactory::Options three;
  three.count = 3;
  hero.inventory.addItem(ItemFactory::create(kHealthPotion, false, three));
  ActionBarState& bar = actionBarState();
  bar.bindItem(kHealthPotion, 0);  // a potion goes to its own slot
  bar.slots[4] = kHealthPotion;
  const ControlsPort port = run.controls->controlsPort();
  auto potion = [&] { return potionSlotFacts(bar, *port.facts, PotionCarryKind::health, "R"); };
  auto slot = [&] { return hotbarSlotFacts(bar, *port.facts, 4); };
  const std::string name = ItemImport::byId(kHealthPotion)->row.name;
  EXPECT_EQ(potion().tooltip, "Health potion (R)");
  EXPECT_EQ(potion().number, "3");
  EXPECT_TRUE(potion().usable);
  EXPECT_EQ(slot().tooltip.rfind(name, 0), 0u) << slot().tooltip;
  EXPECT_EQ(slot().tooltip.find("Item "), std::string::npos) << slot().tooltip;

  arenaTimerState().start(60);
  EXPECT_FALSE(potion().usable) << "dim in the arena";
  EXPECT_NE(slot().tooltip.find("\nCannot use potions in the arena"), std::string::npos) << slot().tooltip;
  hero.hitPoints = hero.maxHitPoints / 4;
  run.tapKey('r');
  r.frames(10);
  EXPECT_EQ(bagCount(hero, kHealthPotion), 3) << "no potion in the arena";

  arenaTimerState().clear();
  EXPECT_EQ(slot().tooltip.find("Cannot use potions in the arena"), std::string::npos);
  run.tapKey('r');
  EXPECT_TRUE(r.until([&] { return bagCount(hero, kHealthPotion) == 2; }, 30)) << "the match over, it drinks";
  EXPECT_TRUE(potion().cooling) << "and the slot sweeps";
  EXPECT_TRUE(slot().cooling);
  bar.clearSlot(4);
}

TEST(SoloItemCooldowns, TwoRunesTwoSecondsApartBothStrikeTheTarget) {
  CooldownRun run;
  SoloRun& r = run.r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(r.until([&] { return !r.liveMonsters().empty(); }, 120)) << "the start floor is populated";
  r.frames(2);
  Monster* rat = r.liveMonsters().front();
  ASSERT_TRUE(rat->netEntityId) << "the simulation knows the monster";
  Character& hero = r.hero();
  r.solo().placeCharacterAt(rat->gridPosition.x() - 2, rat->gridPosition.y());
  r.frames(1);
  hero.setTarget(rat);
  ItemFactory::Options three;
  three.count = 3;
  hero.inventory.addItem(ItemFactory::create(kBloodRune, false, three));
  ActionBarState& bar = actionBarState();
  bar.bindItem(kBloodRune, 3);
  const ControlsPort port = run.controls->controlsPort();
  auto runeSlot = [&] { return hotbarSlotFacts(bar, *port.facts, 3); };

  // Each rune the simulation accepts spends one unit of the stack.
  ASSERT_TRUE(bar.activateSlot(3)) << "the first rune flies";
  ASSERT_TRUE(r.until([&] { return bagCount(hero, kBloodRune) == 2; }, 30)) << "and strikes";
  EXPECT_TRUE(runeSlot().cooling);
  EXPECT_GT(runeSlot().progress, 0);
  EXPECT_FALSE(bar.activateSlot(3)) << "inside the two seconds";

  r.frames(int(2.1 * kFramesPerSecond));
  EXPECT_EQ(runeCooldown().remaining, 0);
  EXPECT_FALSE(runeSlot().cooling);
  ASSERT_FALSE(rat->dead()) << "the target still stands for the second rune";
  hero.setTarget(rat);
  EXPECT_TRUE(bar.activateSlot(3)) << "the second rune flies";
  EXPECT_TRUE(r.until([&] { return bagCount(hero, kBloodRune) == 1; }, 30)) << "and strikes";
  bar.clearSlot(3);
}

}  // namespace solo_item_cooldowns_test
