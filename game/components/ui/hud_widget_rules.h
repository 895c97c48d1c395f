#pragma once
// The rules of the small HUD elements: the ping dot, the experience readouts
// and the PvP notice. Pure apart from the notice's banner, so the widgets
// only draw what these decide.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "components/ui/shell_services.h"
#include "platform/gfx/color.h"

namespace vorthune {

// ---------------------------------------------------------------- ping

engine::gfx::Color pingDotColor(SimPingLevel level);
std::string pingLabel(bool frozen, std::optional<int64_t> lastPingMs);

// ---------------------------------------------------------------- experience

class ExpPerHourMeter {
 public:
  void reset();
  int64_t sample(int64_t experience, double seconds);
  int64_t rate() const { return _rate; }

 private:
  std::optional<double> _start;
  int64_t _startExperience = 0;
  int64_t _rate = 0;
};
// "12.3K exp/h"
std::string expPerHourText(int64_t rate);

struct ExperienceBarReadout {
  double progress = 0;  // 0..1
  std::string text;     // "Lv 5  -  0/1200  (0%)"
};
ExperienceBarReadout experienceBarReadout(int64_t level, int64_t experience);

// ---------------------------------------------------------------- PvP notice

// The switch's line goes on the game banner: at once offline, online once
// the world confirms the state the press asked for.
class PvpToggleNotice {
 public:
  static std::string messageFor(bool enabled);
  void requested(bool enabled, bool connected);
  void confirmed(bool enabled);
  const std::optional<bool>& pending() const { return _pending; }

 private:
  std::optional<bool> _pending;
};
PvpToggleNotice& pvpToggleNotice();
class GameUiSettings;
// The player's own change of the preference (settings switch, top bar button).
void playerSetPvpEnabled(GameUiSettings& settings, bool enabled);
void playerTogglePvpEnabled(GameUiSettings& settings);

}  // namespace vorthune
