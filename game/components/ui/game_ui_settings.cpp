/*
 * Keeps the player's interface, PvP, audio and loot choices, reads them from the preferences at
 * construction and writes them back as they change. Saving goes through _persist, which has
 * stageAll offer the stored fields to helpers that skip what the store already holds, and then
 * commits once. Some changes also reach the running world through tellWorld, which does nothing
 * when no world is attached. gameUiSettings() makes the shared object on first use and
 * resetGameUiSettings replaces it; the audio adapter and the PvP reader look it up at each read,
 * so they follow a replacement. A new saved setting needs its key in both load and stageAll, or it
 * will not survive a restart.
 */
#include "components/ui/game_ui_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "audio/audio_boot.h"
#include "components/game/creatures/pvp_policy.h"

namespace vorthune {
namespace {

// These strings are the names under which values sit in the player's store. Changing one makes
// load miss the saved value and fall back to the default.
constexpr const char* kWalk = "ui_mobile_walk_v1";
constexpr const char* kSpacing = "ui_mobile_hotkey_spacing_v1";
constexpr const char* kHudScale = "ui_hud_scale_v1";
constexpr const char* kHudLayout = "ui_hud_layout_v1";
constexpr const char* kStatusScale = "ui_status_scale_v2";
constexpr const char* kMinimap = "ui_minimap_size_v1";
constexpr const char* kViewZoom = "ui_view_zoom_v1";
constexpr const char* kShowFps = "ui_show_fps_v2";
constexpr const char* kArrows = "ui_offscreen_attack_arrows_v1";
constexpr const char* kThreatZoom = "ui_threat_zoom_out_v2";
constexpr const char* kHideStatus = "ui_hide_status_bar_v1";
constexpr const char* kHideNav = "ui_hide_navigation_bar_v1";
constexpr const char* kCompactTop = "ui_compact_top_bar_v1";
constexpr const char* kTopCollapsed = "ui_top_bar_collapsed_v1";
constexpr const char* kSidePanes = "ui_side_panes_v1";
constexpr const char* kAllSpells = "ui_enable_all_spells_v1";
constexpr const char* kPvp = "ui_pvp_enabled_v1";
constexpr const char* kArenaPvp = "ui_arena_pvp_forced_v1";
constexpr const char* kGlow = "ui_show_enhance_glow_v1";
constexpr const char* kLighting = "ui_enhanced_lightning_v1";
constexpr const char* kDepth = "ui_dungeon_depth_levels_v1";
constexpr const char* kAutoFollow = "ui_auto_follow_on_attack_v1";
constexpr const char* kMusic = "audio_music_volume_v1";
constexpr const char* kSfx = "audio_sfx_volume_v1";
// Not a setting but a record that load has dealt with the old sound-effect default. Only load
// writes it; stageAll leaves it alone.
constexpr const char* kSfxMarker = "audio_sfx_default_halved_v1";
constexpr const char* kMutedKey = "audio_muted_v1";
constexpr const char* kLootGroup = "ui_loot_filter_min_group_v1";
constexpr const char* kLootTier = "ui_loot_filter_min_tier_v1";
constexpr const char* kLootConsumables = "ui_loot_filter_consumables_v1";
constexpr const char* kLootGold = "ui_loot_filter_gold_v1";
constexpr const char* kLootUniques = "ui_loot_filter_uniques_v1";
constexpr const char* kLootElements = "ui_loot_filter_excluded_wand_elements_v1";
constexpr const char* kLootRecipes = "ui_loot_filter_auto_read_recipes_v1";
constexpr const char* kLootSkipKnown = "ui_loot_filter_skip_known_recipes_v1";

// Builds the key from the effect's table entry, so daylight is stored as
// "ui_lighting_daylight_v1". Renaming a key in the table therefore drops the choice saved under
// the old one.
std::string lightingKey(LightingEffect e) { return "ui_lighting_" + std::string(infoOf(e).key) + "_v1"; }

// Tells the running world, if one is attached.
template <class Tell>
void tellWorld(Tell tell) {
  // The hook is read at each call, so a world may attach or detach between two changes. Whatever
  // the callback throws stops here, and the setter that called carries on with its remaining
  // steps.
  GameUiSettingsWorld* world = GameUiSettings::hooks().world;
  if (!world) return;
  try {
    tell(*world);
  } catch (...) {
    // No character yet: nothing to update.
  }
}

// Carries a failed commit out of _persist, so that whoever awaits the returned future sees the
// failure as an exception.
struct WriteFailed : std::runtime_error {
  WriteFailed() : std::runtime_error("could not write the settings") {}
};

// Each value is staged only when the store holds something else, so a change
// stages just what changed; one commit then writes them all at once.
void stageInt(engine::Preferences& p, const char* key, int64_t v) {
  // A key that is absent also differs from the value, so the first save writes defaults out as
  // well.
  if (p.getInt(key) != v) p.stage(key, v);
}
void stageBool(engine::Preferences& p, const char* key, bool v) {
  if (p.getBool(key) != v) p.stage(key, v);
}
void stageString(engine::Preferences& p, const char* key, const std::string& v) {
  if (p.getString(key) != v) p.stage(key, v);
}
// Lists compare element by element in order, so the same names in another order count as a change
// and are staged again.
void stageList(engine::Preferences& p, const char* key, std::vector<std::string> v) {
  if (p.getStringList(key) != v) p.stage(key, std::move(v));
}

// A local static is built on first call, which keeps it usable from other static initialisers. It
// stays empty until gameUiSettings() or resetGameUiSettings fills it.
std::unique_ptr<GameUiSettings>& slot() {
  static std::unique_ptr<GameUiSettings> s;
  return s;
}

}  // namespace

// Rows must stand in the order of the enum's values, because infoOf uses the value as an index. A
// new effect needs its row at the matching place; load and stageAll then pick it up by walking
// this table.
const std::array<LightingEffectInfo, kLightingEffectCount>& lightingEffects() {
  static const std::array<LightingEffectInfo, kLightingEffectCount> kAll = {{
      {LightingEffect::daylight, "daylight", "Sunlight",
       "Sun shafts, pollen, wind over the grass and dappled shade by day"},
      {LightingEffect::weather, "weather", "Weather", "Rain, snowstorms and lightning flashes in storms"},
      {LightingEffect::fog, "fog", "Fog", "Mist over Hallowmere and fog drifting through caves"},
      {LightingEffect::caveLight, "cave_light", "Cave light beams",
       "Light falling through cracks in cave ceilings, and dust in the air"},
      {LightingEffect::haunts, "haunts", "Hallowmere haunts",
       "Will-o'-the-wisps, blinking eyes, glowing lanterns and the turning lighthouse beam of Hallowmere"},
      {LightingEffect::wildlife, "wildlife", "Critters and wisps",
       "Birds, butterflies and small animals about the land, and wisps drifting at night"},
      {LightingEffect::colorGrade, "color_grade", "Colour grading and bloom",
       "A colour mood per biome, a soft glow round bright lights and darker screen edges"},
      {LightingEffect::impact, "impact", "Screen shake and hit flashes",
       "Shake on heavy hits and a flash and short freeze on your critical hits"},
      {LightingEffect::lowHealth, "low_health", "Low-health heartbeat",
       "The screen greys and its edges throb red when you are close to death"},
      {LightingEffect::water, "water", "Water ripples and reflections",
       "Rippling water that mirrors whoever stands beside it"},
      {LightingEffect::heatHaze, "heat_haze", "Desert heat haze", "Hot air rippling over Kemet's sands under the sun"},
      {LightingEffect::footsteps, "footsteps", "Footstep dust and splashes",
       "Dust, sand, snow, leaves or a splash kicked up by every step"},
  }};
  return kAll;
}

const LightingEffectInfo& infoOf(LightingEffect e) { return lightingEffects()[size_t(e)]; }

// Lives outside the settings object, so an attached world stays attached when resetGameUiSettings
// swaps the object.
GameUiSettings::Hooks& GameUiSettings::hooks() {
  static Hooks h;
  return h;
}

// Loading begins with construction and its future is kept in _ready. Until it finishes, the fields
// hold their defaults, so readers that need the saved values must wait for it.
GameUiSettings::GameUiSettings(PreferencesSource prefs) : _prefs(std::move(prefs)) { _ready = load(); }

// Rounds to the nearest step counted from min, not from zero. With min 50, max 150 and step 5, 87
// gives 37 / 5 = 7.4, rounds to 7 and becomes 85, while 88 gives 7.6 and becomes 90. The step must
// not be zero.
int64_t GameUiSettings::snap(int64_t value, int64_t min, int64_t max, int64_t step) {
  // Far-out stored numbers must not overflow on the way.
  value = std::clamp<int64_t>(value, -1000000000, 1000000000);
  double n = std::round(double(value - min) / double(step));
  // Clamping comes after rounding because rounding can pass a max that is off the grid: with min
  // 0, max 95 and step 10, 95 rounds up to 100 and is brought back to 95.
  return std::clamp<int64_t>(min + step * int64_t(n), min, max);
}

// Reads the store into the fields, bringing numbers into range on the way in. When the preferences
// cannot be had, p stays null, the defaults stand and the future still completes normally.
engine::Future<void> GameUiSettings::load() {
  engine::Preferences* p = nullptr;
  try {
    p = co_await _prefs();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "settings: preferences unavailable, using defaults (%s)\n", e.what());
  }
  if (p) {
    // Only the two known words change the control; a missing or unknown one leaves the default.
    if (auto s = p->getString(kWalk)) {
      if (*s == "joystick") mobileWalkControl = MobileWalkControl::joystick;
      else if (*s == "arrows") mobileWalkControl = MobileWalkControl::arrows;
    }
    // Out-of-range numbers are pulled to the nearest bound instead of being dropped, so a stored 9
    // becomes 4.
    if (auto v = p->getInt(kSpacing)) mobileHotkeySpacing = std::clamp<int64_t>(*v, 0, 4);
    if (auto v = p->getInt(kHudScale)) hudScalePercent = snapHudScale(*v);
    hudLayout = HudLayoutOffsets::fromJson(p->getString(kHudLayout));
    if (auto v = p->getInt(kStatusScale)) statusScalePercent = snapStatusScale(*v);
    if (auto v = p->getInt(kMinimap)) minimapSizePercent = snapMinimapSize(*v);
    if (auto v = p->getInt(kViewZoom)) viewZoomPercent = snapViewZoom(*v);
    showFps = p->getBool(kShowFps).value_or(false);
    offscreenAttackArrows = p->getBool(kArrows).value_or(true);
    threatZoomOut = p->getBool(kThreatZoom).value_or(false);
    hideStatusBar = p->getBool(kHideStatus).value_or(true);
    hideNavigationBar = p->getBool(kHideNav).value_or(true);
    // Kept as an optional on purpose: empty means the player has made no choice, and
    // compactTopBarFor then decides from the layout.
    compactTopBar = p->getBool(kCompactTop);
    topBarCollapsed = p->getBool(kTopCollapsed).value_or(false);
    sidePanes = p->getBool(kSidePanes).value_or(true);
    enableAllSpells = p->getBool(kAllSpells).value_or(false);
    pvpEnabled = p->getBool(kPvp).value_or(false);
    arenaPvpForced = p->getBool(kArenaPvp).value_or(false);
    // With both flags stored as true, the session starts with PvP off and the forced flag on.
    // forceArenaPvp returns early only when both are on, so it can still switch PvP on again.
    if (arenaPvpForced) pvpEnabled = false;  // the forced flag stays until the game releases it
    showEnhanceGlow = p->getBool(kGlow).value_or(true);
    enhancedLightning = p->getBool(kLighting).value_or(true);
    for (const auto& info : lightingEffects()) {
      lightingChoices[info.effect] = p->getBool(lightingKey(info.effect)).value_or(true);
    }
    if (auto v = p->getInt(kDepth)) dungeonDepthLevels = std::clamp<int64_t>(*v, 2, 10);
    autoFollowOnAttack = p->getBool(kAutoFollow).value_or(false);
    if (auto v = p->getInt(kMusic)) musicVolumePercent = std::clamp<int64_t>(*v, 0, 100);

    // The sound-effect default was halved once: a stored 44 from before becomes 22.
    std::optional<int64_t> rawSfx = p->getInt(kSfx);
    bool halved = p->getBool(kSfxMarker).value_or(false);
    // An absent volume becomes 22 if the marker is set and 5 if not, and is staged at once so that
    // the next start finds a stored number.
    if (!rawSfx) {
      sfxVolumePercent = halved ? 22 : 5;
      stageInt(*p, kSfx, sfxVolumePercent);
    } else {
      sfxVolumePercent = std::clamp<int64_t>(*rawSfx, 0, 100);
    }
    if (!halved) {
      // Tests the raw stored number, and only while the marker is missing. A 44 the player picks
      // after the marker is set therefore stays 44, and a stored 30 without the marker stays 30.
      if (rawSfx == 44) {
        sfxVolumePercent = 22;
        stageInt(*p, kSfx, 22);
      }
      // Staged for the same commit as the volume, so a later start does not halve a 44 again.
      stageBool(*p, kSfxMarker, true);
    }
    // Written off this thread; a failed write keeps the migration in memory,
    // goes out with the next change and is tried again at the next start.
    p->commit();

    audioMuted = p->getBool(kMutedKey).value_or(false);
    // The loot values go through sanitize together, as setLootFilter passes its input through
    // sanitized(), so the field holds a cleaned filter from either way in.
    lootFilter = LootFilterConfig::sanitize(
        p->getInt(kLootGroup).value_or(0), p->getInt(kLootTier).value_or(0),
        p->getBool(kLootConsumables).value_or(true), p->getBool(kLootGold).value_or(true),
        p->getBool(kLootUniques).value_or(true), p->getStringList(kLootElements).value_or(std::vector<std::string>{}),
        p->getBool(kLootRecipes).value_or(false), p->getBool(kLootSkipKnown).value_or(false));
  }
  // Stands outside the test for p, so listeners hear that loading is over even when only defaults
  // are in place.
  _notifier.notify();
}

