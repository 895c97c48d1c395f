/*
 * Draws two layers over the game, the travel veil and the stone card, each from a state object
 * that tells its listeners about changes. A floor change calls begin() and later end(); the veil's
 * view rebuilds on both, first blocking input under a spinner, then fading the same label out with
 * a tween. The change count and the end time kept by the state decide whether a view still has a
 * veil to lift. The card shows while a name is set, and its button and its any-input handler both
 * end in dismiss().
 */
#include "components/ui/travel/travel_overlay.h"

#include "audio/game_sfx.h"
#include "components/game/scheduler/world_states.h"
#include "components/ui/game_text_style.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/overlay_frame.h"
#include "imports/floor_services.h"
#include "platform/ui/animation.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/notifier.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/ui_root.h"

namespace vorthune {

using namespace engine::ui;
using engine::gfx::Color;

namespace {

constexpr Color kVeilShade{0xEE0A0806};
constexpr Color kVeilGold{0xFFD4A84B};
constexpr Color kVeilLight{0xFFEDE3D0};
constexpr Color kCardMuted{0xFFB3A68F};

TextStyle travelVeilStyle(double size, int weight, Color color) { return gameTextStyle(size, weight, color); }

}  // namespace

// ---- the veil ---------------------------------------------------------------------------

void TravelState::begin(const std::string& destinationName) {
  // Counts only the step from hidden to shown. A second begin() during the same change swaps the
  // label but keeps the number, so the veil's view still sees one change.
  if (!_active) ++_shown;
  _active = true;
  _label = destinationName.empty() ? "Traveling\u2026" : "Traveling to " + destinationName + "\u2026";
  notifyListeners();
}

namespace {
// Without a current executor the time reads as zero instead of failing.
engine::Duration travelClock() {
  engine::Executor* ex = engine::Executor::currentOrNull();
  return ex ? ex->now() : engine::Duration{0};
}
}  // namespace

bool TravelState::lifting() const {
  // With an end at 5000 ms this holds up to 5899 ms and is false from 5900 ms on. The count test
  // matters at the start: the end time is still zero then, and the first 900 ms would pass for a
  // lift though nothing had travelled.
  return !_active && _shown > 0 && travelClock() - _endedAt < engine::milliseconds(kLiftMillis);
}

void TravelState::end() {
  if (!_active) return;
  // Stamped before the listeners run, since they rebuild from lifting() and would otherwise
  // measure from the previous change's end.
  _endedAt = travelClock();
  _active = false;
  notifyListeners();
}

TravelState& travelState() {
  static const WorldStateSlot<TravelState> slot;
  return slot.get();
}

namespace {

// The shade and, centred on it, the spinner (while the change runs) over
// the label.
V travelVeil(const std::string& label, bool spinning) {
  std::vector<V> lines;
  // The blank box has the spinner's 36 by 36 size, so the label does not jump when the spinner
  // goes.
  if (spinning) lines = {spinner(36, kVeilGold), sizedBox(0, 18)};
  else lines = {sizedBox(36, 36), sizedBox(0, 18)};
  lines.push_back(gameUiText(label, true, travelVeilStyle(16, 600, kVeilLight)));
  auto content = column(lines, {MainAxisAlignment::center, CrossAxisAlignment::center, MainAxisSize::min});
  // In the middle of the screen; only a screen too low for it scrolls.
  return stack({positionedFill(coloredBox(kVeilShade)), positionedFill(overlayPopupScroll(content, 1e6, 24, 24))},
               {Alignment::topLeft(), StackFit::expand});
}

}  // namespace

namespace {

// The veil as one screen sees it: a change that ended before this screen
// came is not lifted again over it.
class TravelVeilView final : public StatefulView {
 public:
  std::unique_ptr<ViewStateBase> createState() const override;
};

class TravelVeilViewState final : public ViewState<TravelVeilView> {
 public:
  void initState() override {
    const TravelState& t = travelState();
    // The first change this view may lift. Mounted after three changes, it takes number 3 if that
    // one is still running, but waits for number 4 if it has already ended.
    _firstOwn = t.active() ? t.shown() : t.shown() + 1;
    _sub = Subscription(&travelState(), [this] { setState(); });
  }
  V build(BuildContext&) override {
    const TravelState& t = travelState();
    if (t.active()) return keyed("travel-overlay", absorbPointer(travelVeil(t.label(), true)));
    // Nobody is notified when the lift's time runs out: the tween has faded itself to an empty box
    // by then, and this test keeps a later rebuild from bringing the veil back.
    if (t.shown() < _firstOwn || !t.lifting()) return emptyBox();
    // Keyed by the change: each one lifts its own veil from full.
    const std::string label = t.label();
    auto lift = make<TweenAnimationBuilder>(
        0.0, engine::milliseconds(TravelState::kLiftMillis),
        [label](BuildContext&, double o) -> V {
          return o <= 0.001 ? emptyBox() : keyed("travel-veil-lifting", opacity(o, travelVeil(label, false)));
        },
        curves::easeIn);
    // The tween's target is 0, so starting at 1 takes the veil from full to gone.
    lift->initial = 1.0;
    // The count in the key gives a new change a fresh tween, even if the last one was still
    // fading. Taps pass through to the floor below.
    return keyed("travel-veil-" + std::to_string(t.shown()), ignorePointer(lift));
  }

