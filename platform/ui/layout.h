/*
 * Pairs light view classes, which hold settings, with render boxes that apply them in layout,
 * painting or hit testing. Inline functions such as row() and padding() make the views;
 * createRenderBox gives a box with default fields and updateRenderBox copies the settings in, so
 * both must name the same box type. The boxes of Flexible and Positioned add no layout of their
 * own and carry a weight or a spec for the box around them. LayoutBuilder makes its own element
 * instead, because its child depends on the constraints.
 */
#pragma once
// Layout boxes: padding, align, constrained and sized boxes, flex rows and
// columns with weights and gaps, wrap, stack with positioned children, grid,
// fitted box, aspect ratio, layout builder, offstage and pointer blockers.
#include <functional>
#include <optional>
#include <vector>

#include "platform/ui/render_box.h"

namespace engine::ui {

// ---------------------------------------------------------------- padding

class RenderPadding : public RenderBox {
 public:
  EdgeInsets padding;

 protected:
  Size performLayout(const Constraints& c) override;
};

class Padding : public SingleChildBoxView {
 public:
  // The child is set in the body because it is a member of the base class, which this initialiser
  // list cannot name.
  Padding(EdgeInsets p, V c) : padding(p) { child = std::move(c); }
  EdgeInsets padding;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderPadding>(); }
  // The cast is unchecked: the box must be of the type that createRenderBox above makes. A setting
  // added to the view has to be copied here as well, or the box keeps its default.
  void updateRenderBox(RenderBox& b) const override { static_cast<RenderPadding&>(b).padding = padding; }
};
inline V padding(EdgeInsets p, V child) { return make<Padding>(p, std::move(child)); }

// ---------------------------------------------------------------- align

class RenderAlign : public RenderBox {
 public:
  Alignment alignment;
  // An unset factor is a state of its own, different from 0 and 1. Neither align() nor center()
  // sets one.
  std::optional<double> widthFactor, heightFactor;

 protected:
  Size performLayout(const Constraints& c) override;
};

class Align : public SingleChildBoxView {
 public:
  Align(Alignment a, V c) : alignment(a) { child = std::move(c); }
  Alignment alignment;
  std::optional<double> widthFactor, heightFactor;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderAlign>(); }
  void updateRenderBox(RenderBox& b) const override {
    auto& r = static_cast<RenderAlign&>(b);
    r.alignment = alignment;
    // The optional is copied even when it is empty, so a factor that the new view no longer gives
    // is cleared in the box too.
    r.widthFactor = widthFactor;
    r.heightFactor = heightFactor;
  }
};
inline V align(Alignment a, V child) { return make<Align>(a, std::move(child)); }
inline V center(V child) { return make<Align>(Alignment::center(), std::move(child)); }

// ---------------------------------------------------------------- constrained

class RenderConstrainedBox : public RenderBox {
 public:
  // The limits asked for here come on top of those that layout passes in, so both are at hand in
  // performLayout.
  Constraints extra;

 protected:
  Size performLayout(const Constraints& c) override;
};

class ConstrainedBox : public SingleChildBoxView {
 public:
  ConstrainedBox(Constraints e, V c) : extra(e) { child = std::move(c); }
  Constraints extra;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderConstrainedBox>(); }
  void updateRenderBox(RenderBox& b) const override { static_cast<RenderConstrainedBox&>(b).extra = extra; }
};
inline V constrainedBox(Constraints extra, V child) { return make<ConstrainedBox>(extra, std::move(child)); }
// NAN leaves that side free.
inline V sizedBox(double width, double height, V child = nullptr) {
  // With no child the view still stands for an area of the given size; spacer() and emptyBox()
  // build on that.
  return make<ConstrainedBox>(Constraints::tightFor(width, height), std::move(child));
}
// Sets an upper limit for the width and nothing else: maxWidth(300, v) lets the width run from 0
// to 300 and the height from 0 without end.
inline V maxWidth(double w, V child) { return make<ConstrainedBox>(Constraints{0, w, 0, kInfinity}, std::move(child)); }
// Infinity is a real request on both sides, where NAN would have left them free.
inline V expandBox(V child = nullptr) { return sizedBox(kInfinity, kInfinity, std::move(child)); }
inline V emptyBox() { return sizedBox(0, 0); }

