#pragma once
// The arithmetic of the HUD: the right dock pane's measures, the insets of
// the action bar and the chat around the panes, the top bar's breakpoints,
// the ping dot, the experience readouts and the PvP notice. Pure functions,
// so the widgets only draw what these decide.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "components/ui/ingame/game_screen_layout.h"
#include "components/ui/shell_services.h"
#include "platform/gfx/color.h"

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
// The chat's width: 400 with the keyboard; on touch a share of the screen's
// width (more of a narrow portrait one), kept between 220 and 360.
double chatPanelWidth(bool touch, engine::ui::Size screen);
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

class PvpToggleNotice {
 public:
  explicit PvpToggleNotice(std::function<void(const std::string&)> show) : _show(std::move(show)) {}
  static std::string messageFor(bool enabled);
  void requested(bool enabled, bool connected);
  void confirmed(bool enabled);
  const std::optional<bool>& pending() const { return _pending; }

 private:
  std::function<void(const std::string&)> _show;
  std::optional<bool> _pending;
};
PvpToggleNotice& pvpToggleNotice();
class GameUiSettings;
// The player's own change of the preference (settings switch, top bar button).
void playerSetPvpEnabled(GameUiSettings& settings, bool enabled);
void playerTogglePvpEnabled(GameUiSettings& settings);

}  // namespace vorthune
