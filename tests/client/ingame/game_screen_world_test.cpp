// The game screen over the real solo world of the bundle: the boot overlay
// through the load's stages until the world is ready, then the HUD around
// the start floor. Writes build/screenshots/ingame_world_boot_map.png and
// ingame_world_start_floor.png.
#include <gtest/gtest.h>

#include "components/ui/chat/chat_safety.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "assets/bundle_asset_source.h"
#include "client/map/map_render_scene.h"
#include "client/shell/shell_test_support.h"
#include "components/game/player/character.h"
#include "components/game/world/offscreen_threats.h"
#include "components/game/world/solo_play_page.h"
#include "components/game/world/solo_world.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/chat/chat_safety.h"
#include "components/ui/chat/chat_state.h"
#include "components/ui/game_boot_state.h"
#include "components/ui/minimap/hud_minimap.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/ingame/main_game_view.h"
#include "imports/asset_source.h"
#include "components/catalogs/creature_import.h"
#include "components/catalogs/dungeon_floors.h"
#include "components/game/creatures/creature_sheet_loader.h"
#include "ingame_test_support.h"
#include "assets/tile_set.h"
#include "platform/embed/plugins/secure_storage.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/store/preferences.h"
#include "save/local_stores.h"
#include "save/save_repository.h"
#include "save/save_session.h"
#include "sim/protocol/event_social.h"
#include "client/ingame/chat_safety_fake.h"

using namespace vorthune;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

// The bundle, whose tiles load only once the gate opens.
struct GatedTiles final : BundleSources {
  explicit GatedTiles(engine::Future<void> gate) : gate(std::move(gate)) {}
  engine::Future<std::shared_ptr<TileSet>> loadTileSet() override {
    co_await gate;
    co_return co_await BundleSources::loadTileSet();
  }
  engine::Future<void> gate;
};

// The bundle's catalogues and its creatures with their sheets, as the
// program loads them (the doll and monsters drawn, not placeholder boxes),
// for one test; the world leaves before its assets are put back.
struct BundleWorld {
  Tester& t;
  shelltest::FreshSettings settings;
  std::shared_ptr<AssetSource> previous;
  BundleWorld(Tester& tester, const std::filesystem::path& root) : t(tester) {
    ingametest::resetInGameStates();
    map_scene::loadBundle(t.executor(), root);
    previous = CatalogAssets::install(std::make_shared<BundleAssetSource>(engine::AssetBundle::root()));
    DungeonFloors::reset();
    CreatureImport::setImageLoader(std::make_shared<CreatureSheetLoader>());
    CreatureImport::reset();
  }
  ~BundleWorld() {
    t.mount(engine::ui::sizedBox(1, 1));
    t.executor().runUntilIdle();
    offscreenThreats().clear();
    DungeonFloors::reset();
    CreatureImport::setImageLoader(nullptr);
    CreatureImport::reset();
    CatalogAssets::install(previous);
    ingametest::resetInGameStates();
  }
};

