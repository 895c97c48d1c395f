#pragma once
// Small per-actor drawings (name plates, damage numbers, ground shadows)
// painted once into an image at the canvas' device scale and copied to whole
// device pixels afterwards: stroking and filling glyph outlines or curves
// every frame costs far more than a blit.
#include <functional>

#include "platform/gfx/geometry.h"
#include "platform/gfx/image.h"

namespace engine::gfx {
class Canvas;
}  // namespace engine::gfx

namespace vorthune {

class SnappedRaster {
 public:
  // Paints the drawing with its origin at `offset`. `bounds` is the local
  // box, relative to the origin, that it can touch; `paintAt` draws it at a
  // given origin. Falls back to painting directly when the transform rotates
  // or skews, or the canvas records.
  using Painter = std::function<void(engine::gfx::Canvas&, engine::gfx::Offset)>;
  void paint(engine::gfx::Canvas& canvas, engine::gfx::Offset offset, const engine::gfx::Rect& bounds,
             const Painter& paintAt);
  // Drops the image (what it shows changed).
  void invalidate() { _image = {}; }
  int64_t rasterCount() const { return _rasters; }

 private:
  // Cuts the image to its ink, moving the corner with it (clear pixels
  // copied over lay nothing).
  void trimClearEdges();

  engine::gfx::Image _image;
  double _scaleX = 0, _scaleY = 0;
  int _originX = 0, _originY = 0;  // device offset of the image's corner from the drawing origin
  int64_t _rasters = 0;
};

}  // namespace vorthune
