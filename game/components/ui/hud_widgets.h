#pragma once
// The small HUD elements of the game screen: the banner, the boot screen,
// the experience strip, the ping dot, the experience-per-hour line and the
// failed-autosave notice.
#include "components/ui/exp_per_hour_switch.h"
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "components/ui/hud_widget_rules.h"
#include "platform/ui/element.h"
#include "platform/ui/geometry.h"
#include "platform/ui/notifier.h"

namespace vorthune {

// The content of a pane docked beside the world: it lays out as on a small
// screen of the pane's size with no safe insets (ScreenMetrics::of inside
// answers so), and `DockedPanel::of` knows it is docked.
engine::ui::V dockedPanelContent(engine::ui::Size paneSize, engine::ui::V child);
struct DockedPanel {
  // Whether `c` lies inside a docked pane; it rebuilds with the pane.
  static bool of(engine::ui::BuildContext& c);
};

// A filled box with a thin frame and rounded corners: the banner, the
// panes' section cards, the chat and the stand-in panels share it.
engine::ui::V hudFramedBox(engine::gfx::Color fill, engine::gfx::Color frame, double radius,
                           engine::ui::EdgeInsets inner, engine::ui::V child, double width = NAN);

// The thin gold strip of an overheal shield beside a health bar: filled to
// the shield's share of the maximum hit points (at most all of it), and
// nothing at all without a shield. The top bar and the party rows share it.
engine::ui::V overhealShieldStrip(int64_t shield, int64_t maxHitPoints, double height = 4);

// The transient message near the top centre, or a private-message notice
// while no banner is up. Taps pass through to the game.
engine::ui::V gameBannerOverlay();

// The full-screen boot overlay while `gameBootState` is active.
engine::ui::V gameBootOverlay();
// The gold bar of the boot overlay (at most 320 x 14).
engine::ui::V gameBootProgressBar(double fraction);

// The 6-pixel strip at the bottom with the progress through the level.
engine::ui::V experienceBar();

// Tells its listeners whenever the player's level or experience changes.
engine::ui::ChangeNotifier& playerProgressNotifier();

// The connection dot of the top bar (nothing while not connected).
engine::ui::V simPingIndicator();

// Experience per hour while the auto-hunt display is on, counted on the
// frame clock.
struct ExpPerHourSource {
  // The character's hunt settings, whose switch shows the count; none shows nothing.
  ExpPerHourSwitch* record = nullptr;
  ExpPerHourMeter* meter = nullptr;
  bool showing() const;
};
ExpPerHourSource& expPerHourSource();
engine::ui::V expPerHourIndicator();

// Stays while the last save of the world failed (the failure's text), and
// goes with the next save that is stored. Taps pass through to the game.
engine::ui::V autosaveFailureNotice(engine::ui::ValueNotifier<std::optional<std::string>>* failure);

}  // namespace vorthune
