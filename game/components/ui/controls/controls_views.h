#pragma once
// The controls as UI elements (the action bar's own are in
// action_bar/action_bar_views.h): the bind popup, the spellbook, the loot
// filter panel, the touch HUD (joystick, arrow pad, action arc, attack
// button, layout editor) and the auto-hunt settings panel. Each takes the small port it needs; the in-game HUD hosts
// them.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/image_assets.h"
#include "components/ui/action_bar/action_bar_state.h"
#include "components/ui/action_bar/action_bar_view_model.h"
#include "components/ui/action_bar/action_bar_views.h"
#include "components/ui/auto_hunt/auto_hunt_settings_model.h"
#include "components/ui/controls/controls_text_rules.h"
#include "components/ui/controls/touch_geometry.h"
#include "components/ui/settings/hud_layout_offsets.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "platform/ui/element.h"
#include "platform/ui/notifier.h"
#include "platform/runtime/future.h"
#include "sim/protocol/loot_filter_config.h"

namespace vorthune {

namespace cui = engine::ui;

// ---------------------------------------------------------------- dialogs

// What the popup binds and shows: an item class (or spell), its name and
// one-line summary, and the picture of the very item it came from.
struct HotbarBindPreview {
  int64_t id = 0;
  std::string title, subtitle;
  ImageBytes iconBytes;
  std::optional<std::string> iconAsset;
};
engine::Future<void> showHotbarBindPopup(cui::BuildContext& c, ControlsPort port, HotbarBindPreview what);
cui::V hotbarBindPopupBody(ControlsPort port, HotbarBindPreview what, std::function<void()> close);

// What the spellbook reads of the hero and asks of its spells. The game
// controls answer over the running hero in every way the game runs
// (game_controls_ports.cpp).
class SpellbookHero {
 public:
  virtual ~SpellbookHero() = default;
  virtual std::vector<SpellbookSpell> visibleSpells() const = 0;
  virtual std::optional<std::string> castRefusal(int64_t id) const = 0;
  virtual bool cast(int64_t id) = 0;
  // A failed cast's line for the debug console, and the console.
  virtual std::string castDiagnostics(int64_t id) const = 0;
  virtual void debugLine(const std::string& line) = 0;
  virtual std::string description(int64_t id) const = 0;
  virtual int64_t manaCost(int64_t id) const = 0;
  // The spell as the character sees it (its chips and kind), and its mana now.
  virtual std::optional<SpellDef> spell(int64_t id) const = 0;
  virtual int64_t currentMana() const = 0;
};

struct SpellbookPort {
  ControlsPort controls;
  // Required: the hero the book shows, kept while the book is open.
  std::shared_ptr<SpellbookHero> hero;
  std::function<void()> close;
  bool narrow = false;
};
cui::V spellbookPanel(SpellbookPort port);

cui::V lootFilterPanel(LootFilterConfig filter, std::function<void(const LootFilterConfig&)> onChanged,
                       std::function<void()> onClose);

// What the dialog asks of the auto-hunt controller and the spells; the
// game's controls answer for the character in play.
class AutoHuntDialogWorld {
 public:
  virtual ~AutoHuntDialogWorld() = default;
  // The saved settings; none: never saved.
  virtual std::optional<AutoHuntSettings> settings() = 0;
  virtual bool showExpPerHour() = 0;
  // Stored the moment the switch flips.
  virtual void setShowExpPerHour(bool on) = 0;
  virtual engine::Future<void> saveSettings(const AutoHuntSettings& settings) = 0;
  // Empty without a character.
  virtual std::vector<int64_t> visibleSpells() = 0;
  // Empty: not a known spell.
  virtual std::string spellName(int64_t id) = 0;
  virtual bool isSelfHeal(int64_t id) = 0;
};
struct AutoHuntPanelPort {
  AutoHuntSettings initial;
  AutoHuntOfferedSpells offered;
  bool showExpPerHour = false;
  // Required: the spells' names and the store of the exp/h switch.
  std::shared_ptr<AutoHuntDialogWorld> world;
  std::function<void()> onClose;
  std::function<void(const AutoHuntSettings&)> onSave;
};
cui::V autoHuntSettingsPanel(AutoHuntPanelPort port);

// ---------------------------------------------------------------- touch

// What the touch controls move and read of the hero, and the settings they
// follow. The game controls answer over the running hero in every way the
// game runs (game_controls_ports.cpp).
class TouchHero {
 public:
  virtual ~TouchHero() = default;
  virtual void setJoystickDirection(int64_t x, int64_t y) = 0;
  virtual void stopHeldWalk() = 0;
  virtual void handleSpaceAction() = 0;
  virtual std::optional<TargetPortraitSnapshot> readTarget() const = 0;
  // The target's picture fitted into a square of that side (a monster's
  // sprite, a player's layered look); none keeps a plain mark.
  virtual cui::V portraitView(const TargetPortraitSpec& spec, double size) const = 0;
  // Run after a press so the equipment and action views show the new target.
  virtual void afterSpaceAction() = 0;
  virtual bool useArrows() const = 0;
  virtual int64_t hotkeySpacing() const = 0;
  // The stored layout and its setter (stores only a different value).
  virtual HudLayoutOffsets hudLayout() const = 0;
  virtual void setHudLayout(const HudLayoutOffsets& offsets) = 0;
};

struct TouchPort {
  ControlsPort controls;
  // Required: the hero the controls move, kept while they are shown.
  std::shared_ptr<TouchHero> hero;
  cui::ValueNotifier<bool>* editing = nullptr;  // the editor is open
};
// True while the HUD layout editor is open: the settings sheet's "Arrange
// touch controls" sets it, every touch HUD listens to it.
cui::ValueNotifier<bool>& hudLayoutEditing();
cui::V virtualJoystick(TouchPort port, double size);
cui::V mobileArrowPad(TouchPort port, double size);
cui::V mobileHudControls(TouchPort port);
cui::V hudLayoutEditorOverlay(HudLayoutGeometry geometry, bool portrait, HudLayoutOffsets offsets,
                              std::function<void(const HudLayoutOffsets&)> onChanged, std::function<void()> onDone,
                              std::function<void()> onCancel);

}  // namespace vorthune
