#pragma once
// The auto-hunt settings dialog's opener and the two automation toggles of
// the HUD: the auto-hunt toggle (start, pause, first setup, long press for
// the settings) and the auto-follow-on-attack toggle.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/ui/controls/controls_views.h"

namespace vorthune {

// The saved settings, or none when the dialog closed without saving. The
// dialog holds `world` while it is shown.
engine::Future<std::optional<AutoHuntSettings>> openAutoHuntSettingsDialog(cui::BuildContext& c,
                                                                           std::shared_ptr<AutoHuntDialogWorld> world);

// The toggle holds `world` while it is shown.
cui::V autoHuntToggle(cui::Listenable* controller, std::shared_ptr<AutoHuntToggleWorld> world);
cui::V autoFollowAttackToggle(cui::Listenable* settings, std::function<bool()> on, std::function<void()> toggle);

}  // namespace vorthune
