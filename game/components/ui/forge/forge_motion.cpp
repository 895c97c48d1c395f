/*
 * Fades, resizes and scales the forge's cards, tiles and kindle button by writing into render
 * boxes and painters instead of rebuilding the views they wrap. Stateful views own the clocks or
 * subscriptions. A change of view sets the ends of a transition in `didUpdateView`, and each tick
 * then either steps a render box or repaints a painter that listens to the clock. `build` hands
 * over the current progress, so a rebuild in mid-motion carries on from there. Callbacks and
 * painters borrow the state's clock or notifier by raw pointer, so neither may be used after the
 * state is gone.
 */
#include "components/ui/forge/forge_motion.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "platform/gfx/picture.h"
#include "platform/ui/animation.h"

namespace vorthune {

using namespace engine::ui;
using engine::gfx::Color;

namespace forge_motion_impl {

// A colour that is missing on one side fades from its own hue, not from black.
Color clearOf(Color c) { return c.withAlpha(0); }

// At least one of `a` and `b` must be given, since a missing one borrows the other's offset, blur
// and spread. A shadow without a partner therefore fades in place instead of growing or sliding.
BoxShadow shadowBetween(const BoxShadow* a, const BoxShadow* b, double t) {
  const BoxShadow from = a ? *a : BoxShadow{clearOf(b->color), b->offset, b->blurRadius, b->spreadRadius};
  const BoxShadow to = b ? *b : BoxShadow{clearOf(a->color), a->offset, a->blurRadius, a->spreadRadius};
  return {Color::lerp(from.color, to.color, t),
          {lerp(from.offset.x, to.offset.x, t), lerp(from.offset.y, to.offset.y, t)},
          lerp(from.blurRadius, to.blurRadius, t),
          lerp(from.spreadRadius, to.spreadRadius, t)};
}

}  // namespace forge_motion_impl

BoxDecoration ForgeMotion::lookBetween(const BoxDecoration& a, const BoxDecoration& b, double t) {
  using forge_motion_impl::clearOf;
  using forge_motion_impl::shadowBetween;
  // A NaN or infinite progress counts as finished, so a bad value shows the target look rather
  // than spreading into colours and sizes.
  t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 1.0;
  // The exact ends return the looks untouched. Without this, `t` = 0 would already show the
  // gradient of `b`, because the blend starts as a copy of it.
  if (t <= 0) return a;
  if (t >= 1) return b;
  BoxDecoration out = b;
  // With no colour on either side, `out` keeps the empty colour copied from `b`, and neither
  // optional is read.
  if (a.color || b.color) {
    const Color from = a.color ? *a.color : clearOf(*b.color), to = b.color ? *b.color : clearOf(*a.color);
    out.color = Color::lerp(from, to, t);
  }
  // A border of width 0 counts as missing, whatever colour it holds. From width 0 to a solid
  // border of width 2, `t` = 0.5 gives width 1 in the new hue at half alpha.
  const Color borderFrom = a.border.width > 0 ? a.border.color : clearOf(b.border.color);
  const Color borderTo = b.border.width > 0 ? b.border.color : clearOf(a.border.color);
  out.border = {Color::lerp(borderFrom, borderTo, t), lerp(a.border.width, b.border.width, t)};
  out.borderRadius = lerp(a.borderRadius, b.borderRadius, t);
  // The shadows copied from `b` must go first, or the blended ones would be added on top of them.
  // With one shadow in `a` and two in `b`, the first pair blends and the second fades in from
  // clear.
  out.shadows.clear();
  for (size_t i = 0; i < std::max(a.shadows.size(), b.shadows.size()); ++i)
    out.shadows.push_back(shadowBetween(i < a.shadows.size() ? &a.shadows[i] : nullptr,
                                        i < b.shadows.size() ? &b.shadows[i] : nullptr, t));
  // A gradient is not blended: the new one stands from the start.
  return out;
}

// The curve's value is not clamped, which lets the scale pass 1: a curve value of 1.1 gives 0.92 +
// 0.08 * 1.1 = 1.008.
double ForgeMotion::growScale(double t) {
  t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 1.0;
  return lerp(kGrowFrom, 1.0, curves::easeOutBack(t));
}

// ---------------------------------------------------------------- card switcher

namespace forge_motion_impl {

// The glow of the forge's card frames reaches this far past their edges.
constexpr double kCardGlowReach = 30;

// The picture is recorded with the card's top left at 0,0, so whoever plays it back must move the
// canvas first. `size` is the box without the glow around it.
struct LeavingCard {
  engine::gfx::Picture picture;
  Size size;
};

// Lays the incoming card out as it asks; while a card leaves, the box's
// height runs from the leaving card's to the incoming one's, and both are
// painted, the leaving one fading out and the incoming one fading in.
class RenderCardSwitch : public RenderBox {
 public:
  std::shared_ptr<const LeavingCard> leaving;
  double progress = 1;

