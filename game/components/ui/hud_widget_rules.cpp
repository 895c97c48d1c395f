/*
 * Turns raw figures into what the HUD widgets show: ping colour and label, experience rate and bar
 * text. It also times the PvP banner: playerSetPvpEnabled() changes the setting, then
 * PvpToggleNotice shows the banner at once when offline or holds it until confirmed() brings the
 * matching answer.
 */
#include "components/ui/hud_widget_rules.h"

#include <algorithm>
#include <cmath>

#include "components/ui/game_ui_settings.h"
#include "l10n/l10n.h"
#include "sim/progression/character_progress.h"
#include "utils/compact_number.h"

namespace vorthune {

engine::gfx::Color pingDotColor(SimPingLevel level) {
  switch (level) {
    case SimPingLevel::good: return engine::gfx::Color(0xFF4CAF50);
    case SimPingLevel::fair: return engine::gfx::Color(0xFFFFC107);
    case SimPingLevel::poor: return engine::gfx::Color(0xFFE53935);
  }
  return engine::gfx::Color(0xFFFFC107);
}

std::string pingLabel(bool frozen, std::optional<int64_t> ms) {
  if (frozen) return "Frozen \u2014 no server response";
  if (!ms) return "Measuring ping\u2026";
  return std::to_string(*ms) + " ms";
}

void ExpPerHourMeter::reset() {
  _start.reset();
  _startExperience = 0;
  _rate = 0;
}

int64_t ExpPerHourMeter::sample(int64_t experience, double seconds) {
  // The first sample after a reset only sets the baseline; later gains are measured from it.
  if (!_start) {
    _start = seconds;
    _startExperience = experience;
    _rate = 0;
    return 0;
  }
  int64_t gained = experience - _startExperience;
  // No gain or a loss reads as 0, but the baseline stays.
  if (gained <= 0) {
    _rate = 0;
    return 0;
  }
  // Counting at least 10 seconds tames the first readings: 100 gained in 4 seconds gives 36000 an
  // hour, not 90000.
  double elapsed = std::max(seconds - *_start, 10.0);
  _rate = int64_t(std::floor(double(gained) * 3600 / elapsed));
  return _rate;
}

std::string expPerHourText(int64_t rate) { return formatKmbNumber(rate) + " " + L10n::tr("exp/h"); }

ExperienceBarReadout experienceBarReadout(int64_t level, int64_t experience) {
  int64_t current = CharacterProgress::experienceForLevel(level);
  int64_t next = CharacterProgress::experienceForLevel(level + 1);
  ExperienceBarReadout r;
  r.progress = std::clamp(CharacterProgress::levelProgress(experience, level), 0.0, 1.0);
  int percent = int(std::lround(std::clamp(r.progress * 100, 0.0, 100.0)));
  // Both figures count from the level's start: 1200 experience between bounds of 1000 and 1500
  // reads 200/500.
  r.text = "Lv " + std::to_string(level) + "  -  " + std::to_string(experience - current) + "/" +
           std::to_string(next - current) + "  (" + std::to_string(percent) + "%)";
  return r;
}

std::string PvpToggleNotice::messageFor(bool enabled) {
  return enabled ? "You enabled PVP mode" : "You disabled PVP mode";
}

void PvpToggleNotice::requested(bool enabled, bool connected) {
  if (connected) {
    // A second press before the answer overwrites the first, so only the latest choice is awaited.
    _pending = enabled;
    return;
  }
  _pending.reset();
  gameBannerState().show(messageFor(enabled));
}

void PvpToggleNotice::confirmed(bool enabled) {
  // An answer to an earlier publication (the one sent on arrival) can come
  // after the press; only the answer the press asked for ends the wait.
  if (!_pending || *_pending != enabled) return;
  _pending.reset();
  gameBannerState().show(messageFor(enabled));
}

PvpToggleNotice& pvpToggleNotice() {
  // Allocated once and never deleted, so it stays usable during program exit.
  static auto* n = new PvpToggleNotice;
  return *n;
}

void playerSetPvpEnabled(GameUiSettings& settings, bool enabled) {
  // Setting the current value again shows no banner and starts no wait.
  if (enabled == settings.pvpEnabled) return;
  settings.setPvpEnabled(enabled);
  pvpToggleNotice().requested(enabled, simSession().isConnected());
}

void playerTogglePvpEnabled(GameUiSettings& settings) { playerSetPvpEnabled(settings, !settings.pvpEnabled); }

}  // namespace vorthune
