#include "components/ui/ingame/hud_rules.h"

#include <algorithm>
#include <cmath>

#include "components/ui/game_ui_settings.h"
#include "sim/progression/character_progress.h"
#include "utils/compact_number.h"

namespace vorthune {

int DockSlots::columnsFor(double x) { return std::max(int(std::floor((x + 4) / 48)), 4); }

double DockSlots::slotSize(double x) {
  int n = columnsFor(x);
  return std::max((x - 4.0 * (n - 1)) / n, 0.0);
}

double RightPaneMetrics::slotRowWidth() const { return std::max(w - 14, 0.0); }
int RightPaneMetrics::columns() const { return DockSlots::columnsFor(slotRowWidth()); }
double RightPaneMetrics::slotSize() const { return DockSlots::slotSize(slotRowWidth()); }
double RightPaneMetrics::gearWidth() const { return 3 * slotSize() + 8 + 14; }
double RightPaneMetrics::gearHeight() const { return 5 * slotSize() + 16 + 14; }

double RightPaneMetrics::spellsHeight() const {
  int rows = (12 + columns() - 1) / columns();
  return rows * slotSize() + 4.0 * std::max(rows - 1, 0) + 14;
}

double RightPaneMetrics::mapBlockHeight() const { return std::max(std::min(0.66 * w - 9, 0.5 * h), 0.0) + 33; }

double RightPaneMetrics::heightWithSpells() const {
  return mapBlockHeight() + 6 + gearHeight() + 6 + spellsHeight();
}

double RightPaneMetrics::paneMapSize(bool withSpells) const {
  double base = std::max(std::min(0.66 * w - 9, 0.5 * h), 0.0);
  double room = std::min(w - 3, h - 33 - 6 - gearHeight() - 6 - 120 - (withSpells ? spellsHeight() + 6 : 0));
  return std::max(base, room);
}

bool rightPaneFitsSpells(Size pane) {
  double w = std::max(pane.width - 12, 0.0), h = std::max(pane.height - 12, 0.0);
  return h >= RightPaneMetrics(w, h).heightWithSpells();
}

std::optional<bool> rightPaneHasRoomForSpells(const GameScreenLayout* layout, double fullHeight, double height) {
  if (!layout || !layout->rightPaneRect) return std::nullopt;
  double extra = fullHeight > 0 ? std::max(fullHeight - height, 0.0) : 0;
  Size pane = layout->rightPaneRect->size();
  return rightPaneFitsSpells({pane.width, pane.height - extra});
}

std::pair<double, double> hotbarInsetsOverWorld(const GameScreenLayout* layout) {
  if (!layout) return {10, 10};
  const Rect& w = layout->worldWindow;
  return {std::max(w.left + 4, 10.0), std::max(layout->screenSize.width - w.right + 4, 10.0)};
}

double dockedChatLift(double leftInset, double s, double screenWidth) {
  if (leftInset <= 0) return 0;
  double band = std::clamp(640 * s + 20, 0.0, std::max(screenWidth, 0.0));
  if (leftInset + 6 + 400 > (screenWidth - band) / 2) return 50 * s + 6 * s + 10 + 72 * s + 2.8;
  return 0;
}

double chatPanelWidth(bool touch, engine::ui::Size screen) {
  if (!touch) return 400;
  const bool portrait = screen.height > screen.width;
  return std::clamp(screen.width * (portrait ? 0.58 : 0.38), 220.0, 360.0);
}

double touchChatLift(bool touch, engine::ui::Size screen, double hudScale) {
  return touch && screen.height > screen.width ? 148 * hudScale : 0;
}

bool CombatRefreshGate::allow(engine::Duration now) {
  if (_last && now - *_last <= engine::Duration(std::chrono::microseconds(1999999))) return false;
  _last = now;
  return true;
}

double gameTopBarCharacterBadgeSlotWidth(bool touch, bool connected, double maxWidth) {
  return maxWidth - 163 - (touch ? 40 : 0) - (connected ? 149 : 121) - 12;
}

bool gameTopBarCharacterBadgeFitsInSlot(const std::string& className, int64_t level, double slot,
                                        const BadgeTextMeasure& measure) {
  if (!std::isfinite(slot) || !(slot > 0) || !(slot - 20 > 0)) return false;
  auto [nameLines, nameWidth] = measure(className, true, slot - 20);
  if (nameLines > 2) return false;
  auto [levelLines, levelWidth] = measure(std::to_string(level), false, slot - 20);
  if (levelLines > 1) return false;
  return std::max(nameWidth, levelWidth) + 20 <= slot;
}

bool gameTopBarPlacesCharacterOnThirdRow(const std::string& className, bool touch, int64_t level, bool connected,
                                         double maxWidth, const BadgeTextMeasure& measure) {
  return !gameTopBarCharacterBadgeFitsInSlot(className, level,
                                             gameTopBarCharacterBadgeSlotWidth(touch, connected, maxWidth), measure);
}

bool gameTopBarCompactShowsCharacterBadge(bool touch, bool connected, double maxWidth) {
  return maxWidth - 131 - (touch ? 32 : 0) - (connected ? 125 : 97) - 18 - 150 >= 160;
}

std::string characterTooltip(int64_t points) {
  if (points < 1) return "Character (C)";
  if (points == 1) return "Character (C): 1 skill point to spend";
  return "Character (C): " + std::to_string(points) + " skill points to spend";
}

double vitalFraction(int64_t value, int64_t maximum) {
  if (maximum <= 0) return 0;
  return std::clamp(double(value) / double(maximum), 0.0, 1.0);
}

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
  if (!_start) {
    _start = seconds;
    _startExperience = experience;
    _rate = 0;
    return 0;
  }
  int64_t gained = experience - _startExperience;
  if (gained <= 0) {
    _rate = 0;
    return 0;
  }
  double elapsed = std::max(seconds - *_start, 10.0);
  _rate = int64_t(std::floor(double(gained) * 3600 / elapsed));
  return _rate;
}