// Saves the whole set of stored fields, not just the latest change. They are staged after the
// preferences arrive, so changes made during that wait go out too. Null preferences end the save
// quietly, without an error.
engine::Future<void> GameUiSettings::_persist() {
  ++_persistCount;
  engine::Preferences* p = co_await _prefs();
  if (!p) co_return;
  stageAll(*p);
  // Nothing after the write touches this object: the store of settings may be
  // gone by the time the disk answers.
  const bool written = co_await p->commit();
  if (!written) throw WriteFailed();
}

// The counterpart of load: every key here must carry the type and meaning that load expects. The
// control scheme is not among them and so lasts only as long as the object.
void GameUiSettings::stageAll(engine::Preferences& p) const {
  stageString(p, kWalk, mobileWalkControl == MobileWalkControl::joystick ? "joystick" : "arrows");
  stageInt(p, kSpacing, mobileHotkeySpacing);
  stageInt(p, kHudScale, hudScalePercent);
  stageString(p, kHudLayout, hudLayout.toJson());
  stageInt(p, kStatusScale, statusScalePercent);
  stageInt(p, kMinimap, minimapSizePercent);
  stageInt(p, kViewZoom, viewZoomPercent);
  stageBool(p, kShowFps, showFps);
  stageBool(p, kArrows, offscreenAttackArrows);
  stageBool(p, kThreatZoom, threatZoomOut);
  stageBool(p, kHideStatus, hideStatusBar);
  stageBool(p, kHideNav, hideNavigationBar);
  stageBool(p, kTopCollapsed, topBarCollapsed);
  stageBool(p, kSidePanes, sidePanes);
  // No choice is stored as no key. Writing false instead would turn "decide from the layout" into
  // a fixed choice at the next start.
  if (compactTopBar) stageBool(p, kCompactTop, *compactTopBar);
  else p.stageRemove(kCompactTop);
  stageBool(p, kAllSpells, enableAllSpells);
  stageBool(p, kPvp, pvpEnabled);
  stageBool(p, kArenaPvp, arenaPvpForced);
  stageBool(p, kGlow, showEnhanceGlow);
  stageBool(p, kLighting, enhancedLightning);
  for (const auto& info : lightingEffects()) {
    // Asks lightingEffectChoice and not the map, so an effect without an entry is saved as on.
    stageBool(p, lightingKey(info.effect).c_str(), lightingEffectChoice(info.effect));
  }
  stageInt(p, kDepth, dungeonDepthLevels);
  stageBool(p, kAutoFollow, autoFollowOnAttack);
  stageInt(p, kMusic, musicVolumePercent);
  stageInt(p, kSfx, sfxVolumePercent);
  stageBool(p, kMutedKey, audioMuted);
  stageInt(p, kLootGroup, lootFilter.minGroup);
  stageInt(p, kLootTier, lootFilter.minMaterialTier);
  stageBool(p, kLootConsumables, lootFilter.pickConsumables);
  stageBool(p, kLootGold, lootFilter.pickGold);
  stageBool(p, kLootUniques, lootFilter.pickUniques);
  stageList(p, kLootElements, std::vector<std::string>(lootFilter.excludedWandElements.begin(),
                                                       lootFilter.excludedWandElements.end()));
  stageBool(p, kLootRecipes, lootFilter.autoReadRecipes);
  stageBool(p, kLootSkipKnown, lootFilter.skipKnownRecipes);
}

