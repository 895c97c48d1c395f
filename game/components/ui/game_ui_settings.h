#pragma once
// The process-wide store of the player's device-local preferences. Reads every
// value at creation (clamped, snapped, with the one sound-effect migration),
// notifies at most once per frame, and after each change writes what changed
// in one atomic write, off the UI thread (changes of one task share a write).
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "components/ui/settings/hud_layout_offsets.h"
#include "components/game/scheduler/inventory_notifier.h"
#include "components/ui/loot_filter_config.h"
#include "platform/runtime/future.h"
#include "platform/store/preferences.h"

namespace vorthune {

enum class ControlScheme { keyboard, mobile };
enum class MobileWalkControl { joystick, arrows };
enum class LightingEffect {
  daylight, weather, fog, caveLight, haunts, wildlife, colorGrade, impact, lowHealth, water, heatHaze, footsteps
};
inline constexpr size_t kLightingEffectCount = 12;

struct LightingEffectInfo {
  LightingEffect effect;
  std::string_view key;
  std::string_view label;
  std::string_view description;
};
const std::array<LightingEffectInfo, kLightingEffectCount>& lightingEffects();
const LightingEffectInfo& infoOf(LightingEffect e);

// What the settings tell the running world. A world's visit attaches its
// answer while it lives; before a world exists there is nothing to update.
class GameUiSettingsWorld {
 public:
  virtual ~GameUiSettingsWorld() = default;
  // PvP was turned off: a fight with another player is let go of.
  virtual void pvpDisabled() = 0;
  // The control scheme or walk control changed: the local character's
  // joystick direction goes to (0, 0).
  virtual void clearWalkInput() = 0;
  // The player's loot filter changed (already made clean).
  virtual void lootFilterChanged(const LootFilterConfig& filter) = 0;
};

class GameUiSettings {
 public:
  using PreferencesSource = std::function<engine::Future<engine::Preferences*>()>;

  // The running world, process-wide: a store read again still reaches it.
  struct Hooks {
    GameUiSettingsWorld* world = nullptr;
  };
  static Hooks& hooks();

  explicit GameUiSettings(PreferencesSource prefs = [] { return engine::Preferences::getInstance(); });

  InventoryNotifier& notifier() { return _notifier; }
  engine::Future<void> settingsReady() const { return _ready; }

  // ---- snapping rules
  static int64_t snap(int64_t value, int64_t min, int64_t max, int64_t step);
  static int64_t snapHudScale(int64_t v) { return snap(v, 70, 140, 10); }
  static int64_t snapStatusScale(int64_t v) { return snap(v, 60, 150, 10); }
  static int64_t snapMinimapSize(int64_t v) { return snap(v, 80, 200, 20); }
  static int64_t snapViewZoom(int64_t v) { return snap(v, 25, 200, 5); }
  static constexpr int64_t mmoViewZoomMin = 60;

  // ---- stored values
  MobileWalkControl mobileWalkControl = MobileWalkControl::arrows;
  int64_t mobileHotkeySpacing = 2;
  int64_t hudScalePercent = 100;
  HudLayoutOffsets hudLayout;
  int64_t statusScalePercent = 100;
  int64_t minimapSizePercent = 100;
  int64_t viewZoomPercent = 100;
  bool showFps = false;
  bool offscreenAttackArrows = true;
  bool threatZoomOut = false;
  bool hideStatusBar = true;
  bool hideNavigationBar = true;
  std::optional<bool> compactTopBar;
  bool topBarCollapsed = false;
  bool sidePanes = true;
  bool enableAllSpells = false;
  bool pvpEnabled = false;      // plain assignment is allowed (arena start/end)
  bool arenaPvpForced = false;  // likewise
  bool showEnhanceGlow = true;
  bool enhancedLightning = true;
  std::map<LightingEffect, bool> lightingChoices;
  int64_t dungeonDepthLevels = 3;
  bool autoFollowOnAttack = false;
  int64_t musicVolumePercent = 70;
  int64_t sfxVolumePercent = 5;
  bool audioMuted = false;
  LootFilterConfig lootFilter;

  // ---- values of this run only
  ControlScheme scheme = ControlScheme::keyboard;
  std::optional<bool> spellsFitRightPane;

