/*
 * Runs the settings store against real preference files in a temporary directory: what a load
 * makes of missing, outdated, out-of-range or broken values, what a change writes, and when
 * listeners and the world hook are told. A case usually writes a file with store(), loads it with
 * open(), then inspects both the settings' fields and the preferences underneath, because a value
 * can be corrected in one and not yet in the other. Loading, writing and notifying depend on the
 * fixture's virtual executor, so cases must run it idle or end a frame before they look.
 */
#include "components/ui/game_ui_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;
using namespace vorthune;

namespace {

// Stores opened by a test share one prefs slot. Each open() replaces the Preferences an earlier
// store was given, so after a second open() the earlier store may be compared but no longer
// changed.
class SettingsTest : public ::testing::Test {
 protected:
  // The process id and the test name in the path keep tests that run side by side out of each
  // other's files.
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("settings-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = dir / "preferences.json";
    // The hooks belong to the process and not to one store, so each test starts from empty ones.
    GameUiSettings::hooks() = {};
  }
  void TearDown() override {
    // Writes still on their way are answered here: a test executor dropped
    // with their answers queued would leave the writing coroutines suspended.
    ex.runUntilIdle();
    // A test may have put the address of one of its locals here, which must not be reached by the
    // next test.
    GameUiSettings::hooks() = {};
    fs::remove_all(dir);
  }