void GameUiSettings::clearWalkInput() {
  tellWorld([](GameUiSettingsWorld& w) { w.clearWalkInput(); });
}

void GameUiSettings::setHudLayout(const HudLayoutOffsets& v) {
  if (hudLayout == v) return;
  hudLayout = v;
  changed();
}

// Listeners are told before the write starts, so the panel changes without waiting for the disk.
// An unchanged flag returns a finished future and writes nothing; otherwise the future fails if
// the commit does.
engine::Future<void> GameUiSettings::setFlagWithFuture(bool& field, bool v) {
  if (field == v) return engine::Future<void>::value();
  field = v;
  _notifier.notify();
  return _persist();
}

engine::Future<void> GameUiSettings::setSidePanes(bool v) { return setFlagWithFuture(sidePanes, v); }
engine::Future<void> GameUiSettings::setTopBarCollapsed(bool v) { return setFlagWithFuture(topBarCollapsed, v); }

// Passing an empty value hands the decision back to compactTopBarFor. Empty and false compare as
// different, so choosing false explicitly is a change and is saved.
engine::Future<void> GameUiSettings::setCompactTopBar(std::optional<bool> v) {
  if (compactTopBar == v) return engine::Future<void>::value();
  compactTopBar = v;
  _notifier.notify();
  return _persist();
}

