#pragma once
// Render boxes: the layout, paint and hit-test tree that the elements keep.
// A parent lays each child out with constraints and places it at an offset;
// the child answers with its size. A box is laid out again only when it or a
// box below it asked for it, or when its constraints change.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/embed/app_root.h"
#include "platform/ui/element.h"
#include "platform/ui/geometry.h"

namespace engine::gfx {
class Canvas;
}

namespace engine::ui {

class RenderBox;

// The screen's side of a paint pass: a box that keeps the screen below it
// (RenderBox::keepsBackdrop) reports here as its paint begins.
class ScreenPaint {
 public:
  virtual void backdropReached(RenderBox& box, gfx::Canvas& canvas) = 0;

 protected:
  ~ScreenPaint() = default;
};

// What a paint pass draws on.
struct PaintContext {
  gfx::Canvas& canvas;
  // Set while the pass paints the screen itself (not a raster, a recording
  // or a picture for a test).
  ScreenPaint* screen = nullptr;
  // A box whose own fill this pass skips, once: it would leave the pixels
  // under it as they are.
  const RenderBox* blankFill = nullptr;
};

struct HitTestEntry {
  RenderBox* box;
  Matrix toLocal;                // from root coordinates to the box's own
  std::weak_ptr<const int> life;  // expires with the box
  bool alive() const { return !life.expired(); }
};

class HitTestResult {
 public:
  void add(RenderBox* box);
  const std::vector<HitTestEntry>& path() const { return _path; }
  // Children are tested with the transform from root to their coordinates.
  void pushTransform(const Matrix& parentToChild) {
    _stack.push_back(_transform);
    _transform = parentToChild * _transform;
  }
  void popTransform() {
    _transform = _stack.back();
    _stack.pop_back();
  }
  bool contains(const RenderBox* b) const {
    for (auto& e : _path)
      if (e.box == b) return true;
    return false;
  }

 private:
  std::vector<HitTestEntry> _path;
  std::vector<Matrix> _stack;
  Matrix _transform;
};

class RenderBox {
 public:
  RenderBox() = default;
  virtual ~RenderBox();
  RenderBox(const RenderBox&) = delete;
  RenderBox& operator=(const RenderBox&) = delete;

  // ---- tree
  RenderBox* parent() const { return _parent; }
  const std::vector<RenderBox*>& children() const { return _children; }
  RenderBox* child() const { return _children.empty() ? nullptr : _children.front(); }
  void setChildren(std::vector<RenderBox*> children);
  Element* element() const { return _element; }
  std::weak_ptr<const int> liveness() const {
    // Made when first asked for: most boxes are never held by a weak reference.
    if (!_life) _life = std::make_shared<const int>(0);
    return _life;
  }
  // Unique for the run: a box made where a freed one stood has the same
  // address but another serial, so "is this still my child?" can be asked.
  uint64_t serial() const { return _serial; }

  // ---- layout
  Size layout(const Constraints& c);
  void markNeedsLayout();
  bool needsLayout() const { return _needsLayout; }
  Size size() const { return _size; }
  const Constraints& constraints() const { return _constraints; }
  // Where the parent placed this box, in the parent's coordinates.
  Offset offset;

  // ---- paint. The screen keeps its pixels between frames and redraws only
  // the areas that changed: a box whose look changes without a new layout
  // asks for paint, and its area (or the areas `collectDamage` names) is
  // painted again in the next frame.
  virtual void paint(PaintContext& ctx, Offset origin);
  void paintChildren(PaintContext& ctx, Offset origin);
  // Paints only the children whose reach meets the clip (a long column or
  // grid in a scroll view paints what shows); a recording or muted canvas
  // gets every child.
  void paintChildrenNearClip(PaintContext& ctx, Offset origin);
  void markNeedsPaint();
  // The areas, in this box's coordinates, that a paint request changes:
  // by default the box grown by its paint overflow.
  virtual void collectDamage(std::vector<Rect>& out) const;
  // How far the box may paint outside itself (shadows, glows, focus rings).
  virtual double paintOverflow() const { return 0; }
  // Where a box of `size` painted at `at` may reach with what overhangs it
  // (shadows, badges): the box and as much again on every side. Layers and
  // culling use it instead of the whole clip.
  static Rect paintReach(Offset at, Size size);

