#pragma once
// A frame's tint (Canvas::tintRect) held for a walk that lays the rows
// itself: the screen's glow lays the frame row by row, and tinting each row
// just after its glow reads and writes the rows once for both.
#include <cstdint>
#include <span>

#include "platform/gfx/canvas.h"

namespace engine::gfx {

struct TintRows {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the rect's device pixels
  bool empty = true;                   // lays nothing (no tint, or nothing shown)
  uint32_t add = 0;
  int count = 0;
  const ShadePlanes* planes[2] = {nullptr, nullptr};
  uint32_t alpha[2] = {0, 0}, factor[2] = {0, 0};  // and the alpha's rounding factor
  int kind[2] = {0, 0};
  bool wide = false;
  // Over the device columns [from, to) of device row y, `row` at column
  // `from`, as tintRect lays them.
  void layRow(uint32_t* row, int y, int from, int to) const;
};

// What tintRect takes, prepared on `canvas` (false where it declines,
// drawing nothing); then laid as tintRect lays it.
bool prepareTint(Canvas& canvas, const Rect& rect, Color add, std::span<const Canvas::Shade> shades, TintRows& out);
void layTint(Canvas& canvas, const TintRows& t);

}  // namespace engine::gfx