  // A store over the file as it is now.
  std::unique_ptr<GameUiSettings> open() {
    prefs = std::make_unique<engine::Preferences>(file);
    auto s = std::make_unique<GameUiSettings>(
        [this] { return engine::Future<engine::Preferences*>::value(prefs.get()); });
    // The load finishes on the executor; before this the fields need not reflect the file.
    ex.runUntilIdle();
    EXPECT_TRUE(s->settingsReady().isReady());
    // Lets a notification left from loading go out now, so that a listener added later counts only
    // the test's own changes.
    frame();
    return s;
  }
  void store(const std::string& json) { std::ofstream(file) << json; }
  std::string fileText() {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void frame() {
    frameTime += engine::milliseconds(16);
    // Change notifications wait for the end of a frame, so running the executor idle is not enough
    // to see them.
    ex.runPostFrameCallbacks(frameTime);
    ex.runUntilIdle();
  }

  fs::path dir, file;
  engine::VirtualExecutor ex;
  engine::Duration frameTime{0};
  // Owned by the fixture because the store gets only a raw pointer. It outlives the stores local
  // to a test, so writes still queued at TearDown find it in place.
  std::unique_ptr<engine::Preferences> prefs;
};

}  // namespace

TEST_F(SettingsTest, FreshInstallStoresOnlyTheSfxVolumeAndTheMarker) {
  auto s = open();
  EXPECT_EQ(prefs->getKeys(), (std::vector<std::string>{"audio_sfx_default_halved_v1", "audio_sfx_volume_v1"}));
  EXPECT_EQ(prefs->getInt("audio_sfx_volume_v1"), 5);
  EXPECT_EQ(prefs->getBool("audio_sfx_default_halved_v1"), true);
  EXPECT_EQ(s->sfxVolumePercent, 5);
  EXPECT_EQ(s->hudScalePercent, 100);
  EXPECT_EQ(s->mobileWalkControl, MobileWalkControl::arrows);
  EXPECT_EQ(s->scheme, ControlScheme::keyboard);
  EXPECT_FALSE(s->compactTopBar.has_value());
  // The two keys are written by the load itself, which does not count as a persist.
  EXPECT_EQ(s->persistCount(), 0);
}

TEST_F(SettingsTest, SfxMigrationHalvesAStored44Once) {
  // Without the marker a stored 44 is halved to 22, while 30 is kept. With the marker 44 is taken
  // as the player's own choice. A marker without a volume gives 22, but a volume of the wrong kind
  // without a marker gives 5, as on a fresh install.
  struct Case {
    const char* stored;
    int64_t loaded;
    int64_t storedAfter;
  } cases[] = {
      {R"({"audio_sfx_volume_v1":44})", 22, 22},
      {R"({"audio_sfx_volume_v1":44,"audio_sfx_default_halved_v1":true})", 44, 44},
      {R"({"audio_sfx_volume_v1":30})", 30, 30},
      {R"({"audio_sfx_default_halved_v1":true})", 22, 22},
      {R"({"audio_sfx_volume_v1":150})", 100, 150},  // corrected in memory, written at the next persist
      {R"({"audio_sfx_volume_v1":"loud"})", 5, 5},    // a value of another kind counts as missing
  };
  for (const auto& c : cases) {
    store(c.stored);
    auto s = open();
    EXPECT_EQ(s->sfxVolumePercent, c.loaded) << c.stored;
    EXPECT_EQ(prefs->getInt("audio_sfx_volume_v1"), c.storedAfter) << c.stored;
    EXPECT_EQ(prefs->getBool("audio_sfx_default_halved_v1"), true) << c.stored;
    // The migration runs once: a second start changes nothing.
    auto again = open();
    EXPECT_EQ(again->sfxVolumePercent, c.loaded) << c.stored;
  }
}

TEST_F(SettingsTest, StoredNumbersAreClampedAndSnappedOnLoad) {
  // Values go to the nearest step, with ties upward, and stay within the range. The HUD scale
  // moves in tens, so 74 gives 70 and 75 gives 80. The minimap moves in twenties, so 89 gives 80
  // and 90 gives 100. The zoom moves in fives, so 27 gives 25 and 28 gives 30. INT64_MIN must end
  // at the lower bound and not wrap around.
  struct Case {
    const char* key;
    int64_t stored;
    // A pointer to member lets one loop check a different setting in each row.
    int64_t GameUiSettings::*field;
    int64_t loaded;
  } cases[] = {
      {"ui_hud_scale_v1", 74, &GameUiSettings::hudScalePercent, 70},
      {"ui_hud_scale_v1", 75, &GameUiSettings::hudScalePercent, 80},
      {"ui_hud_scale_v1", 200, &GameUiSettings::hudScalePercent, 140},
      {"ui_status_scale_v2", 55, &GameUiSettings::statusScalePercent, 60},
      {"ui_minimap_size_v1", 89, &GameUiSettings::minimapSizePercent, 80},
      {"ui_minimap_size_v1", 90, &GameUiSettings::minimapSizePercent, 100},
      {"ui_minimap_size_v1", 250, &GameUiSettings::minimapSizePercent, 200},
      {"ui_view_zoom_v1", 13, &GameUiSettings::viewZoomPercent, 25},
      {"ui_view_zoom_v1", 27, &GameUiSettings::viewZoomPercent, 25},
      {"ui_view_zoom_v1", 28, &GameUiSettings::viewZoomPercent, 30},
      {"ui_view_zoom_v1", 198, &GameUiSettings::viewZoomPercent, 200},
      {"ui_view_zoom_v1", 201, &GameUiSettings::viewZoomPercent, 200},
      {"ui_view_zoom_v1", INT64_MIN, &GameUiSettings::viewZoomPercent, 25},
      {"ui_mobile_hotkey_spacing_v1", 9, &GameUiSettings::mobileHotkeySpacing, 4},
      {"ui_mobile_hotkey_spacing_v1", -3, &GameUiSettings::mobileHotkeySpacing, 0},
      {"ui_dungeon_depth_levels_v1", 1, &GameUiSettings::dungeonDepthLevels, 2},
      {"audio_music_volume_v1", 101, &GameUiSettings::musicVolumePercent, 100},
  };
  for (const auto& c : cases) {
    store("{\"" + std::string(c.key) + "\":" + std::to_string(c.stored) + "}");
    auto s = open();
    EXPECT_EQ((*s).*(c.field), c.loaded) << c.key << " " << c.stored;
  }
  store(R"({"ui_hud_scale_v1":"big","ui_mobile_walk_v1":"skates","ui_show_fps_v2":1,
            "ui_arena_pvp_forced_v1":true,"ui_pvp_enabled_v1":true,
            "ui_loot_filter_min_group_v1":99,"ui_loot_filter_excluded_wand_elements_v1":["water","ice","blood"],
            "ui_hud_layout_v1":"{\"walk_portrait\":[3,-4],\"actions_landscape\":[0,0],\"walk_landscape\":[1]}"})");
  auto s = open();
  // Each bad entry falls back on its own: text for a number, an unknown control name and a number
  // for a flag give defaults, while the other keys of the file still load.
  EXPECT_EQ(s->hudScalePercent, 100);
  EXPECT_EQ(s->mobileWalkControl, MobileWalkControl::arrows);
  EXPECT_FALSE(s->showFps);
  EXPECT_FALSE(s->pvpEnabled);  // an arena forced it; the forced flag stays
  EXPECT_TRUE(s->arenaPvpForced);
  // 99 is cut to the highest group, 10, and water is dropped from the elements that can be
  // excluded.
  EXPECT_EQ(s->lootFilter.minGroup, 10);
  EXPECT_EQ(s->lootFilter.excludedWandElements, (std::set<std::string>{"blood", "ice"}));
  // An offset of [0,0] is the same as none and [1] lacks its second number, so only the portrait
  // entry survives.
  EXPECT_EQ(s->hudLayout.offsets(), (std::map<std::string, HudOffset>{{"walk_portrait", {3, -4}}}));
}