// Sizes the child to a fraction of the space (NAN keeps the constraints).
class RenderFractionallySized : public RenderBox {
 public:
  // NAN stands for "not given". It compares unequal even to itself, so test these with std::isnan
  // and not with ==.
  double widthFactor = NAN, heightFactor = NAN;
  Alignment alignment;

 protected:
  Size performLayout(const Constraints& c) override;
};
class FractionallySizedBox : public SingleChildBoxView {
 public:
  // Takes no alignment: a caller that wants another than the default sets the field on the view.
  FractionallySizedBox(double w, double h, V c) : widthFactor(w), heightFactor(h) { child = std::move(c); }
  double widthFactor, heightFactor;
  Alignment alignment;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderFractionallySized>(); }
  void updateRenderBox(RenderBox& b) const override {
    auto& r = static_cast<RenderFractionallySized&>(b);
    r.widthFactor = widthFactor;
    r.heightFactor = heightFactor;
    r.alignment = alignment;
  }
};

// ---------------------------------------------------------------- flex

enum class Axis { horizontal, vertical };
enum class MainAxisAlignment { start, end, center, spaceBetween, spaceAround, spaceEvenly };
enum class CrossAxisAlignment { start, end, center, stretch };
enum class MainAxisSize { min, max };
enum class FlexFit { tight, loose };

// An aggregate, so callers name just what they change, as in {.size = MainAxisSize::min, .gap =
// 6}. Designated initialisers must follow the order of declaration, so moving a field breaks such
// calls.
struct FlexOptions {
  MainAxisAlignment main = MainAxisAlignment::start;
  CrossAxisAlignment cross = CrossAxisAlignment::center;
  MainAxisSize size = MainAxisSize::max;
  double gap = 0;
};

// A flex child's weight; the box itself only passes layout through.
class RenderFlexible : public RenderBox {
 public:
  // A share relative to the other weighted children, not a length.
  int flex = 1;
  FlexFit fit = FlexFit::tight;
};

// Carries its weight to the flex above it through the render box, so it has a purpose only as a
// child of a row or column.
class Flexible : public SingleChildBoxView {
 public:
  Flexible(V c, int f, FlexFit ft) : flex(f), fit(ft) { child = std::move(c); }
  int flex;
  FlexFit fit;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderFlexible>(); }
  void updateRenderBox(RenderBox& b) const override {
    auto& r = static_cast<RenderFlexible&>(b);
    r.flex = flex;
    r.fit = fit;
  }
};
// Differs from flexible() in the fit alone: tight here, loose there, with the same default weight
// of 1.
inline V expanded(V child, int flex = 1) { return make<Flexible>(std::move(child), flex, FlexFit::tight); }
inline V flexible(V child, int flex = 1) { return make<Flexible>(std::move(child), flex, FlexFit::loose); }
// An empty child with a tight weight, so it takes part in the sharing of space like any expanded
// child: spacer(2) weighs twice as much as spacer().
inline V spacer(int flex = 1) { return expanded(sizedBox(0, 0), flex); }

class RenderFlex : public RenderBox {
 public:
  // One class serves rows and columns; the axis says which way is main and which is cross, and the
  // fields of options are to be read relative to it.
  Axis axis = Axis::horizontal;
  FlexOptions options;
  // Paints only the children that reach the clip: a long column scrolls.
  void paint(PaintContext& ctx, Offset origin) override;

 protected:
  Size performLayout(const Constraints& c) override;
};

class Flex : public MultiChildBoxView {
 public:
  Flex(Axis a, std::vector<V> c, FlexOptions o) : axis(a), options(o) { children = std::move(c); }
  Axis axis;
  FlexOptions options;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderFlex>(); }
  void updateRenderBox(RenderBox& b) const override {
    auto& r = static_cast<RenderFlex&>(b);
    // The axis is copied on update like any setting, so a row can turn into a column and keep its
    // render box.
    r.axis = axis;
    r.options = options;
  }
};
// Without options the children start at the beginning, are centred across, have no gap, and the
// row asks for the full main size. A row that should hug its children needs MainAxisSize::min.
inline V row(std::vector<V> children, FlexOptions o = {}) {
  return make<Flex>(Axis::horizontal, std::move(children), o);
}
inline V column(std::vector<V> children, FlexOptions o = {}) {
  return make<Flex>(Axis::vertical, std::move(children), o);
}