  // A repaint boundary keeps what changes below it to itself: a layout
  // request from below stops here (the box is laid out again with the
  // constraints it had; only a change of its size goes further up), and the
  // screen redraws the boundary's area alone.
  virtual bool isRepaintBoundary() const { return false; }
  // A boundary that keeps a raster of its subtree takes the paint requests
  // below it: it paints its subtree again, and its whole area is redrawn.
  virtual bool cachesRaster() const { return false; }
  // A boundary that keeps what the boxes painted before it leave on the
  // screen: a frame whose every change lies below it puts those pixels back
  // and paints only from it on (the root's side, UiRoot::paintFrame). It
  // reports to PaintContext::screen as its paint begins.
  virtual bool keepsBackdrop() const { return false; }
  // Lets go of the pixels this box keeps for its next paints; the next paint
  // that reaches it makes them again. A page hidden under another calls it
  // over its subtree (RenderOffstage), so what it shows no longer stays held.
  virtual void releaseKeptPixels() {}
  // The boundary's subtree changed since its raster was made.
  bool rasterDirty() const { return _rasterDirty; }
  void markRasterDirty() { _rasterDirty = true; }
  void clearRasterDirty() { _rasterDirty = false; }

  // ---- hit testing, in the box's own coordinates
  virtual bool hitTest(HitTestResult& result, Offset local);
  virtual bool hitTestChildren(HitTestResult& result, Offset local);
  virtual bool hitTestSelf(Offset /*local*/) { return false; }
  // Pointer events reach every box on the hit path, deepest first.
  virtual void handleEvent(const PointerEvent& /*e*/, Offset /*local*/) {}
  // Wheel events stop at the first box that takes them.
  virtual bool handleScroll(const PointerEvent& /*e*/, Offset /*local*/) { return false; }
  // Whether the pointer events below this box are kept away.
  virtual bool ignoresPointer() const { return false; }

  // Transform from a child's coordinates into this box's.
  virtual Matrix childTransform(const RenderBox& child) const {
    return Matrix::translation(child.offset.x, child.offset.y);
  }
  Matrix transformToRoot() const;
  Offset localToGlobal(Offset p) const { return transformToRoot().apply(p); }
  Offset globalToLocal(Offset p) const { return inverse(transformToRoot()).apply(p); }
  Rect globalRect() const;

 protected:
  // Default: the only child gets the constraints and the box takes its size;
  // without a child the smallest size allowed.
  virtual Size performLayout(const Constraints& c);
  // Tests one child, given this box's point.
  bool hitTestChild(HitTestResult& result, RenderBox& child, Offset local);

 private:
  friend class BoxElement;
  friend class BoxElementAccess;
  RenderBox* _parent = nullptr;
  std::vector<RenderBox*> _children;
  Element* _element = nullptr;
  mutable std::shared_ptr<const int> _life;
  uint64_t _serial = nextSerial();
  static uint64_t nextSerial();
  Constraints _constraints{-1, -1, -1, -1};
  Size _size;
  bool _needsLayout = true;
  bool _laidOut = false;
  bool _rasterDirty = true;
};

// A view that makes a render box and has zero, one or many child views.
class BoxView : public View {
 public:
  std::unique_ptr<Element> createElement() const override;
  virtual std::unique_ptr<RenderBox> createRenderBox() const = 0;
  // Copies this view's settings into the box it made (or one made by a view
  // of the same type).
  virtual void updateRenderBox(RenderBox& /*box*/) const {}
  // The child views in order; an empty (null) one makes no child. A view
  // on the box view's own storage: nothing is copied per build.
  virtual std::span<const V> childViews() const { return {}; }
};

class SingleChildBoxView : public BoxView {
 public:
  V child;
  std::span<const V> childViews() const override { return {&child, child ? 1u : 0u}; }
};

class MultiChildBoxView : public BoxView {
 public:
  std::vector<V> children;
  std::span<const V> childViews() const override { return children; }
};

class BoxElement : public Element {
 public:
  using Element::Element;
  ~BoxElement() override;
  void mount(Element* parent) override;
  void update(V newView) override;
  void unmount() override;
  void visitChildren(const std::function<void(Element&)>& fn) const override;
  RenderBox* renderBox() const override { return _box.get(); }
  void renderChildChanged() override;

 protected:
  void syncRenderChildren();
  void replaceChildren(std::span<const V> views);
  std::vector<std::unique_ptr<Element>> _children;
  std::unique_ptr<RenderBox> _box;
};

}  // namespace engine::ui
