#pragma once
// The steady part of a soft layer kept from frame to frame. The darkness
// with its light holes and the light tint with its halos hang only on the
// view, the lights and the light grid; while none of those moves, drawing
// them again gives the very pixels of the last frame. The caller keys the
// content; with the key and the layer's geometry unchanged the kept pixels
// are copied into the fresh layer, else the content is painted into the
// kept image (a canvas of the layer's size and transform, so the pixels
// are those the layer itself would get) and then copied.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"

namespace vorthune {

class SteadyLayer {
 public:
  // This frame's key, cleared; the caller appends every number the content
  // hangs on.
  std::vector<double>& nextKey() {
    _next.clear();
    return _next;
  }

  // Draws the content into `layer`, a fresh layer canvas (clear, its device
  // clip the whole of it). `keep`: the layer is a pixel layer and the key
  // says all (else `paint` draws into `layer` itself and nothing is kept).
  // `paint(canvas)` returns false when its pixels must not be kept (a light
  // disc not baked yet).
  template <class Paint>
  void draw(engine::gfx::Canvas& layer, bool keep, Paint&& paint) {
    // A frame's digest (or a recording) walks the content as well: it is
    // no paint of the layer, so the kept pixels stay for the next one.
    if (layer.isDigesting() || layer.isRecording()) {
      paint(layer);
      return;
    }
    if (!keep || !beginKept(layer)) {
      drop();
      paint(layer);
      return;
    }
    if (!_valid) {
      ++_paints;
      _valid = paint(*_canvas);
      _canvas.reset();
    }
    copyInto(layer);
    if (!_valid) drop();
  }

  // Forgets the kept pixels (the next draw paints afresh).
  void drop() {
    _valid = false;
    _key.clear();
  }
  // How many times the content was painted into the kept image.
  int64_t paints() const { return _paints; }

 private:
  // Whether the kept pixels serve; when not, opens `_canvas` over the kept
  // image, cleared and under the layer's transform.
  bool beginKept(engine::gfx::Canvas& layer);
  void copyInto(engine::gfx::Canvas& layer);

  std::vector<double> _key, _next;
  engine::gfx::Image _image;
  std::unique_ptr<engine::gfx::Canvas> _canvas;
  engine::gfx::Matrix _transform;
  bool _valid = false;
  int64_t _paints = 0;
};

}  // namespace vorthune