// ---------------------------------------------------------------- wrap

enum class WrapAlignment { start, end, center, spaceBetween };
// The fields are also named in designated initialisers, so their order is part of the interface.
struct WrapOptions {
  double spacing = 0;     // between children of a run
  double runSpacing = 0;  // between runs
  WrapAlignment alignment = WrapAlignment::start;
  WrapAlignment runAlignment = WrapAlignment::start;
};

class RenderWrap : public RenderBox {
 public:
  WrapOptions options;

 protected:
  Size performLayout(const Constraints& c) override;
};

class Wrap : public MultiChildBoxView {
 public:
  Wrap(std::vector<V> c, WrapOptions o) : options(o) { children = std::move(c); }
  WrapOptions options;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderWrap>(); }
  void updateRenderBox(RenderBox& b) const override { static_cast<RenderWrap&>(b).options = options; }
};
inline V wrap(std::vector<V> children, WrapOptions o = {}) { return make<Wrap>(std::move(children), o); }

// ---------------------------------------------------------------- stack

struct PositionedSpec {
  // NAN marks a value that is not given, while 0 is a real one that pins a side to the edge. The
  // two functions below fill the fields by position, so this order must not change without them.
  double left = NAN, top = NAN, right = NAN, bottom = NAN, width = NAN, height = NAN;
  // Gives the four insets and leaves width and height unset, since the insets already settle the
  // size: fill(10) in a 400 by 300 stack leaves 380 by 280.
  static PositionedSpec fill(double inset = 0) { return {inset, inset, inset, inset, NAN, NAN}; }
  // Fixes the corner and the size and leaves right and bottom unset, so the child does not stretch
  // with the stack. A rect from (10, 20) to (110, 70) becomes left 10, top 20, width 100, height
  // 50.
  static PositionedSpec rect(const Rect& r) { return {r.left, r.top, NAN, NAN, r.width(), r.height()}; }
};

// Overrides nothing: the spec is plain data for the stack that holds this box.
class RenderPositioned : public RenderBox {
 public:
  PositionedSpec spec;
};

class Positioned : public SingleChildBoxView {
 public:
  Positioned(PositionedSpec s, V c) : spec(s) { child = std::move(c); }
  PositionedSpec spec;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderPositioned>(); }
  void updateRenderBox(RenderBox& b) const override { static_cast<RenderPositioned&>(b).spec = spec; }
};
inline V positioned(PositionedSpec s, V child) { return make<Positioned>(s, std::move(child)); }
// All four insets are 0, so the child covers the stack from edge to edge.
inline V positionedFill(V child) { return make<Positioned>(PositionedSpec::fill(), std::move(child)); }

enum class StackFit { loose, expand, passthrough };
// By default the children sit at the top left and the fit is loose; the navigator asks for
// StackFit::expand so that its pages fill the screen.
struct StackOptions {
  Alignment alignment = Alignment::topLeft();
  StackFit fit = StackFit::loose;
};

class RenderStack : public RenderBox {
 public:
  StackOptions options;
  // A flat fill under the first child (a modal's scrim) is painted only
  // around what a later child's opaque box covers.
  void paint(PaintContext& ctx, Offset origin) override;

 protected:
  Size performLayout(const Constraints& c) override;
};

class Stack : public MultiChildBoxView {
 public:
  Stack(std::vector<V> c, StackOptions o) : options(o) { children = std::move(c); }
  StackOptions options;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderStack>(); }
  void updateRenderBox(RenderBox& b) const override { static_cast<RenderStack&>(b).options = options; }
};
inline V stack(std::vector<V> children, StackOptions o = {}) { return make<Stack>(std::move(children), o); }

// ---------------------------------------------------------------- grid

struct GridOptions {
  int columns = 1;
  double mainSpacing = 0;   // between rows
  double crossSpacing = 0;  // between columns
  double childAspectRatio = 1;
  double mainAxisExtent = 0;  // a fixed row height when above 0
};

