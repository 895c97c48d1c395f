/*
 * Builds the touch controls and the editor that moves them. The HUD layer reads the hero's
 * settings on each build, works out the geometry, and places a joystick or arrow pad, the action
 * cluster and, in landscape, the action bar. Walk input goes from pointer callbacks through the
 * geometry functions to the hero, and the attack button polls the hero for its target. While the
 * shared editing flag is on, the HUD layer holds a pending layout that replaces the stored one on
 * screen; it is written to the hero only when the editor finishes with Done.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/ui/controls_style.h"
#include "components/ui/controls/controls_views.h"
#include "platform/gfx/paint.h"
#include "platform/gfx/path.h"
#include "platform/ui/animation.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_root.h"

namespace vorthune {

namespace gfx = engine::gfx;
using cui::Color;
using cui::V;

namespace {

// The top byte is the alpha, so kTouchDark lets a little of the game show through while the others
// are solid.
constexpr uint32_t kTouchGold = 0xFFD4A84B, kTouchBronze = 0xFFA8885C, kTouchDark = 0xE0181310,
                   kTouchDim = 0xFF6B5340, kTouchLight = 0xFFEDE3D0;

V touchText(const std::string& t, double size, uint32_t color, int weight = 700) {
  return controlsText(t, size, color, weight);
}

// Any call into the character may fail before the world has bound it.
void touchSafely(const std::function<void()>& f) {
  // Catches std::exception only and reports nothing, so the view state a caller changed beforehand
  // stays changed when the call fails.
  try {
    if (f) f();
  } catch (const std::exception&) {
  }
}

// Sends a walk direction to the hero, if there is one yet.
void touchSendDirection(const TouchPort& port, int64_t x, int64_t y) {
  // The pointer itself is not tested, as TouchPort requires a hero. The views send 0, 0 on release
  // and when they are removed.
  touchSafely([&] { port.hero->setJoystickDirection(x, y); });
}

// ---------------------------------------------------------------- joystick

class JoystickView : public cui::StatefulView {
 public:
  TouchPort port;
  double size = 132;
  std::unique_ptr<cui::ViewStateBase> createState() const override;
};

// Holds the knob's displacement and the last direction; both come from one joystickReading, so the
// picture always matches what was sent.
class JoystickState : public cui::ViewState<JoystickView> {
 public:
  // Removing the joystick under a finger brings no release here, so the walk is ended explicitly;
  // otherwise the last direction would stay set.
  void dispose() override { _send(0, 0); }
  V build(cui::BuildContext&) override {
    const double size = view().size;
    const bool active = _dir.x != 0 || _dir.y != 0;
    // The painter may run after build has returned, so it takes copies of the size, the active
    // flag and the knob rather than reading the state.
    const cui::Offset knob = _knob;
    V paint = cui::customPaint(
        [size, active, knob](gfx::Canvas& c, cui::Size) {
          gfx::Paint fill;
          fill.color = Color(0xB0100C0A);
          const cui::Offset mid{size / 2, size / 2};
          c.drawCircle(mid, size / 2, fill);
          gfx::Paint rim;
          rim.style = gfx::PaintingStyle::stroke;
          rim.strokeWidth = 2;
          rim.color = Color(active ? kTouchGold : kTouchBronze);
          // The stroke is 2 wide and centred on its path, so a radius 1 smaller keeps the rim
          // inside the disc.
          c.drawCircle(mid, size / 2 - 1, rim);
          gfx::Paint cross;
          cross.style = gfx::PaintingStyle::stroke;
          cross.strokeWidth = 1.2;
          cross.color = Color(0x60A8885C);
          c.drawLine({10, mid.y}, {size - 10, mid.y}, cross);
          c.drawLine({mid.x, 10}, {mid.x, size - 10}, cross);
          gfx::Paint k;
          k.color = active ? Color(kTouchGold).withOpacity(0.9) : Color(0xFF2A211A);
          // At full travel the knob's centre is 0.275 of the size from the middle; with its own
          // 0.21 that makes 0.485, so it stays inside the base.
          c.drawCircle(mid + knob, 0.21 * size, k);
          gfx::Paint outline;
          outline.style = gfx::PaintingStyle::stroke;
          outline.strokeWidth = 1.5;
          outline.color = Color(kTouchBronze);
          c.drawCircle(mid + knob, 0.21 * size, outline);
        },
        {size, size});
    cui::PointerCallbacks pc;
    pc.onDown = [this](const engine::PointerEvent&, cui::Offset at) { _apply(at); };
    pc.onMove = [this](const engine::PointerEvent&, cui::Offset at) { _apply(at); };
    pc.onUp = [this](const engine::PointerEvent&, cui::Offset) { _reset(); };
    // A pointer taken away by the system must stop the walk just as a lifted finger does.
    pc.onCancel = pc.onUp;
    return cui::keyed("mobile-joystick",
                      cui::make<cui::PointerListener>(cui::sizedBox(size, size, paint), std::move(pc), cui::HitBehavior::opaque));
  }

 private:
  // Runs for the first touch as well as each move and sends every time, even when the direction is
  // unchanged. Inside the dead zone it sends 0, 0, so sliding back to the middle stops the hero
  // without lifting the finger.
  void _apply(cui::Offset at) {
    const JoystickReading r = joystickReading(view().size, at);
    setState([&] {
      _knob = r.knob;
      _dir = r.direction;
    });
    _send(_dir.x, _dir.y);
  }
  void _reset() {
    setState([&] {
      _knob = {};
      _dir = {};
    });
    _send(0, 0);
  }
  void _send(int64_t x, int64_t y) { touchSendDirection(view().port, x, y); }
  cui::Offset _knob;
  WalkDirection _dir;
};
std::unique_ptr<cui::ViewStateBase> JoystickView::createState() const { return std::make_unique<JoystickState>(); }

// ---------------------------------------------------------------- arrow pad

class ArrowPadView : public cui::StatefulView {
 public:
  TouchPort port;
  double size = 152;
  std::unique_ptr<cui::ViewStateBase> createState() const override;
};

// Keeps the arrows now held, so several fingers can combine into a diagonal, and the direction
// last sent, which decides both the highlight and whether a new send is needed.
class ArrowPadState : public cui::ViewState<ArrowPadView> {
 public:
  // Sends the stop without looking at the last direction, so a pad removed while pressed leaves no
  // walk behind.
  void dispose() override {
    _held.clear();
    _sendDir(0, 0);
  }
  V build(cui::BuildContext&) override {
    // Three cells and two gaps of 6 fill the side: a size of 152 gives cells of about 46.7, each
    // starting about 52.7 after the one before.
    const double size = view().size, b = (size - 12) / 3;
    auto arrow = [&](int64_t i, const char* glyph, double x, double y) {
      // The highlight follows the resulting direction, not the fingers: with left and right both
      // held neither lights up, while a diagonal lights two.
      const bool active = (i == 0 && _dir.y < 0) || (i == 1 && _dir.x < 0) || (i == 2 && _dir.x > 0) || (i == 3 && _dir.y > 0);
      cui::BoxDecoration d;
      d.borderRadius = 8;
      d.color = active ? Color(kTouchGold).withOpacity(0.88) : Color(kTouchDark);
      d.border = {active ? Color(kTouchGold) : Color(kTouchBronze), active ? 2.0 : 1.5};
      cui::PointerCallbacks pc;
      pc.onDown = [this, i](const engine::PointerEvent&, cui::Offset) { _press(i); };
      pc.onUp = [this, i](const engine::PointerEvent&, cui::Offset) { _release(i); };
      pc.onCancel = pc.onUp;
      V face = cui::sizedBox(b, b, cui::decoratedBox(d, cui::center(touchText(glyph, 0.4 * b, active ? 0xFF141010 : kTouchLight))));
      // The fields are left, top, right, bottom, width and height; NAN leaves an edge unset.
      return cui::positioned({x, y, NAN, NAN, b, b},
                             cui::keyed(std::string("mobile-arrow-") + std::to_string(i),
                                        cui::make<cui::PointerListener>(face, std::move(pc), cui::HitBehavior::opaque)));
    };
    cui::BoxDecoration stop;
    stop.borderRadius = 8;
    stop.color = Color(kTouchDark);
    stop.border = {Color(kTouchBronze), 1.5};
    cui::PointerCallbacks sp;
    // Acts on touch and needs no release, because stopping leaves nothing held.
    sp.onDown = [this](const engine::PointerEvent&, cui::Offset) { _stop(); };
    V stopButton = cui::positioned(
        {b + 6, b + 6, NAN, NAN, b, b},
        cui::keyed("mobile-arrow-stop", cui::make<cui::PointerListener>(
                                            cui::decoratedBox(stop, cui::center(cui::icon("stop", 0.45 * b, Color(kTouchLight)))),
                                            std::move(sp), cui::HitBehavior::opaque)));
    V pad = cui::stack({arrow(0, "\u25B2", b + 6, 0), arrow(1, "\u25C0", 0, b + 6), stopButton,
                        arrow(2, "\u25B6", 2 * (b + 6), b + 6), arrow(3, "\u25BC", b + 6, 2 * (b + 6))});
    cui::PointerCallbacks swallow;
    // The empty handler lets the pad's whole square, margin included, take touches that miss an
    // arrow.
    swallow.onDown = [](const engine::PointerEvent&, cui::Offset) {};
    // The margin of 18 per side makes the view 36 larger than its size, which
    // HudLayoutGeometry::compute counts in for arrows. Change both together, or the editor's
    // handle no longer matches the pad.
    return cui::keyed("mobile-arrow-pad",
                      cui::make<cui::PointerListener>(cui::sizedBox(size + 36, size + 36, cui::padding(cui::EdgeInsets::all(18),
                                                                                                         cui::sizedBox(size, size, pad))),
                                                      std::move(swallow), cui::HitBehavior::opaque));
  }

 private:
  void _press(int64_t i) {
    // An arrow is listed once even if a second finger lands on it, so the first release of that
    // arrow removes it.
    if (std::find(_held.begin(), _held.end(), i) == _held.end()) _held.push_back(i);
    _recompute();
  }
  void _release(int64_t i) {
    // Erasing an arrow that is not listed does nothing, which happens when a finger lifts after
    // the stop button has emptied the list.
    _held.erase(std::remove(_held.begin(), _held.end(), i), _held.end());
    _recompute();
  }
  void _recompute() {
    const WalkDirection d = arrowPadDirection(_held);
    // Only a changed direction is sent. Holding up sends (0, -1), adding right sends (1, -1), and
    // letting go of up sends (1, 0).
    if (d == _dir) return;
    setState([&] { _dir = d; });
    _sendDir(d.x, d.y);
  }
  void _stop() {
    // Arrows still under a finger are forgotten too and count again only after a new press.
    _held.clear();
    if (!(_dir == WalkDirection{})) {
      setState([&] { _dir = {}; });
      _sendDir(0, 0);
    }
    // Asked for even when no arrow was active. The lambda holds its own reference to the hero for
    // the length of the call.
    touchSafely([h = view().port.hero] { h->stopHeldWalk(); });
  }
  void _sendDir(int64_t x, int64_t y) { touchSendDirection(view().port, x, y); }
  std::vector<int64_t> _held;
  WalkDirection _dir;
};
std::unique_ptr<cui::ViewStateBase> ArrowPadView::createState() const { return std::make_unique<ArrowPadState>(); }

// ---------------------------------------------------------------- attack button

class AttackButtonView : public cui::StatefulView {
 public:
  TouchPort port;
  double size = 78;
  std::unique_ptr<cui::ViewStateBase> createState() const override;
};

// Shows the hero's target, which it copies into its own state by polling, and attacks on touch. A
// rebuild happens only when the copy differs or the pressed state changes.
class AttackButtonState : public cui::ViewState<AttackButtonView> {
 public:
  void initState() override {
    // Read before the first build, so a target that already exists shows at once instead of after
    // the first tick.
    _target = _read();
    auto flag = mountedFlag();
    // The flag stops a tick from touching a state that is no longer mounted. Without an executor
    // there is no polling, and the target is read again only after a press.
    if (auto* ex = engine::Executor::currentOrNull())
      _timer = ex->addPeriodicTimer(engine::milliseconds(120), [this, flag] {
        if (*flag) _refresh();
      });
  }
  void dispose() override { _timer.cancel(); }
  V build(cui::BuildContext&) override {
    const double size = view().size;
    const bool hasTarget = _target.has_value();
    cui::BoxDecoration d;
    d.circle = true;
    d.gradient = cui::Gradient{};
    d.gradient->kind = cui::Gradient::Kind::radial;
    d.gradient->colors = hasTarget ? std::vector<Color>{Color(0xFF7A2A22), Color(0xFF2A0E0A)}
                                   : std::vector<Color>{Color(0xFF3A2C22), Color(0xFF140F0C)};
    d.border = {Color(_pressed || hasTarget ? kTouchGold : kTouchBronze), 2.2};
    d.shadows = {cui::BoxShadow{Color(0x80000000), {0, 4}, 10, 0}};
    std::vector<V> layers;
    if (!hasTarget) {
      layers.push_back(cui::center(cui::icon("bolt", 0.41 * size, Color(kTouchLight))));
    } else {
      // Clamped so that a fraction above 1 cannot draw more than a full turn.
      const double f = std::clamp(_target->healthFraction, 0.0, 1.0);
      // The ring's width follows the button but stays between 3 and 7; a size of 78 gives 5.85.
      const double w = std::clamp(0.075 * size, 3.0, 7.0);
      const double side = 0.74 * size;
      V picture = view().port.hero->portraitView(_target->spec, side);
      // Without a picture a text mark stands in: creature 42 shows "#42" and a player shows "P".
      if (!picture)
        picture = touchText(_target->spec.kind == TargetPortraitSpec::Kind::creature
                                ? "#" + std::to_string(_target->spec.creatureId)
                                : "P",
                            0.22 * size, kTouchLight);
      // A new look builds a fresh picture; the same one keeps its animation.
      const std::string key = "target-portrait-" + std::to_string(_lookSerial);
      layers.push_back(cui::center(cui::keyed(key, cui::ignorePointer(cui::sizedBox(side, side, cui::clipOval(cui::center(picture)))))));
      layers.push_back(cui::positionedFill(cui::ignorePointer(cui::customPaint([f, w](gfx::Canvas& c, cui::Size s) {
        // Inset by half the stroke so that the ring's outer edge touches the button's edge and
        // does not cross it.
        const cui::Rect r = cui::Rect::fromLTWH(w / 2, w / 2, s.width - w, s.height - w);
        gfx::Paint track;
        track.style = gfx::PaintingStyle::stroke;
        track.strokeWidth = w;
        track.color = Color(0x80000000);
        c.drawOval(r, track);
        // At zero health only the track remains; a round-capped arc of no length could still leave
        // a dot.
        if (f <= 0) return;
        gfx::Paint arc = track;
        const TargetHealthTone tone = targetHealthTone(f);
        arc.color = Color(tone == TargetHealthTone::green ? 0xFF5FBF6A : (tone == TargetHealthTone::amber ? 0xFFE0A83A : 0xFFD04A3A));
        arc.strokeCap = gfx::StrokeCap::round;
        // Starts at the top and runs clockwise: a fraction of 0.25 sweeps a quarter turn and ends
        // at the right.
        c.drawArc(r, -std::numbers::pi / 2, f * 2 * std::numbers::pi, false, arc);
      }))));
    }
    V face = cui::animatedScale(_pressed ? 0.92 : 1.0, std::chrono::milliseconds(60),
                                cui::sizedBox(size, size, cui::decoratedBox(d, cui::stack(std::move(layers), {.fit = cui::StackFit::expand}))));
    cui::PointerCallbacks pc;
    pc.onDown = [this](const engine::PointerEvent&, cui::Offset) { _down(); };
    pc.onUp = [this](const engine::PointerEvent&, cui::Offset) {
      if (_pressed) setState([&] { _pressed = false; });
    };
    pc.onCancel = pc.onUp;
    return cui::keyed("mobile-attack", cui::make<cui::PointerListener>(face, std::move(pc), cui::HitBehavior::opaque));
  }

 private:
  std::optional<TargetPortraitSnapshot> _read() {
    try {
      // A read that throws counts as having no target, so the button falls back to its bolt icon.
      return view().port.hero->readTarget();
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  void _refresh() {
    auto next = _read();
    // Snapshots compare health in steps of 2 %, so 0.99 and 1.0 are equal and cause no rebuild,
    // while 0.97 differs from both.
    if (next == _target) return;
    setState([&] {
      // Gaining, losing or changing the look moves the key on; a change in health alone keeps it.
      // This must be decided before _target is overwritten.
      if (!next || !_target || !(next->spec == _target->spec)) ++_lookSerial;
      _target = next;
    });
  }
  // The attack happens on touch, not on release. The two hero calls are guarded separately, so the
  // second runs even if the first throws, and the refresh shows a new target without waiting for
  // the next tick.
  void _down() {
    setState([&] { _pressed = true; });
    touchSafely([h = view().port.hero] { h->handleSpaceAction(); });
    touchSafely([h = view().port.hero] { h->afterSpaceAction(); });
    _refresh();
  }
  std::optional<TargetPortraitSnapshot> _target;
  // Counts the looks shown: the portrait's key, kept while the same look stays.
  uint64_t _lookSerial = 0;
  bool _pressed = false;
  engine::Timer _timer;
};
std::unique_ptr<cui::ViewStateBase> AttackButtonView::createState() const { return std::make_unique<AttackButtonState>(); }

// ---------------------------------------------------------------- action arc

V arcAbilityButton(const ControlsPort& p, int64_t k, double z) {
  // Rebuilds when the bar's notifier fires, and reads the slot's facts afresh each time. The
  // builder outlives this call, so it holds copies of the port, slot index and size; the bar it
  // points to must live as long as the button.
  return cui::listenableBuilder(&p.bar->notifier, [p, k, z](cui::BuildContext&) -> V {
    const HotbarSlotFacts f = hotbarSlotFacts(*p.bar, *p.facts, k);
    const Color gold(kTouchGold);
    std::optional<Color> accent;
    if (f.accent == SlotAccent::launch) accent = Color(0xFFE85A3A);
    if (f.accent == SlotAccent::lasting) accent = Color(0xFF5FBF6A);
    cui::BoxDecoration d;
    d.circle = true;
    // The first match wins: an accent, then selected, then equipped, then the plain dark fill. The
    // border follows the same order and dims for an empty slot.
    d.color = accent ? accent->withOpacity(0.32)
                     : (f.selected ? gold.withOpacity(0.22) : (f.equipped ? gold.withOpacity(0.12) : Color(kTouchDark)));
    d.border = {accent ? *accent : (f.selected || f.equipped ? gold : (!f.id ? Color(kTouchDim) : Color(kTouchBronze))),
                accent || f.selected || f.equipped ? 2.2 : 1.6};
    std::vector<V> layers;
    // The slot's label appears only when the slot is empty; a filled slot without a picture shows
    // neither.
    if (V pic = slotPicture(p, f.id, 0.15 * z, f.bright ? 1 : 0.35))
      layers.push_back(cui::positionedFill(cui::clipOval(pic)));
    else if (!f.id) layers.push_back(cui::center(touchText(f.label, 0.26 * z, 0xFF8A7A66, 600)));
    // A plain item's count of 1 is left out, but a spell or a slot on cooldown shows its number
    // even when it is 1.
    if (f.id && !f.number.empty() && (f.isSpell || f.cooling || f.number != "1"))
      layers.push_back(cui::positioned({NAN, NAN, 0.11 * z, 0.07 * z, NAN, NAN}, touchText(f.number, 0.185 * z, f.numberColor.value)));
    if (f.cooling && f.progress > 0)
      layers.push_back(cui::positionedFill(cui::clipOval(cooldownSweep(f.progress, z / 2))));
    V face = cui::sizedBox(z, z, cui::decoratedBox(d, cui::stack(std::move(layers), {.fit = cui::StackFit::expand})));
    ActionBarState* bar = p.bar;
    cui::GestureCallbacks cb;
    // Whether a tap selects or activates is fixed when the button is built; the notifier's next
    // rebuild brings a new choice.
    cb.onTap = [bar, k, sel = f.tapSelects, host = p.host] {
      if (sel) bar->selectSlot(k);
      else bar->activateSlot(k);
      host->uiSound("ui/click");
    };
    // A long press depends on the content: an empty slot is selected, a spell starts its
    // auto-cast, and an item is removed from the slot.
    cb.onLongPress = [bar, k, f] {
      if (!f.id) bar->selectSlot(k);
      else if (f.isSpell) bar->autoCast().begin(k);
      else bar->clearSlot(k);
    };
    cui::PointerCallbacks pc;
    // Auto-cast lasts only while the finger is down. Every release reports its end, even after a
    // short tap that never began one.
    pc.onUp = [bar, k](const engine::PointerEvent&, cui::Offset) { bar->autoCast().end(k); };
    pc.onCancel = pc.onUp;
    return cui::keyed("mobile-arc-slot-" + std::to_string(k),
                      cui::make<cui::PointerListener>(cui::gestureDetector(face, std::move(cb), cui::HitBehavior::opaque),
                                                      std::move(pc), cui::HitBehavior::translucent));
  });
}

// The offset must already be clamped by the caller, since the cluster applies it as it stands.
class ActionArcView : public cui::StatefulView {
 public:
  TouchPort port;
  bool portrait = false;
  HudOffset offset;
  std::unique_ptr<cui::ViewStateBase> createState() const override;
};

// Lays out the cluster from the hero's spacing and the HUD scale, and keeps the page of slots
// shown. The page lives only in this state, so a newly created cluster starts on the first page.
class ActionArcState : public cui::ViewState<ActionArcView> {
 public:
  V build(cui::BuildContext& c) override {
    const TouchPort& p = view().port;
    const double s = p.controls.scale();
    // forSettings takes a percentage and divides it by 100 again, so a scale of 1 is passed as
    // 100.
    const MobileActionArcLayout l = MobileActionArcLayout::forSettings(p.hero->hotkeySpacing(), s * 100);
    const cui::ScreenMetrics m = cui::ScreenMetrics::of(c);
    std::vector<V> kids;
    // The layout gives centres while positioned children need a top-left corner, so half the size
    // is taken off both ways.
    auto at = [](cui::Offset centre, double size, V v) {
      return cui::positioned({centre.x - size / 2, centre.y - size / 2, NAN, NAN, size, size}, std::move(v));
    };
    // Slots, potions and page buttons belong to the cluster only in portrait. In landscape the HUD
    // layer adds the action bar for them, and just the pick-up and attack buttons remain here.
    if (view().portrait) {
      const cui::Offset centre = l.attackCenter;
      const double r = l.arcRadius;
      kids.push_back(cui::positionedFill(cui::ignorePointer(cui::customPaint([centre, r](gfx::Canvas& cv, cui::Size) {
        gfx::Paint guide;
        guide.style = gfx::PaintingStyle::stroke;
        guide.strokeWidth = 1.5;
        guide.color = Color(0x406B5340);
        cv.drawArc(cui::Rect::fromCircle(centre, r), -std::numbers::pi, std::numbers::pi / 2, false, guide);
      }))));
      // Each page covers five bar slots: slot 2 on the second page is bar index 1 * 5 + 2 = 7. The
      // potion list may be empty, and then no potion button appears.
      for (const auto& slot : l.slots) kids.push_back(at(slot.center, slot.size, arcAbilityButton(p.controls, _page * 5 + slot.slotIndex, slot.size)));
      for (const auto& pot : l.potionSlots) kids.push_back(at(pot.center, pot.size, potionHotkeySlot(p.controls, false, pot.kind, pot.size, "")));
      const double pb = l.pageButtonSize;
      for (int page = 0; page < 2; ++page) {
        // The two buttons sit above and below the anchor with a gap of 6 between them at scale 1,
        // their centres 17 away from it. The potion fit test uses the same places, so move them
        // together.
        const double y = page == 0 ? l.pageAnchor.y - 3 * s - pb / 2 : l.pageAnchor.y + 3 * s + pb / 2;
        const bool active = _page == page;
        cui::BoxDecoration d;
        d.circle = true;
        d.color = active ? Color(kTouchGold) : Color(kTouchDark);
        d.border = {active ? Color(kTouchGold) : Color(kTouchBronze), active ? 2.0 : 1.4};
        V face = cui::sizedBox(pb, pb, cui::decoratedBox(d, cui::center(touchText(std::to_string(page + 1), 0.46 * pb,
                                                                                 active ? 0xFF141010 : kTouchLight))));
        kids.push_back(at({l.pageAnchor.x, y}, pb,
                          cui::keyed("mobile-arc-page-" + std::to_string(page + 1), cui::onTap(face, [this, page] {
                                       setState([&] { _page = page; });
                                     }))));
      }
    }
    cui::BoxDecoration pick;
    pick.circle = true;
    pick.color = Color(kTouchDark);
    pick.border = {Color(kTouchBronze), 2};
    V pickFace = cui::sizedBox(l.pickupSize, l.pickupSize,
                               cui::decoratedBox(pick, cui::center(cui::icon("hand", 0.48 * l.pickupSize, Color(kTouchLight)))));
    kids.push_back(at(l.pickupCenter, l.pickupSize,
                      cui::keyed("mobile-pickup", lootPullHoldButton("Pick up loot next to you. Hold 1s for filter.",
                                                                     pickFace, p.controls.host))));
    auto attack = cui::make<AttackButtonView>();
    attack->port = p;
    attack->size = l.attackSize;
    kids.push_back(at(l.attackCenter, l.attackSize, attack));
    // These are distances from the right and bottom edges, so a positive offset is subtracted:
    // with no inset, dx = -40 gives 46 and moves the cluster left. The 6 and 14 must match
    // actionsRect in HudLayoutGeometry::compute, or the editor's handle would lie beside the
    // cluster.
    const double right = m.padding.right + 6 - view().offset.dx, bottom = m.padding.bottom + 14 - view().offset.dy;
    return cui::positioned({NAN, NAN, right, bottom, l.size, l.size}, cui::stack(std::move(kids)));
  }

 private:
  int _page = 0;
};
std::unique_ptr<cui::ViewStateBase> ActionArcView::createState() const { return std::make_unique<ActionArcState>(); }

// ---------------------------------------------------------------- the touch layer

class MobileHudView : public cui::StatefulView {
 public:
  TouchPort port;
  std::unique_ptr<cui::ViewStateBase> createState() const override;
};

// Places all touch controls and hosts the layout editor. With an editing notifier, a pending
// layout exists exactly while the editor is shown, and build prefers it to the stored one, so the
// controls follow a drag live.
class MobileHudState : public cui::ViewState<MobileHudView> {
 public:
  void initState() override {
    // The notifier is optional; without one nothing here opens the editor.
    if (auto* e = view().port.editing) {
      auto flag = mountedFlag();
      _listener = e->addListener([this, flag] {
        if (*flag) _onEditingChanged();
      });
      // The listener hears only later changes, so a HUD created while the flag is already on has
      // to start its pending layout here.
      if (e->value()) _pending = _stored();
    }
  }
  void dispose() override {
    if (auto* e = view().port.editing) {
      // Unsubscribes first, so the reset posted below cannot call back into this state. The posted
      // task holds the bare notifier pointer, which must therefore outlive it.
      e->removeListener(_listener);
      // Never left open without a touch HUD to show the editor.
      if (e->value())
        if (auto* ex = engine::Executor::currentOrNull()) ex->post([e] { e->setValue(false); });
    }
  }
  V build(cui::BuildContext& c) override {
    const TouchPort& p = view().port;
    const cui::ScreenMetrics m = cui::ScreenMetrics::of(c);
    const bool portrait = m.size.height > m.size.width;
    const bool arrows = p.hero->useArrows();
    const double s = p.controls.scale();
    const MobileActionArcLayout l = MobileActionArcLayout::forSettings(p.hero->hotkeySpacing(), s * 100);
    const HudLayoutGeometry g = HudLayoutGeometry::compute(m.padding, m.size, arrows, l.size, s);
    // Holds offsets for both orientations; of() below picks the ones for the screen as it is now.
    const HudLayoutOffsets offsets = _pending ? *_pending : _stored();
    const cui::Rect walk = g.rect(HudControl::walk, offsets.of(HudControl::walk, portrait));
    // Clamped here because the cluster applies its offset unchecked. The rectangle on the next
    // line clamps again, which changes nothing for a value already in range.
    const HudOffset actionOffset = g.clamp(HudControl::actions, offsets.of(HudControl::actions, portrait));
    const cui::Rect actions = g.rect(HudControl::actions, actionOffset);
    std::vector<V> kids;
    // Both sizes are those compute() assumes for the walk rectangle; the pad adds its own margin.
    // Only the left and top are given when placing the control, so its extent comes from the
    // control itself.
    V walkControl = arrows ? mobileArrowPad(p, 152 * s) : virtualJoystick(p, 132 * s);
    kids.push_back(cui::positioned({walk.left, walk.top, NAN, NAN, NAN, NAN}, walkControl));
    auto arc = cui::make<ActionArcView>();
    arc->port = p;
    arc->portrait = portrait;
    arc->offset = actionOffset;
    kids.push_back(cui::keyed("mobile-action-arc", arc));
    // In landscape the bar fills the space between the walk control and the buttons, so its insets
    // follow both controls as they are moved.
    if (!portrait) {
      ActionBarOptions o;
      o.framed = false;
      o.showPullLoot = false;
      o.leftInset = walk.right + 8;
      // Runs from the screen's right edge to the pick-up button's left side, plus 8. On an 800
      // wide screen with spacing 2, scale 1 and no inset or offset, that is 6 + 144 + 8 = 158.
      o.rightInset = (m.size.width - actions.right) + l.attackOnlyWidth() + 8;
      kids.push_back(cui::positionedFill(cui::keyed("mobile-action-bar", actionBar(p.controls, o))));
    }
    // Added last so that the editor covers the controls it moves.
    if (_pending) {
      kids.push_back(cui::positionedFill(hudLayoutEditorOverlay(
          g, portrait, *_pending, [this](const HudLayoutOffsets& v) { setState([&] { _pending = v; }); },
          [this] { _finish(true); }, [this] { _finish(false); })));
    }
    return cui::stack(std::move(kids), {.fit = cui::StackFit::expand});
  }

 private:
  HudLayoutOffsets _stored() const { return view().port.hero->hudLayout(); }
  void _onEditingChanged() {
    const bool on = view().port.editing->value();
    // Opening always starts from the stored layout, and closing drops whatever was not saved, also
    // when something else turns the flag off.
    setState([&] { _pending = on ? std::optional<HudLayoutOffsets>(_stored()) : std::nullopt; });
  }
  void _finish(bool save) {
    // Saving has to come before the flag is cleared, because the listener that reacts to it
    // empties _pending.
    if (save && _pending) view().port.hero->setHudLayout(*_pending);
    if (auto* e = view().port.editing) e->setValue(false);
    // With no notifier no listener will close the editor, so the pending layout is dropped
    // directly.
    if (!view().port.editing) setState([&] { _pending.reset(); });
  }
  // Empty while the editor is closed.
  std::optional<HudLayoutOffsets> _pending;
  engine::ui::ListenerId _listener{};
};
std::unique_ptr<cui::ViewStateBase> MobileHudView::createState() const { return std::make_unique<MobileHudState>(); }

}  // namespace

cui::ValueNotifier<bool>& hudLayoutEditing() {
  // Never destroyed: a touch HUD torn down at exit still unsubscribes.
  static auto* editing = new cui::ValueNotifier<bool>(false);
  // Callers share this one object, created on the first call, so the settings sheet and a touch
  // HUD see the same flag.
  return *editing;
}

// The size is the side of the square and sets the travel and dead zone too.
V virtualJoystick(TouchPort port, double size) {
  auto v = cui::make<JoystickView>();
  v->port = std::move(port);
  v->size = size;
  return v;
}

// The size covers the arrows alone; the view takes up 36 more in each direction for its margin.
V mobileArrowPad(TouchPort port, double size) {
  auto v = cui::make<ArrowPadView>();
  v->port = std::move(port);
  v->size = size;
  return v;
}

V mobileHudControls(TouchPort port) {
  auto v = cui::make<MobileHudView>();
  v->port = std::move(port);
  return v;
}

// Keeps no layout of its own: each change goes out through onChanged, and the caller is expected
// to build the overlay again with the new offsets so that the handles move.
V hudLayoutEditorOverlay(HudLayoutGeometry g, bool portrait, HudLayoutOffsets offsets,
                         std::function<void(const HudLayoutOffsets&)> onChanged, std::function<void()> onDone,
                         std::function<void()> onCancel) {
  std::vector<V> kids;
  // The empty tap handler takes taps beside the handles, so they do not reach the controls
  // underneath.
  kids.push_back(cui::positionedFill(cui::keyed("hud-layout-barrier", cui::onTap(cui::coloredBox(Color(0x66000000)), [] {}))));
  for (HudControl control : {HudControl::walk, HudControl::actions}) {
    // Uses the same clamped rectangle as the HUD layer, so a handle lies exactly over its control.
    const cui::Rect r = g.rect(control, offsets.of(control, portrait));
    cui::BoxDecoration d;
    d.borderRadius = 14;
    d.border = {Color(kTouchGold), 2};
    d.color = Color(kTouchGold).withOpacity(0.12);
    cui::BoxDecoration chip;
    chip.borderRadius = 8;
    chip.color = Color(0xE0141010);
    V face = cui::decoratedBox(d, cui::center(cui::container({.padding = cui::EdgeInsets::symmetric(8, 4), .decoration = chip},
                                                             cui::row({cui::icon("drag", 14, Color(kTouchGold)), cui::sizedBox(4, 0),
                                                                       touchText(hudControlLabel(control), 12, kTouchLight)},
                                                                      {.size = cui::MainAxisSize::min}))));
    cui::GestureCallbacks cb;
    cb.dragAxis = cui::DragAxis::free;
    // The new offset is clamped twice: a stored offset outside a changed
    // screen's zone comes inside before the movement is added.
    auto current = std::make_shared<HudOffset>(g.clamp(control, offsets.of(control, portrait)));
    // Both values are shared through pointers because the callback may be copied; movements that
    // arrive before the next rebuild then add up instead of starting from the old offset.
    auto base = std::make_shared<HudLayoutOffsets>(offsets);
    cb.onDragUpdate = [g, control, portrait, current, base, onChanged](const cui::DragUpdateDetails& u) {
      // Each step ends inside the zone, so dragging past the edge builds up no hidden distance.
      // With a limit of 224, 220 plus 10 stops at 224, and a following -5 gives 219 at once.
      const HudOffset start = g.clamp(control, *current);
      *current = g.clamp(control, {start.dx + u.delta.x, start.dy + u.delta.y});
      *base = base->withOffset(control, *current, portrait);
      if (onChanged) onChanged(*base);
    };
    kids.push_back(cui::positioned(cui::PositionedSpec::rect(r),
                                   cui::keyed(std::string("hud-layout-handle-") + hudControlName(control),
                                              cui::gestureDetector(face, std::move(cb), cui::HitBehavior::opaque))));
  }
  cui::BoxDecoration panel;
  panel.borderRadius = 12;
  panel.color = Color(0xF0141010);
  panel.border = {Color(kTouchBronze), 1.2};
  // Reset goes through onChanged like a drag, so it stays pending: Done stores it and Cancel still
  // drops it. It is given only the orientation now shown.
  V buttons = cui::wrap({cui::keyed("hud-layout-reset", cui::outlinedButton("Reset", [offsets, portrait, onChanged] {
                           if (onChanged) onChanged(offsets.resetOrientation(portrait));
                         })),
                         cui::keyed("hud-layout-cancel", cui::outlinedButton("Cancel", onCancel)),
                         cui::keyed("hud-layout-done", cui::filledButton("Done", onDone))},
                        {.spacing = 8, .runSpacing = 6, .alignment = cui::WrapAlignment::center});
  // Added after the handles so that the buttons stay on top when a control is dragged beneath
  // them. It starts 12 below the safe inset, clear of a notch or status bar.
  kids.push_back(cui::positioned({12, g.safeInsets.top + 12, 12, NAN, NAN, NAN},
                                 cui::center(cui::container({.padding = cui::EdgeInsets::all(12), .decoration = panel},
                                                            cui::column({touchText("Drag the controls to move them", 14, kTouchLight, 600),
                                                                         cui::sizedBox(0, 8), buttons},
                                                                        {.size = cui::MainAxisSize::min})))));
  return cui::stack(std::move(kids), {.fit = cui::StackFit::expand});
}

}  // namespace vorthune