std::string expPerHourText(int64_t rate) { return formatKmbNumber(rate) + " exp/h"; }

ExperienceBarReadout experienceBarReadout(int64_t level, int64_t experience) {
  int64_t current = CharacterProgress::experienceForLevel(level);
  int64_t next = CharacterProgress::experienceForLevel(level + 1);
  ExperienceBarReadout r;
  r.progress = std::clamp(CharacterProgress::levelProgress(experience, level), 0.0, 1.0);
  int percent = int(std::lround(std::clamp(r.progress * 100, 0.0, 100.0)));
  r.text = "Lv " + std::to_string(level) + "  -  " + std::to_string(experience - current) + "/" +
           std::to_string(next - current) + "  (" + std::to_string(percent) + "%)";
  return r;
}

std::string PvpToggleNotice::messageFor(bool enabled) {
  return enabled ? "You enabled PVP mode" : "You disabled PVP mode";
}

void PvpToggleNotice::requested(bool enabled, bool connected) {
  if (connected) {
    _pending = enabled;
    return;
  }
  _pending.reset();
  if (_show) _show(messageFor(enabled));
}

void PvpToggleNotice::confirmed(bool enabled) {
  // An answer to an earlier publication (the one sent on arrival) can come
  // after the press; only the answer the press asked for ends the wait.
  if (!_pending || *_pending != enabled) return;
  _pending.reset();
  if (_show) _show(messageFor(enabled));
}

PvpToggleNotice& pvpToggleNotice() {
  static auto* n = new PvpToggleNotice([](const std::string& m) { gameBannerState().show(m); });
  return *n;
}

void playerSetPvpEnabled(GameUiSettings& settings, bool enabled) {
  if (enabled == settings.pvpEnabled) return;
  settings.setPvpEnabled(enabled);
  pvpToggleNotice().requested(enabled, simSession().isConnected());
}

void playerTogglePvpEnabled(GameUiSettings& settings) { playerSetPvpEnabled(settings, !settings.pvpEnabled); }

}  // namespace vorthune