namespace {
// Every number of a document, at any depth, is finite.
bool settingsNumbersFinite(const boost::json::value& v) {
  // Only a double can be infinite or NaN; integers, text, flags and null fall through to true.
  if (v.is_double()) return std::isfinite(v.get_double());
  if (const auto* o = v.if_object()) {
    for (const auto& [k, e] : *o)
      if (!settingsNumbersFinite(e)) return false;
  }
  if (const auto* a = v.if_array()) {
    for (const auto& e : *a)
      if (!settingsNumbersFinite(e)) return false;
  }
  return true;
}
}  // namespace

TEST_F(SettingsTest, HostileNumbersAreClampedDroppedOrRefusedAndNeverWrittenBack) {
  // How the store reads the stored token: the file refused whole (and kept
  // aside), the key dropped, or an integer it holds.
  enum class Read { fileRefused, dropped, integer };
  struct Case {
    const char* token;
    Read read;
    int64_t held;  // the integer held, for Read::integer
    int64_t hud, music;
  } cases[] = {
      {"NaN", Read::fileRefused, 0, 100, 70},  // not JSON at all
      {"1e400", Read::dropped, 0, 100, 70},    // read as infinity
      {"-1e400", Read::dropped, 0, 100, 70},
      {"0e400", Read::dropped, 0, 100, 70},  // read as NaN
      {"9223372036854775807", Read::integer, INT64_MAX, 140, 100},
      {"-9223372036854775808", Read::integer, INT64_MIN, 70, 0},
      {"9223372036854775808", Read::integer, INT64_MAX, 140, 100},  // 2^63 written whole: clamped on read
      {"9.223372036854775808e18", Read::dropped, 0, 100, 70},       // 2^63 as a real: not an integer setting
      {"\"7\"", Read::dropped, 0, 100, 70},                          // text where a number belongs
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    // Starts each token from an empty directory, so that a file set aside for an earlier token
    // cannot pass for this one's.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The same token goes under two keys with different ranges and defaults: INT64_MAX ends at 140
    // for the HUD and 100 for the music, a dropped one at 100 and 70. The flag in front shows
    // whether the rest of the file was read.
    const std::string stored = std::string(R"({"ui_show_fps_v2":true,"ui_hud_scale_v1":)") + c.token +
                               R"(,"audio_music_volume_v1":)" + c.token + "}";
    store(stored);
    testing::internal::CaptureStderr();
    auto s = open();
    testing::internal::GetCapturedStderr();
    switch (c.read) {
      case Read::fileRefused: {
        ASSERT_TRUE(prefs->quarantined());
        std::ifstream aside(*prefs->quarantined());
        // The copy set aside must match the stored text byte for byte, so nothing the player had
        // is lost.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), std::istreambuf_iterator<char>()), stored);
        EXPECT_FALSE(s->showFps);  // nothing of a refused file is read
        break;
      }
      case Read::dropped:
        EXPECT_FALSE(prefs->quarantined());
        EXPECT_FALSE(prefs->getInt("ui_hud_scale_v1"));
        EXPECT_TRUE(s->showFps);  // the other keys are kept
        break;
      case Read::integer:
        EXPECT_FALSE(prefs->quarantined());
        // The preferences still hold the raw integer here; the clamping happens in the settings
        // store above them.
        EXPECT_EQ(prefs->getInt("ui_hud_scale_v1"), c.held);
        EXPECT_TRUE(s->showFps);
        break;
    }
    EXPECT_EQ(s->hudScalePercent, c.hud);
    EXPECT_EQ(s->musicVolumePercent, c.music);

    // The next write holds only numbers, all finite, and reads back as loaded.
    s->setThreatZoomOut(!s->threatZoomOut);
    // Flipping an unrelated flag is a real change whatever was loaded, and a change writes all
    // settings, the two clamped ones included.
    ex.runUntilIdle();
    prefs->flush();
    const std::string written = fileText();
    boost::system::error_code ec;
    boost::json::value doc = boost::json::parse(written, ec);
    // A bare NaN would already fail this parse, since it is not JSON; the walk then checks the
    // numbers that did parse.
    ASSERT_FALSE(ec) << written;
    EXPECT_TRUE(settingsNumbersFinite(doc)) << written;
    auto again = open();
    EXPECT_FALSE(prefs->quarantined());
    EXPECT_EQ(again->hudScalePercent, c.hud);
    EXPECT_EQ(again->musicVolumePercent, c.music);
    // The raw value has now been replaced on disk by the clamped one, unlike right after the first
    // load.
    EXPECT_EQ(prefs->getInt("ui_hud_scale_v1"), c.hud);
  }
}

