#pragma once
// The arithmetic of the in-game screen's frame: the right dock pane's
// measures, the insets of the action bar and the chat around the panes, the
// top bar's breakpoints. Pure functions, so the widgets only draw what these
// decide (the small HUD elements' rules are in hud_widget_rules.h).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "components/ui/ingame/game_screen_layout.h"
#include "platform/runtime/executor.h"
#include "platform/ui/geometry.h"

namespace vorthune {

// ---------------------------------------------------------------- right pane

struct DockSlots {
  // Square slots with gaps of 4 across a row of width x; at least 4 columns.
  static int columnsFor(double rowWidth);
  static double slotSize(double rowWidth);
};

struct RightPaneMetrics {
  RightPaneMetrics(double innerWidth, double innerHeight) : w(innerWidth), h(innerHeight) {}
  double w, h;
  double slotRowWidth() const;
  int columns() const;
  double slotSize() const;
  double gearWidth() const;
  double gearHeight() const;
  double spellsHeight() const;
  double mapBlockHeight() const;
  double heightWithSpells() const;
  double paneMapSize(bool withSpells) const;
};

bool rightPaneFitsSpells(Size pane);
// None without a layout or a right pane.
std::optional<bool> rightPaneHasRoomForSpells(const GameScreenLayout* layout, double topBarFullHeight,
                                              double topBarHeight);
// (left, right) insets that keep the action bar over the world window.
std::pair<double, double> hotbarInsetsOverWorld(const GameScreenLayout* layout);
// How far the chat's bottom edge rises to clear the bottom HUD beside a left pane.
double dockedChatLift(double leftInset, double hudScale, double screenWidth);
// On touch in portrait the chat rises over the walk control and the arc.
double touchChatLift(bool touch, engine::ui::Size screen, double hudScale);
// The combat numbers are asked for at most once every 2 s.
class CombatRefreshGate {
 public:
  bool allow(engine::Duration now);

 private:
  std::optional<engine::Duration> _last;
};

// ---------------------------------------------------------------- top bar

double gameTopBarCharacterBadgeSlotWidth(bool touch, bool connected, double maxWidth);
// `measure` lays out a text at a width and answers (lines, width).
using BadgeTextMeasure = std::function<std::pair<int, double>(const std::string& text, bool nameStyle, double width)>;
bool gameTopBarCharacterBadgeFitsInSlot(const std::string& className, int64_t level, double slotWidth,
                                        const BadgeTextMeasure& measure);
bool gameTopBarPlacesCharacterOnThirdRow(const std::string& className, bool touch, int64_t level, bool connected,
                                         double maxWidth, const BadgeTextMeasure& measure);
bool gameTopBarCompactShowsCharacterBadge(bool touch, bool connected, double maxWidth);
std::string characterTooltip(int64_t unspentSkillPoints);
// value / maximum clamped to 0..1; 0 without a maximum.
double vitalFraction(int64_t value, int64_t maximum);

}  // namespace vorthune
