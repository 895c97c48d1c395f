/*
 * Lays out and paints the boxes that arrange children. A performLayout receives constraints, lays
 * out the children, stores their offsets relative to the box and returns the box's own size; paint
 * later adds those offsets to the origin it is given. Size therefore has to be settled before
 * children that depend on it are placed, which is why flex and stack go over their children more
 * than once. The layout builder goes further and builds its child elements in the middle of
 * layout, when the constraints are known. Some paint methods also skip work that would be clipped
 * away or covered.
 */
#include "platform/ui/layout.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/gfx/clip_rects.h"
#include "platform/ui/detail/cover_bands.h"
#include "platform/ui/gestures.h"
#include "platform/ui/painting.h"

namespace engine::ui {

// ---------------------------------------------------------------- padding, align, constraints

Size RenderPadding::performLayout(const Constraints& c) {
  auto* ch = child();
  if (!ch) return c.constrain({padding.horizontal(), padding.vertical()});
  Size s = ch->layout(c.deflate(padding.horizontal(), padding.vertical()));
  ch->offset = {padding.left, padding.top};
  return c.constrain({s.width + padding.horizontal(), s.height + padding.vertical()});
}

// An axis fills the space it is given only when it is bounded and has no factor; otherwise it
// follows the child. A child 40 wide with widthFactor 1.5 asks for 60, which the constraints may
// still change. The child gets loosened constraints, so it can be smaller than this box and there
// is something to align.
Size RenderAlign::performLayout(const Constraints& c) {
  bool shrinkW = widthFactor.has_value() || !c.hasBoundedWidth();
  bool shrinkH = heightFactor.has_value() || !c.hasBoundedHeight();
  auto* ch = child();
  if (!ch) return c.constrain({shrinkW ? 0 : kInfinity, shrinkH ? 0 : kInfinity});
  Size s = ch->layout(c.loosen());
  Size mine = c.constrain({shrinkW ? s.width * widthFactor.value_or(1) : kInfinity,
                           shrinkH ? s.height * heightFactor.value_or(1) : kInfinity});
  ch->offset = alignment.along(mine, s);
  return mine;
}

Size RenderConstrainedBox::performLayout(const Constraints& c) {
  Constraints inner = extra.enforce(c);
  if (auto* ch = child()) {
    ch->offset = {};
    return ch->layout(inner);
  }
  return inner.constrain({0, 0});
}

// A NaN factor or an unbounded axis leaves that axis as it came. A factor above 1 makes the child
// larger than the box: with a maximum width of 200 and a factor of 1.5 the child is forced to 300,
// the box stays at 200, and the alignment decides on which side the child sticks out.
Size RenderFractionallySized::performLayout(const Constraints& c) {
  Constraints inner = c;
  if (!std::isnan(widthFactor) && c.hasBoundedWidth()) inner.minWidth = inner.maxWidth = c.maxWidth * widthFactor;
  if (!std::isnan(heightFactor) && c.hasBoundedHeight())
    inner.minHeight = inner.maxHeight = c.maxHeight * heightFactor;
  auto* ch = child();
  if (!ch) return c.constrain(inner.smallest());
  Size s = ch->layout(inner);
  Size mine = c.constrain(s);
  ch->offset = alignment.along(mine, s);
  return mine;
}

// ---------------------------------------------------------------- flex

namespace {
// Maps main and cross onto width and height, so that the flex layout is written once for rows and
// columns.
struct AxisView {
  bool horizontal;
  double main(Size s) const { return horizontal ? s.width : s.height; }
  double cross(Size s) const { return horizontal ? s.height : s.width; }
  Size size(double m, double c) const { return horizontal ? Size{m, c} : Size{c, m}; }
  Offset offset(double m, double c) const { return horizontal ? Offset{m, c} : Offset{c, m}; }
  double maxMain(const Constraints& k) const { return horizontal ? k.maxWidth : k.maxHeight; }
  double minMain(const Constraints& k) const { return horizontal ? k.minWidth : k.minHeight; }
  double maxCross(const Constraints& k) const { return horizontal ? k.maxHeight : k.maxWidth; }
  double minCross(const Constraints& k) const { return horizontal ? k.minHeight : k.minWidth; }
  Constraints make(double minM, double maxM, double minC, double maxC) const {
    return horizontal ? Constraints{minM, maxM, minC, maxC} : Constraints{minC, maxC, minM, maxM};
  }
};
}  // namespace

Size RenderFlex::performLayout(const Constraints& c) {
  AxisView ax{axis == Axis::horizontal};
  const auto& kids = children();
  double maxMain = ax.maxMain(c);
  bool bounded = std::isfinite(maxMain);
  // Stretching needs a finite cross size to stretch to; on an unbounded cross axis the children
  // keep their own sizes.
  bool stretch = options.cross == CrossAxisAlignment::stretch && std::isfinite(ax.maxCross(c));
  double crossMin = stretch ? ax.maxCross(c) : 0;
  double crossMax = ax.maxCross(c);
  double gaps = kids.empty() ? 0 : options.gap * double(kids.size() - 1);

  int totalFlex = 0;
  double used = gaps;
  double crossSize = 0;
  // The first pass measures the children that don't share leftover space, with no limit along the
  // main axis. Flexible ones wait until that space is known. When the main axis is unbounded there
  // is no leftover to share, so they are measured here like the others.
  for (auto* k : kids) {
    auto* f = dynamic_cast<RenderFlexible*>(k);
    if (f && f->flex > 0 && bounded) {
      totalFlex += f->flex;
      continue;
    }
    Size s = k->layout(ax.make(0, kInfinity, crossMin, crossMax));
    used += ax.main(s);
    crossSize = std::max(crossSize, ax.cross(s));
  }
  // With 310 available, three children, a gap of 10 and one fixed child of 80, used is 20 + 80 =
  // 100 and free is 210. Flex factors 1 and 2 then make perFlex 70 and the shares 70 and 140.
  double free = bounded ? std::max(0.0, maxMain - used) : 0;
  double perFlex = totalFlex > 0 ? free / totalFlex : 0;
  for (auto* k : kids) {
    auto* f = dynamic_cast<RenderFlexible*>(k);
    if (!(f && f->flex > 0 && bounded)) continue;
    double share = perFlex * f->flex;
    // A tight child must fill its share, while a loose one may stay smaller. What it leaves is not
    // handed to the other flexible children; it ends up in the remaining space spread by the main
    // alignment.
    Size s = k->layout(ax.make(f->fit == FlexFit::tight ? share : 0, share, crossMin, crossMax));
    used += ax.main(s);
    crossSize = std::max(crossSize, ax.cross(s));
  }

  double mainSize = options.size == MainAxisSize::max && bounded ? maxMain : std::max(used, ax.minMain(c));
  mainSize = std::max(mainSize, ax.minMain(c));
  if (stretch) crossSize = ax.maxCross(c);
  // The upper bound is raised to the minimum where needed, because std::clamp requires its bounds
  // in order.
  crossSize = std::clamp(crossSize, ax.minCross(c), std::max(ax.minCross(c), ax.maxCross(c)));

  double remaining = std::max(0.0, mainSize - used);
  double lead = 0, between = options.gap;
  size_t n = kids.size();
  // Spread space comes on top of the fixed gap. With 60 remaining and three children, spaceBetween
  // adds 30 between them, spaceAround adds 20 between and 10 before the first, and spaceEvenly
  // adds 15 in both places. A single child under spaceBetween stays at the start.
  switch (options.main) {
    case MainAxisAlignment::start: break;
    case MainAxisAlignment::end: lead = remaining; break;
    case MainAxisAlignment::center: lead = remaining / 2; break;
    case MainAxisAlignment::spaceBetween: between += n > 1 ? remaining / double(n - 1) : 0; break;
    case MainAxisAlignment::spaceAround:
      lead = n ? remaining / double(n) / 2 : 0;
      between += n ? remaining / double(n) : 0;
      break;
    case MainAxisAlignment::spaceEvenly:
      lead = remaining / double(n + 1);
      between += remaining / double(n + 1);
      break;
  }
  double pos = lead;
  for (auto* k : kids) {
    double cs = ax.cross(k->size());
    double cpos = 0;
    switch (options.cross) {
      case CrossAxisAlignment::start:
      case CrossAxisAlignment::stretch: break;
      case CrossAxisAlignment::end: cpos = crossSize - cs; break;
      case CrossAxisAlignment::center: cpos = (crossSize - cs) / 2; break;
    }
    k->offset = ax.offset(pos, cpos);
    pos += ax.main(k->size()) + between;
  }
  return ax.size(mainSize, crossSize);
}

// ---------------------------------------------------------------- wrap

Size RenderWrap::performLayout(const Constraints& c) {
  double maxW = c.maxWidth;
  struct Run {
    size_t first, count;
    double width, height;
  };
  std::vector<Run> runs;
  const auto& kids = children();
  // Fills runs greedily in child order. With a maximum of 100, spacing 10 and widths 40, 50 and
  // 30, the first two make 40 + 10 + 50 = 100 and stay together, and the third opens a new run.
  // The small tolerance keeps rounding errors from breaking a run that fits exactly.
  for (size_t i = 0; i < kids.size(); ++i) {
    Size s = kids[i]->layout(Constraints{0, maxW, 0, kInfinity});
    if (runs.empty() || (runs.back().count > 0 && runs.back().width + options.spacing + s.width > maxW + 1e-9)) {
      runs.push_back({i, 0, 0, 0});
    }
    Run& r = runs.back();
    r.width += (r.count ? options.spacing : 0) + s.width;
    r.height = std::max(r.height, s.height);
    r.count++;
  }
  double longest = 0, total = 0;
  for (auto& r : runs) {
    longest = std::max(longest, r.width);
    total += r.height;
  }
  total += runs.empty() ? 0 : options.runSpacing * double(runs.size() - 1);
  Size mine = c.constrain({longest, total});
  // There is spare height only when the constraints force the box to be taller than its runs.
  double freeV = std::max(0.0, mine.height - total);
  double y = options.runAlignment == WrapAlignment::end      ? freeV
             : options.runAlignment == WrapAlignment::center ? freeV / 2
                                                             : 0;
  double runGap =
      options.runSpacing +
      (options.runAlignment == WrapAlignment::spaceBetween && runs.size() > 1 ? freeV / double(runs.size() - 1) : 0);
  for (auto& r : runs) {
    // Spare width is counted for each run against the final box, so a shorter run is aligned under
    // the widest one.
    double freeH = std::max(0.0, mine.width - r.width);
    double x = options.alignment == WrapAlignment::end      ? freeH
               : options.alignment == WrapAlignment::center ? freeH / 2
                                                            : 0;
    double gap = options.spacing +
                 (options.alignment == WrapAlignment::spaceBetween && r.count > 1 ? freeH / double(r.count - 1) : 0);
    for (size_t i = r.first; i < r.first + r.count; ++i) {
      kids[i]->offset = {x, y};
      x += kids[i]->size().width + gap;
    }
    y += r.height + runGap;
  }
  return mine;
}

// ---------------------------------------------------------------- stack

Size RenderStack::performLayout(const Constraints& c) {
  Constraints inner = options.fit == StackFit::loose    ? c.loosen()
                      : options.fit == StackFit::expand ? Constraints::tight(c.biggest())
                                                        : c;
  bool any = false;
  double w = c.minWidth, h = c.minHeight;
  // Children that are not positioned decide the stack's size, so they are measured first.
  // Positioned ones are skipped here because their edges refer to the finished size.
  for (auto* k : children()) {
    if (dynamic_cast<RenderPositioned*>(k)) continue;
    any = true;
    Size s = k->layout(inner);
    w = std::max(w, s.width);
    h = std::max(h, s.height);
  }
  // With nothing but positioned children there is no content to measure, and the stack takes the
  // biggest size allowed.
  Size mine = any ? c.constrain({w, h}) : c.biggest();
  for (auto* k : children()) {
    auto* p = dynamic_cast<RenderPositioned*>(k);
    if (!p) {
      k->offset = options.alignment.along(mine, k->size());
      continue;
    }
    const auto& s = p->spec;
    Constraints pc;
    // Two opposite edges fix the size and outrank an explicit width: in a stack 200 wide, left 10
    // and right 30 give 160. The same holds for top and bottom over height.
    if (!std::isnan(s.left) && !std::isnan(s.right))
      pc.minWidth = pc.maxWidth = std::max(0.0, mine.width - s.left - s.right);
    else if (!std::isnan(s.width)) pc.minWidth = pc.maxWidth = s.width;
    if (!std::isnan(s.top) && !std::isnan(s.bottom))
      pc.minHeight = pc.maxHeight = std::max(0.0, mine.height - s.top - s.bottom);
    else if (!std::isnan(s.height)) pc.minHeight = pc.maxHeight = s.height;
    Size ks = k->layout(pc);
    // The left edge wins over the right one, and a child with neither follows the stack's
    // alignment on this axis.
    double x = !std::isnan(s.left) ? s.left : !std::isnan(s.right) ? mine.width - s.right - ks.width
                                                                   : options.alignment.along(mine, ks).x;
    double y = !std::isnan(s.top) ? s.top : !std::isnan(s.bottom) ? mine.height - s.bottom - ks.height
                                                                   : options.alignment.along(mine, ks).y;
    k->offset = {x, y};
  }
  return mine;
}

namespace {
// Declared ahead because its list names RenderLayoutBuilder, which is defined further down.
bool paintsOnlyItsChild(const RenderBox& b);
}  // namespace

// Follows first children down to a decorated box, adding each step's offset to at. The caller
// passes at with the offset of b already included. After a null result at may have moved part of
// the way, so it is useful only together with a found box. With throughStacks the walk also enters
// the bottom child of a stack and boxes that are not offstage.
const RenderDecoratedBox* detail::firstPaintedDecoratedBox(const RenderBox* b, Offset& at, bool throughStacks) {
  for (int depth = 0; b && depth < 32; ++depth) {
    // Exact types: a subclass may paint in its own way.
    if (typeid(*b) == typeid(RenderDecoratedBox)) return static_cast<const RenderDecoratedBox*>(b);
    const bool passes =
        (paintsOnlyItsChild(*b) && b->children().size() == 1) ||
        (throughStacks && (typeid(*b) == typeid(RenderStack) ||
                           (typeid(*b) == typeid(RenderOffstage) && !static_cast<const RenderOffstage*>(b)->offstage)));
    if (!passes || b->children().empty()) return nullptr;
    b = b->children().front();
    at = at + b->offset;
  }
  return nullptr;
}

// Saves painting the bottom child's flat fill where a higher child hides it with an opaque cover.
// The bottom child is then drawn only around the covered rectangle, and the others are painted
// whole and in order. Whenever a condition for this fails, the plain painting of all children
// takes over.
void RenderStack::paint(PaintContext& ctx, Offset origin) {
  gfx::Canvas& canvas = ctx.canvas;
  const auto& kids = children();
  // A recording may be replayed under another clip; a muted walk paints nothing.
  if (kids.size() < 2 || canvas.isRecording() || canvas.muted()) return paintChildren(ctx, origin);
  Offset at = origin + kids.front()->offset;
  const RenderDecoratedBox* under = detail::firstPaintedDecoratedBox(kids.front(), at, false);
  const gfx::Matrix m = canvas.getTransform();
  // Under rotation or skew the fill is no longer an upright rectangle, so a rectangular hole could
  // not describe what is covered.
  if (!under || !under->paintsOnlyAFlatFill() || m.b != 0 || m.c != 0) return paintChildren(ctx, origin);
  const Rect fill = m.mapRect(Rect::fromLTWH(at.x, at.y, under->size().width, under->size().height));
  if (!detail::onWholePixels(fill)) return paintChildren(ctx, origin);
  std::optional<Rect> hole;
  // Searches from the topmost child down and takes the first cover found, not the largest. There
  // are at least two children here, so the unsigned index stops at 1 and cannot wrap.
  for (size_t i = kids.size() - 1; i >= 1 && !hole; --i) {
    Offset top = origin + kids[i]->offset;
    if (const RenderDecoratedBox* cover = detail::firstPaintedDecoratedBox(kids[i], top, false))
      hole = cover->opaqueCover(canvas, top);
  }
  // Only the part of the cover that lies over the fill counts; without a cover the rectangle is
  // empty and the next test falls back.
  const Rect in = hole ? hole->intersect(fill) : Rect{};
  if (!(in.width() > 0) || !(in.height() > 0)) return paintChildren(ctx, origin);
  detail::drawAroundInside(canvas, m, fill, in, [&] { kids.front()->paint(ctx, origin + kids.front()->offset); });
  for (size_t i = 1; i < kids.size(); ++i) kids[i]->paint(ctx, origin + kids[i]->offset);
}

// ---------------------------------------------------------------- grid

void RenderGrid::paint(PaintContext& ctx, Offset origin) { paintChildrenNearClip(ctx, origin); }

void RenderFlex::paint(PaintContext& ctx, Offset origin) { paintChildrenNearClip(ctx, origin); }

void RenderPaintNearClip::paint(PaintContext& ctx, Offset origin) {
  // The overhang widens the tested area for children that paint outside this box; without it they
  // would vanish as soon as the box itself left the clip. A negative overhang counts as 0.
  if (!ctx.canvas.isRecording() && !ctx.canvas.muted() &&
      !gfx::clipMeets(ctx.canvas,
                      Rect::fromLTWH(origin.x, origin.y, size().width, size().height).inflate(std::max(0.0, overhang))))
    return;
  paintChildren(ctx, origin);
}

// A width of 320 with 3 columns and spacing 10 gives (320 - 20) / 3 = 100. Column counts below 1
// are treated as 1, and spacing wider than the grid gives 0 instead of a negative width.
double RenderGrid::cellWidth(double width) const {
  int cols = std::max(1, options.columns);
  return std::max(0.0, (width - options.crossSpacing * (cols - 1)) / cols);
}

// A positive mainAxisExtent overrides the ratio. Otherwise the ratio is width over height, so a
// cell 100 wide with ratio 2 is 50 high.
double RenderGrid::cellHeight(double width) const {
  if (options.mainAxisExtent > 0) return options.mainAxisExtent;
  double ratio = options.childAspectRatio > 0 ? options.childAspectRatio : 1;
  return cellWidth(width) / ratio;
}

Size RenderGrid::performLayout(const Constraints& c) {
  int cols = std::max(1, options.columns);
  double width = c.hasBoundedWidth() ? c.maxWidth : c.minWidth;
  double cw = cellWidth(width), chh = cellHeight(width);
  const auto& kids = children();
  for (size_t i = 0; i < kids.size(); ++i) {
    kids[i]->layout(Constraints::tight({cw, chh}));
    size_t r = i / size_t(cols), col = i % size_t(cols);
    kids[i]->offset = {double(col) * (cw + options.crossSpacing), double(r) * (chh + options.mainSpacing)};
  }
  // Rounds up so that a partly filled last row counts: 7 children in 3 columns give (7 + 2) / 3 =
  // 3 rows.
  size_t rows = (kids.size() + size_t(cols) - 1) / size_t(cols);
  double height = rows ? double(rows) * chh + double(rows - 1) * options.mainSpacing : 0;
  return c.constrain({width, height});
}

// ---------------------------------------------------------------- fitted, aspect

Offset fitScale(BoxFit fit, Size inner, Size outer) {
  if (inner.width <= 0 || inner.height <= 0) return {1, 1};
  double sx = outer.width / inner.width, sy = outer.height / inner.height;
  switch (fit) {
    case BoxFit::fill: return {sx, sy};
    case BoxFit::contain: { double s = std::min(sx, sy); return {s, s}; }
    case BoxFit::cover: { double s = std::max(sx, sy); return {s, s}; }
    case BoxFit::fitWidth: return {sx, sx};
    case BoxFit::fitHeight: return {sy, sy};
    case BoxFit::none: return {1, 1};
    case BoxFit::scaleDown: { double s = std::min(1.0, std::min(sx, sy)); return {s, s}; }
  }
  return {1, 1};
}

// The box takes the child's own size where the constraints allow, so scaling starts only when they
// force another one. A 200 by 100 child in a box held to 100 by 100 is scaled by 0.5 under contain
// to 100 by 50, and centring puts it at y = 25. The transform carries both scale and position, so
// the child's offset stays zero.
Size RenderFittedBox::performLayout(const Constraints& c) {
  auto* ch = child();
  if (!ch) return c.smallest();
  Size s = ch->layout(Constraints{});
  Size mine = c.constrain(s);
  Offset k = fitScale(fit, s, mine);
  Size scaled{s.width * k.x, s.height * k.y};
  Offset at = alignment.along(mine, scaled);
  _transform = Matrix::translation(at.x, at.y) * Matrix::scaling(k.x, k.y);
  ch->offset = {};
  return mine;
}

Matrix RenderFittedBox::childTransform(const RenderBox&) const { return _transform; }

// Starts from the largest bounded side, then corrects the other. With ratio 2 and a maximum of 300
// by 100, the width 300 asks for height 150, which is cut to 100 and brings the width to 200.
// Minimums are applied after maximums, and the final constrain puts the constraints above the
// ratio when both cannot hold.
Size RenderAspectRatio::performLayout(const Constraints& c) {
  double r = ratio > 0 ? ratio : 1;
  double w, h;
  if (c.hasBoundedWidth()) {
    w = c.maxWidth;
    h = w / r;
  } else if (c.hasBoundedHeight()) {
    h = c.maxHeight;
    w = h * r;
  } else {
    w = c.minWidth;
    h = w / r;
  }
  if (h > c.maxHeight) {
    h = c.maxHeight;
    w = h * r;
  }
  if (w < c.minWidth) {
    w = c.minWidth;
    h = w / r;
  }
  if (h < c.minHeight) {
    h = c.minHeight;
    w = h * r;
  }
  Size mine = c.constrain({w, h});
  if (auto* ch = child()) {
    ch->offset = {};
    ch->layout(Constraints::tight(mine));
  }
  return mine;
}

// ---------------------------------------------------------------- layout builder

namespace {

class LayoutBuilderElement;

class RenderLayoutBuilder : public RenderBox {
 public:
  LayoutBuilderElement* owner = nullptr;

