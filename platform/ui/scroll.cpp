/*
 * Keeps a scroll offset in a controller and moves, clips or builds content by it. At layout the
 * viewport measures its child and reports the range through setExtents; wheel, drag, thumb and
 * reveal all answer with jumpTo, which clamps and notifies. On a notification the viewport
 * repaints, while the lazy list and the scrollbar rebuild. Until the first layout the range is
 * unknown: jumpTo then only keeps the offset from going below 0, and the scrollbar stays empty.
 */
#include "platform/ui/scroll.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/gestures.h"

namespace engine::ui {

ScrollController::~ScrollController() {
  // The listener captures this and hangs on _anim, so it is cut off before the animation is
  // disposed.
  _animSub.cancel();
  if (_anim) _anim->dispose();
}

void ScrollController::jumpTo(double offset) {
  // A drag or a wheel takes over from a running animation, which would otherwise write its own
  // offset on its next step.
  if (_anim) _anim->stop();
  // Before the first layout there is no upper bound: 500 is kept as 500, and setExtents pulls it
  // back if the content turns out shorter.
  double o = _hasExtents ? std::clamp(offset, 0.0, _max) : std::max(0.0, offset);
  if (o == _offset) return;
  _offset = o;
  notifyListeners();
}

Future<void> ScrollController::animateTo(double offset, Duration d, Curve curve) {
  double from = _offset, to = _hasExtents ? std::clamp(offset, 0.0, _max) : std::max(0.0, offset);
  if (!_anim) _anim = std::make_unique<AnimationController>(d);
  _anim->stop();
  _anim->setValue(0);
  _animSub = Subscription(_anim.get(), [this, from, to, curve] {
    double o = lerp(from, to, curve ? curve(_anim->value()) : _anim->value());
    if (o != _offset) {
      _offset = o;
      notifyListeners();
    }
  });
  return _anim->animateTo(1, d);
}

void ScrollController::setExtents(double maxExtent, double viewport) {
  maxExtent = std::max(0.0, maxExtent);
  // The first report counts as a change even when it equals the zeros the fields start with, so a
  // scrollbar learns that the extents are known.
  bool changed = !_hasExtents || maxExtent != _max || viewport != _viewport;
  _hasExtents = true;
  _max = maxExtent;
  _viewport = viewport;
  // Content that shrank may leave the offset past the end: at 500 with a new range of 300 it moves
  // to 300. Listeners are told once, after all fields agree.
  double o = std::clamp(_offset, 0.0, _max);
  if (o != _offset) {
    _offset = o;
    changed = true;
  }
  if (changed) notifyListeners();
}

// ---------------------------------------------------------------- viewport

void RenderViewport::listenTo(ScrollController* c) {
  // Called on every update of the view; an unchanged controller keeps its subscription. A repaint
  // is enough, since the viewport's layout does not depend on the offset.
  if (_sub.source() == c) return;
  _sub = Subscription(c, [this] { markNeedsPaint(); });
}

Size RenderViewport::performLayout(const Constraints& c) {
  bool v = axis == Axis::vertical;
  auto* ch = child();
  Size mine = c.biggest();
  if (!ch) return c.smallest();
  Constraints inner =
      v ? Constraints{c.minWidth, c.maxWidth, 0, kInfinity} : Constraints{0, kInfinity, c.minHeight, c.maxHeight};
  if (!std::isnan(minContentExtent)) {
    const double room = v ? c.maxHeight : c.maxWidth;
    // A minimum of 600 in a room of 400 lays the content out at 600 and leaves 200 to scroll; in a
    // room of 900 it gets 900 and nothing scrolls. An unbounded room counts as 0, so the minimum
    // alone decides.
    const double along = std::max(std::isfinite(room) ? room : 0.0, std::max(0.0, minContentExtent));
    if (v) inner.minHeight = inner.maxHeight = along;
    else inner.minWidth = inner.maxWidth = along;
  }
  Size s = ch->layout(inner);
  // Unbounded on a side (a sideways strip in a column), it is as long as its
  // content there: the biggest size of unbounded constraints is their least.
  if (!c.hasBoundedWidth() || (shrinkWrap && !v)) mine.width = s.width;
  if (!c.hasBoundedHeight() || (shrinkWrap && v)) mine.height = s.height;
  // Caps a shrink-wrapped length at the room given: content of 1000 in at most 400 makes a
  // viewport of 400 and a range of 600.
  mine = c.constrain(mine);
  ch->offset = {};
  if (controller) {
    double content = v ? s.height : s.width, view = v ? mine.height : mine.width;
    // May move the offset, so it has to happen in layout: the paint that follows then uses the
    // clamped one.
    controller->setExtents(content - view, view);
  }
  return mine;
}

Matrix RenderViewport::childTransform(const RenderBox& child) const {
  // Has to shift by the same amount as paint, or points and rectangles mapped through it would
  // miss what is on the screen.
  double o = controller ? controller->offset() : 0;
  return axis == Axis::vertical ? Matrix::translation(child.offset.x, child.offset.y - o)
                                : Matrix::translation(child.offset.x - o, child.offset.y);
}

void RenderViewport::paint(PaintContext& ctx, Offset origin) {
  auto* ch = child();
  if (!ch) return;
  double o = controller ? controller->offset() : 0;
  ctx.canvas.save();
  ctx.canvas.clipRect(gfx::Rect::fromLTWH(origin.x, origin.y, size().width, size().height));
  ch->paint(ctx, axis == Axis::vertical ? origin + Offset{0, -o} : origin + Offset{-o, 0});
  ctx.canvas.restore();
}

bool RenderViewport::hitTest(HitTestResult& r, Offset local) {
  if (!contains(size(), local)) return false;  // nothing scrolled out of view is hit
  // The wheel belongs to the viewport wherever it rests inside, also over an
  // empty gap between rows; whether the point counts as hit stays the
  // children's answer, so boxes beneath still get their taps.
  const bool hit = hitTestChildren(r, local) || hitTestSelf(local);
  r.add(this);
  return hit;
}

void RenderViewport::reveal(const Rect& r) {
  if (!controller) return;
  bool v = axis == Axis::vertical;
  double lo = v ? r.top : r.left, hi = v ? r.bottom : r.right, extent = v ? size().height : size().width;
  double o = controller->offset();
  // In a view of 400, a rectangle at 350..450 scrolls by min(50, 350) = 50. One longer than the
  // view, at 100..700, scrolls by min(300, 100) = 100: its start stays in view and its end does
  // not.
  if (lo < 0) controller->jumpTo(o + lo);
  else if (hi > extent) controller->jumpTo(o + std::min(hi - extent, lo));
}

void RenderViewport::ensureVisible(RenderBox& box) {
  for (RenderBox* b = box.parent(); b; b = b->parent()) {
    auto* vp = dynamic_cast<RenderViewport*>(b);
    if (!vp) continue;
    // Taken anew for each viewport, from the inside out: the jump of an inner one has just moved
    // the box within the outer ones.
    Matrix toVp = inverse(vp->transformToRoot()) * box.transformToRoot();
    vp->reveal(toVp.mapRect(Rect::fromLTWH(0, 0, box.size().width, box.size().height)));
  }
}

bool RenderViewport::handleScroll(const PointerEvent& e, Offset) {
  if (!controller || controller->maxExtent() <= 0) return false;
  // A plain wheel over a sideways strip inside a list that scrolls belongs
  // to the list: the strip takes only sideways wheels then.
  if (axis == Axis::horizontal && e.scrollDx == 0)
    for (RenderBox* b = parent(); b; b = b->parent())
      if (auto* vp = dynamic_cast<RenderViewport*>(b);
          vp && vp->axis == Axis::vertical && vp->controller && vp->controller->maxExtent() > 0)
        return false;
  // The wheel's movement along the own axis wins; the other one stands in when that is 0, so a
  // plain wheel can move a sideways strip too.
  const double d = axis == Axis::vertical ? (e.scrollDy != 0 ? e.scrollDy : e.scrollDx)
                                          : (e.scrollDx != 0 ? e.scrollDx : e.scrollDy);
  controller->jumpTo(controller->offset() + d);
  return true;
}

namespace {

class ViewportView : public SingleChildBoxView {
 public:
  ViewportView(V c, Axis a, ScrollController* ctl, bool shrink, double minExtent = NAN)
      : axis(a), controller(ctl), shrinkWrap(shrink), minContentExtent(minExtent) {
    child = std::move(c);
  }
  Axis axis;
  // Not owned: it is the caller's or the one held by the state above, and the render box reads it
  // at layout, paint and input.
  ScrollController* controller;
  bool shrinkWrap;
  double minContentExtent;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderViewport>(); }
  void updateRenderBox(RenderBox& b) const override {
    auto& r = static_cast<RenderViewport&>(b);
    r.axis = axis;
    r.controller = controller;
    if (r.shrinkWrap != shrinkWrap) {
      r.shrinkWrap = shrinkWrap;
      r.markNeedsLayout();
    }
    // NaN never equals itself: compare by kind first.
    if (std::isnan(r.minContentExtent) != std::isnan(minContentExtent) ||
        (!std::isnan(minContentExtent) && r.minContentExtent != minContentExtent)) {
      r.minContentExtent = minContentExtent;
      r.markNeedsLayout();
    }
    r.listenTo(controller);
  }
};

V draggable(V viewport, Axis axis, ScrollController* c) {
  GestureCallbacks cb;
  cb.dragAxis = axis == Axis::vertical ? DragAxis::vertical : DragAxis::horizontal;
  cb.onDragUpdate = [c, axis](const DragUpdateDetails& d) {
    // The content follows the pointer: a drag 10 down lowers the offset by 10.
    c->jumpTo(c->offset() - (axis == Axis::vertical ? d.delta.y : d.delta.x));
  };
  return gestureDetector(std::move(viewport), cb, HitBehavior::opaque);
}

class ScrollViewState : public ViewState<ScrollView> {
 public:
  V build(BuildContext&) override {
    // _own lives in the state, so the position survives rebuilds when the caller gives no
    // controller.
    auto* c = view().controller ? view().controller : &_own;
    const auto& o = view().options;
    V content =
        o.padding.horizontal() > 0 || o.padding.vertical() > 0 ? padding(o.padding, view().child) : view().child;
    return draggable(make<ViewportView>(content, o.axis, c, o.shrinkWrap, o.minContentExtent), o.axis, c);
  }

