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

struct SpellbookPort {
  ControlsPort controls;
  std::function<std::vector<SpellbookSpell>()> visibleSpells;
  std::function<std::optional<std::string>(int64_t id)> castRefusal;
  std::function<bool(int64_t id)> cast;
  // A failed cast's line for the debug console, and the console.
  std::function<std::string(int64_t id)> castDiagnostics;
  std::function<void(const std::string&)> debugLine;
  std::function<std::string(int64_t id)> description;
  std::function<int64_t(int64_t id)> manaCost;
  // The spell as the character sees it (its chips and kind), and its mana now.
  std::function<std::optional<SpellDef>(int64_t id)> spell;
  std::function<int64_t()> currentMana;
  std::function<void()> close;
  bool narrow = false;
};
cui::V spellbookPanel(SpellbookPort port);

cui::V lootFilterPanel(LootFilterConfig filter, std::function<void(const LootFilterConfig&)> onChanged,
                       std::function<void()> onClose);

struct AutoHuntPanelPort {
  AutoHuntSettings initial;
  AutoHuntOfferedSpells offered;
  std::function<std::string(int64_t id)> spellName;  // empty: not a known spell
  bool showExpPerHour = false;
  std::function<void(bool)> onShowExpPerHour;
  std::function<void()> onClose;
  std::function<void(const AutoHuntSettings&)> onSave;
};
cui::V autoHuntSettingsPanel(AutoHuntPanelPort port);

// ---------------------------------------------------------------- touch

struct TouchPort {
  ControlsPort controls;
  std::function<void(int64_t x, int64_t y)> setJoystickDirection;
  std::function<void()> stopHeldWalk;
  std::function<void()> handleSpaceAction;
  std::function<std::optional<TargetPortraitSnapshot>()> readTarget;
  // The target's picture fitted into a square of that side (a monster's
  // sprite, a player's layered look); none keeps a plain mark.
  std::function<cui::V(const TargetPortraitSpec&, double size)> portraitView;
  // Run after a press so the equipment and action views show the new target.
  std::function<void()> afterSpaceAction;
  std::function<bool()> useArrows;
  std::function<int64_t()> hotkeySpacing;
  // The stored layout and its setter (stores only a different value).
  std::function<HudLayoutOffsets()> hudLayout;
  std::function<void(const HudLayoutOffsets&)> setHudLayout;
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
