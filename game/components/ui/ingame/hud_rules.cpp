/*
 * Turns the sizes of the screen, the panes and the top bar into the numbers and yes or no answers
 * that the in-game frame is laid out by. The pane's measures build on one another: the row's width
 * gives the columns, these the slot size, and that the heights which the fit tests add up. The
 * badge rules chain likewise from slot width to fit to row. Only CombatRefreshGate remembers
 * anything between calls.
 */
#include "components/ui/ingame/hud_rules.h"

#include <algorithm>
#include <cmath>

namespace vorthune {

// A row of n slots of 44 with gaps of 4 needs 48n - 4, hence the + 4: width 236 gives 5 columns,
// 235 gives 4. Below that the 4 columns stay and the slots shrink.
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
  // Rounds 12 slots up to whole rows: 5 columns give 16 / 5 = 3 rows, 4 columns also 3.
  int rows = (12 + columns() - 1) / columns();
  return rows * slotSize() + 4.0 * std::max(rows - 1, 0) + 14;
}

double RightPaneMetrics::mapBlockHeight() const { return std::max(std::min(0.66 * w - 9, 0.5 * h), 0.0) + 33; }

double RightPaneMetrics::heightWithSpells() const {
  return mapBlockHeight() + 6 + gearHeight() + 6 + spellsHeight();
}

// The map takes what the other blocks leave, up to the pane's width, but never less than the base
// that mapBlockHeight counts with.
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
  // The band is centred, so this compares the chat's right end with the band's left edge. At s 1,
  // width 1280 and inset 10, the band is 660 and its edge 310; 416 lies beyond it, so the lift is
  // 140.8.
  if (leftInset + 6 + 400 > (screenWidth - band) / 2) return 50 * s + 6 * s + 10 + 72 * s + 2.8;
  return 0;
}

double touchChatLift(bool touch, engine::ui::Size screen, double hudScale) {
  return touch && screen.height > screen.width ? 148 * hudScale : 0;
}

// The first ask passes, and so does one exactly 2 s after the last yes. A refusal leaves _last
// alone, so frequent asking does not put off the next yes.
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
  // Refuses an endless, empty or too narrow slot before measure is called, so measure gets only a
  // finite width above 0.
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

}  // namespace vorthune
