/*
 * Keeps a drawing as an image at the canvas's device scale and copies it to whole device pixels
 * instead of painting it anew. paint makes the image when there is none or the scale has changed,
 * trims it, then draws the copy or queues it in a batch. A batch lays its copies in the order they
 * were queued. An entry queued by paint points at the raster's own image, so the raster must stay
 * in place and keep that image until flush.
 */
#include "components/game/creatures/snapped_raster.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/image_pixels.h"
#include "platform/gfx/paint.h"

namespace vorthune {

using engine::gfx::Canvas;
using engine::gfx::Matrix;
using engine::gfx::Offset;
using engine::gfx::Rect;

void SnappedRaster::trimClearEdges() {
  // The box a drawing may touch is wider than its ink (a label's outline
  // room, a number's rise): each copy would walk those clear rows and
  // columns, which lay nothing.
  const int w = _image.width(), h = _image.height();
  const std::vector<uint32_t> px = engine::gfx::premultipliedPixels(_image);
  // The box starts inside out, so the first inked pixel sets all four sides, and x1 still at -1
  // after the scan means there was no ink.
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (px[size_t(y) * size_t(w) + size_t(x)] != 0) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  if (x1 < 0) x0 = y0 = 0, x1 = y1 = 0;  // no ink: one clear pixel
  const int tw = x1 - x0 + 1, th = y1 - y0 + 1;
  if (tw == w && th == h) return;
  std::vector<uint32_t> kept(size_t(tw) * size_t(th));
  for (int y = 0; y < th; ++y)
    std::copy_n(px.begin() + std::ptrdiff_t(size_t(y0 + y) * size_t(w) + size_t(x0)), tw,
                kept.begin() + std::ptrdiff_t(size_t(y) * size_t(tw)));
  _image = engine::gfx::Image::create(tw, th);
  engine::gfx::writePremultiplied(_image, kept);
  // The origin moves by what was cut, so the ink stays where it was: cutting 3 clear columns turns
  // an origin of -2 into 1.
  _originX += x0;
  _originY += y0;
}

void SnappedBatch::add(const engine::gfx::Image& image, int x, int y, uint8_t alpha) {
  if (!image) return;
  _held.push_back(image);
  // The null pointer marks an image kept in _held. flush steps through _held once for each such
  // entry, so both lists must grow together and in the same order.
  _placed.push_back({nullptr, x, y, engine::gfx::pixelRowsOf(image), alpha});
}

void SnappedBatch::flush(Canvas& canvas) {
  if (_placed.empty()) return;
  if (!canvas.drawImagesOneToOne(_placed)) {
    // Laid one by one in device units, where the pass's transform was, with
    // the paints the copies are drawn with alone.
    canvas.save();
    canvas.setTransform(Matrix{});
    engine::gfx::Paint copy;
    copy.antiAlias = false;
    copy.filterQuality = engine::gfx::FilterQuality::none;
    engine::gfx::Paint faded;
    faded.filterQuality = engine::gfx::FilterQuality::low;
    size_t held = 0;
    for (const Canvas::PlacedImage& p : _placed) {
      const engine::gfx::Image& image = p.image ? *p.image : _held[held++];
      const double w = image.width(), h = image.height();
      faded.color = engine::gfx::Color::white().withAlpha(p.alpha);
      canvas.drawImageRect(image, Rect::fromLTWH(0, 0, w, h), Rect::fromLTWH(p.x, p.y, w, h), p.image ? copy : faded);
    }
    canvas.restore();
  }
  _placed.clear();
  _held.clear();
}

void SnappedRaster::paint(Canvas& canvas, Offset offset, const Rect& bounds, const Painter& paintAt,
                          SnappedBatch* batch) {
  const Matrix m = canvas.getTransform();
  const Offset dev = m.apply(offset);
  // Huge scales or positions would make images no blit can use.
  const bool usable = !canvas.isRecording() && m.isScaleTranslate() && m.a <= 64 && m.d <= 64 &&
                      std::isfinite(dev.x) && std::isfinite(dev.y) && std::abs(dev.x) < 1e7 &&
                      std::abs(dev.y) < 1e7 && !bounds.isEmpty();
  // What the cache cannot serve, such as a rotated canvas, a recording or empty bounds, is painted
  // directly.
  if (!usable) {
    paintAt(canvas, offset);
    return;
  }
  // Position plays no part, so a moving drawing reuses its image. Changed bounds or a painter that
  // now draws something else are not noticed here.
  if (!_image || _scaleX != m.a || _scaleY != m.d) {
    _scaleX = m.a;
    _scaleY = m.d;
    // Rounding outward keeps partly covered pixels, with one to spare: -0.5 to 10.2 at scale 2
    // gives origin -1 and width 23.
    _originX = int(std::floor(bounds.left * m.a));
    _originY = int(std::floor(bounds.top * m.d));
    const int w = int(std::ceil(bounds.right * m.a)) - _originX + 1;
    const int h = int(std::ceil(bounds.bottom * m.d)) - _originY + 1;
    _image = engine::gfx::Image::create(w, h);
    {
      Canvas ic(_image);
      ic.setTransform(Matrix{m.a, 0, 0, m.d, double(-_originX), double(-_originY)});
      paintAt(ic, {0, 0});
    }
    ++_rasters;
    trimClearEdges();
    // Taken after the trim, which may have replaced the image.
    _rows = engine::gfx::pixelRowsOf(_image);
  }
  // The origin lands on the nearest device pixel.
  const double left = std::round(dev.x) + _originX, top = std::round(dev.y) + _originY;
  const Canvas::PlacedImage placed{&_image, int(left), int(top), _rows};
  if (batch) {
    batch->_placed.push_back(placed);
    return;
  }
  if (canvas.drawImagesOneToOne({&placed, 1})) return;
  // This draw goes through the canvas transform, so the device position is mapped back first: left
  // 110 with shift 10 and scale 2 becomes 50.
  const Rect dst = Rect::fromLTWH((left - m.e) / m.a, (top - m.f) / m.d, _image.width() / m.a, _image.height() / m.d);
  engine::gfx::Paint copy;
  copy.antiAlias = false;
  copy.filterQuality = engine::gfx::FilterQuality::none;
  canvas.drawImageRect(_image, Rect::fromLTWH(0, 0, _image.width(), _image.height()), dst, copy);
}

}  // namespace vorthune
