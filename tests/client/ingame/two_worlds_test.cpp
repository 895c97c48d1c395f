// Two visits to the game screen in one process, over the real solo world of
// the bundle: what the first world's play left in the client (a picked-up
// item in the bag, an open panel, a card on the screen, a hotbar binding,
// a target) goes with that world, and the second world starts from none of
// it. A reconnect tears a world down and builds the next this way.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "assets/bundle_asset_source.h"
#include "client/map/map_render_scene.h"
#include "client/shell/shell_test_support.h"
#include "components/catalogs/creature_import.h"
#include "components/catalogs/dungeon_floors.h"
#include "components/game/creatures/creature_sheet_loader.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "components/game/world/offscreen_threats.h"
#include "components/game/world/solo_play_page.h"
#include "components/game/world/solo_world.h"
#include "components/ui/action_bar/action_bar_state.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/game_boot_state.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/ingame/main_game_view.h"
#include "imports/asset_source.h"
#include "ingame_test_support.h"
#include "platform/runtime/asset_bundle.h"
#include "sim/client_runtime.h"
#include "sim/progression/character_progress.h"
#include "sim/protocol/intent_items.h"
#include "sim/world/headless_dungeon_state.h"

using namespace vorthune;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

constexpr int64_t kPickedAxe = 342;
constexpr int64_t kBoundSlot = 6;
constexpr int64_t kUnlockedSpell = 9001;

// The bundle loaded into a test host, with the creatures' looks; undone at the end.
struct BundleScreen {
  Tester t{{1600, 900}};
  shelltest::FreshSettings settings;
  std::shared_ptr<AssetSource> previousAssets;
  bool bundle = false;

  BundleScreen() {
    auto root = map_scene::bundleRoot();
    if (!root) return;
    bundle = true;
    ingametest::resetInGameStates();
    map_scene::loadBundle(t.executor(), *root);
    previousAssets = CatalogAssets::install(std::make_shared<BundleAssetSource>(engine::AssetBundle::root()));
    DungeonFloors::reset();
    CreatureImport::setImageLoader(std::make_shared<CreatureSheetLoader>());
    CreatureImport::reset();
  }
  ~BundleScreen() {
    if (!bundle) return;
    t.mount(engine::ui::sizedBox(1, 1));
    t.executor().runUntilIdle();
    offscreenThreats().clear();
    DungeonFloors::reset();
    CreatureImport::setImageLoader(nullptr);
    CreatureImport::reset();
    CatalogAssets::install(previousAssets);
    ingametest::resetInGameStates();
  }