TEST_F(SettingsTest, EqualValuesNeitherNotifyNorWriteAndOneFrameGivesOneNotification) {
  auto s = open();
  int notified = 0;
  s->notifier().addListener([&] { ++notified; });
  std::string before = fileText();
  s->setShowFps(false);
  s->setHudScalePercent(104);  // snaps to the current 100
  s->setMobileWalkControl(MobileWalkControl::arrows);
  s->setLightingEffect(LightingEffect::fog, true);
  // Cleaning turns -5 into 0 and removes water, which leaves the filter already in place. Setters
  // must compare after cleaning, or this would count as a change.
  s->setLootFilter(LootFilterConfig::sanitize(-5, 0, true, true, true, {"water"}, false, false));
  // With nothing to write the returned future is ready at once, without a run of the executor.
  EXPECT_TRUE(s->setSidePanes(true).isReady());
  frame();
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(s->persistCount(), 0);
  EXPECT_EQ(fileText(), before);

  // Many changes in one frame: one notification after it.
  s->setShowFps(true);
  // Two steps of ten, from 100 to 120.
  s->adjustHudScale(2);
  s->setViewZoomPercent(140);
  s->setMusicVolumePercent(20);
  s->setScheme(ControlScheme::mobile);
  EXPECT_EQ(notified, 0);
  frame();
  EXPECT_EQ(notified, 1);
  frame();
  EXPECT_EQ(notified, 1);
  // The first notification must not use up the scheduling: a change in a later frame is announced
  // again.
  s->setShowFps(false);
  frame();
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(s->hudScalePercent, 120);

  // A volume setter with persist writes even without a change, and a change unmutes.
  int64_t persists = s->persistCount();
  s->setMusicVolumePercent(20);
  EXPECT_EQ(s->persistCount(), persists + 1);
  // Passing false changes the value in memory without a write.
  s->setSfxVolumePercent(9, false);
  EXPECT_EQ(s->persistCount(), persists + 1);
  s->setAudioMuted(true);
  s->setSfxVolumePercent(12);
  EXPECT_FALSE(s->audioMuted);
  // The executor has not run since the setter, so the value must reach the preferences within the
  // call itself.
  EXPECT_EQ(prefs->getInt("audio_sfx_volume_v1"), 12);
}

