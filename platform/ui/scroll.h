#pragma once
// Scrolling: a controller with the offset and extents, a viewport that shows
// its child through the offset (dragged or wheeled), a lazy list that builds
// only the rows in view, and a scrollbar whose thumb can be dragged.
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/animation.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"

namespace engine::ui {

class ScrollController : public ChangeNotifier {
 public:
  explicit ScrollController(double initial = 0) : _offset(initial) {}
  ~ScrollController() override;
  double offset() const { return _offset; }
  double maxExtent() const { return _max; }
  double viewportExtent() const { return _viewport; }
  bool hasExtents() const { return _hasExtents; }
  // Clamped to 0..maxExtent once the extents are known.
  void jumpTo(double offset);
  Future<void> animateTo(double offset, Duration d, Curve curve = curves::easeOutCubic);
  // The viewport reports what it measured.
  void setExtents(double maxExtent, double viewport);

 private:
  double _offset = 0, _max = 0, _viewport = 0;
  bool _hasExtents = false;
  std::unique_ptr<AnimationController> _anim;
  Subscription _animSub;
};

class RenderViewport : public RenderBox {
 public:
  Axis axis = Axis::vertical;
  ScrollController* controller = nullptr;
  // Along the axis it is as long as its content, up to the room it has.
  bool shrinkWrap = false;
  // Set: the content is laid out exactly as long as the viewport along the
  // axis, but never shorter than this, so content of flexible parts (a
  // table of flexible columns) fills a wide view and scrolls in a narrow one.
  double minContentExtent = NAN;
  void paint(PaintContext& ctx, Offset origin) override;
  Matrix childTransform(const RenderBox& child) const override;
  bool hitTest(HitTestResult& r, Offset local) override;
  bool handleScroll(const PointerEvent& e, Offset local) override;
  void listenTo(ScrollController* c);
  // Scrolls as little as needed to show a rectangle given in this box's
  // coordinates (as the content is placed now).
  void reveal(const Rect& local);
  // Scrolls every viewport around `box` so that the box is in view.
  static void ensureVisible(RenderBox& box);

 protected:
  Size performLayout(const Constraints& c) override;

 private:
  Subscription _sub;
};

struct ScrollOptions {
  Axis axis = Axis::vertical;
  EdgeInsets padding;
  // As long as the content, up to the room given (a dialog's body), instead
  // of taking all the room.
  bool shrinkWrap = false;
  // Set: the content fills the view along the axis and scrolls once the
  // view is shorter than this (see RenderViewport::minContentExtent).
  double minContentExtent = NAN;
};

// A scroll view over one child; it keeps its own controller when none is given.
class ScrollView : public StatefulView {
 public:
  ScrollView(V c, ScrollController* ctl, ScrollOptions o) : child(std::move(c)), controller(ctl), options(o) {}
  V child;
  ScrollController* controller;
  ScrollOptions options;
  std::unique_ptr<ViewStateBase> createState() const override;
};
inline V scrollView(V child, ScrollController* controller = nullptr, ScrollOptions o = {}) {
  return make<ScrollView>(std::move(child), controller, o);
}

// A list of rows of one height, built only while in view (keyed by index).
// Given a height per row instead, the rows may differ, each height known
// before the row is built.
class LazyList : public StatefulView {
 public:
  LazyList(int n, double extent, std::function<V(BuildContext&, int)> b, ScrollController* c = nullptr)
      : itemCount(n), itemExtent(extent), itemBuilder(std::move(b)), controller(c) {}
  LazyList(std::vector<double> extents, std::function<V(BuildContext&, int)> b, ScrollController* c = nullptr)
      : itemCount(int(extents.size())), itemExtent(0), itemExtents(std::move(extents)), itemBuilder(std::move(b)),
        controller(c) {}
  int itemCount;
  double itemExtent;
  std::vector<double> itemExtents;
  std::function<V(BuildContext&, int)> itemBuilder;
  ScrollController* controller;
  // False: a drag leaves the list where it is (a drag over its rows selects
  // their text); the wheel and a scrollbar still scroll it.
  bool dragScrolls = true;
  std::unique_ptr<ViewStateBase> createState() const override;
};

// A vertical scrollbar beside the child; the thumb can be dragged.
class Scrollbar : public StatefulView {
 public:
  Scrollbar(ScrollController* c, V ch) : controller(c), child(std::move(ch)) {}
  ScrollController* controller;
  V child;
  double thickness = 8;
  // The room kept free right of the child for the bar; NaN: the thickness and 2.
  double gutter = NAN;
  Color thumbColor = 0xFF9A7A3A;
  Color trackColor = 0x33000000;
  // Set: as tall as the child (a shrink-wrapped list that stops at a
  // height cap), instead of taking all the room it is given.
  bool sizedByChild = false;
  std::unique_ptr<ViewStateBase> createState() const override;
};

}  // namespace engine::ui
