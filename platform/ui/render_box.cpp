#include "platform/ui/render_box.h"

#include <algorithm>

#include "platform/gfx/canvas.h"
#include "platform/gfx/clip_rects.h"
#include "platform/ui/ui_root.h"

namespace engine::ui {

void HitTestResult::add(RenderBox* box) { _path.push_back({box, _transform, box->liveness()}); }

RenderBox::~RenderBox() {
  if (_parent) {
    auto& sib = _parent->_children;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    _parent->markNeedsLayout();
  }
  for (auto* c : _children)
    if (c->_parent == this) c->_parent = nullptr;
}

uint64_t RenderBox::nextSerial() {
  static uint64_t next = 0;
  return ++next;
}

void RenderBox::setChildren(std::vector<RenderBox*> children) {
  // The same addresses are not always the same boxes: one made where a freed
  // child stood has never been adopted.
  if (children == _children &&
      std::all_of(_children.begin(), _children.end(), [this](const RenderBox* c) { return c->_parent == this; }))
    return;
  for (auto* c : _children)
    if (c->_parent == this && std::find(children.begin(), children.end(), c) == children.end()) c->_parent = nullptr;
  for (auto* c : children) {
    if (c->_parent && c->_parent != this) {
      auto& sib = c->_parent->_children;
      sib.erase(std::remove(sib.begin(), sib.end(), c), sib.end());
    }
    c->_parent = this;
  }
  _children = std::move(children);
  markNeedsLayout();
}

Size RenderBox::layout(const Constraints& c) {
  if (!_needsLayout && c == _constraints) return _size;
  _constraints = c;
  _size = c.constrain(performLayout(c));
  _needsLayout = false;
  _laidOut = true;
  if (cachesRaster()) _rasterDirty = true;
  return _size;
}

Size RenderBox::performLayout(const Constraints& c) {
  if (auto* ch = child()) {
    ch->offset = {};
    return ch->layout(c);
  }
  return c.smallest();
}

namespace {

UiRoot* rootOfBox(const RenderBox* b) {
  Element* e = b->element();
  return e ? e->rootOrNull() : nullptr;
}

// Marks every raster that holds `from`'s pixels; returns the outermost one.
RenderBox* invalidateRasters(RenderBox* from) {
  RenderBox* outer = nullptr;
  for (RenderBox* b = from; b; b = b->parent())
    if (b->cachesRaster()) {
      b->markRasterDirty();
      outer = b;
    }
  return outer;
}

}  // namespace

void RenderBox::markNeedsLayout() {
  // Every ancestor up to the nearest repaint boundary is marked: a parent that
  // skipped a child (offstage, lazy) must still hear of it. A boundary that
  // was laid out before takes the request; the root lays it out again alone.
  RenderBox* top = this;
  for (RenderBox* b = this; b; b = b->_parent) {
    b->_needsLayout = true;
    top = b;
    if (b->_parent && b->_laidOut && b->isRepaintBoundary()) {
      if (UiRoot* r = rootOfBox(b)) {
        RenderBox* raster = invalidateRasters(b);
        r->scheduleBoundaryLayout(b);
        r->addPaintDamage(raster ? raster : b);
        return;
      }
      break;
    }
  }
  for (RenderBox* b = top->_parent; b; b = b->_parent) {
    b->_needsLayout = true;
    top = b;
  }
  // A box outside the root's tree (one just made, not yet taken by its
  // parent) changes nothing on screen: the parent that takes it asks again.
  if (UiRoot* r = rootOfBox(top); r && top == r->renderRoot()) {
    r->damageAll();
    r->requestFrame();
  }
}

void RenderBox::markNeedsPaint() {
  UiRoot* r = rootOfBox(this);
  if (!r) return;
  RenderBox* raster = invalidateRasters(this);
  r->addPaintDamage(raster ? raster : this);
}

void RenderBox::collectDamage(std::vector<Rect>& out) const {
  double o = paintOverflow();
  out.push_back(Rect{-o, -o, _size.width + o, _size.height + o});
}

void RenderBox::paint(PaintContext& ctx, Offset origin) { paintChildren(ctx, origin); }

Rect RenderBox::paintReach(Offset at, Size size) {
  const double margin = std::max({size.width, size.height, 32.0});
  return Rect::fromLTWH(at.x, at.y, size.width, size.height).inflate(margin);
}

void RenderBox::paintChildren(PaintContext& ctx, Offset origin) {
  for (auto* c : _children) c->paint(ctx, origin + c->offset);
}

void RenderBox::paintChildrenNearClip(PaintContext& ctx, Offset origin) {
  // A recording may be replayed under another clip, and a muted walk
  // toward a box must reach it.
  if (ctx.canvas.isRecording() || ctx.canvas.muted()) {
    paintChildren(ctx, origin);
    return;
  }
  // The clip's own areas, not their bounds: a frame painted in parts clips
  // to areas apart, and a child between them would draw nothing that shows.
  for (RenderBox* c : _children) {
    const Offset at = origin + c->offset;
    if (gfx::clipMeets(ctx.canvas, paintReach(at, c->size()).inflate(c->paintOverflow()))) c->paint(ctx, at);
  }
}

bool RenderBox::hitTest(HitTestResult& result, Offset local) {
  if (!contains(_size, local)) return false;
  if (hitTestChildren(result, local) || hitTestSelf(local)) {
    result.add(this);
    return true;
  }
  return false;
}

bool RenderBox::hitTestChildren(HitTestResult& result, Offset local) {
  for (auto it = _children.rbegin(); it != _children.rend(); ++it)
    if (hitTestChild(result, **it, local)) return true;
  return false;
}

bool RenderBox::hitTestChild(HitTestResult& result, RenderBox& child, Offset local) {
  Matrix inv = inverse(childTransform(child));
  result.pushTransform(inv);
  bool hit = child.hitTest(result, inv.apply(local));
  result.popTransform();
  return hit;
}

Matrix RenderBox::transformToRoot() const {
  Matrix m;
  for (const RenderBox* b = this; b->_parent; b = b->_parent) m = b->_parent->childTransform(*b) * m;
  return m;
}

Rect RenderBox::globalRect() const {
  Matrix m = transformToRoot();
  Offset a = m.apply({0, 0}), b = m.apply({_size.width, _size.height});
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// ---------------------------------------------------------------- elements

std::unique_ptr<Element> BoxView::createElement() const { return std::make_unique<BoxElement>(); }

BoxElement::~BoxElement() = default;

void BoxElement::mount(Element* parent) {
  Element::mount(parent);
  auto& v = static_cast<const BoxView&>(view());
  _box = v.createRenderBox();
  _box->_element = this;
  v.updateRenderBox(*_box);
  replaceChildren(v.childViews());
}

void BoxElement::update(V newView) {
  Element::update(std::move(newView));
  auto& v = static_cast<const BoxView&>(view());
  v.updateRenderBox(*_box);
  _box->markNeedsLayout();
  replaceChildren(v.childViews());
}

void BoxElement::replaceChildren(std::span<const V> views) {
  _children = updateChildren(std::move(_children), views);
  syncRenderChildren();
}

void BoxElement::unmount() {
  // The box goes with its children: they let go of it first, so each one
  // torn down does not erase itself from it and lay out every ancestor up to
  // the root again. The box's own leaving marks its parent once.
  if (_box) {
    for (auto* c : _box->_children)
      if (c->_parent == _box.get()) c->_parent = nullptr;
    _box->_children.clear();
  }
  for (auto& c : _children) c->unmount();
  _children.clear();
  Element::unmount();
  _box.reset();
}

void BoxElement::visitChildren(const std::function<void(Element&)>& fn) const {
  for (auto& c : _children) fn(*c);
}

void BoxElement::renderChildChanged() { syncRenderChildren(); }

void BoxElement::syncRenderChildren() {
  if (!_box) return;
  std::vector<RenderBox*> boxes;
  boxes.reserve(_children.size());
  for (auto& c : _children)
    if (auto* b = c->renderBox()) boxes.push_back(b);
  _box->setChildren(std::move(boxes));
}

}  // namespace engine::ui