void GameUiSettings::setMobileWalkControl(MobileWalkControl v) {
  if (mobileWalkControl == v) return;
  mobileWalkControl = v;
  // Input held on the old control would otherwise carry over to the new one, which may never send
  // its release.
  clearWalkInput();
  changed();
}

void GameUiSettings::setLightingEffect(LightingEffect e, bool v) {
  // An effect with no entry already counts as on, so switching it on changes nothing.
  if (lightingEffectChoice(e) == v) return;
  lightingChoices[e] = v;
  changed();
}

void GameUiSettings::setLootFilter(const LootFilterConfig& v) {
  // Cleaned before the comparison, so a filter that differs only in what cleaning removes is no
  // change. The world is later handed the stored, cleaned copy and not the caller's.
  LootFilterConfig clean = v.sanitized();
  if (clean == lootFilter) return;
  lootFilter = std::move(clean);
  changed();
  tellWorld([this](GameUiSettingsWorld& w) { w.lootFilterChanged(lootFilter); });
}

void GameUiSettings::setPvpEnabled(bool v) {
  if (pvpEnabled == v) return;
  pvpEnabled = v;
  // Only switching off is reported to the world. The field is already false by then, so a world
  // that reads the switch during the call sees the new state.
  if (!v) tellWorld([](GameUiSettingsWorld& w) { w.pvpDisabled(); });
  changed();
}

