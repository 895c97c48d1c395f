#include "platform/ui/kit.h"
#include "platform/ui/ui_root.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/ui/animation.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"

namespace engine::ui {

namespace {

// Repeats a controller forever and paints with its value.
class LoopPaint : public StatefulView {
 public:
  LoopPaint(Duration p, Size s, std::function<void(gfx::Canvas&, Size, double)> f)
      : period(p), size(s), paintFn(std::move(f)) {}
  Duration period;
  Size size;
  std::function<void(gfx::Canvas&, Size, double)> paintFn;
  std::unique_ptr<ViewStateBase> createState() const override;
};

class LoopPaintState : public ViewState<LoopPaint> {
 public:
  void initState() override {
    _c = std::make_unique<AnimationController>(view().period);
    _sub = Subscription(_c.get(), [this] { setState(); });
    _c->repeat();
  }
  void dispose() override {
    _sub.cancel();
    _c->dispose();
  }
  V build(BuildContext&) override {
    double t = _c->value();
    auto f = view().paintFn;
    return customPaint([f, t](gfx::Canvas& c, Size s) { f(c, s, t); }, view().size);
  }

 private:
  std::unique_ptr<AnimationController> _c;
  Subscription _sub;
};
std::unique_ptr<ViewStateBase> LoopPaint::createState() const { return std::make_unique<LoopPaintState>(); }

// A control's state with its own focus node; a change of focus rebuilds it
// (the ring shows or goes).
template <class T>
class FocusableState : public ViewState<T> {
 public:
  explicit FocusableState(const char* label) : _focus(label) {}
  void initState() override {
    _focusSub = Subscription(&_focus, [this] {
      if (this->mounted()) this->setState();
    });
  }
  void dispose() override { _focusSub.cancel(); }

 protected:
  FocusNode _focus;
  Subscription _focusSub;
};

class ButtonState : public FocusableState<Button> {
 public:
  ButtonState() : FocusableState("button") {}