class RenderGrid : public RenderBox {
 public:
  GridOptions options;
  // Both helpers take the width of the whole grid, so layout and painting can derive the same
  // cells from one number.
  double cellWidth(double width) const;
  double cellHeight(double width) const;
  // Paints only the cells that reach the clip: a long grid scrolls.
  void paint(PaintContext& ctx, Offset origin) override;

 protected:
  Size performLayout(const Constraints& c) override;
};

class Grid : public MultiChildBoxView {
 public:
  Grid(std::vector<V> c, GridOptions o) : options(o) { children = std::move(c); }
  GridOptions options;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderGrid>(); }
  void updateRenderBox(RenderBox& b) const override { static_cast<RenderGrid&>(b).options = options; }
};
// Unlike row(), wrap() and stack(), this has no default options, so a call has to state them.
inline V grid(std::vector<V> children, GridOptions o) { return make<Grid>(std::move(children), o); }

// Paints its child only when the child, grown by `overhang` on every side
// (for its shadows and badges), meets the clip: a long column of cards of
// different heights in a scroll view paints the few in view. A recording or
// muted canvas gets it all.
class RenderPaintNearClip : public RenderBox {
 public:
  // Widens the test and not the painting. A child from y 1000 to 1100 with 32 counts as near a
  // clip that reaches into 968 to 1132. A shadow longer than the overhang can vanish while it
  // would still be in view.
  double overhang = 32;
  void paint(PaintContext& ctx, Offset origin) override;
};

class PaintNearClip : public SingleChildBoxView {
 public:
  // In the initialiser list the outer name is the field and the inner one the parameter that hides
  // it.
  PaintNearClip(V c, double overhang) : overhang(overhang) { child = std::move(c); }
  double overhang;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderPaintNearClip>(); }
  void updateRenderBox(RenderBox& b) const override { static_cast<RenderPaintNearClip&>(b).overhang = overhang; }
};
inline V paintNearClip(V child, double overhang = 32) { return make<PaintNearClip>(std::move(child), overhang); }

// ---------------------------------------------------------------- fit, ratio

enum class BoxFit { fill, contain, cover, fitWidth, fitHeight, none, scaleDown };

// The scale that fits `inner` into `outer` (x and y).
Offset fitScale(BoxFit fit, Size inner, Size outer);

class RenderFittedBox : public RenderBox {
 public:
  BoxFit fit = BoxFit::contain;
  Alignment alignment;
  // Must agree with what paint() applies to the child; otherwise positions mapped through this
  // matrix would miss the drawn pixels.
  Matrix childTransform(const RenderBox& child) const override;
  void paint(PaintContext& ctx, Offset origin) override;

 protected:
  Size performLayout(const Constraints& c) override;

 private:
  // Not mutable, so the const childTransform() can read it but not work it out on demand: a method
  // that is not const has to set it first.
  Matrix _transform;
};

class FittedBox : public SingleChildBoxView {
 public:
  FittedBox(V c, BoxFit f, Alignment a) : fit(f), alignment(a) { child = std::move(c); }
  BoxFit fit;
  Alignment alignment;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderFittedBox>(); }
  void updateRenderBox(RenderBox& b) const override {
    auto& r = static_cast<RenderFittedBox&>(b);
    r.fit = fit;
    r.alignment = alignment;
  }
};
inline V fittedBox(V child, BoxFit fit = BoxFit::contain, Alignment a = Alignment::center()) {
  return make<FittedBox>(std::move(child), fit, a);
}

class RenderAspectRatio : public RenderBox {
 public:
  // At 16.0 / 9 a width of 160 goes with a height of 90. Written with integers, 16 / 9 would be 1
  // and give a square.
  double ratio = 1;  // width / height

 protected:
  Size performLayout(const Constraints& c) override;
};

class AspectRatio : public SingleChildBoxView {
 public:
  AspectRatio(double r, V c) : ratio(r) { child = std::move(c); }
  double ratio;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderAspectRatio>(); }
  void updateRenderBox(RenderBox& b) const override { static_cast<RenderAspectRatio&>(b).ratio = ratio; }
};
inline V aspectRatio(double ratio, V child) { return make<AspectRatio>(ratio, std::move(child)); }