  // A new step of the switch: a new height lays the box out again, else
  // only its pixels change.
  void step(double p) {
    progress = p;
    // A switch between cards of equal height takes the cheaper path on each step. The tolerance
    // keeps rounding in the blend from forcing a layout.
    if (std::abs(heightAt(p) - size().height) > 1e-6) markNeedsLayout();
    else markNeedsPaint();
  }
  double paintOverflow() const override { return leaving ? kCardGlowReach : 0; }
  void paint(PaintContext& ctx, Offset origin) override {
    if (!leaving) return paintChildren(ctx, origin);
    auto& canvas = ctx.canvas;
    const Size s = size();
    // The cards keep their glow at the sides and top but are cut where the
    // box ends, so a taller one shrinks away over what follows it.
    Rect reach = Rect::fromLTWH(origin.x, origin.y, s.width, s.height).inflate(kCardGlowReach);
    reach.bottom = origin.y + s.height;
    canvas.save();
    canvas.clipRect(reach);
    // Each card is drawn into a layer of its own, so its overlapping parts fade as one image
    // instead of showing through each other. At progress 0.25 the leaving card has opacity 0.75
    // and the incoming one 0.25.
    if (progress < 1) {
      engine::gfx::Paint fade;
      fade.color = Color::black().withOpacity(1 - progress);
      canvas.saveLayer(reach, fade);
      // Only the picture needs the shift, as it was recorded at 0,0; `paintChildren` is given the
      // origin itself.
      canvas.translate(origin.x, origin.y);
      leaving->picture.playback(canvas);
      canvas.restore();
    }
    if (progress > 0) {
      engine::gfx::Paint fade;
      fade.color = Color::black().withOpacity(progress);
      canvas.saveLayer(reach, fade);
      paintChildren(ctx, origin);
      canvas.restore();
    }
    canvas.restore();
  }

 protected:
  // The child gets a minimum height of 0, so it reports the height it wants and is not stretched
  // to the box's. That height must be stored before `heightAt` reads it. Without a child the box
  // asks for height 0.
  Size performLayout(const Constraints& c) override {
    RenderBox* ch = child();
    Size in{c.minWidth, 0};
    if (ch) {
      ch->offset = {};
      in = ch->layout(Constraints{c.minWidth, c.maxWidth, 0, c.maxHeight});
    }
    _incomingHeight = in.height;
    return c.constrain({in.width, heightAt(progress)});
  }