TEST(GameScreenWorld, StartFloorUnderTheHud) {
  auto root = map_scene::bundleRoot();
  if (!root) GTEST_SKIP() << "no drawn bundle beside the test binary";
  Tester t({1920, 1080});
  BundleWorld bundle(t, *root);
  t.mount(shelltest::hostPage([] { return engine::ui::keyed("entry-page", engine::ui::text("entry")); }));
  GameScreenOptions o;
  o.characterName = "Mira";
  // The bundle is read at once here: the world's tiles wait for the test,
  // so that the overlay is seen in the middle of the load.
  engine::Completer<void> tilesGate;
  o.makeSession = [gate = tilesGate.future()] {
    SoloWorldOptions w;
    w.worldHour = [] { return 12.0; };
    w.sources = std::make_shared<GatedTiles>(gate);
    return std::make_unique<SoloGameSession>(gameUiSettings(), std::move(w));
  };
  // The details the boot overlay was given while the world loaded.
  std::vector<std::string> details;
  engine::ui::Subscription watch(&gameBootState(), [&] {
    const std::string& d = gameBootState().detail();
    if (!d.empty() && (details.empty() || details.back() != d)) details.push_back(d);
  });
  openGameScreen(t.find(find::byKey("entry-page")), o);
  t.pump();
  EXPECT_TRUE(gameBootState().active());
  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  for (int i = 0; i < 20; ++i) t.pump(engine::milliseconds(16));
  // The overlay itself shows the stage the load is in.
  EXPECT_TRUE(t.exists(find::byKey("game-boot-overlay")));
  EXPECT_TRUE(t.exists(find::textContaining("Building " + DungeonFloors::byId(101)->name)));
  EXPECT_TRUE(t.screenshot((dir / "ingame_world_boot_map.png").string()));
  tilesGate.complete();
  // Maps are parsed on the background worker: give it real time.
  for (int i = 0; i < 3000 && !equipmentStateManager().hudCharacter(); ++i) {
    t.pump(engine::milliseconds(16));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(equipmentStateManager().hudCharacter()) << "the world did not bind its hero";
  watch.cancel();
  std::vector<std::string> want;
  for (GameBootStage s : defaultGameBootPlan())
    want.push_back(s == GameBootStage::map ? "Building " + DungeonFloors::byId(101)->name + "\u2026"
                                            : gameBootStageLabel(s));
  EXPECT_EQ(std::vector<std::string>(details.begin() + 1, details.end()), want) << "after \"Preparing\u2026\"";
  EXPECT_EQ(details.front(), "Preparing\u2026");
  for (int i = 0; i < 10; ++i) t.pump(engine::milliseconds(16));
  EXPECT_FALSE(gameBootState().active());
  EXPECT_TRUE(t.exists(find::byKey("game-top-bar")));
  EXPECT_TRUE(t.exists(find::byKey("docked-right-pane")));
  EXPECT_TRUE(t.screenshot((dir / "ingame_world_start_floor.png").string()));
}

TEST(GameScreenWorld, AFailedAutosaveShowsALastingNoticeUntilTheNextGoodOne) {
  namespace fs = std::filesystem;
  auto root = map_scene::bundleRoot();
  if (!root) GTEST_SKIP() << "no drawn bundle beside the test binary";
  Tester t({1920, 1080});
  shelltest::FreshSettings settings;
  ingametest::resetInGameStates();
  map_scene::loadBundle(t.executor(), *root);
  auto previous = CatalogAssets::install(std::make_shared<BundleAssetSource>(engine::AssetBundle::root()));
  DungeonFloors::reset();
  // The character's stores over a file of the test's own.
  const fs::path dir = fs::temp_directory_path() / ("autosave-notice-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "prefs.json", good = dir / "prefs.good";
  engine::MemorySecureStorage keyring;
  auto prefs = std::make_unique<engine::Preferences>(file);
  HotbarLocalStore hotbars(*prefs);
  SaveRepository repo(*prefs, keyring, hotbars);
  ServerPlaySession marker;
  SaveSession session(repo, hotbars, marker);
  auto pumpUntil = [&](const std::function<bool()>& done, int rounds, engine::Duration frame) {
    for (int i = 0; i < rounds && !done(); ++i) {
      t.pump(frame);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  };
  auto mira = std::make_shared<CharacterSave>(CharacterSave::createNew("Mira", {}));
  auto started = session.start(mira);
  ASSERT_TRUE(pumpUntil([&] { return started.isReady(); }, 400, engine::milliseconds(16)));
  ASSERT_FALSE(started.hasError());

  t.mount(shelltest::hostPage([] { return engine::ui::keyed("entry-page", engine::ui::text("entry")); }));
  SoloWorld* world = nullptr;
  GameScreenOptions o;
  o.characterName = "Mira";
  o.persist = [&session] { return session.persist(); };
  o.makeSession = [&session, &world] {
    SoloWorldOptions w;
    w.worldHour = [] { return 12.0; };
    w.saveSession = &session;
    auto made = std::make_unique<SoloGameSession>(gameUiSettings(), std::move(w));
    world = made->solo.get();
    return made;
  };
  openGameScreen(t.find(find::byKey("entry-page")), o);
  ASSERT_TRUE(pumpUntil([&] { return equipmentStateManager().hudCharacter() && !gameBootState().active(); }, 3000,
                        engine::milliseconds(16)))
      << "the world did not bind its hero";
  ASSERT_TRUE(world);
  EXPECT_FALSE(t.exists(find::byKey("autosave-failed-notice")));

  // The file cannot be replaced (a folder stands where it was): the next
  // autosave fails, and the notice comes up and stays.
  fs::rename(file, good);
  fs::create_directory(file);
  const int64_t before = world->saves();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(pumpUntil([&] { return world->saves() > before && t.exists(find::byKey("autosave-failed-notice")); },
                        400, engine::milliseconds(250)));
  EXPECT_EQ(t.textOf(find::byKey("autosave-failed-notice")),
            "Autosave failed. Progress since the last save is not stored yet.");
  for (int i = 0; i < 20; ++i) t.pump(engine::milliseconds(16));
  EXPECT_TRUE(t.exists(find::byKey("autosave-failed-notice"))) << "the notice lasts";
  auto dirShots = fs::path(VORTHUNE_BUILD_DIR) / "screenshots";
  fs::create_directories(dirShots);
  EXPECT_TRUE(t.screenshot((dirShots / "ingame_autosave_failed_notice.png").string()));
  {
    // What was saved before is still there, whole.
    engine::Preferences kept(good);
    HotbarLocalStore keptBars(kept);
    SaveRepository keptRepo(kept, keyring, keptBars);
    auto listed = keptRepo.listSaves();
    ASSERT_TRUE(pumpUntil([&] { return listed.isReady(); }, 200, engine::milliseconds(16)));
    ASSERT_EQ(listed.get().size(), 1u);
    EXPECT_EQ(listed.get()[0].name, "Mira");
  }

  // The file can be written again: the next autosave goes through and takes the notice away.
  fs::remove(file);
  fs::rename(good, file);
  const int64_t failed = world->saves();
  ASSERT_TRUE(pumpUntil([&] { return world->saves() > failed && !t.exists(find::byKey("autosave-failed-notice")); },
                        400, engine::milliseconds(250)));
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(world->lastSaveError());

  t.mount(engine::ui::sizedBox(1, 1));  // the world leaves before its assets
  t.executor().runUntilIdle();
  session.clear();
  prefs->flush();
  {
    engine::Preferences reread(file);
    HotbarLocalStore rereadBars(reread);
    SaveRepository rereadRepo(reread, keyring, rereadBars);
    auto listed = rereadRepo.listSaves();
    ASSERT_TRUE(pumpUntil([&] { return listed.isReady(); }, 200, engine::milliseconds(16)));
    ASSERT_EQ(listed.get().size(), 1u);
    EXPECT_EQ(listed.get()[0].name, "Mira");
  }
  offscreenThreats().clear();
  DungeonFloors::reset();
  CatalogAssets::install(previous);
  ingametest::resetInGameStates();
  fs::remove_all(dir);
}

// "/spawn" typed into chat joins a bot beside the hero, the chat says so,
// and two bots, drawn as the other players are, spar. Writes
// build/screenshots/ingame_bots_sparring.png.
// The game screen of "Mira" over the solo world at noon, once its hero is
// bound (or the wait ran out).
// `world`, when given, is told the session's world.
void enterSoloWorld(Tester& t, SoloWorld** world = nullptr) {
  t.mount(shelltest::hostPage([] { return engine::ui::keyed("entry-page", engine::ui::text("entry")); }));
  GameScreenOptions o;
  o.characterName = "Mira";
  o.makeSession = [world] {
    SoloWorldOptions w;
    w.worldHour = [] { return 12.0; };
    auto session = std::make_unique<SoloGameSession>(gameUiSettings(), std::move(w));
    if (world) *world = session->solo.get();
    return session;
  };
  openGameScreen(t.find(find::byKey("entry-page")), o);
  // Maps are parsed on the background worker: give it real time.
  for (int i = 0; i < 3000 && !equipmentStateManager().hudCharacter(); ++i) {
    t.pump(engine::milliseconds(16));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST(GameScreenWorld, ChatSpawnedBotsSparBesideTheHero) {
  auto root = map_scene::bundleRoot();
  if (!root) GTEST_SKIP() << "no drawn bundle beside the test binary";
  Tester t({1280, 720});
  BundleWorld bundle(t, *root);
  enterSoloWorld(t);
  ASSERT_TRUE(equipmentStateManager().hudCharacter()) << "the world did not bind its hero";
  for (int i = 0; i < 10; ++i) t.pump(engine::milliseconds(16));

  chatState().sendRaw("/spawn tank 70 100 4");
  chatState().sendRaw("/spawn sword 70 100 4");
  for (int i = 0; i < 180; ++i) t.pump(engine::milliseconds(16));
  const auto lines = chatState().systemLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Spawned [Bot] Brawler"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Spawned [Bot] Swordsman"), lines.end());
  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(t.screenshot((dir / "ingame_bots_sparring.png").string()));

  chatState().sendRaw("/despawn");
  for (int i = 0; i < 5; ++i) t.pump(engine::milliseconds(16));
  EXPECT_EQ(chatState().systemLines().back(), "Despawned your virtual players");
}

// In solo, the HUD's minimap opens from its chip over the start floor and
// the chat, opened with Enter, takes a typed line: it shows in the list and
// as a bubble over the hero. Writes build/screenshots/ingame_chat_minimap.png.
TEST(GameScreenWorld, TheMinimapOpensFromItsChipAndTheChatTakesALine) {
  auto root = map_scene::bundleRoot();
  if (!root) GTEST_SKIP() << "no drawn bundle beside the test binary";
  Tester t({1280, 720});
  BundleWorld bundle(t, *root);
  minimapExpanded().setValue(false);
  gameUiSettings().setSidePanes(false);  // the HUD's own minimap, not the docked one
  enterSoloWorld(t);
  ASSERT_TRUE(equipmentStateManager().hudCharacter()) << "the world did not bind its hero";
  for (int i = 0; i < 30 && !t.exists(find::byKey("minimap-chip")); ++i) t.pump(engine::milliseconds(16));
  ASSERT_TRUE(t.exists(find::byKey("minimap-chip"))) << "the HUD minimap starts as its chip";
  t.tap(find::byKey("minimap-chip"));
  for (int i = 0; i < 10; ++i) t.pump(engine::milliseconds(16));
  ASSERT_TRUE(t.exists(find::byKey("hud-minimap-map")));
  EXPECT_DOUBLE_EQ(t.rectOf(find::byKey("hud-minimap-map")).width(),
                   hudMinimapSide(gameUiSettings().hudScalePercent, gameUiSettings().minimapSizePercent));

  t.pressKey(engine::ui::keys::enter.keyval);
  for (int i = 0; i < 5; ++i) t.pump(engine::milliseconds(16));
  ASSERT_TRUE(t.exists(find::byKey("chat-panel")));
  EXPECT_TRUE(chatState().inputFocus.hasFocus()) << "Enter shows the chat focused";
  t.typeText("hello");
  t.pressKey(engine::ui::keys::enter.keyval);
  for (int i = 0; i < 20; ++i) t.pump(engine::milliseconds(16));
  EXPECT_TRUE(t.exists(find::textContaining("says: hello")));
  EXPECT_NE(chatState().bubbles().aliveBubble("local"), nullptr) << "a bubble over the hero";
  // Alone in the solo world the line fell on no ears: the world says so,
  // with each channel's reach.
  EXPECT_TRUE(t.exists(find::textContaining("No one is near enough to hear you. Say reaches 4 tiles")));
  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(t.screenshot((dir / "ingame_chat_minimap.png").string()));

  // A signed-in player's first line asks the chat rules; Escape closes the
  // dialog, not the chat under it, and the line waits in the input.
  auto safety = std::make_unique<chattest::BoundChatSafety>();
  ChatSafetyAccount* screens = safety->before();
  ASSERT_TRUE(screens) << "the game screen bound no account for the chat";
  safety->account.dialog = [screens] { return screens->askTerms(); };
  t.typeText("rules first");
  t.pressKey(engine::ui::keys::enter.keyval);
  for (int i = 0; i < 10; ++i) t.pump(engine::milliseconds(16));
  ASSERT_TRUE(t.exists(find::text("I agree"))) << "the rules before the first line";
  t.pressKey(engine::ui::keys::escape.keyval);
  for (int i = 0; i < 20; ++i) t.pump(engine::milliseconds(16));
  EXPECT_FALSE(t.exists(find::text("I agree"))) << "Escape closes the dialog";
  EXPECT_TRUE(t.exists(find::byKey("chat-panel"))) << "and leaves the chat open";
  EXPECT_EQ(chatState().input.text(), "rules first");
  safety.reset();
  minimapExpanded().setValue(false);
  gameUiSettings().setSidePanes(true);
}

// A walk key held and let go while something over the game took the key's
// release (a card that opened mid-press): the hero stops where it would have
// stopped, rather than walking on until another key is pressed.
TEST(GameScreenWorld, AReleaseSomethingElseTookStillEndsTheHeldWalk) {
  auto root = map_scene::bundleRoot();
  if (!root) GTEST_SKIP() << "no drawn bundle beside the test binary";
  Tester t({1280, 720});
  BundleWorld bundle(t, *root);
  enterSoloWorld(t);
  ASSERT_TRUE(equipmentStateManager().hudCharacter()) << "the world did not bind its hero";
  for (int i = 0; i < 30; ++i) t.pump(engine::milliseconds(16));
  ASSERT_TRUE(chatState().ports.world);
  auto tileX = [] { return chatState().ports.world->sender().x / 16; };
  const double start = tileX();
  for (const uint32_t key : {uint32_t('d'), uint32_t('a')}) {
    const double before = tileX();
    t.sendKey(key, engine::KeyPhase::Down, std::string(1, char(key)));
    for (int i = 0; i < 22; ++i) t.pump(engine::milliseconds(16));  // a 0.35 s press
    const int swallow =
        t.root().focus().addGlobalHandler([](const engine::KeyEvent& e) { return e.phase == engine::KeyPhase::Up; });
    t.sendKey(key, engine::KeyPhase::Up, std::string(1, char(key)));
    t.root().focus().removeGlobalHandler(swallow);
    const double released = tileX();
    for (int i = 0; i < 190; ++i) t.pump(engine::milliseconds(16));  // three more seconds
    const double after = tileX();
    if (released == before) continue;  // a wall on that side: the other key walks
    EXPECT_LE(std::abs(after - released), 2.0) << "the walk went on " << after - released << " tiles after the release";
    return;
  }
  FAIL() << "the hero walked neither east nor west from tile " << start;
}

// A change of control scheme or of the touch walk control lets go of the
// walk the stick held, in the game as it is composed.
TEST(GameScreenWorld, ASchemeOrWalkControlChangeLetsGoOfTheStickWalk) {
  auto root = map_scene::bundleRoot();
  if (!root) GTEST_SKIP() << "no drawn bundle beside the test binary";
  Tester t({1280, 720});
  BundleWorld bundle(t, *root);
  SoloWorld* world = nullptr;
  enterSoloWorld(t, &world);
  ASSERT_TRUE(equipmentStateManager().hudCharacter()) << "the world did not bind its hero";
  ASSERT_TRUE(world && world->hero());
  Character* hero = world->hero();
  GameUiSettings& settings = gameUiSettings();
  settings.setMobileWalkControl(MobileWalkControl::arrows);
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"to the touch scheme", [&] { settings.setScheme(ControlScheme::mobile); }},
      {"to the stick", [&] { settings.setMobileWalkControl(MobileWalkControl::joystick); }},
      {"to the arrow pad", [&] { settings.setMobileWalkControl(MobileWalkControl::arrows); }},
      {"back to the keyboard", [&] { settings.setScheme(ControlScheme::keyboard); }},
  };
  for (const auto& [what, change] : changes) {
    hero->setJoystickDirection(1, 0);
    ASSERT_TRUE(hero->heldWalkDirection()) << what;
    change();
    EXPECT_FALSE(hero->heldWalkDirection()) << what;
  }
  hero->setJoystickDirection(0, 0);
}

// On the touch scheme, another player's line held down in the game's chat
// opens its sheet over the world: Copy takes the words alone, and Report
// without an account sign-in says so in the log. Writes
// build/screenshots/ingame_chat_line_sheet.png.
TEST(GameScreenWorld, ATouchLongPressOnAChatLineOpensItsSheet) {
  auto root = map_scene::bundleRoot();
  if (!root) GTEST_SKIP() << "no drawn bundle beside the test binary";
  Tester t({1280, 720});
  BundleWorld bundle(t, *root);
  gameUiSettings().setScheme(ControlScheme::mobile);
  enterSoloWorld(t);
  ASSERT_TRUE(equipmentStateManager().hudCharacter()) << "the world did not bind its hero";
  chatState().focusInput();
  ChatEvent e;
  e.actorId = "chr-ann";
  e.fromName = "Ann";
  e.text = "meet at the well";
  // Said beside the hero, on its floor.
  ASSERT_TRUE(chatState().ports.world);
  const ChatSenderContext here = chatState().ports.world->sender();
  e.floorId = here.floorId;
  e.x = here.x + 1;
  e.y = here.y;
  chatState().applySimChat(e);
  for (int i = 0; i < 20; ++i) t.pump(engine::milliseconds(16));
  ASSERT_TRUE(t.exists(find::text("Ann says: meet at the well")));

  GameClipboard::copy("");
  t.longPress(find::text("Ann says: meet at the well"));
  for (int i = 0; i < 20; ++i) t.pump(engine::milliseconds(16));
  ASSERT_TRUE(t.exists(find::byKey("chat-line-sheet")));
  EXPECT_TRUE(t.exists(find::text("Report Ann")));
  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(t.screenshot((dir / "ingame_chat_line_sheet.png").string()));
  t.tap(find::byKey("chat-copy"));
  for (int i = 0; i < 20; ++i) t.pump(engine::milliseconds(16));
  EXPECT_FALSE(t.exists(find::byKey("chat-line-sheet")));
  EXPECT_EQ(GameClipboard::lastCopied(), "meet at the well");

  t.longPress(find::text("Ann says: meet at the well"));
  for (int i = 0; i < 20; ++i) t.pump(engine::milliseconds(16));
  t.tap(find::byKey("chat-report"));
  for (int i = 0; i < 20; ++i) t.pump(engine::milliseconds(16));
  EXPECT_FALSE(t.exists(find::byKey("chat-line-sheet")));
  EXPECT_EQ(chatState().systemLines().back(), "Log in to report or block a player.");
  gameUiSettings().setScheme(ControlScheme::keyboard);
}

}  // namespace
