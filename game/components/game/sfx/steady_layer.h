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
#include <optional>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/half_res_layer.h"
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

  // On a digest that lists its calls, in place of the content's calls
  // (`layer` is the half layer opened there, `grid` where a paint would
  // lay its image): keeps the pixels current here, painting them when the
  // key moved, and names as changed only the device pixels about the kept
  // pixels that differ, in cells, so a halo that swells a pixel names where
  // its light moved, not its disc and its bloom's reach. The paint that
  // follows finds them kept. False when they cannot be kept here (the
  // caller walks the content then).
  template <class Paint>
  bool describe(engine::gfx::Canvas& layer, const engine::gfx::HalfResLayer::Grid& grid, Paint&& paint) {
    if (!layer.isTrackingCalls()) return false;
    const Refresh refresh = prepare(grid);
    if (refresh == Refresh::elsewhere) return false;
    if (refresh != Refresh::none) {
      ++_paints;
      _valid = paint(*_canvas);
      _canvas.reset();
      if (!_valid) {
        drop();
        return false;
      }
    }
    nameFresh(layer, grid, refresh);
    return true;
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
  // Opens `_canvas` over the kept image (sized, cleared, under `m`) for the
  // key asked for.
  void open(int width, int height, const engine::gfx::Matrix& m);
  void copyInto(engine::gfx::Canvas& layer);
  // What a digest's walk does with the kept pixels on `grid`: nothing (the
  // key holds), paint them over pixels it compares with (taken aside by
  // cells first), paint them afresh, or leave them to the paint that keeps
  // them on another grid. Opens `_canvas` for a paint.
  enum class Refresh { none, compared, whole, elsewhere };
  Refresh prepare(const engine::gfx::HalfResLayer::Grid& grid);
  // Folds the kept pixels' key into the digest and names as changed the
  // device pixels about the cells' changed pixels (all of the image when
  // the pixels before were not these).
  void nameFresh(engine::gfx::Canvas& layer, const engine::gfx::HalfResLayer::Grid& grid, Refresh refresh);

  std::vector<double> _key, _next;
  std::vector<engine::gfx::IRect> _cells, _changed;
  std::vector<uint32_t> _before;
  std::vector<engine::gfx::Rect> _fresh;
  engine::gfx::Image _image;
  std::optional<engine::gfx::Canvas> _canvas;  // in place: a frame opens it anew
  engine::gfx::Matrix _transform;
  bool _valid = false;
  int64_t _paints = 0;
};

}  // namespace vorthune