  // ---- setters: an equal value neither notifies nor writes
  void setShowFps(bool v) { setFlag(showFps, v); }
  void setOffscreenAttackArrows(bool v) { setFlag(offscreenAttackArrows, v); }
  void setThreatZoomOut(bool v) { setFlag(threatZoomOut, v); }
  void setShowEnhanceGlow(bool v) { setFlag(showEnhanceGlow, v); }
  void setEnhancedLightning(bool v) { setFlag(enhancedLightning, v); }
  void setAudioMuted(bool v) { setFlag(audioMuted, v); }
  void setAutoFollowOnAttack(bool v) { setFlag(autoFollowOnAttack, v); }
  void toggleAudioMuted() { setAudioMuted(!audioMuted); }
  void toggleAutoFollowOnAttack() { setAutoFollowOnAttack(!autoFollowOnAttack); }
  void setHudLayout(const HudLayoutOffsets& v);
  engine::Future<void> setSidePanes(bool v);
  engine::Future<void> setCompactTopBar(std::optional<bool> v);
  engine::Future<void> setTopBarCollapsed(bool v);
  void setMobileWalkControl(MobileWalkControl v);
  void setLightingEffect(LightingEffect e, bool v);
  void setLootFilter(const LootFilterConfig& v);
  void setPvpEnabled(bool v);
  void leaveArenaPvp();
  // An arena match began: both PvP flags on, told and stored unless they are
  // on already (no PvP policy runs: nothing is released).
  void forceArenaPvp();

  void setHudScalePercent(int64_t v) { setNumber(hudScalePercent, snapHudScale(v)); }
  void adjustHudScale(int64_t steps) { setHudScalePercent(hudScalePercent + steps * 10); }
  void setStatusScalePercent(int64_t v) { setNumber(statusScalePercent, snapStatusScale(v)); }
  void adjustStatusScale(int64_t steps) { setStatusScalePercent(statusScalePercent + steps * 10); }
  void setMinimapSizePercent(int64_t v) { setNumber(minimapSizePercent, snapMinimapSize(v)); }
  void adjustMinimapSize(int64_t steps) { setMinimapSizePercent(minimapSizePercent + steps * 20); }
  void setViewZoomPercent(int64_t v) { setNumber(viewZoomPercent, snapViewZoom(v)); }
  void adjustViewZoom(int64_t steps, bool online);
  void setMobileHotkeySpacing(int64_t v);
  void adjustMobileHotkeySpacing(int64_t steps) { setMobileHotkeySpacing(mobileHotkeySpacing + steps); }

  // Write all settings when `persist`, even without a change.
  void setMusicVolumePercent(int64_t v, bool persist = true) { setVolume(musicVolumePercent, v, persist); }
  void setSfxVolumePercent(int64_t v, bool persist = true) { setVolume(sfxVolumePercent, v, persist); }

  void setScheme(ControlScheme v);

  // ---- derived values
  bool lightingEffectChoice(LightingEffect e) const;
  bool lightingEffect(LightingEffect e) const { return enhancedLightning && lightingEffectChoice(e); }
  static int64_t viewZoomMinFor(bool online) { return online ? mmoViewZoomMin : 25; }
  int64_t effectiveViewZoomPercent(bool online) const { return std::max(viewZoomPercent, viewZoomMinFor(online)); }
  bool compactTopBarFor() const;
  bool topBarCollapsedNow() const { return scheme == ControlScheme::mobile && topBarCollapsed; }
  bool useWalkArrows() const {
    return scheme == ControlScheme::mobile && mobileWalkControl == MobileWalkControl::arrows;
  }
  double mobileHotkeyClusterSize() const { return double(mobileHotkeySpacing * 20 + 242) * double(hudScalePercent) / 100.0; }
  double mobileHotkeyArcRadius() const { return double(mobileHotkeySpacing * 20 + 100) * double(hudScalePercent) / 100.0; }

  // Writes every setting; the bridge calls it after its plain PvP assignments.
  // Completes once the write is on disk; fails when it could not be written.
  engine::Future<void> persist() { return _persist(); }
  // How many persists ran (tests and diagnostics).
  int64_t persistCount() const { return _persistCount; }

 private:
  engine::Future<void> load();
  engine::Future<void> _persist();
  void stageAll(engine::Preferences& p) const;
  void changed() {
    _notifier.notify();
    _persist();
  }
  void setFlag(bool& field, bool v) {
    if (field == v) return;
    field = v;
    changed();
  }
  void setNumber(int64_t& field, int64_t v) {
    if (field == v) return;
    field = v;
    changed();
  }
  void setVolume(int64_t& field, int64_t v, bool persist);
  engine::Future<void> setFlagWithFuture(bool& field, bool v);
  static void clearWalkInput();

  PreferencesSource _prefs;
  InventoryNotifier _notifier;
  engine::Future<void> _ready;
  int64_t _persistCount = 0;
};

// The process-wide store, created (and loading) on first use.
GameUiSettings& gameUiSettings();
// Tests: replaces the process-wide store.
void resetGameUiSettings(GameUiSettings::PreferencesSource prefs);
// Tests: the same over preferences their owner may free first (views of a
// test can outlive its preferences): from then on the store writes nowhere.
void resetGameUiSettings(std::weak_ptr<engine::Preferences> prefs);

}  // namespace vorthune