  V build(BuildContext& c) override {
    const auto& o = view().options;
    const auto& th = ThemeData::of(c);
    bool enabled = view().enabled();
    _focus.canRequestFocus = enabled;
    if (!enabled && _focus.hasPrimaryFocus()) _focus.unfocus();
    Color accent = o.color.value_or(th.primary);
    Color fg = o.kind == ButtonKind::filled ? o.foreground.value_or(th.onPrimary) : accent;
    if (!enabled) fg = fg.withOpacity(0.5);

    BoxDecoration d;
    d.borderRadius = o.kind == ButtonKind::icon ? 20 : th.buttonRadius;
    switch (o.kind) {
      case ButtonKind::filled: d.color = enabled ? accent : th.disabled; break;
      case ButtonKind::outlined:
        d.color = th.surface;
        d.border = {enabled ? accent : th.disabled, 1.5};
        break;
      case ButtonKind::text: break;
      case ButtonKind::icon: d.color = Color(0x59000000); break;
    }
    // Hover lightens (a tint of the accent on the light-less kinds), a press darkens.
    if (_hovered && enabled && !_pressed) {
      if (o.kind == ButtonKind::filled) d.color = Color::lerp(*d.color, Color(0xFFFFFFFF), 0.14);
      else d.color = Color::lerp(d.color.value_or(Color::transparent()), accent, 0.16).withOpacity(
                         std::max(d.color.value_or(Color::transparent()).opacity(), 0.22));
    }
    if (_pressed && enabled) d.color = Color::lerp(d.color.value_or(Color::transparent()), Color(0xFF000000), 0.2);

    std::vector<V> parts;
    if (o.busy) parts.push_back(spinner(o.iconSize, fg));
    else if (!o.icon.empty()) parts.push_back(icon(o.icon, o.iconSize, fg));
    if (!o.label.empty()) {
      TextOptions to;
      to.style = o.textStyle;
      to.style.color = fg;
      if (!to.style.fontSize) to.style.fontSize = 18;
      to.maxLines = 1;
      to.overflow = TextOverflow::ellipsis;
      parts.push_back(flexible(text(o.label, to)));
    }
    double minH = o.minHeight.value_or(o.kind == ButtonKind::icon ? 40 : th.buttonMinHeight);
    EdgeInsets pad = o.kind == ButtonKind::icon ? EdgeInsets::all(8) : EdgeInsets::symmetric(20, 8);
    // The content is centred in a box as small as it allows, at least minH high.
    auto inner = make<Align>(Alignment::center(),
                             row(parts, {.main = MainAxisAlignment::center, .size = MainAxisSize::min, .gap = 8}));
    inner->widthFactor = 1;
    inner->heightFactor = 1;
    V body = constrainedBox(Constraints{o.kind == ButtonKind::icon ? minH : 0, kInfinity, minH, kInfinity},
                            decoratedBox(d, padding(pad, inner)));
    bool ring = enabled && _focus.hasPrimaryFocus() && c.rootOrNull() && c.root().focus().highlight();
    body = focusRing(body, ring, d.borderRadius, th.onSurface);
    if (o.expand) body = sizedBox(kInfinity, NAN, body);
    GestureCallbacks cb;
    if (enabled) {
      cb.onTapDown = [this](const TapDetails&) { setState([this] { _pressed = true; }); };
      cb.onTapCancel = [this] { setState([this] { _pressed = false; }); };
      cb.onTapUp = [this](const TapDetails&) { setState([this] { _pressed = false; }); };
      auto press = o.onPressed;
      cb.onTap = [press] {
        if (press) press();
      };
    }
    V v = gestureDetector(body, cb, HitBehavior::opaque);
    MouseCallbacks hover;
    hover.onEnter = [this](Offset) {
      if (!_hovered) setState([this] { _hovered = true; });
    };
    hover.onExit = [this](Offset) {
      if (_hovered) setState([this] { _hovered = false; });
    };
    v = mouseRegion(v, hover);
    auto focus = make<Focus>(v, &_focus);
    auto press = enabled ? o.onPressed : nullptr;
    focus->onKeyEvent = [press](FocusNode&, const KeyEvent& e) {
      if (!press || !isActivationKey(e)) return KeyEventResult::ignored;
      press();
      return KeyEventResult::handled;
    };
    v = focus;
    if (!o.tooltip.empty()) v = tooltip(o.tooltip, v);
    // Hover, press and focus redraw the button alone.
    return repaintBoundary(v, 6);
  }

 private:
  bool _pressed = false;
  bool _hovered = false;
};

class TapTargetState : public FocusableState<TapTarget> {
 public:
  TapTargetState() : FocusableState("tap-target") {}
  V build(BuildContext& c) override {
    const auto& th = ThemeData::of(c);
    auto tap = view().onTap;
    _focus.canRequestFocus = bool(tap);
    bool ring = tap && _focus.hasPrimaryFocus() && c.rootOrNull() && c.root().focus().highlight();
    V body = focusRing(view().child, ring, view().radius, th.onSurface);
    if (tap) body = onTap(body, tap);
    auto focus = make<Focus>(body, &_focus);
    focus->autofocus = view().autofocus && bool(tap);
    auto key = view().onKey;
    focus->onKeyEvent = [tap, key](FocusNode&, const KeyEvent& e) {
      if (key) {
        KeyEventResult r = key(e);
        if (r != KeyEventResult::ignored) return r;
      }
      if (!tap || !isActivationKey(e)) return KeyEventResult::ignored;
      tap();
      return KeyEventResult::handled;
    };
    return repaintBoundary(focus, 6);
  }
};

}  // namespace

std::unique_ptr<ViewStateBase> Button::createState() const { return std::make_unique<ButtonState>(); }
std::unique_ptr<ViewStateBase> TapTarget::createState() const { return std::make_unique<TapTargetState>(); }

bool isActivationKey(const KeyEvent& e) {
  if (e.phase != KeyPhase::Down) return false;
  LogicalKey k = LogicalKey::of(e.keyval);
  return k == keys::enter || k == keys::numpadEnter || k == keys::space;
}

namespace {
class GlobalKeys : public StatefulView {
 public:
  GlobalKeys(std::function<bool(const KeyEvent&)> k, V c) : onKey(std::move(k)), child(std::move(c)) {}
  std::function<bool(const KeyEvent&)> onKey;
  V child;
  std::unique_ptr<ViewStateBase> createState() const override;
};
class GlobalKeysState : public ViewState<GlobalKeys> {
 public:
  void initState() override {
    auto flag = mountedFlag();
    _id = context().root().focus().addGlobalHandler(
        [this, flag](const KeyEvent& e) { return *flag && view().onKey && view().onKey(e); });
  }
  void dispose() override {
    if (auto* r = context().rootOrNull()) r->focus().removeGlobalHandler(_id);
  }
  V build(BuildContext&) override { return view().child; }

