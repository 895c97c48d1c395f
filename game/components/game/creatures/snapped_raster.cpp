#include "components/game/creatures/snapped_raster.h"

#include <cmath>

#include "platform/gfx/canvas.h"
#include "platform/gfx/paint.h"

namespace vorthune {

using engine::gfx::Canvas;
using engine::gfx::Matrix;
using engine::gfx::Offset;
using engine::gfx::Rect;

void SnappedRaster::paint(Canvas& canvas, Offset offset, const Rect& bounds, const Painter& paintAt) {
  const Matrix m = canvas.getTransform();
  const Offset dev = m.apply(offset);
  // Huge scales or positions would make images no blit can use.
  const bool usable = !canvas.isRecording() && m.isScaleTranslate() && m.a <= 64 && m.d <= 64 &&
                      std::isfinite(dev.x) && std::isfinite(dev.y) && std::abs(dev.x) < 1e7 &&
                      std::abs(dev.y) < 1e7 && !bounds.isEmpty();
  if (!usable) {
    paintAt(canvas, offset);
    return;
  }
  if (!_image || _scaleX != m.a || _scaleY != m.d) {
    _scaleX = m.a;
    _scaleY = m.d;
    _originX = int(std::floor(bounds.left * m.a));
    _originY = int(std::floor(bounds.top * m.d));
    const int w = int(std::ceil(bounds.right * m.a)) - _originX + 1;
    const int h = int(std::ceil(bounds.bottom * m.d)) - _originY + 1;
    _image = engine::gfx::Image::create(w, h);
    Canvas ic(_image);
    ic.setTransform(Matrix{m.a, 0, 0, m.d, double(-_originX), double(-_originY)});
    paintAt(ic, {0, 0});
    ++_rasters;
  }
  // The origin lands on the nearest device pixel.
  const double left = std::round(dev.x) + _originX, top = std::round(dev.y) + _originY;
  const Rect dst = Rect::fromLTWH((left - m.e) / m.a, (top - m.f) / m.d, _image.width() / m.a, _image.height() / m.d);
  engine::gfx::Paint copy;
  copy.antiAlias = false;
  copy.filterQuality = engine::gfx::FilterQuality::none;
  canvas.drawImageRect(_image, Rect::fromLTWH(0, 0, _image.width(), _image.height()), dst, copy);
}

}  // namespace vorthune