// Clears both flags, so PvP is off afterwards whichever of them was set.
void GameUiSettings::leaveArenaPvp() {
  if (!arenaPvpForced && !pvpEnabled) return;
  // Remembered before the flags are cleared, because the world is told only if PvP was really on.
  // After a restart with just the forced flag set, that flag is dropped without telling the world.
  bool wasEnabled = pvpEnabled;
  arenaPvpForced = false;
  pvpEnabled = false;
  if (wasEnabled) tellWorld([](GameUiSettingsWorld& w) { w.pvpDisabled(); });
  changed();
}

void GameUiSettings::forceArenaPvp() {
  if (arenaPvpForced && pvpEnabled) return;
  arenaPvpForced = true;
  pvpEnabled = true;
  changed();
}

// Counts from the zoom in effect, not the stored one, at five points a step. From an effective
// 100, steps of -2 ask for 90; if the minimum for this mode were 95, 95 would be set.
void GameUiSettings::adjustViewZoom(int64_t steps, bool online) {
  int64_t v = effectiveViewZoomPercent(online) + steps * 5;
  setViewZoomPercent(std::max(v, viewZoomMinFor(online)));
}

void GameUiSettings::setMobileHotkeySpacing(int64_t v) { setNumber(mobileHotkeySpacing, std::clamp<int64_t>(v, 0, 4)); }

