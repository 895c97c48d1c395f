/*
 * Zooms and pans a child inside a fixed view. The controller holds the scale and translation, and
 * its changes go through settle, which clamps them and notifies listeners. The render box lays the
 * child out at the view's size, reports that size as the viewport, and applies the matrix only
 * when painting and mapping hits. Drags, pinches and wheel events become panBy and zoomAbout
 * calls, whose notification makes the box paint again without a new layout.
 */
#include "platform/ui/pan_zoom.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/canvas.h"
#include "platform/ui/gestures.h"

namespace engine::ui {

namespace {
double usable(double v, double fallback) { return std::isfinite(v) && v > 0 ? v : fallback; }
double distance(Offset a, Offset b) { return std::hypot(a.x - b.x, a.y - b.y); }
}  // namespace

// Limits that are NaN, infinite, zero or negative fall back, and the minimum is at least 1, so the
// content always covers the view. Limits of 0.5 and 0 both end as 1. _maxScale is computed from
// _minScale, which must therefore be initialized first.
PanZoomController::PanZoomController(double minScale, double maxScale)
    : _minScale(std::max(1.0, usable(minScale, 1))), _maxScale(std::max(_minScale, usable(maxScale, _minScale))) {
  _scale = _minScale;
}

Matrix PanZoomController::matrix() const {
  return Matrix::translation(_translation.x, _translation.y) * Matrix::scaling(_scale, _scale);
}

// Inverse of matrix(): a view point is the content point times the scale, plus the translation.
Offset PanZoomController::toContent(Offset p) const {
  return {(p.x - _translation.x) / _scale, (p.y - _translation.y) / _scale};
}

void PanZoomController::reset() { settle(_minScale, {0, 0}); }

void PanZoomController::zoomAbout(Offset focal, double factor) {
  if (!std::isfinite(factor) || factor <= 0 || !std::isfinite(focal.x) || !std::isfinite(focal.y)) return;
  // Clamped before the translation is worked out, or zooming at a limit would slide the content.
  // From scale 1 with no translation, factor 2 about (100, 50) gives translation (-100, -50),
  // which leaves that point in place.
  const double next = std::clamp(_scale * factor, _minScale, _maxScale);
  const Offset content = toContent(focal);
  settle(next, {focal.x - content.x * next, focal.y - content.y * next});
}

void PanZoomController::panBy(Offset d) {
  if (!std::isfinite(d.x) || !std::isfinite(d.y)) return;
  settle(_scale, {_translation.x + d.x, _translation.y + d.y});
}

void PanZoomController::setViewport(Size size) {
  if (size == _viewport) return;
  _viewport = size;
  // The old translation may be out of range for the new size: at scale 2, -300 becomes -200 when
  // the width shrinks from 300 to 200.
  settle(_scale, _translation);
}

void PanZoomController::settle(double scale, Offset t) {
  scale = std::clamp(scale, _minScale, _maxScale);
  // The content is the view's size times the scale: it may not pull away
  // from any edge.
  const double minX = std::min(0.0, _viewport.width - _viewport.width * scale);
  const double minY = std::min(0.0, _viewport.height - _viewport.height * scale);
  // At width 300 and scale 2, x stays within -300 to 0; at scale 1 both bounds are 0, so panning
  // does nothing.
  t.x = std::clamp(t.x, minX, 0.0);
  t.y = std::clamp(t.y, minY, 0.0);
  if (scale == _scale && t == _translation) return;
  _scale = scale;
  _translation = t;
  notifyListeners();
}

RenderPanZoom::RenderPanZoom() : _controller(std::make_shared<PanZoomController>()) { listen(); }

RenderPanZoom::~RenderPanZoom() {
  // The listener captures this box, and the shared controller may outlive it.
  if (_listening) _controller->removeListener(_listener);
}

void RenderPanZoom::listen() {
  _listener = _controller->addListener([this] { markNeedsPaint(); });
  _listening = true;
}

void RenderPanZoom::setController(std::shared_ptr<PanZoomController> c) {
  if (!c) {
    if (_controller) return;  // keeps its own
    c = std::make_shared<PanZoomController>();
  }
  if (c == _controller) return;
  if (_listening) _controller->removeListener(_listener);
  _controller = std::move(c);
  // A pointer still down is ignored until it is pressed again.
  _presses.clear();
  listen();
  _controller->setViewport(size());
  markNeedsPaint();
}

Size RenderPanZoom::performLayout(const Constraints& c) {
  const Size own = c.constrain({c.maxWidth, c.maxHeight});
  if (RenderBox* ch = child()) {
    ch->layout(Constraints::tight(own));
    ch->offset = {0, 0};
  }
  _controller->setViewport(own);
  return own;
}

Matrix RenderPanZoom::childTransform(const RenderBox& child) const {
  return _controller->matrix() * Matrix::translation(child.offset.x, child.offset.y);
}

void RenderPanZoom::paint(PaintContext& ctx, Offset at) {
  RenderBox* ch = child();
  if (!ch) return;
  ctx.canvas.save();
  // Clipped before the transform, so the clip keeps the view's size whatever the scale.
  ctx.canvas.clipRect(Rect{at.x, at.y, at.x + size().width, at.y + size().height});
  ctx.canvas.translate(at.x, at.y);
  ctx.canvas.transform(_controller->matrix());
  ch->paint(ctx, {0, 0});
  ctx.canvas.restore();
}

bool RenderPanZoom::hitTest(HitTestResult& result, Offset local) {
  if (!contains(size(), local)) return false;
  hitTestChildren(result, local);
  // Added even when no child is hit, so drags can start anywhere in the view.
  result.add(this);
  return true;
}

void RenderPanZoom::handleEvent(const PointerEvent& e, Offset local) {
  switch (e.phase) {
    case PointerPhase::Down: _presses[e.pointer] = Press{local, local, false}; break;
    case PointerPhase::Move: {
      auto it = _presses.find(e.pointer);
      if (it == _presses.end()) break;
      const Offset before = it->second.at;
      // Until the slop is passed, `at` stays at the start, so the first pan covers the whole
      // distance moved.
      if (!it->second.moved && distance(local, it->second.start) < kDragSlop) break;
      it->second.moved = true;
      it->second.at = local;
      if (_presses.size() == 1) {
        _controller->panBy({local.x - before.x, local.y - before.y});
        break;
      }
      // Two (or more) pointers: the moved one and the first other pinch.
      auto other = _presses.begin();
      if (other->first == e.pointer) ++other;
      const Offset fixed = other->second.at;
      const double was = distance(before, fixed), now = distance(local, fixed);
      const Offset midBefore{(before.x + fixed.x) / 2, (before.y + fixed.y) / 2};
      const Offset midNow{(local.x + fixed.x) / 2, (local.y + fixed.y) / 2};
      // Panning first brings the content under the new midpoint, which the zoom then holds still.
      // If pointers at x 100 and 200 become 100 and 300, this pans by 50 and zooms by 2 about 200.
      _controller->panBy({midNow.x - midBefore.x, midNow.y - midBefore.y});
      if (was > 1e-6 && now > 1e-6) _controller->zoomAbout(midNow, now / was);
      break;
    }
    case PointerPhase::Up:
    case PointerPhase::Cancel: _presses.erase(e.pointer); break;
    default: break;
  }
}

bool RenderPanZoom::handleScroll(const PointerEvent& e, Offset local) {
  // Horizontal scroll counts only when there is no vertical one.
  const double dy = e.scrollDy != 0 ? e.scrollDy : e.scrollDx;
  if (!std::isfinite(dy) || dy == 0) return false;
  // Up (negative) zooms in; one notch is 48 logical pixels.
  _controller->zoomAbout(local, std::pow(usable(wheelStep, 1.25), -std::clamp(dy, -480.0, 480.0) / 48));
  return true;
}

}  // namespace engine::ui
