#include "components/game/animation/baked_part.h"

#include <cmath>

namespace vorthune {

using engine::gfx::Canvas;
using engine::gfx::Matrix;
using engine::gfx::Rect;

FxBakedPart::Placement FxBakedPart::place(const Canvas& canvas, const Rect& bounds, uint64_t key) {
  const Matrix m = canvas.getTransform();
  // Huge scales or positions would make images no blit can use.
  if (canvas.isRecording() || !m.isScaleTranslate() || m.a > 64 || m.d > 64 || !std::isfinite(m.e + m.f) ||
      std::abs(m.e) > 1e7 || std::abs(m.f) > 1e7 || !std::isfinite(bounds.left + bounds.top + bounds.right + bounds.bottom))
    return Placement::inPlace;
  const double wholeX = std::floor(m.e), wholeY = std::floor(m.f);
  const double phaseX = m.e - wholeX, phaseY = m.f - wholeY;
  Placement out = Placement::kept;
  if (!_valid || key != _key || m.a != _scaleX || m.d != _scaleY || phaseX != _phaseX || phaseY != _phaseY ||
      !(bounds == _bounds)) {
    // One device pixel of room for the edge smoothing.
    const int left = int(std::floor(bounds.left * m.a + phaseX)) - 1;
    const int top = int(std::floor(bounds.top * m.d + phaseY)) - 1;
    const int w = int(std::ceil(bounds.right * m.a + phaseX)) + 1 - left;
    const int h = int(std::ceil(bounds.bottom * m.d + phaseY)) + 1 - top;
    if (w <= 0 || h <= 0 || double(w) * h > double(1 << 20)) return Placement::inPlace;
    // The same size again is cleared and drawn over: a part that moves by
    // sub-pixels bakes without allocating its pixels anew.
    _clearFirst = _image && _image.width() == w && _image.height() == h;
    if (!_clearFirst) {
      _canvas.reset();
      _image = engine::gfx::Image::create(w, h);
    }
    _left = left;
    _top = top;
    _bakeTransform = Matrix{m.a, 0, 0, m.d, phaseX - left, phaseY - top};
    _valid = true;
    _key = key;
    _scaleX = m.a;
    _scaleY = m.d;
    _phaseX = phaseX;
    _phaseY = phaseY;
    _bounds = bounds;
    out = Placement::bake;
  }
  _dst = Rect::fromLTWH((_left - phaseX) / m.a, (_top - phaseY) / m.d, _image.width() / m.a, _image.height() / m.d);
  return out;
}

Canvas& FxBakedPart::beginBake() {
  if (!_canvas) _canvas = std::make_unique<Canvas>(_image);
  _saveCount = _canvas->getSaveCount();
  _canvas->save();
  if (_clearFirst) _canvas->drawColor(engine::gfx::Color(0), engine::gfx::BlendMode::clear);
  _canvas->setTransform(_bakeTransform);
  return *_canvas;
}

void FxBakedPart::endBake() {
  // Back to the canvas's first state whatever the paint left open.
  _canvas->restoreToCount(_saveCount);
  ++_bakes;
}

void FxBakedPart::blit(Canvas& canvas) const {
  // The image lies on whole device pixels one to one, so no filter can show;
  // asking for no filter would send it down the scaling sampler, which
  // gathers every pixel through a column table, instead of the straight
  // row copy a one-to-one draw takes. Both lay it over with the same
  // rounding.
  static const engine::gfx::Paint copy = [] {
    engine::gfx::Paint p;
    p.antiAlias = false;
    p.filterQuality = engine::gfx::FilterQuality::low;
    return p;
  }();
  canvas.drawImageRect(_image, Rect::fromLTWH(0, 0, _image.width(), _image.height()), _dst, copy);
}

}  // namespace vorthune