 private:
  int _id = 0;
};
std::unique_ptr<ViewStateBase> GlobalKeys::createState() const { return std::make_unique<GlobalKeysState>(); }
}  // namespace

V globalKeys(std::function<bool(const KeyEvent&)> onKey, V child) {
  return make<GlobalKeys>(std::move(onKey), std::move(child));
}

V focusRing(V child, bool visible, double radius, Color color) {
  auto painter = std::make_shared<FunctionPainter>([visible, radius, color](gfx::Canvas& canvas, Size s) {
    if (!visible) return;
    gfx::Rect r = gfx::Rect::fromLTWH(-3, -3, s.width + 6, s.height + 6);
    canvas.drawRRect(gfx::RRect::fromRectXY(r, radius + 3, radius + 3), gfx::Paint::stroke(color, 2));
  });
  painter->overflow = 5;
  auto v = make<CustomPaint>(nullptr, Size{}, std::move(child));
  v->foregroundPainter = painter;
  return v;
}

V button(ButtonOptions o) { return make<Button>(std::move(o)); }

V filledButton(std::string label, std::function<void()> onPressed, ButtonOptions o) {
  o.kind = ButtonKind::filled;
  o.label = std::move(label);
  o.onPressed = std::move(onPressed);
  return button(std::move(o));
}

V outlinedButton(std::string label, std::function<void()> onPressed, ButtonOptions o) {
  o.kind = ButtonKind::outlined;
  o.label = std::move(label);
  o.onPressed = std::move(onPressed);
  return button(std::move(o));
}

V textButton(std::string label, std::function<void()> onPressed, ButtonOptions o) {
  o.kind = ButtonKind::text;
  o.label = std::move(label);
  o.onPressed = std::move(onPressed);
  return button(std::move(o));
}

V iconButton(std::string iconName, std::function<void()> onPressed, ButtonOptions o) {
  o.kind = ButtonKind::icon;
  o.icon = std::move(iconName);
  if (o.iconSize == 18) o.iconSize = 24;
  o.onPressed = std::move(onPressed);
  return button(std::move(o));
}

// ---------------------------------------------------------------- switch

V Switch::build(BuildContext& c) const {
  const auto& th = ThemeData::of(c);
  bool enabled = bool(onChanged);
  BoxDecoration track;
  track.color = value ? th.primary.withOpacity(enabled ? 0.8 : 0.4) : Color(enabled ? 0xFF4A4039 : 0xFF2E2824);
  track.borderRadius = 15;
  BoxDecoration knob;
  knob.circle = true;
  knob.color = enabled ? (value ? th.onPrimary : th.onSurface) : th.disabled;
  V body = sizedBox(
      52, 30,
      decoratedBox(track, padding(EdgeInsets::all(3), align(value ? Alignment::centerRight() : Alignment::centerLeft(),
                                                            sizedBox(24, 24, decoratedBox(knob))))));
  if (!enabled) return body;
  auto f = onChanged;
  bool v = value;
  return onTap(body, [f, v] { f(!v); });
}

// ---------------------------------------------------------------- slider

double Slider::valueAt(double fraction) const {
  double f = std::clamp(fraction, 0.0, 1.0);
  if (options.divisions > 0) f = std::round(f * options.divisions) / options.divisions;
  return options.min + (options.max - options.min) * f;
}

namespace {
class SliderState : public ViewState<Slider> {
 public:
  V build(BuildContext& c) override {
    const auto& th = ThemeData::of(c);
    const auto& o = view().options;
    double span = o.max - o.min;
    double shown = _dragging ? _drag : view().value;
    double frac = span != 0 ? std::clamp((shown - o.min) / span, 0.0, 1.0) : 0;
    bool enabled = bool(o.onChanged) || bool(o.onChangeEnd);
    Color active = enabled ? th.primary : th.disabled;
    auto paintTrack = [frac, active](gfx::Canvas& canvas, Size s) {
      double pad = 12, w = std::max(0.0, s.width - 2 * pad), y = s.height / 2;
      canvas.drawRRect(gfx::RRect::fromRectXY(gfx::Rect::fromLTWH(pad, y - 2, w, 4), 2, 2),
                       gfx::Paint::fill(0xFF4A4039));
      canvas.drawRRect(gfx::RRect::fromRectXY(gfx::Rect::fromLTWH(pad, y - 2, w * frac, 4), 2, 2),
                       gfx::Paint::fill(active));
      canvas.drawCircle({pad + w * frac, y}, 9, gfx::Paint::fill(active));
    };
    V body = customPaint(paintTrack, {std::isnan(o.width) ? 200 : o.width, 36});
    if (!std::isnan(o.width)) body = sizedBox(o.width, 36, body);
    else body = sizedBox(NAN, 36, body);
    if (!enabled) return body;
    GestureCallbacks cb;
    cb.dragAxis = DragAxis::horizontal;
    cb.onTapUp = [this](const TapDetails& d) {
      moveTo(d.localPosition.x);
      end();
    };
    cb.onDragStart = [this](const DragStartDetails& d) { moveTo(d.localPosition.x); };
    cb.onDragUpdate = [this](const DragUpdateDetails& d) { moveTo(d.localPosition.x); };
    cb.onDragEnd = [this](const DragEndDetails&) { end(); };
    cb.onDragCancel = [this] { end(); };
    V v = gestureDetector(body, cb, HitBehavior::opaque);
    if (_dragging && !o.label.empty()) {
      TextOptions to;
      to.style.fontSize = 12;
      v = stack({v, positioned({.left = 0, .top = -18}, text(o.label, to))});
    }
    return v;
  }