 private:
  // From a leaving card 200 high to an incoming one 120 high, `p` = 0.5 gives 160. With no leaving
  // card `p` has no effect.
  double heightAt(double p) const {
    return leaving ? lerp(leaving->size.height, _incomingHeight, p) : _incomingHeight;
  }
  double _incomingHeight = 0;
};

class CardSwitchBox : public SingleChildBoxView {
 public:
  CardSwitchBox(V card, std::shared_ptr<const LeavingCard> l, double p) : leaving(std::move(l)), progress(p) {
    child = std::move(card);
  }
  std::shared_ptr<const LeavingCard> leaving;
  double progress;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderCardSwitch>(); }
  void updateRenderBox(RenderBox& b) const override {
    auto& r = static_cast<RenderCardSwitch&>(b);
    r.leaving = leaving;
    r.progress = progress;
  }
};

class ForgeCardSwitcher : public StatefulView {
 public:
  ForgeCardSwitcher(std::string i, V c) : identity(std::move(i)), card(std::move(c)) {}
  std::string identity;
  V card;
  std::unique_ptr<ViewStateBase> createState() const override;
};

// Keeps two things apart: the identity last shown, which decides whether a switch starts, and the
// leaving picture, whose presence means that a switch is running.
class ForgeCardSwitcherState : public ViewState<ForgeCardSwitcher> {
 public:
  void initState() override {
    // The clock starts at its end and is not run here, so the first card stands at once without a
    // fade.
    _clock = std::make_unique<AnimationController>(ForgeMotion::kCardSwitch, 1.0);
    _ticks = Subscription(_clock.get(), [this] { tick(); });
    _shown = view().identity;
    _card = keyedCard();
  }
  void didUpdateView(const ForgeCardSwitcher&) override {
    if (view().identity != _shown) {
      // The snapshot has to be taken now, while the render box still holds the old card and any
      // earlier leaving picture; the build that follows replaces both. If there is nothing to
      // picture, the result is null and the new card simply appears.
      _leaving = snapshot();
      _shown = view().identity;
      if (_leaving) _clock->forward(0);
    }
    // This runs for an unchanged identity too, so new content reaches the card without starting a
    // switch.
    _card = keyedCard();
  }
  void dispose() override {
    // The subscription ends before its clock, so no tick can reach a state that is being taken
    // down.
    _ticks.cancel();
    _clock->dispose();
  }
  V build(BuildContext&) override { return make<CardSwitchBox>(_card, _leaving, progress()); }

 private:
  // With the identity in the key, a new card does not take over the state of the one before it. A
  // null card stays null.
  V keyedCard() const { return view().card ? keyed("holy-forge-card-" + view().identity, view().card) : nullptr; }
  double progress() const { return _leaving ? curves::easeOutCubic(_clock->value()) : 1.0; }
  // Null when there is no render box or it is of another type, so callers check before use.
  RenderCardSwitch* box() const { return dynamic_cast<RenderCardSwitch*>(context().renderBox()); }
  // What shows now leaves as a picture: a switch within a switch takes the
  // mix on the screen, so nothing jumps.
  std::shared_ptr<const LeavingCard> snapshot() const {
    RenderCardSwitch* b = box();
    // The negated comparison also turns away a NaN height, which a plain `<= 0` would let through.
    if (!b || !b->child() || !(b->size().height > 0)) return nullptr;
    auto out = std::make_shared<LeavingCard>();
    out->size = b->size();
    engine::gfx::PictureRecorder recorder;
    // The recorded area is widened by the glow's reach, so the glow is not lost at the edges. In
    // mid-switch the size is the blended one: a change from 200 to 120 stopped halfway is pictured
    // 160 high, and the next switch starts from there.
    const Rect area = Rect::fromLTWH(0, 0, out->size.width, out->size.height).inflate(kCardGlowReach);
    auto& canvas = recorder.beginRecording(area);
    PaintContext ctx{canvas};
    b->paint(ctx, {0, 0});
    out->picture = recorder.endRecording();
    return out;
  }
  void tick() {
    if (!_leaving) return;
    // The last value is heard before the controller calls itself complete.
    if (_clock->value() >= 1) {
      // The switch is over: the box holds the incoming card alone again.
      _leaving.reset();
      // Only this rebuild takes the picture out of the render box; resetting the state's own
      // pointer does not reach it.
      setState();
      return;
    }
    // The render box is stepped directly, so the card's views are not rebuilt on each frame.
    if (RenderCardSwitch* b = box()) b->step(progress());
  }
  // Declared before `_ticks`, so it is destroyed after the subscription that listens to it.
  std::unique_ptr<AnimationController> _clock;
  Subscription _ticks;
  std::string _shown;
  V _card;
  std::shared_ptr<const LeavingCard> _leaving;
};

std::unique_ptr<ViewStateBase> ForgeCardSwitcher::createState() const {
  return std::make_unique<ForgeCardSwitcherState>();
}

// ---------------------------------------------------------------- fading box

class FadePainter : public CustomPainter {
 public:
  FadePainter(BoxDecoration from, BoxDecoration to, AnimationController* clock,
              std::shared_ptr<const ForgeFacePainter> face)
      : _from(std::move(from)), _to(std::move(to)), _clock(clock), _face(std::move(face)) {
    // Listening to the clock lets each tick repaint without a new painter. The clock is null until
    // the look first changes.
    repaint = clock;
    // Both looks count, because shadows of either can show during the fade.
    overflow = std::max({_from.shadowReach(), _to.shadowReach(), _face ? _face->overflow : 0.0});
  }
  void paint(engine::gfx::Canvas& canvas, Size size) override {
    const Rect r{0, 0, size.width, size.height};
    if (!_clock) return _to.paint(canvas, r);
    ForgeMotion::lookBetween(_from, _to, _clock->value()).paint(canvas, r);
  }
  void paintAt(engine::gfx::Canvas& canvas, Offset at, Size size) override {
    CustomPainter::paintAt(canvas, at, size);
    // The face comes after the base call so that it lies over the look. It is handed `at` and
    // places itself.
    if (_face) _face->paint(canvas, at, size);
  }
  bool shouldRepaint(const CustomPainter& old) const override {
    const auto* o = dynamic_cast<const FadePainter*>(&old);
    if (!o || o->_clock != _clock || !(o->_from == _from) || !(o->_to == _to)) return true;
    // With a face missing on one side or both, comparing the pointers is enough. Two faces are
    // compared by content, so an equal face built anew causes no repaint.
    if (!o->_face || !_face) return o->_face != _face;
    return !_face->same(*o->_face);
  }