 protected:
  Size performLayout(const Constraints& c) override;
};

// Builds its child while its box is being laid out, because the builder needs the constraints. An
// update or rebuild therefore only sets a flag and marks the box for layout; the box's
// performLayout then calls buildFor.
class LayoutBuilderElement : public Element {
 public:
  void mount(Element* parent) override {
    Element::mount(parent);
    _box = std::make_unique<RenderLayoutBuilder>();
    _box->owner = this;
    setBoxElement();
    _needsBuild = true;
  }
  void update(V v) override {
    Element::update(std::move(v));
    _needsBuild = true;
    _box->markNeedsLayout();
  }
  void unmount() override {
    // The child goes first, while the box that its render box hangs under still exists.
    if (_child) _child->unmount();
    _child.reset();
    Element::unmount();
    _box.reset();
  }
  void visitChildren(const std::function<void(Element&)>& fn) const override {
    if (_child) fn(*_child);
  }
  RenderBox* renderBox() const override { return _box.get(); }
  void renderChildChanged() override { syncChild(); }

  void buildFor(const Constraints& c) {
    // A repeated layout with equal constraints keeps the child that is already built.
    if (!_needsBuild && c == _built) return;
    // Cleared before the builder runs, so that a rebuild requested during the build is not lost.
    _needsBuild = false;
    _built = c;
    auto& v = static_cast<const LayoutBuilder&>(view());
    V child = v.builder ? v.builder(*this, c) : nullptr;
    _child = updateChild(std::move(_child), child);
    syncChild();
  }