 private:
  ScrollController _own;
};

// Builds the rows between the offset and the offset plus the height, and picks them anew on each
// notification of the controller. The rows sit at their final places in a box as tall as the whole
// list, so the viewport scrolls it like any other child.
class LazyListState : public ViewState<LazyList> {
 public:
  void initState() override { listen(); }
  void didUpdateView(const LazyList& old) override {
    if (old.controller != view().controller) listen();
  }
  void dispose() override { _sub.cancel(); }
  V build(BuildContext&) override {
    auto* c = ctl();
    // Rows of one height need no table; rows of their own heights get their
    // tops summed once per build: row i spans tops[i]..tops[i + 1].
    std::vector<double> tops;
    const int n = view().itemExtents.empty() ? std::max(0, view().itemCount) : int(view().itemExtents.size());
    // At least 1, since the offset is divided by it below.
    const double extent = std::max(1.0, view().itemExtent);
    if (!view().itemExtents.empty()) {
      tops.reserve(view().itemExtents.size() + 1);
      tops.push_back(0);
      // Heights of 30 and 50 give tops 0, 30, 80. A negative height counts as 0, which keeps the
      // tops ascending for the binary searches.
      for (double e : view().itemExtents) tops.push_back(tops.back() + std::max(0.0, e));
    }
    auto builderFn = view().itemBuilder;
    auto body = layoutBuilder([c, n, extent, tops = std::move(tops), builderFn](BuildContext& ctx,
                                                                                const Constraints& k) {
      const auto topOf = [&](int i) { return tops.empty() ? i * extent : tops[size_t(i)]; };
      const double total = topOf(n);
      // Without a bounded height, ten average rows are assumed: 20 rows of 600 in total give 600 /
      // 20 * 10 = 300.
      const double h = k.hasBoundedHeight() ? k.maxHeight : (tops.empty() || n == 0 ? extent : total / n) * 10;
      const double from = c->offset(), to = from + h;
      int first, last;
      if (tops.empty()) {
        // Rows 100 high, offset 950, height 300: floor(9.5) = 9 and ceil(12.5) = 13, so rows 9 to
        // 12 are built. An offset past the end clamps to n and builds none until setExtents pulls
        // it back.
        first = std::clamp(int(std::floor(from / extent)), 0, n);
        last = std::clamp(int(std::ceil(to / extent)), first, n);
      } else {
        // The first row ending below the top, up to the first starting at or past the bottom.
        first = std::clamp(int(std::upper_bound(tops.begin() + 1, tops.end(), from) - tops.begin()) - 1, 0, n);
        // With tops 0, 30, 80, 100, from 30 and to 80: the first bottom past 30 is tops[2], so
        // first is 1; the first top at or past 80 is tops[2], so last is 2 and only row 1 is
        // built.
        last = std::clamp(int(std::lower_bound(tops.begin(), tops.end() - 1, to) - tops.begin()), first, n);
      }
      std::vector<V> rows;
      rows.reserve(size_t(last - first));
      for (int i = first; i < last; ++i) {
        V item = builderFn ? builderFn(ctx, i) : nullptr;
        if (!item) continue;
        const double top = topOf(i), height = topOf(i + 1) - top;
        // Keyed by index, so a row that stays in view is matched to its old self although its
        // place among the built rows shifts.
        rows.push_back(keyed("\x02row-" + std::to_string(i),
                             positioned({.left = 0, .top = top, .right = 0, .height = height}, item)));
      }
      return make<ViewportView>(sizedBox(NAN, total, stack(rows)), Axis::vertical, c, false);
    });
    return view().dragScrolls ? draggable(body, Axis::vertical, c) : body;
  }

