#pragma once
// Small per-actor drawings (name plates, damage numbers, ground shadows)
// painted once into an image at the canvas' device scale and copied to whole
// device pixels afterwards: stroking and filling glyph outlines or curves
// every frame costs far more than a blit.
#include <functional>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/geometry.h"
#include "platform/gfx/image.h"

namespace vorthune {

// The copies of a pass over many actors (a crowd's plates and bars), laid
// in one walk of the clip when the pass flushes it. Whatever the pass draws
// otherwise flushes it first, so the order stays; a queued raster is not
// painted again or dropped before the flush.
class SnappedBatch {
 public:
  // Another kept image (a damage number's label), its corner on device
  // pixel (x, y), at `alpha`; held until the flush.
  void add(const engine::gfx::Image& image, int x, int y, uint8_t alpha);
  void flush(engine::gfx::Canvas& canvas);
  bool empty() const { return _placed.empty(); }

 private:
  friend class SnappedRaster;
  std::vector<engine::gfx::Canvas::PlacedImage> _placed;
  // What add was given, in order: a cache may drop its own copy meanwhile.
  std::vector<engine::gfx::Image> _held;
};

class SnappedRaster {
 public:
  // Paints the drawing with its origin at `offset`. `bounds` is the local
  // box, relative to the origin, that it can touch; `paintAt` draws it at a
  // given origin. Falls back to painting directly when the transform rotates
  // or skews, or the canvas records.
  using Painter = std::function<void(engine::gfx::Canvas&, engine::gfx::Offset)>;
  // With a batch the copy waits in it (in device pixels) when it would be
  // a one-to-one copy.
  void paint(engine::gfx::Canvas& canvas, engine::gfx::Offset offset, const engine::gfx::Rect& bounds,
             const Painter& paintAt, SnappedBatch* batch = nullptr);
  // Drops the image (what it shows changed).
  void invalidate() { _image = {}, _rows = {}; }
  int64_t rasterCount() const { return _rasters; }

 private:
  // Cuts the image to its ink, moving the corner with it (clear pixels
  // copied over lay nothing).
  void trimClearEdges();

  engine::gfx::Image _image;
  // Its rows, kept beside it: a copy reads nothing else of the image.
  engine::gfx::PixelRows _rows;
  double _scaleX = 0, _scaleY = 0;
  int _originX = 0, _originY = 0;  // device offset of the image's corner from the drawing origin
  int64_t _rasters = 0;
};

}  // namespace vorthune