 private:
  int64_t _firstOwn = 1;
  Subscription _sub;
};

std::unique_ptr<ViewStateBase> TravelVeilView::createState() const { return std::make_unique<TravelVeilViewState>(); }

}  // namespace

V travelOverlay() { return make<TravelVeilView>(); }

// ---- the stone card ---------------------------------------------------------------------

void TeleportStoneUnlockState::show(const std::string& stoneName) {
  _name = stoneName;
  notifyListeners();
}

void TeleportStoneUnlockState::dismiss() {
  // Makes a repeated dismissal harmless: one tap on the button can reach both its own handler and
  // the layer's, and the second finds no name and notifies nobody.
  if (!_name) return;
  _name.reset();
  notifyListeners();
}

TeleportStoneUnlockState& teleportStoneUnlockState() {
  static const WorldStateSlot<TeleportStoneUnlockState> slot;
  return slot.get();
}

bool showTeleportStoneUnlockFor(const std::string& stoneId) {
  const TeleportStone* stone = TeleportStoneCatalog::byId(stoneId);
  if (!stone) return false;
  teleportStoneUnlockState().show(stone->name);
  return true;
}

V teleportStoneUnlockOverlay() {
  return listenableBuilder(&teleportStoneUnlockState(), [](BuildContext&) -> V {
    const auto& name = teleportStoneUnlockState().stoneName();
    if (!name) return emptyBox();
    BoxDecoration card;
    card.color = Color(0xF2171210);
    card.border = {Color(0xFF8A6A3A), 1.5};
    card.borderRadius = 12;
    card.shadows = {BoxShadow{Color(0x99000000), {0, 6}, 18, 0}};
    ButtonOptions go;
    go.label = "Continue";
    go.color = kVeilGold;
    go.onPressed = GameSfx::withClick([] { teleportStoneUnlockState().dismiss(); });
    auto content = column({gameUiText("Warp point unlocked!", true, travelVeilStyle(22, 700, kVeilGold)),
                           sizedBox(0, 12), gameUiText(*name, true, travelVeilStyle(20, 600, kVeilLight)),
                           sizedBox(0, 10),
                           gameUiText("This destination is now available in your warp points.", true,
                                      travelVeilStyle(13, 500, kCardMuted)),
                           sizedBox(0, 20), keyed("teleport-stone-unlock-continue", button(go))},
                          {MainAxisAlignment::center, CrossAxisAlignment::center, MainAxisSize::min});
    // At most 420 wide and free in height; on a low screen the scroll view around it takes up the
    // excess.
    auto panel = constrainedBox(Constraints{0, 420, 0, INFINITY},
                                decoratedBox(card, padding(EdgeInsets::all(24), content)));
    auto body = center(scrollView(padding(EdgeInsets::symmetric(24, 12), panel)));
    // Any key, or any tap on the layer (the card's own area included),
    // dismisses it. Dismissing rebuilds the overlay: the key finishes first.
    return keyed("teleport-stone-unlock-overlay",
                 dismissOnAnyInput([] {
                   engine::Executor::current().scheduleMicrotask([] { teleportStoneUnlockState().dismiss(); });
                 }, stack({positionedFill(coloredBox(Color(0xCC0C0908))), positionedFill(body)},
                          {Alignment::topLeft(), StackFit::expand})));
  });
}

}  // namespace vorthune