 private:
  void moveTo(double x) {
    double w = std::max(1.0, context().size().width - 24);
    double v = view().valueAt((x - 12) / w);
    bool changed = !_dragging || v != _drag;
    _dragging = true;
    _drag = v;
    if (changed && view().options.onChanged) view().options.onChanged(v);
    setState();
  }
  void end() {
    if (!_dragging) return;
    _dragging = false;
    if (view().options.onChangeEnd) view().options.onChangeEnd(_drag);
    setState();
  }
  bool _dragging = false;
  double _drag = 0;
};
}  // namespace

std::unique_ptr<ViewStateBase> Slider::createState() const { return std::make_unique<SliderState>(); }

// ---------------------------------------------------------------- progress

V progressBar(std::optional<double> value, double height, std::optional<Color> color) {
  Color fill = color.value_or(Color(0xFFD4A84B));
  if (value) {
    double f = std::clamp(*value, 0.0, 1.0);
    return sizedBox(NAN, height, customPaint([f, fill, height](gfx::Canvas& c, Size s) {
      c.drawRRect(gfx::RRect::fromRectXY(gfx::Rect::fromLTWH(0, 0, s.width, s.height), height / 2, height / 2),
                  gfx::Paint::fill(0xFF3A322C));
      if (f > 0)
        c.drawRRect(gfx::RRect::fromRectXY(gfx::Rect::fromLTWH(0, 0, s.width * f, s.height), height / 2, height / 2),
                    gfx::Paint::fill(fill));
    }));
  }
  return sizedBox(NAN, height,
                  make<LoopPaint>(milliseconds(1200), Size{0, height}, [fill](gfx::Canvas& c, Size s, double t) {
                    c.drawRect(gfx::Rect::fromLTWH(0, 0, s.width, s.height), gfx::Paint::fill(0xFF3A322C));
                    double w = s.width * 0.3, x = (s.width + w) * t - w;
                    c.drawRect(gfx::Rect::fromLTWH(std::max(0.0, x), 0, std::min(w, s.width - x), s.height),
                               gfx::Paint::fill(fill));
                  }));
}

namespace {
class SpinnerState : public ViewState<Spinner> {
 public:
  V build(BuildContext& c) override {
    Color col = view().color.value_or(ThemeData::of(c).primary);
    double sz = view().size;
    return sizedBox(sz, sz,
                    make<LoopPaint>(milliseconds(1000), Size{sz, sz}, [col](gfx::Canvas& canvas, Size s, double t) {
                      double r = std::min(s.width, s.height) / 2 - 2;
                      gfx::Paint p = gfx::Paint::stroke(col, 2.5);
                      p.strokeCap = gfx::StrokeCap::round;
                      canvas.drawArc(gfx::Rect::fromLTWH(s.width / 2 - r, s.height / 2 - r, 2 * r, 2 * r),
                                     t * 2 * std::numbers::pi, std::numbers::pi * 1.4, false, p);
                    }));
  }
};
}  // namespace

std::unique_ptr<ViewStateBase> Spinner::createState() const { return std::make_unique<SpinnerState>(); }

// ---------------------------------------------------------------- tabs

V tabs(std::vector<TabItem> items, const std::string& selected, std::function<void(const std::string&)> onSelected,
       const std::string& keyPrefix) {
  return builder([=](BuildContext& c) {
    const auto& th = ThemeData::of(c);
    std::vector<V> chips;
    for (const auto& it : items) {
      bool on = it.id == selected;
      BoxDecoration d;
      d.borderRadius = 16;
      d.color = on ? th.primary : th.surface;
      d.border = {on ? th.primary : th.secondary, 1};
      Color fg = on ? th.onPrimary : th.onSurface;
      std::vector<V> parts;
      if (!it.icon.empty()) parts.push_back(icon(it.icon, 16, fg));
      if (!it.label.empty()) {
        TextOptions to;
        to.style.color = fg;
        to.style.fontSize = 14;
        parts.push_back(text(it.label, to));
      }
      std::string id = it.id;
      V chip = onTap(
          decoratedBox(d, padding(EdgeInsets::symmetric(12, 6), row(parts, {.size = MainAxisSize::min, .gap = 6}))),
          [onSelected, id] {
            if (onSelected) onSelected(id);
          });
      chips.push_back(keyed(keyPrefix + it.id, chip));
    }
    return wrap(chips, {.spacing = 6, .runSpacing = 6});
  });
}

// ---------------------------------------------------------------- text field

V TextField::build(BuildContext& c) const {
  const auto& th = ThemeData::of(c);
  BoxDecoration d;
  d.color = Color(0xFF15100D);
  d.border = {th.secondary, 1};
  d.borderRadius = 8;
  EditableOptions eo = options;
  if (!eo.style.fontSize) eo.style.fontSize = 16;
  eo.cursorColor = th.primary;
  std::vector<V> parts;
  if (!options.label.empty()) {
    TextOptions to;
    to.style.fontSize = 13;
    to.style.color = th.onSurface.withOpacity(0.8);
    parts.push_back(text(options.label, to));
  }
  eo.padding = EdgeInsets::symmetric(12, 10);
  parts.push_back(decoratedBox(d, make<EditableText>(controller, focusNode, eo)));
  if (options.showCounter && options.maxLength && controller) {
    TextOptions to;
    to.style.fontSize = 12;
    to.style.color = th.onSurface.withOpacity(0.6);
    auto* ctl = controller;
    size_t max = *options.maxLength;
    parts.push_back(align(Alignment::centerRight(), listenableBuilder(ctl, [ctl, max, to](BuildContext&) {
                            return text(std::to_string(codePointCount(ctl->text())) + " / " + std::to_string(max), to);
                          })));
  }
  return column(parts, {.cross = CrossAxisAlignment::stretch, .size = MainAxisSize::min, .gap = 4});
}

}  // namespace engine::ui