 protected:
  void performRebuild() override {
    _needsBuild = true;
    if (_box) _box->markNeedsLayout();
  }

 private:
  void setBoxElement();
  void syncChild() {
    std::vector<RenderBox*> kids;
    if (_child)
      if (auto* b = _child->renderBox()) kids.push_back(b);
    // The list can look unchanged although the child's box now has a different parent; it must
    // then be attached again.
    const bool adopted = !_child || !_child->renderBox() || _child->renderBox()->parent() == _box.get();
    if (kids != _box->children() || !adopted) {
      // Keep the layout flag of this box: it is being laid out right now.
      _box->setChildren(std::move(kids));
    }
  }
  std::unique_ptr<RenderLayoutBuilder> _box;
  std::unique_ptr<Element> _child;
  bool _needsBuild = true;
  Constraints _built{-1, -1, -1, -1};
};

Size RenderLayoutBuilder::performLayout(const Constraints& c) {
  // Building comes before child() is read, since it may replace the child's box.
  if (owner) owner->buildFor(c);
  if (auto* ch = child()) {
    ch->offset = {};
    return ch->layout(c);
  }
  return c.smallest();
}

}  // namespace

namespace {
// The boxes that paint nothing of their own and their children where they
// placed them, without a clip.
bool paintsOnlyItsChild(const RenderBox& b) {
  // A type may join this list only if it neither draws, clips nor transforms; otherwise
  // RenderStack::paint would work from a fill or a cover in the wrong place.
  const std::type_info& t = typeid(b);
  return t == typeid(RenderPositioned) || t == typeid(RenderAlign) || t == typeid(RenderPadding) ||
         t == typeid(RenderConstrainedBox) || t == typeid(RenderLayoutBuilder) || t == typeid(RenderGestureDetector) ||
         t == typeid(RenderPointerListener) || t == typeid(RenderMouseRegion);
}
}  // namespace

// The element back pointer of a box is private to the box classes.
class BoxElementAccess {
 public:
  static void set(RenderBox& b, Element* e) { b._element = e; }
};

namespace {
// Defined here because it needs the complete BoxElementAccess class above.
void LayoutBuilderElement::setBoxElement() { BoxElementAccess::set(*_box, this); }
}  // namespace

std::unique_ptr<Element> LayoutBuilder::createElement() const { return std::make_unique<LayoutBuilderElement>(); }

// ---------------------------------------------------------------- offstage, blockers

Size RenderOffstage::performLayout(const Constraints& c) {
  auto* ch = child();
  if (offstage) return c.smallest();
  if (!ch) return c.smallest();
  ch->offset = {};
  return ch->layout(c);
}

void RenderOffstage::setOffstage(bool o) {
  // Only the change from shown to hidden releases kept pixels. The whole subtree is walked with an
  // explicit list, because boxes at any depth may hold some.
  const bool hides = o && !offstage;
  offstage = o;
  if (!hides) return;
  std::vector<RenderBox*> below(children().begin(), children().end());
  while (!below.empty()) {
    RenderBox* b = below.back();
    below.pop_back();
    b->releaseKeptPixels();
    below.insert(below.end(), b->children().begin(), b->children().end());
  }
}

void RenderOffstage::paint(PaintContext& ctx, Offset origin) {
  if (!offstage) paintChildren(ctx, origin);
}

bool RenderOffstage::hitTest(HitTestResult& r, Offset local) { return offstage ? false : RenderBox::hitTest(r, local); }

// With ignore, the hit test reports a miss, so boxes behind can still be hit. With absorb, this
// box takes the hit within its bounds and its children are never asked.
bool RenderPointerBlock::hitTest(HitTestResult& r, Offset local) {
  switch (mode) {
    case PointerBlock::none: return RenderBox::hitTest(r, local);
    case PointerBlock::ignore: return false;
    case PointerBlock::absorb:
      if (!contains(size(), local)) return false;
      r.add(this);
      return true;
  }
  return false;
}

Size RenderSizeReporter::performLayout(const Constraints& c) {
  Size s = RenderBox::performLayout(c);
  if (!(s == _reported)) {
    // Stored before the callback, so a nested layout with the same size does not report it twice.
    _reported = s;
    if (onSize) onSize(s);
  }
  return s;
}

}  // namespace engine::ui