 private:
  BoxDecoration _from, _to;
  AnimationController* _clock;
  std::shared_ptr<const ForgeFacePainter> _face;
};

class ForgeFadingBox : public StatefulView {
 public:
  ForgeFadingBox(BoxDecoration l, engine::Duration d, V c) : look(std::move(l)), duration(d), child(std::move(c)) {}
  BoxDecoration look;
  engine::Duration duration;
  V child;
  // In place of a child: a face of `size` painted over the look.
  std::shared_ptr<const ForgeFacePainter> face;
  Size size;
  std::unique_ptr<ViewStateBase> createState() const override;
};

class ForgeFadingBoxState : public ViewState<ForgeFadingBox> {
 public:
  void initState() override { _from = _to = view().look; }
  void didUpdateView(const ForgeFadingBox&) override {
    // The comparison is with the fade's target, not with the look on screen, so a rebuild with the
    // same look in mid-fade lets the fade run on.
    if (view().look == _to) return;
    // A box that never changed has no clock: a grid of them costs none.
    if (!_clock) _clock = std::make_unique<AnimationController>(view().duration, 1.0);
    // The clock outlives a single fade, so a duration changed by the view has to be passed on each
    // time. A clock made just now stands at 1, which makes the next step start from the old
    // target.
    _clock->duration = view().duration;
    // From wherever the last fade stands, so a quick change back never jumps.
    _from = ForgeMotion::lookBetween(_from, _to, _clock->value());
    // The order matters: the blend above needs the old target and the old clock value, so the
    // target moves after it and the clock restarts last.
    _to = view().look;
    _clock->forward(0);
  }
  void dispose() override {
    if (_clock) _clock->dispose();
  }
  V build(BuildContext&) override {
    return make<CustomPaint>(std::make_shared<FadePainter>(_from, _to, _clock.get(), view().face), view().size,
                             view().child);
  }