// ---------------------------------------------------------------- layout builder

// Builds its child during layout, from the constraints it is given.
class LayoutBuilder : public View {
 public:
  explicit LayoutBuilder(std::function<V(BuildContext&, const Constraints&)> b) : builder(std::move(b)) {}
  std::function<V(BuildContext&, const Constraints&)> builder;
  // An element of its own is needed because the child cannot be built before layout has supplied
  // the constraints.
  std::unique_ptr<Element> createElement() const override;
};
inline V layoutBuilder(std::function<V(BuildContext&, const Constraints&)> b) {
  return make<LayoutBuilder>(std::move(b));
}

// ---------------------------------------------------------------- visibility and input

// An offstage child keeps its state but is not laid out, painted or hit.
class RenderOffstage : public RenderBox {
 public:
  bool offstage = true;
  // Going offstage lets the subtree's kept pixels go: a page under another
  // may stay hidden for the whole game, and what it shows is painted again
  // when it comes back.
  void setOffstage(bool o);
  void paint(PaintContext& ctx, Offset origin) override;
  // Layout, painting and hit testing are overridden together because all three must leave a hidden
  // child out. With this one missing, a hidden page could still take taps meant for the page above
  // it.
  bool hitTest(HitTestResult& r, Offset local) override;

 protected:
  Size performLayout(const Constraints& c) override;
};

class Offstage : public SingleChildBoxView {
 public:
  Offstage(bool o, V c) : offstage(o) { child = std::move(c); }
  bool offstage;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderOffstage>(); }
  // Goes through the setter and not the field, since a plain assignment would skip the release of
  // the kept pixels.
  void updateRenderBox(RenderBox& b) const override { static_cast<RenderOffstage&>(b).setOffstage(offstage); }
};
// To show and hide a child, keep this wrapper and change the flag. Adding and removing the wrapper
// would change the shape of the tree, and with it the child's state could be lost.
inline V offstage(bool o, V child) { return make<Offstage>(o, std::move(child)); }

// Ignore: the subtree is invisible to pointers. Absorb: the box takes the hit
// itself and nothing below it gets it.
enum class PointerBlock { none, ignore, absorb };
// Overrides the hit test alone, so a blocked subtree is laid out and painted as before.
class RenderPointerBlock : public RenderBox {
 public:
  PointerBlock mode = PointerBlock::ignore;
  bool hitTest(HitTestResult& r, Offset local) override;
};

class PointerBlocker : public SingleChildBoxView {
 public:
  PointerBlocker(PointerBlock m, V c) : mode(m) { child = std::move(c); }
  PointerBlock mode;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderPointerBlock>(); }
  void updateRenderBox(RenderBox& b) const override { static_cast<RenderPointerBlock&>(b).mode = mode; }
};
// When not ignoring, the wrapper stays with PointerBlock::none instead of handing back the bare
// child, so the tree keeps its shape when the flag flips. absorbPointer() does the same.
inline V ignorePointer(V child, bool ignoring = true) {
  return make<PointerBlocker>(ignoring ? PointerBlock::ignore : PointerBlock::none, std::move(child));
}
inline V absorbPointer(V child, bool absorbing = true) {
  return make<PointerBlocker>(absorbing ? PointerBlock::absorb : PointerBlock::none, std::move(child));
}

// Notifies after layout whenever the child's size changed.
class RenderSizeReporter : public RenderBox {
 public:
  std::function<void(Size)> onSize;

 protected:
  Size performLayout(const Constraints& c) override;

 private:
  // No real size is negative, so the first layout differs from this and is reported even for a
  // child of 0 by 0.
  Size _reported{-1, -1};
};
class SizeReporter : public SingleChildBoxView {
 public:
  SizeReporter(V c, std::function<void(Size)> f) : onSize(std::move(f)) { child = std::move(c); }
  std::function<void(Size)> onSize;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderSizeReporter>(); }
  // The callback is replaced on each update, so the box calls the one from the latest view and not
  // one that captured older values.
  void updateRenderBox(RenderBox& b) const override { static_cast<RenderSizeReporter&>(b).onSize = onSize; }
};

}  // namespace engine::ui