  bool pumpUntil(const std::function<bool()>& done, int rounds = 3000) {
    for (int i = 0; i < rounds && !done(); ++i) {
      t.pump(engine::milliseconds(16));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }

  // Opens the game screen over a new solo world and waits for its hero.
  SoloWorld* enter() {
    t.mount(shelltest::hostPage([] { return engine::ui::keyed("entry-page", engine::ui::text("entry")); }));
    SoloWorld* world = nullptr;
    GameScreenOptions o;
    o.characterName = "Mira";
    o.makeSession = [&world] {
      SoloWorldOptions w;
      w.worldHour = [] { return 12.0; };
      auto made = std::make_unique<SoloGameSession>(gameUiSettings(), std::move(w));
      world = made->solo.get();
      return made;
    };
    openGameScreen(t.find(find::byKey("entry-page")), o);
    if (!pumpUntil([&] { return world && world->hero() && !gameBootState().active(); })) return nullptr;
    for (int i = 0; i < 5; ++i) t.pump(engine::milliseconds(16));
    return world;
  }

  // The screen and its world go, as on a leave or a lost connection.
  void leave() {
    t.mount(engine::ui::sizedBox(1, 1));
    t.executor().runUntilIdle();
  }

  int64_t bagCount(const Character& hero, int64_t classId) const {
    int64_t n = 0;
    for (const auto& i : hero.inventory.items)
      if (i && i->classId == classId) n += i->count();
    return n;
  }
};

TEST(TwoWorlds, NothingOfAWorldThatIsGoneIsSeenInTheNextOne) {
  BundleScreen s;
  if (!s.bundle) GTEST_SKIP() << "no drawn bundle beside the test binary";

  SoloWorld* first = s.enter();
  ASSERT_TRUE(first) << "the first world did not bind its hero";
  Character& hero = *first->hero();

  // Picked up into the bag: an axe on the hero's tile, taken through the world's door.
  items::GroundLootSnapshot axe;
  axe.lootKey = "two-worlds-axe";
  axe.floorId = first->floorId();
  axe.tileX = hero.gridPosition.x();
  axe.tileY = hero.gridPosition.y();
  axe.itemClassId = kPickedAxe;
  first->bridge()->world().state().placeLoot(axe);  // true only when it joins a pile there
  ASSERT_TRUE(first->bridge()->world().state().lootByKey(axe.lootKey));
  first->runtime()->submitIntent(makeIntent(PickupLootIntent{
      .actorId = "local", .tileX = axe.tileX, .tileY = axe.tileY, .lootKey = axe.lootKey}));
  ASSERT_TRUE(s.pumpUntil([&] { return s.bagCount(hero, kPickedAxe) == 1; }, 200));
  ASSERT_TRUE(equipmentStateManager().bound());
  EXPECT_EQ(&equipmentStateManager().character().inventory(), &hero.inventory);

  // A panel opened by the player and one opened by the world.
  s.t.pressKey('i', "i");
  s.t.pump(engine::milliseconds(16));
  ASSERT_TRUE(s.t.exists(find::byKey("panel-inventory")));
  stashOverlayState().open();
  s.t.pump(engine::milliseconds(16));
  ASSERT_TRUE(stashOverlayState().isOpen());

  // A card over the screen, a hotbar binding and a target.
  spellUnlockState().add(kUnlockedSpell);
  actionBarState().bindItem(kPickedAxe, kBoundSlot);
  ASSERT_TRUE(s.pumpUntil(
      [&] {
        if (!hero.target()) hero.targetNearestMonster();
        return hero.target() != nullptr;
      },
      600))
      << "no monster to target on the start floor";
  s.t.pump(engine::milliseconds(16));
  ASSERT_TRUE(s.t.exists(find::byKey("spell-unlock-overlay")));
  ASSERT_EQ(actionBarState().slots[kBoundSlot], std::optional<int64_t>(kPickedAxe));

  s.leave();
  // Between the worlds nothing of the first answers.
  EXPECT_FALSE(equipmentStateManager().bound());
  EXPECT_FALSE(equipmentStateManager().hudCharacter());
  EXPECT_FALSE(stashOverlayState().isOpen());
  EXPECT_TRUE(spellUnlockState().pending.empty());
  EXPECT_FALSE(actionBarState().slots[kBoundSlot]);

  SoloWorld* second = s.enter();
  ASSERT_TRUE(second) << "the second world did not bind its hero";
  Character& next = *second->hero();
  EXPECT_EQ(s.bagCount(next, kPickedAxe), 0) << "the first hero's pick-up";
  ASSERT_TRUE(equipmentStateManager().bound());
  EXPECT_EQ(&equipmentStateManager().character().inventory(), &next.inventory);
  EXPECT_FALSE(s.t.exists(find::byKey("panel-inventory")));
  EXPECT_FALSE(s.t.exists(find::byKey("panel-stash")));
  EXPECT_FALSE(stashOverlayState().isOpen());
  EXPECT_FALSE(s.t.exists(find::byKey("spell-unlock-overlay")));
  EXPECT_NE(actionBarState().slots[kBoundSlot], std::optional<int64_t>(kPickedAxe));
  EXPECT_EQ(next.target(), nullptr);
  s.leave();
}

// The experience strip of the second hero follows that hero: its level and
// its experience into the level as they change, not the first world's.
TEST(TwoWorlds, TheExperienceStripFollowsTheHeroOfTheWorldOnScreen) {
  BundleScreen s;
  if (!s.bundle) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(s.enter()) << "the first world did not bind its hero";
  s.leave();
  SoloWorld* second = s.enter();
  ASSERT_TRUE(second) << "the second world did not bind its hero";
  Character& hero = *second->hero();
  struct Case {
    int64_t level, into;
  };
  for (const Case c : {Case{4, 2}, Case{7, 2}, Case{7, 30}}) {
    // As the world's experience reaches the hero.
    hero.applyProgression(CharacterProgress::experienceForLevel(c.level) + c.into);
    ASSERT_EQ(hero.level, c.level);
    s.t.pump(engine::milliseconds(16));
    const int64_t span =
        CharacterProgress::experienceForLevel(c.level + 1) - CharacterProgress::experienceForLevel(c.level);
    const std::string shown =
        "Lv " + std::to_string(c.level) + "  -  " + std::to_string(c.into) + "/" + std::to_string(span);
    EXPECT_TRUE(s.t.exists(find::textContaining(shown))) << shown;
  }
  s.leave();
}

}  // namespace
