#include "components/game/sfx/rect_batch.h"

#include <algorithm>
#include <unordered_map>

namespace vorthune {

namespace rect_batch_detail {
// One 1 x 1 image per colour: a rectangle becomes a nearest-neighbour blit,
// which the canvas draws on its direct pixel path.
const engine::gfx::Image& pixelOf(uint32_t argb) {
  static std::unordered_map<uint32_t, engine::gfx::Image> cache;
  auto it = cache.find(argb);
  if (it != cache.end()) return it->second;
  const uint8_t px[4] = {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)};
  return cache.emplace(argb, engine::gfx::Image::fromRgba(px, 1, 1)).first->second;
}
}  // namespace rect_batch_detail

void RectBatch::flush(engine::gfx::Canvas& canvas, const engine::gfx::Paint& paint) {
  engine::gfx::Paint p = paint;
  p.antiAlias = false;
  p.filterQuality = engine::gfx::FilterQuality::none;
  p.color = engine::gfx::Color(0xFF000000);
  static const engine::gfx::Rect kSrc = engine::gfx::Rect::fromLTWH(0, 0, 1, 1);
  for (const Entry& e : _rects)
    canvas.drawImageRect(rect_batch_detail::pixelOf(e.argb), kSrc,
                         engine::gfx::Rect::fromLTWH(e.left, e.top, e.width, e.height), p);
  _rects.clear();
}

}  // namespace vorthune
