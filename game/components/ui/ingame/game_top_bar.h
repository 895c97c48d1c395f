#pragma once
// The strip across the top of the game screen: health and mana, the
// character badge, the four panel buttons and the right-hand group (ping,
// chat, PvP, settings). Full (landscape or portrait), compact, or collapsed
// on touch screens. It owns no state; the top overlay opens what its buttons
// name.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "components/ui/ingame/hud_rules.h"
#include "platform/ui/element.h"

namespace vorthune {

enum class GamePanel;

// What the bar's buttons open: the game's panels (a button switches to its
// panel, or closes it when it is the one shown) and the settings sheet, over
// the screen that outlives the bar. The top overlay answers.
class TopBarDoors {
 public:
  virtual ~TopBarDoors() = default;
  virtual void switchTo(GamePanel panel) = 0;
  virtual void openSettings() = 0;
};

class GameTopBar : public engine::ui::StatelessView {
 public:
  explicit GameTopBar(std::shared_ptr<TopBarDoors> d) : doors(std::move(d)) {}
  std::shared_ptr<TopBarDoors> doors;
  engine::ui::V build(engine::ui::BuildContext& context) const override;
};

// Everything the bar reads besides the vitals, whose bars follow them on
// their own: the bar is built again when a notification of the vitals or
// of the friend requests finds any of this changed.
struct GameTopBarLook {
  std::string className, language;
  int64_t unspentSkillPoints = 0, level = 0;
  bool chatShown = false, unreadPrivate = false, connected = false, friendRequestsPending = false;
  bool pvpEnabled = false, touch = false, collapsed = false, compact = false;
  bool operator==(const GameTopBarLook&) const = default;
};
GameTopBarLook gameTopBarLook();

// How far the bar paints beyond its edges (the glows of its badge and
// bars): the overflow of the repaint boundary it is rebuilt in.
double gameTopBarPaintReach();

// Measures the badge texts in the badge's styles (name: up to 2 lines).
BadgeTextMeasure badgeTextMeasure();

// Reports the laid-out height of its child into a holder after each frame
// in which it was built or its child's size changed.
class TopBarHeightReporter : public engine::ui::StatefulView {
 public:
  TopBarHeightReporter(engine::ui::V c, engine::ui::ValueNotifier<double>* n) : child(std::move(c)), notifier(n) {}
  engine::ui::V child;
  engine::ui::ValueNotifier<double>* notifier;  // null: gameTopBarHeight
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

}  // namespace vorthune