 private:
  std::unique_ptr<AnimationController> _clock;
  BoxDecoration _from, _to;
};

std::unique_ptr<ViewStateBase> ForgeFadingBox::createState() const { return std::make_unique<ForgeFadingBoxState>(); }

// ---------------------------------------------------------------- grow-in

class RenderGrowIn : public RenderTransform {
 public:
  // A card of 400 by 200 gets 30 + 0.02 * 400 = 38.
  double paintOverflow() const override {
    // The overshoot passes the card's edges by a little; its glow goes further.
    return kCardGlowReach + 0.02 * std::max(size().width, size().height);
  }
};

class GrowInBox : public SingleChildBoxView {
 public:
  GrowInBox(double s, V c) : scale(s) { child = std::move(c); }
  double scale;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderGrowIn>(); }
  void updateRenderBox(RenderBox& b) const override {
    static_cast<RenderGrowIn&>(b).transform = engine::ui::Matrix::scaling(scale, scale);
  }
};

class ForgeGrowIn : public StatefulView {
 public:
  explicit ForgeGrowIn(V c) : card(std::move(c)) {}
  V card;
  std::unique_ptr<ViewStateBase> createState() const override;
};

// The clock is started in `initState` and nowhere else, so a later change of the card is drawn
// without growing again.
class ForgeGrowInState : public ViewState<ForgeGrowIn> {
 public:
  void initState() override {
    _clock = std::make_unique<AnimationController>(ForgeMotion::kGrowIn, 0.0);
    _ticks = Subscription(_clock.get(), [this] {
      auto* b = dynamic_cast<RenderGrowIn*>(context().renderBox());
      if (!b) return;
      const double s = scale();
      // Only the transform changes, so the card keeps its full size in the layout and its
      // neighbours do not move while it grows.
      b->transform = engine::ui::Matrix::scaling(s, s);
      b->markNeedsPaint();
    });
    _clock->forward(0);
  }
  void dispose() override {
    _ticks.cancel();
    _clock->dispose();
  }
  V build(BuildContext&) override { return make<GrowInBox>(scale(), view().card); }

 private:
  double scale() const { return ForgeMotion::growScale(_clock->value()); }
  std::unique_ptr<AnimationController> _clock;
  Subscription _ticks;
};

std::unique_ptr<ViewStateBase> ForgeGrowIn::createState() const { return std::make_unique<ForgeGrowInState>(); }

// ---------------------------------------------------------------- kindle glow

// The face and its glow in one decoration, as a still face would be
// drawn: an opaque face lets the glow be blurred round it alone.
class KindleFacePainter : public CustomPainter {
 public:
  KindleFacePainter(ForgeFlame flame, BoxDecoration face) : _flame(std::move(flame)), _face(std::move(face)) {
    repaint = _flame.ticks;
    // The glow is widest at full flame, with a blur of 20 against 14 at rest, so this reach covers
    // every step between.
    overflow = look(1.0).shadowReach();
  }
  void paint(engine::gfx::Canvas& canvas, Size size) override {
    look(_flame.now()).paint(canvas, Rect{0, 0, size.width, size.height});
  }
  bool shouldRepaint(const CustomPainter& old) const override {
    const auto* o = dynamic_cast<const KindleFacePainter*>(&old);
    // A moving flame repaints through its ticks, so its value is not compared. A still one sends
    // none, and a changed value has to be noticed here.
    return !o || o->_flame.ticks != _flame.ticks || !(o->_face == _face) ||
           (!_flame.ticks && o->_flame.now() != _flame.now());
  }

 private:
  BoxDecoration look(double flame) const {
    const double f = std::isfinite(flame) ? std::clamp(flame, 0.0, 1.0) : 1.0;
    BoxDecoration d = _face;
    // The glow joins the face's own shadows. At flame 0.5 its opacity is 0.35 and its blur 17.
    d.shadows.push_back(
        {Color(0xFFFF8A3D).withOpacity(ForgeMotion::kindleGlowOpacity(f)), {}, ForgeMotion::kindleGlowBlur(f), 0});
    return d;
  }
  ForgeFlame _flame;
  BoxDecoration _face;
};