 private:
  ScrollController* ctl() { return view().controller ? view().controller : &_own; }
  void listen() {
    _sub = Subscription(ctl(), [this] { setState(); });
  }
  ScrollController _own;
  // Declared after _own and so destroyed before it, while the controller it may listen to still
  // exists.
  Subscription _sub;
};

class ScrollbarState : public ViewState<Scrollbar> {
 public:
  void initState() override { listen(); }
  void didUpdateView(const Scrollbar& old) override {
    if (old.controller != view().controller) listen();
  }
  void dispose() override { _sub.cancel(); }
  V build(BuildContext&) override {
    auto* c = view().controller;
    double thick = view().thickness;
    Color thumb = view().thumbColor, track = view().trackColor;
    auto bar = layoutBuilder([c, thick, thumb, track](BuildContext&, const Constraints& k) -> V {
      double h = k.hasBoundedHeight() ? k.maxHeight : 0;
      if (!c || !c->hasExtents() || c->maxExtent() <= 0 || h <= 0) return emptyBox();
      double vp = c->viewportExtent(), max = c->maxExtent();
      // A bar of 400 over a view of 400 with 600 more to scroll: 400 * 400 / 1000 = 160, and at
      // offset 300 the top is 240 * 300 / 600 = 120. The least length of 24 yields to a shorter
      // bar, as clamp needs its low bound not above the high one.
      double len = std::clamp(h * vp / (vp + max), std::min(24.0, h), h);
      double top = (h - len) * c->offset() / max;
      GestureCallbacks cb;
      cb.dragAxis = DragAxis::vertical;
      cb.onDragUpdate = [c, h, len](const DragUpdateDetails& d) {
        double room = h - len;
        // Reverses the sum for the thumb's top: with a room of 240 and a range of 600, a drag of
        // 24 scrolls by 60. A thumb that fills the bar has no room to divide by.
        if (room > 0) c->jumpTo(c->offset() + d.delta.y * c->maxExtent() / room);
      };
      BoxDecoration td;
      td.color = thumb;
      td.borderRadius = thick / 2;
      return stack({coloredBox(track, expandBox()),
                    positioned({.left = 0, .top = top, .right = 0, .height = len},
                               keyed("scrollbar-thumb", gestureDetector(decoratedBox(td), cb, HitBehavior::opaque)))});
    });
    const double gutter = std::isnan(view().gutter) ? thick + 2 : view().gutter;
    if (view().sizedByChild) {
      // The child sizes the stack; the bar runs along it.
      return stack({padding(EdgeInsets::only(0, 0, gutter, 0), view().child),
                    positioned({.top = 0, .right = 0, .bottom = 0, .width = thick}, bar)},
                   {.alignment = Alignment::topLeft(), .fit = StackFit::loose});
    }
    // Both parts are positioned, so neither sizes the stack; it takes the room it is given.
    return stack({positioned({.left = 0, .top = 0, .right = gutter, .bottom = 0}, view().child),
                  positioned({.top = 0, .right = 0, .bottom = 0, .width = thick}, bar)},
                 {.fit = StackFit::expand});
  }

 private:
  void listen() {
    _sub = Subscription(view().controller, [this] { setState(); });
  }
  Subscription _sub;
};

}  // namespace

std::unique_ptr<ViewStateBase> ScrollView::createState() const { return std::make_unique<ScrollViewState>(); }
std::unique_ptr<ViewStateBase> LazyList::createState() const { return std::make_unique<LazyListState>(); }
std::unique_ptr<ViewStateBase> Scrollbar::createState() const { return std::make_unique<ScrollbarState>(); }

}  // namespace engine::ui
