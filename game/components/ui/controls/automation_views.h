#pragma once
// The auto-hunt settings dialog's opener and the two automation toggles of
// the HUD: the auto-hunt toggle (start, pause, first setup, long press for
// the settings) and the auto-follow-on-attack toggle.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/ui/controls/controls_views.h"

namespace vorthune {

// What the dialog needs of the auto-hunt controller and the spells.
struct AutoHuntDialogPort {
  std::function<engine::Future<void>()> ensureLoaded;
  std::function<std::optional<AutoHuntSettings>()> settings;  // none: never saved
  std::function<bool()> showExpPerHour;
  std::function<void(bool)> setShowExpPerHour;
  std::function<engine::Future<void>(const AutoHuntSettings&)> saveSettings;
  std::function<std::vector<int64_t>()> visibleSpells;  // empty without a character
  std::function<std::string(int64_t id)> spellName;
  std::function<bool(int64_t id)> isSelfHeal;
};
// The saved settings, or none when the dialog closed without saving or was
// not shown (the asking element went away while the settings loaded).
engine::Future<std::optional<AutoHuntSettings>> openAutoHuntSettingsDialog(cui::BuildContext& c,
                                                                           AutoHuntDialogPort port);

cui::V autoHuntToggle(cui::Listenable* controller, AutoHuntTogglePort port);
cui::V autoFollowAttackToggle(cui::Listenable* settings, std::function<bool()> on, std::function<void()> toggle);

}  // namespace vorthune
