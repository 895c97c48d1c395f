/*
 * Turns the queued rectangles into coloured triangles, sends them to the canvas in blocks and then
 * empties the queue. The index table is shared and kept between calls, and an empty queue draws
 * nothing.
 */
#include "components/game/sfx/rect_batch.h"

#include <algorithm>

#include "platform/gfx/vertices.h"

namespace vorthune {

namespace {
// Two triangles per quad, shared by every batch; it only grows.
const std::vector<uint16_t>& sharedIndices(size_t quads) {
  static std::vector<uint16_t> indices;
  // Asks for twice the need, at least 64, so a slowly growing batch does not refill the table each
  // time: 100 quads ask for 200. The cap suffices because flush() never passes more.
  if (indices.size() < 6 * quads)
    fillQuadIndices(indices, std::min(std::max(2 * quads, size_t(64)), RectBatch::kMaxPerDraw));
  return indices;
}
}  // namespace

void RectBatch::flush(engine::gfx::Canvas& canvas, const engine::gfx::Paint& paint) {
  // One vertex draw per 16,000 rectangles: 64,000 corners stay within
  // 16-bit indices.
  for (size_t offset = 0; offset < _rects.size(); offset += kMaxPerDraw) {
    const size_t n = std::min(_rects.size() - offset, kMaxPerDraw);
    _draw.positions.resize(8 * n);
    _draw.colors.resize(4 * n);
    for (size_t i = 0; i < n; ++i) {
      const Entry& e = _rects[offset + i];
      const float l = float(e.left), t = float(e.top), r = float(e.left + e.width), b = float(e.top + e.height);
      const float corners[] = {l, t, r, t, l, b, r, b};
      std::copy(std::begin(corners), std::end(corners), _draw.positions.begin() + std::ptrdiff_t(8 * i));
      std::fill_n(_draw.colors.begin() + std::ptrdiff_t(4 * i), 4, e.argb);
    }
    const std::vector<uint16_t>& indices = sharedIndices(n);
    // Only six indices per rectangle are taken, since the shared table may be longer and would
    // point past these corners.
    _draw.indices.assign(indices.begin(), indices.begin() + std::ptrdiff_t(6 * n));
    canvas.drawVertices(_draw, engine::gfx::BlendMode::dst, paint);
  }
  _rects.clear();
}

}  // namespace vorthune