// The button follows the flame in steps too fine to see (two steps of the
// glow's alpha each), so most ticks of the flame repaint nothing.
class ForgeKindleFace : public StatefulView {
 public:
  ForgeKindleFace(ForgeFlame f, BoxDecoration d, V l) : flame(std::move(f)), face(std::move(d)), label(std::move(l)) {}
  ForgeFlame flame;
  BoxDecoration face;
  V label;
  std::unique_ptr<ViewStateBase> createState() const override;
};

class ForgeKindleFaceState : public ViewState<ForgeKindleFace> {
 public:
  // The glow's opacity spans 0.2, so one of 24 steps moves its alpha by about 0.2 * 255 / 24 = 2.1
  // out of 255.
  static constexpr double kSteps = 24;
  void initState() override { follow(); }
  void didUpdateView(const ForgeKindleFace& old) override {
    // The callback reads the flame from the current view each time, so only a new source of ticks
    // needs a new subscription.
    if (old.flame.ticks != view().flame.ticks) follow();
  }
  void dispose() override { _ticks.cancel(); }
  V build(BuildContext&) override {
    ForgeFlame shown = view().flame;
    // A moving flame is swapped for the state's own notifier and stepped value, so the painter
    // hears step changes and not the flame's ticks. A still flame is passed on as it is,
    // unrounded.
    if (shown.ticks) shown = {&_steps, [this] { return double(_step) / kSteps; }};
    return make<CustomPaint>(std::make_shared<KindleFacePainter>(std::move(shown), view().face), Size{},
                             view().label);
  }

 private:
  // Rounds to the nearest step: 0.5 and 0.51 both give 12. A value that is not finite counts as
  // full flame, step 24.
  static int stepOf(double flame) {
    return int(std::lround((std::isfinite(flame) ? std::clamp(flame, 0.0, 1.0) : 1.0) * kSteps));
  }
  void follow() {
    // The step is taken before listening, so the first paint already fits the flame and the first
    // tick has something to compare with.
    _step = stepOf(view().flame.now());
    _ticks = Subscription(view().flame.ticks, [this] {
      const int step = stepOf(view().flame.now());
      if (step == _step) return;
      _step = step;
      _steps.notifyListeners();
    });
  }
  // Declared before `_ticks` but listened to by the painter: it sends a notice only when `_step`
  // changes.
  ChangeNotifier _steps;
  Subscription _ticks;
  int _step = 0;
};

std::unique_ptr<ViewStateBase> ForgeKindleFace::createState() const { return std::make_unique<ForgeKindleFaceState>(); }

}  // namespace forge_motion_impl

V forgeCardSwitcher(std::string identity, V card) {
  // The fixed key lets the switcher keep its state when the panel is rebuilt; a fresh state would
  // know no earlier card to fade from.
  return keyed("holy-forge-card-switcher",
               make<forge_motion_impl::ForgeCardSwitcher>(std::move(identity), std::move(card)));
}

V forgeFadingBox(BoxDecoration look, engine::Duration duration, V child) {
  return make<forge_motion_impl::ForgeFadingBox>(std::move(look), duration, std::move(child));
}

V forgeFadingFace(BoxDecoration look, engine::Duration duration, std::shared_ptr<const ForgeFacePainter> face,
                  Size size) {
  auto v = make<forge_motion_impl::ForgeFadingBox>(std::move(look), duration, nullptr);
  // The face and its size are set after construction, and the child stays null, as the face stands
  // in its place.
  v->face = std::move(face);
  v->size = size;
  return v;
}

V forgeGrowIn(V card) { return make<forge_motion_impl::ForgeGrowIn>(std::move(card)); }

V forgeKindleFace(const ForgeFlame& flame, BoxDecoration face, V label) {
  return make<forge_motion_impl::ForgeKindleFace>(flame, std::move(face), std::move(label));
}

}  // namespace vorthune
