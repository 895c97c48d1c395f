/*
 * Builds the shared pieces of full-screen cards as plain functions that return views and keep no
 * state. A caller usually stacks overlayText and overlayButton rows in overlayCard, centres that
 * with overlayPopupScroll and lays it over the game with overlayScrim. Callbacks are moved or
 * copied into the views, so they must stay valid for as long as the view is mounted.
 */
#include "components/ui/overlay_frame.h"

#include "audio/game_sfx.h"
#include "components/ui/game_ui_text.h"
#include "l10n/l10n.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/ui_root.h"
#include "platform/ui/layout.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"

namespace vorthune {

using namespace engine::ui;

namespace {

// A backdrop that reads as its label.
class LabelledBarrier : public StatelessView {
 public:
  LabelledBarrier(std::string l, V c) : label(std::move(l)), child(std::move(c)) {}
  std::string label;
  V child;
  const std::string* findableText() const override { return label.empty() ? nullptr : &label; }
  V build(BuildContext&) const override { return child; }
};

}  // namespace

V overlayScrim(V child, double dim, std::string barrierLabel) {
  // The backdrop takes what the card above it leaves, so nothing reaches the game.
  V barrier = absorbPointer(coloredBox(Color(0xFF000000).withOpacity(dim)));
  // The label wraps the absorber instead of replacing it, so a named backdrop still stops taps.
  if (!barrierLabel.empty()) barrier = make<LabelledBarrier>(L10n::render(barrierLabel), std::move(barrier));
  // The stack paints in order: the backdrop has to come first or it would cover the card.
  return stack({positionedFill(std::move(barrier)),
                positionedFill(std::move(child))},
               {Alignment::topLeft(), StackFit::expand});
}

V closingScrim(std::function<void()> onClose, const std::string& key, Color colour) {
  return keyed(key, gestureDetector(coloredBox(colour), GestureCallbacks{.onTap = std::move(onClose)},
                                    HitBehavior::opaque));
}

// Both closures hold their own copy of onDismiss. It runs on each press while the view is mounted,
// so it must bear a second call; an empty function is skipped.
V dismissOnAnyInput(std::function<void()> onDismiss, V child) {
  // A key goes on to the game after it dismisses.
  auto onKey = [onDismiss](const engine::KeyEvent& e) {
    if (e.phase == engine::KeyPhase::Down && onDismiss) onDismiss();
    return false;
  };
  return globalKeys(std::move(onKey), onTap(std::move(child), [onDismiss] {
    if (onDismiss) onDismiss();
  }, HitBehavior::opaque));
}

V overlayPopupScroll(V child, double maxWidthPx, double margin, double vertical) {
  ScrollOptions o;
  o.padding = EdgeInsets::symmetric(margin, vertical);
  // The content is at least the viewport tall, so a card that fits sits in
  // the middle of the screen and only a taller one scrolls from its top.
  return layoutBuilder([child = std::move(child), maxWidthPx, o, vertical](BuildContext&, const Constraints& c) -> V {
    // The padding adds `vertical` above and below, so both are taken off first: a 600 high
    // viewport with 12 gives 576, and 576 + 24 fills it exactly. An unbounded height gives no
    // minimum.
    const double minHeight = c.hasBoundedHeight() ? std::max(c.maxHeight - 2 * vertical, 0.0) : 0.0;
    return scrollView(constrainedBox({0, kInfinity, minHeight, kInfinity}, center(maxWidth(maxWidthPx, child))),
                      nullptr, o);
  });
}

V overlayCard(std::vector<V> rows, const std::string& key) {
  BoxDecoration d;
  d.gradient = Gradient::linear(Alignment::topCenter(), Alignment::bottomCenter(),
                                {Color(0xFF2A2019), Color(0xFF15100C)});
  d.border = {kOverlayGold, 2};
  d.borderRadius = 14;
  d.shadows = {BoxShadow{Color(0x66D4A84B), {0, 0}, 24, 1}};
  ContainerOptions o;
  o.decoration = d;
  o.padding = EdgeInsets::symmetric(24, 22);
  auto card = container(o, column(std::move(rows), {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}));
  // An empty key means no key at all, so unnamed cards don't share one.
  return key.empty() ? card : keyed(key, card);
}

// Pass localize as false for text that is already translated or filled in.
V overlayText(const std::string& t, double size, int weight, Color colour, bool localize) {
  TextStyle s;
  s.fontSize = size;
  s.fontWeight = weight;
  s.color = colour;
  auto v = make<GameUiText>(t, localize, s);
  v->textAlign = TextAlign::center;
  return v;
}

V overlayButton(const std::string& label, std::function<void()> action, const std::string& key, double fontSize) {
  ButtonOptions o;
  o.kind = ButtonKind::outlined;
  o.label = L10n::render(label);
  o.color = kOverlayGold;
  o.textStyle.fontSize = fontSize;
  o.onPressed = GameSfx::withClick(std::move(action));
  return keyed(key, button(o));
}

}  // namespace vorthune
