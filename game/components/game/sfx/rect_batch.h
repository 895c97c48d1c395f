#pragma once
// Many small solid rectangles of a frame, queued and drawn together at the
// flush: one vertex draw of two triangles a rectangle per 16,000 of them.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/paint.h"
#include "platform/gfx/vertices.h"

namespace vorthune {

// Sizes `indices` for `quads` quads of four vertices (top-left, top-right,
// bottom-left, bottom-right), two triangles each; entries already there
// are kept, so a list that only grows is written once.
inline void fillQuadIndices(std::vector<uint16_t>& indices, size_t quads) {
  const size_t from = std::min(indices.size() / 6, quads);
  indices.resize(6 * quads);
  for (size_t k = from; k < quads; ++k) {
    const auto b = uint16_t(4 * k);
    const uint16_t q[] = {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 3), uint16_t(b + 2)};
    for (size_t i = 0; i < 6; ++i) indices[6 * k + i] = q[i];
  }
}

class RectBatch {
 public:
  static constexpr size_t kMaxPerDraw = 16000;

  void clear() { _rects.clear(); }
  // Skipped when the colour's alpha is 0.
  void add(uint32_t argb, double left, double top, double width, double height) {
    if ((argb >> 24) == 0) return;
    _rects.push_back({argb, left, top, width, height});
  }
  // Draws every queued rectangle, then empties the queue.
  void flush(engine::gfx::Canvas& canvas, const engine::gfx::Paint& paint);
  size_t size() const { return _rects.size(); }

  struct Entry {
    uint32_t argb;
    double left, top, width, height;
  };
  // The queued rectangles, oldest first.
  const std::vector<Entry>& entries() const { return _rects; }

 private:
  std::vector<Entry> _rects;  // keeps its capacity between frames
  engine::gfx::Vertices _draw;
};

}  // namespace vorthune
