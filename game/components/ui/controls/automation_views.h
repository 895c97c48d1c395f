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
// The saved settings, or none when the dialog closed without saving. The
// dialog holds `world` while it is shown.
engine::Future<std::optional<AutoHuntSettings>> openAutoHuntSettingsDialog(cui::BuildContext& c,
                                                                           std::shared_ptr<AutoHuntDialogWorld> world);

cui::V autoHuntToggle(cui::Listenable* controller, AutoHuntTogglePort port);
cui::V autoFollowAttackToggle(cui::Listenable* settings, std::function<bool()> on, std::function<void()> toggle);

}  // namespace vorthune
