#pragma once
// Many small solid rectangles of a frame, queued and drawn together at the
// flush, each as a blit of a cached pixel of its colour.
#include <cstdint>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/paint.h"

namespace vorthune {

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
};

}  // namespace vorthune