// Moving a volume also lifts the mute, but setting the value it already has does not. Saving is
// separate from the change: a caller can pass persist as false for a run of values and then repeat
// the last one with true, which writes it although nothing differs. An input of 130 is held at
// 100.
void GameUiSettings::setVolume(int64_t& field, int64_t v, bool persist) {
  v = std::clamp<int64_t>(v, 0, 100);
  if (field != v) {
    field = v;
    audioMuted = false;
    _notifier.notify();
  }
  if (persist) _persist();
}

// Notifies without saving, since the scheme has no key in the store.
void GameUiSettings::setScheme(ControlScheme v) {
  if (scheme == v) return;
  scheme = v;
  clearWalkInput();
  _notifier.notify();
}

// A missing entry reads as on, the same default that load uses.
bool GameUiSettings::lightingEffectChoice(LightingEffect e) const {
  auto it = lightingChoices.find(e);
  return it == lightingChoices.end() ? true : it->second;
}

// The player's own choice wins. Without one, the bar is compact when the spells are known not to
// fit the right pane, and full when that is not known yet.
bool GameUiSettings::compactTopBarFor() const {
  if (compactTopBar) return *compactTopBar;
  if (spellsFitRightPane) return !*spellsFitRightPane;
  return false;
}

// The PvP rule of the creatures reads the player's switch here while no world
// binds its own.
std::function<bool()>& PvpPolicy::storedSwitch() {
  // The reader fetches the settings object at each call and holds no reference, so it stays valid
  // across resetGameUiSettings. The function is returned by reference so that it can be replaced.
  static std::function<bool()> reader = [] { return gameUiSettings().pvpEnabled; };
  return reader;
}

namespace {

// The audio reads the process's settings as they are at each read.
class SettingsAudio final : public AudioSettings {
 public:
  bool muted() const override { return gameUiSettings().audioMuted; }
  int64_t musicVolumePercent() const override { return gameUiSettings().musicVolumePercent; }
  int64_t sfxVolumePercent() const override { return gameUiSettings().sfxVolumePercent; }
  void onChange(std::function<void()> changed) override { gameUiSettings().notifier().addListener(std::move(changed)); }
  engine::Future<void> ready() override { return gameUiSettings().settingsReady(); }
};

}  // namespace

AudioSettings& audioSettings() {
  static SettingsAudio audio;
  return audio;
}

// The returned reference is good only until the next resetGameUiSettings, so callers should fetch
// it again and not keep it.
GameUiSettings& gameUiSettings() {
  if (!slot()) slot() = std::make_unique<GameUiSettings>();
  return *slot();
}

// Builds the new object, which begins its own load, before the old one is destroyed. A save of the
// old one may still be waiting on the disk, which is why _persist leaves the object alone after
// its commit.
void resetGameUiSettings(GameUiSettings::PreferencesSource prefs) {
  slot() = std::make_unique<GameUiSettings>(std::move(prefs));
}

// Holds the preferences weakly, so the settings do not keep them alive. Once they are gone the
// source yields null: load then keeps the defaults and _persist returns without writing.
void resetGameUiSettings(std::weak_ptr<engine::Preferences> prefs) {
  // Read at each load and write, on the loop: none once the owner freed them.
  resetGameUiSettings([prefs = std::move(prefs)] { return engine::Future<engine::Preferences*>::value(prefs.lock().get()); });
}

}  // namespace vorthune
