#pragma once
// Small shapes an effect draws by the hundred each frame (a frost aura's
// crystals), baked once per shape, scale and quarter-pixel place into one
// shared sheet and copied from it in one batch: filling each one costs far
// more than copying its few pixels. Under a plain zoom a stamp's centre
// lands on the device's quarter-pixel grid whether it is copied or drawn
// (see `snap`), so a copy is the drawing but for one rounding; a quarter
// pixel either way does not show. Any other canvas (turned, skewed,
// recording) draws each shape in place at its exact point.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"

namespace vorthune {

// A device point on the quarter-pixel grid: its whole pixel and the
// quarter steps into it, each way (0..3).
struct FxQuarterPixel {
  int ix = 0, iy = 0, fx = 0, fy = 0;
  // The snapped point itself, in device pixels.
  double x() const { return ix + fx / 4.0; }
  double y() const { return iy + fy / 4.0; }
};
// `device` within 1e7 of the origin each way.
FxQuarterPixel fxQuarterPixel(engine::gfx::Offset device);

class FxStampSheet {
 public:
  FxStampSheet(int width, int height) : _width(width), _height(height) {}

  // Where a stamp centred at local point `at` goes: under a plain zoom, the
  // whole device pixel and quarter phase of its centre and the local point
  // of that snapped centre; else `plain` is false and `local` is `at`.
  // How far a shape reaches from its centre, in device pixels, across and
  // up and down.
  struct Reach {
    int x = 0, y = 0;
  };

  struct Place {
    engine::gfx::Offset local;
    FxQuarterPixel at;
    bool plain = false;
  };
  static Place snap(const engine::gfx::Canvas& canvas, engine::gfx::Offset at);

  // Draws the shape `key` (the caller's summary of what paint draws, with
  // no place in it) centred at `place`: from the sheet when the canvas
  // allows, baked by paint(canvas) when new, drawing it about the local
  // origin at most `reach` device pixels out each way; else in place. Copies are
  // queued and drawn in their order by `flush`, which the caller calls
  // before it draws anything else.
  template <class Paint>
  void stamp(engine::gfx::Canvas& canvas, uint64_t key, Reach reach, const Place& place, Paint&& paint) {
    if (place.plain && enabled() && ready(canvas, reach)) {
      const engine::gfx::Rect* cell = find(key, place);
      if (!cell) {
        cell = reserve(canvas, key, reach, place);
        if (cell) {
          paint(*_bakeCanvas);
          endBake();
        }
      }
      if (cell) {
        queue(canvas, *cell, reach, place);
        return;
      }
    }
    flush(canvas);
    canvas.save();
    canvas.translate(place.local.x, place.local.y);
    paint(canvas);
    canvas.restore();
  }
  // Draws what is queued.
  void flush(engine::gfx::Canvas& canvas);

  // How many shapes were baked.
  int64_t bakes() const { return _bakes; }
  // Off, every shape is drawn in place at its snapped point (for tests).
  static bool& enabled();

 private:
  static int padFor(int reach) { return reach + 1; }
  // A cell's size for a reach: rows four pixels wide at a time blend
  // without a pixel-by-pixel tail.
  static int widthFor(Reach r) { return (2 * padFor(r.x) + 2 + 3) & ~3; }
  static int heightFor(Reach r) { return 2 * padFor(r.y) + 2; }
  // The sheet made, at the canvas's scale (a new scale starts it over), and
  // a shape of `reach` small enough for it.
  bool ready(engine::gfx::Canvas& canvas, Reach reach);
  const engine::gfx::Rect* find(uint64_t key, const Place& place) const;
  // A new cell for the shape, the sheet started over when full, with the
  // bake canvas set to draw the shape's centre at its place in the cell.
  const engine::gfx::Rect* reserve(engine::gfx::Canvas& canvas, uint64_t key, Reach reach, const Place& place);
  void endBake();
  void queue(const engine::gfx::Canvas& canvas, const engine::gfx::Rect& cell, Reach reach, const Place& place);
  // Drops every cell, drawing what is queued first: the queue points into
  // the sheet.
  void startOver(engine::gfx::Canvas& canvas);

  int _width, _height;
  engine::gfx::Image _image;
  std::unique_ptr<engine::gfx::Canvas> _bakeCanvas;
  double _scale = 0;
  // Each shape's cells by quarter phase (4 fy + fx); an empty one is unbaked.
  std::unordered_map<uint64_t, std::array<engine::gfx::Rect, 16>> _cells;
  int _x = 0, _y = 0, _rowHeight = 0;  // the next free place
  int _saveCount = 0;
  int64_t _bakes = 0;
  std::vector<engine::gfx::RSTransform> _places;
  std::vector<engine::gfx::Rect> _queued;
};

}  // namespace vorthune
