/*
 * Opens the auto-hunt settings dialog as an awaitable future and builds two small icon buttons
 * that show and switch automation. The opener reads its panel data from the world once, then a
 * builder adds the close and save callbacks each time the dialog is built. A save travels from the
 * panel to the world first, and its completion pops the dialog with the saved settings as the
 * result. The two toggles share one button face and read their state afresh on each build.
 */
#include "components/ui/controls/automation_views.h"

#include <memory>

#include "platform/ui/gestures.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/text.h"

namespace vorthune {

using cui::Color;
using cui::V;

namespace {

constexpr uint32_t kAutoOn = 0xFF6FCF6A, kAutoOff = 0xFF8A7A66;

V automationButton(const std::string& key, const std::string& icon, bool on, const std::string& tip,
                   cui::GestureCallbacks cb) {
  cui::BoxDecoration d;
  d.borderRadius = 6;
  d.color = Color(0xE6141010);
  d.border = {Color(0xFF6B5340), 1};
  V face = cui::sizedBox(28, 28, cui::decoratedBox(d, cui::center(cui::icon(icon, 16, Color(on ? kAutoOn : kAutoOff)))));
  return cui::keyed(key, cui::tooltip(tip, cui::gestureDetector(face, std::move(cb), cui::HitBehavior::opaque)));
}

}  // namespace

engine::Future<std::optional<AutoHuntSettings>> openAutoHuntSettingsDialog(cui::BuildContext& c,
                                                                           std::shared_ptr<AutoHuntDialogWorld> world) {
  AutoHuntPanelPort panel;
  // With nothing saved yet, the panel starts from a default-constructed AutoHuntSettings.
  panel.initial = world->settings().value_or(AutoHuntSettings{});
  panel.offered = autoHuntOfferedSpells(world->visibleSpells(), [world](int64_t id) { return world->isSelfHeal(id); });
  panel.showExpPerHour = world->showExpPerHour();
  panel.world = world;
  cui::ModalOptions mo;
  mo.barrierKey = "auto-hunt-barrier";
  // The builder and the dialog's future are named, not temporaries of the
  // co_await: GCC 12 destroys such temporaries twice, and this builder holds
  // the offered spell lists (freed twice, they tore the heap).
  std::function<V(cui::BuildContext&)> builder = [panel, world](cui::BuildContext& inner) mutable -> V {
    cui::NavigatorState* nav = cui::Navigator::maybeOf(inner);
    auto alive = inner.mountedFlag();
    // A fresh copy for each build, because both callbacks belong to this element's navigator and
    // mounted flag. The captured panel stays without them.
    AutoHuntPanelPort p = panel;
    p.onClose = [nav] {
      if (nav) nav->pop();
    };
    p.onSave =
        [nav, world, alive](const AutoHuntSettings& s) {
          // The pop waits for the save to complete, so the awaiting caller gets settings only
          // after the world has finished with them. Closing by p.onClose pops without a value
          // instead.
          auto done = world->saveSettings(s);
          done.onComplete([nav, alive, s] {
            // Saved either way; a dialog that went away is not popped.
            if (*alive && nav) nav->pop(std::any(s));
          });
        };
    return autoHuntSettingsPanel(p);
  };
  engine::Future<std::optional<AutoHuntSettings>> shown =
      cui::showDialogFor<AutoHuntSettings>(c, std::move(builder), mo);
  std::optional<AutoHuntSettings> result = co_await shown;
  co_return result;
}

V autoHuntToggle(cui::Listenable* controller, std::shared_ptr<AutoHuntToggleWorld> world) {
  auto build = [world](cui::BuildContext& c) -> V {
    const bool running = world->running();
    cui::GestureCallbacks cb;
    cb.onTap = [world, alive = c.mountedFlag()] { autoHuntToggleTap(world, alive); };
    cb.onLongPress = [world] { autoHuntToggleLongPress(world); };
    return automationButton("auto-hunt-toggle", running ? "pause" : "play", running,
                            running ? "Auto-hunt bot: running" : "Auto-hunt bot: paused", std::move(cb));
  };
  // Without a listenable the button still works, but a new state shows only when something else
  // rebuilds it.
  return controller ? cui::listenableBuilder(controller, build) : cui::builder(build);
}

V autoFollowAttackToggle(cui::Listenable* settings, std::function<bool()> on, std::function<void()> toggle) {
  auto build = [on, toggle](cui::BuildContext&) -> V {
    // An empty `on` counts as off; calling an empty std::function would throw.
    const bool value = on && on();
    cui::GestureCallbacks cb;
    cb.onTap = toggle;
    return automationButton("auto-follow-toggle", "target", value,
                            value ? "Auto-follow target on attack: On" : "Auto-follow target on attack: Off",
                            std::move(cb));
  };
  return settings ? cui::listenableBuilder(settings, build) : cui::builder(build);
}

}  // namespace vorthune