TEST_F(SettingsTest, EveryChangeWritesAllSettingsThatLoadBackTheSame) {
  auto s = open();
  s->setMobileWalkControl(MobileWalkControl::joystick);
  s->setCompactTopBar(true);
  s->setLightingEffect(LightingEffect::caveLight, false);
  s->setLootFilter(LootFilterConfig::sanitize(3, 2, false, true, true, {"fire", "death", "blood"}, true, false));
  s->setHudLayout(HudLayoutOffsets({{"actions_portrait", {1.5, 2}}}));
  s->setScheme(ControlScheme::mobile);  // lives for this run only
  ex.runUntilIdle();
  auto keys = prefs->getKeys();
  EXPECT_EQ(keys.size(), 46u);  // every setting, the marker, twelve lighting keys
  EXPECT_EQ(prefs->getString("ui_mobile_walk_v1"), "joystick");
  EXPECT_EQ(prefs->getStringList("ui_loot_filter_excluded_wand_elements_v1"),
            (std::vector<std::string>{"blood", "death", "fire"}));
  EXPECT_EQ(prefs->getBool("ui_lighting_cave_light_v1"), false);
  // Footsteps were never touched here; untouched settings are written with their current value
  // too.
  EXPECT_EQ(prefs->getBool("ui_lighting_footsteps_v1"), true);
  auto back = open();
  EXPECT_EQ(back->mobileWalkControl, MobileWalkControl::joystick);
  EXPECT_EQ(back->compactTopBar, true);
  EXPECT_FALSE(back->lightingEffectChoice(LightingEffect::caveLight));
  EXPECT_EQ(back->lootFilter, s->lootFilter);
  // Only fields of the old store are read at this point, as its preferences were replaced by the
  // second open().
  EXPECT_EQ(back->hudLayout, s->hudLayout);
  EXPECT_EQ(back->scheme, ControlScheme::keyboard);
  // Unsetting removes the key.
  back->setCompactTopBar(std::nullopt);
  ex.runUntilIdle();
  // The setting is optional, and a missing key is how "no choice made" is stored; writing false
  // instead would pin the bar to its full form.
  EXPECT_FALSE(prefs->containsKey("ui_compact_top_bar_v1"));
}

TEST_F(SettingsTest, ACorruptFileGivesDefaultsAndIsReplacedAtTheNextWrite) {
  // The text breaks off inside a key, as after an interrupted write, so the readable 120 in front
  // of the break is not used either.
  store(R"({"ui_hud_scale_v1": 120, "ui_show_fps)");
  testing::internal::CaptureStderr();
  auto s = open();
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("unreadable"), std::string::npos) << log;
  EXPECT_EQ(s->hudScalePercent, 100);
  EXPECT_TRUE(fs::exists(dir / "preferences.json.broken"));
  s->setShowFps(true);
  ex.runUntilIdle();
  // No temporary file may remain next to the finished one.
  EXPECT_FALSE(fs::exists(dir / "preferences.json.tmp"));
  // A second reader over the same path proves what is on disk and not just what the first one
  // holds in memory.
  engine::Preferences reread(file);
  EXPECT_FALSE(reread.quarantined().has_value());
  EXPECT_EQ(reread.getBool("ui_show_fps_v2"), true);
  EXPECT_EQ(reread.getInt("audio_sfx_volume_v1"), 5);
}

