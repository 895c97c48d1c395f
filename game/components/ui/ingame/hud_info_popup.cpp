/*
 * Shows one short notice at a time in a corner card and clears it after its duration. Each change
 * notifies the listening view, which draws an empty box when there is no text.
 */
#include "components/ui/ingame/hud_info_popup.h"

#include "components/game/scheduler/world_states.h"
#include "components/ui/game_ui_text.h"
#include "platform/ui/layout.h"
#include "platform/ui/notifier.h"
#include "platform/ui/painting.h"

namespace vorthune {

using namespace engine::ui;

void HudInfoPopupState::show(const std::string& text, engine::Duration duration) {
  // Empty text leaves the current notice and its timer running.
  if (text.empty()) return;
  _text = text;
  const int64_t mine = ++_generation;
  _clear.cancel();
  notifyListeners();
  _clear = engine::Executor::current().addTimer(duration, [this, mine] {
    // A newer show or reset has raised the generation, so an outdated timer must not clear the
    // later text.
    if (_generation != mine) return;
    _text.reset();
    notifyListeners();
  });
}

void HudInfoPopupState::reset() {
  _clear.cancel();
  ++_generation;
  if (_text) {
    _text.reset();
    notifyListeners();
  }
}

HudInfoPopupState& hudInfoPopupState() {
  static const WorldStateSlot<HudInfoPopupState> slot;
  return slot.get();
}

double hudInfoPopupBottomOffset(const HudInfoPopupPlacement& p) {
  const double s = p.hudScale, b = p.bottomInset;
  // With scale 1 and inset 0 this is 6 + 140.8 + 8 = 154.8.
  if (!p.touchScheme) return b + 6 + (50 * s + 6 * s + 10 + 72 * s + 2.8) + 8;
  double out = b + 6 + (p.portrait ? 36 : 16);
  if (!p.walkArrows) out += 14;
  out -= p.walkControlOffset;
  // Portrait with arrows, scale 1, no inset or offset: 42 + 188 + 8 = 238.
  out += p.walkArrows ? 152 * s + 36 : 132 * s;
  return out + 8;
}

V hudInfoPopupCorner() {
  return listenableBuilder(&hudInfoPopupState(), [](BuildContext&) -> V {
    const auto& t = hudInfoPopupState().text();
    if (!t || t->empty()) return emptyBox();
    BoxDecoration d;
    d.color = Color(0xF0EDE3D0);
    d.border = {Color(0xFF6B5340), 2};
    d.borderRadius = 12;
    ContainerOptions o;
    o.decoration = d;
    o.padding = EdgeInsets::symmetric(12, 10);
    TextStyle s;
    s.fontSize = 13.5;
    s.height = 1.25;
    s.color = Color(0xFF1A140F);
    auto card = keyed("hud-info-popup", maxWidth(320, container(o, gameUiText(*t, true, s))));
    // Taps pass through the card to what lies beneath.
    return ignorePointer(align(Alignment::bottomLeft(), card));
  });
}

}  // namespace vorthune