TEST_F(SettingsTest, ViewZoomPvpLightingAndDerivedValues) {
  store(R"({"ui_view_zoom_v1":40})");
  auto s = open();
  s->adjustViewZoom(-1, true);
  EXPECT_EQ(s->viewZoomPercent, 60);  // the online floor, not 35
  s->setViewZoomPercent(40);
  // Offline the same step goes from 40 to 35; online the result is lifted to 60.
  s->adjustViewZoom(-1, false);
  EXPECT_EQ(s->viewZoomPercent, 35);
  // The online floor applies to the value handed out, while the stored 35 stays for offline play.
  EXPECT_EQ(s->effectiveViewZoomPercent(true), 60);

  // A world whose character is not there yet: clearing its walk throws.
  struct WorldRecorder : GameUiSettingsWorld {
    // The walk counter goes up before the throw, so a call is seen even though it fails.
    int disabled = 0, walkCleared = 0;
    std::vector<LootFilterConfig> seen;
    void pvpDisabled() override { ++disabled; }
    void clearWalkInput() override {
      ++walkCleared;
      throw std::logic_error("EquipmentStateManager.character used before world init");
    }
    void lootFilterChanged(const LootFilterConfig& c) override { seen.push_back(c); }
  } world;
  GameUiSettings::hooks().world = &world;
  const int& disabled = world.disabled;
  const int& walkCleared = world.walkCleared;
  s->setPvpEnabled(true);
  s->setPvpEnabled(false);
  // Switching PvP on does not call the hook; only switching it off does.
  EXPECT_EQ(disabled, 1);
  s->leaveArenaPvp();  // nothing set: nothing happens
  // Set as plain fields, so the setters cannot call the hook and the next count belongs to
  // leaveArenaPvp alone.
  s->pvpEnabled = true;
  s->arenaPvpForced = true;
  s->leaveArenaPvp();
  EXPECT_EQ(disabled, 2);
  EXPECT_FALSE(s->pvpEnabled || s->arenaPvpForced);
  s->setScheme(ControlScheme::mobile);
  s->setMobileWalkControl(MobileWalkControl::joystick);  // a missing character is no error
  // The change of scheme and the change of control each clear the walk once, and the exception
  // from the hook stops neither.
  EXPECT_EQ(walkCleared, 2);
  EXPECT_FALSE(s->useWalkArrows());

  s->setLightingEffect(LightingEffect::water, false);
  s->setEnhancedLightning(false);
  // The master switch turns every effect off in use but leaves the single choices alone: fog is
  // still chosen, and only water was deselected.
  for (const auto& info : lightingEffects()) EXPECT_FALSE(s->lightingEffect(info.effect));
  EXPECT_TRUE(s->lightingEffectChoice(LightingEffect::fog));
  EXPECT_FALSE(s->lightingEffectChoice(LightingEffect::water));
  EXPECT_EQ(lightingEffects().size(), 12u);

  EXPECT_FALSE(s->compactTopBarFor());
  // Without a choice by the player the bar follows the room for the spells: compact when they do
  // not fit. An explicit choice wins even when they do.
  s->spellsFitRightPane = false;
  EXPECT_TRUE(s->compactTopBarFor());
  s->spellsFitRightPane = true;
  EXPECT_FALSE(s->compactTopBarFor());
  s->setCompactTopBar(true);
  EXPECT_TRUE(s->compactTopBarFor());

  s->setMobileHotkeySpacing(3);
  s->setHudScalePercent(120);
  // (60 + 242) * 1.2 = 362.4 and (60 + 100) * 1.2 = 192: the HUD scale multiplies the fixed part
  // as well as the spacing.
  EXPECT_DOUBLE_EQ(s->mobileHotkeyClusterSize(), (3 * 20 + 242) * 1.2);
  EXPECT_DOUBLE_EQ(s->mobileHotkeyArcRadius(), (3 * 20 + 100) * 1.2);

  const std::vector<LootFilterConfig>& seen = world.seen;
  // 12 and 9 are cut to 10 and 7, and the unknown element "mud" is dropped from the second filter.
  // Both are therefore equal, and the world hears of the first only.
  s->setLootFilter(LootFilterConfig::sanitize(12, 9, true, true, true, {}, false, false));
  s->setLootFilter(LootFilterConfig::sanitize(10, 7, true, true, true, {"mud"}, false, false));  // equal once clean
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].minGroup, 10);
  EXPECT_EQ(seen[0].minMaterialTier, 7);
}

TEST_F(SettingsTest, TheProcessWideStoreLoadsOnFirstUse) {
  store(R"({"ui_hud_scale_v1":130})");
  prefs = std::make_unique<engine::Preferences>(file);
  // The loader captures the fixture, so the process-wide store must not keep it past this test;
  // the second reset below replaces it.
  resetGameUiSettings([this] { return engine::Future<engine::Preferences*>::value(prefs.get()); });
  ex.runUntilIdle();
  EXPECT_EQ(gameUiSettings().hudScalePercent, 130);
  EXPECT_TRUE(gameUiSettings().settingsReady().isReady());
  resetGameUiSettings([] { return engine::Future<engine::Preferences*>::error(std::make_exception_ptr(std::runtime_error("none"))); });
  testing::internal::CaptureStderr();
  ex.runUntilIdle();
  testing::internal::GetCapturedStderr();
  // A failed load still completes the future, and without an error, so code waiting for the
  // settings goes on with the defaults.
  EXPECT_TRUE(gameUiSettings().settingsReady().isReady());
  EXPECT_FALSE(gameUiSettings().settingsReady().hasError());
  EXPECT_EQ(gameUiSettings().hudScalePercent, 100);
}
