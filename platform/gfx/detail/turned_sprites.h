#pragma once
// Turned atlas sprites sampled straight from the atlas (canvas_turned_sprites.cpp),
// and the per-cell facts the batched sprites share.
#include <cstddef>
#include <cstdint>

#include "platform/gfx/detail/canvas_impl.h"

namespace engine::gfx::detail {

struct TurnedSprite {
  Matrix toCell;                    // device to atlas coordinates
  Offset corners[4];                // the cell's corners on the device
  int cx0, cy0, cx1, cy1;           // the cell in the atlas
  double left, top, right, bottom;  // the source rect in the atlas
  double sx, sy;                    // atlas units per device pixel along the cell's axes
  uint32_t color;                   // premultiplied, the paint's alpha folded in
  bool hasColor, smooth, plus;
  // Where samples can be other than clear, in atlas coordinates: the
  // cell's visible pixels and the reach of a sample about them (to the
  // rect's edge where they touch it, which repeats them).
  double reach[4];
};

// The box of a cell's visible pixels, per atlas and its generation; kept
// for the cells a few batches use.
struct ContentKey {
  uint64_t image, generation;
  int x0, y0, x1, y1;
  bool operator==(const ContentKey&) const = default;
};

// The box of a cell's visible pixels (empty when it is clear), kept per atlas
// and its generation.
DevRect cellContent(const ContentKey& k, const uint32_t* px, size_t stride);
// Whether every pixel of the cell is white at some alpha, kept the same way.
bool cellWhite(const ContentKey& k, const uint32_t* px, size_t stride);
// Samples one turned cell into the canvas; `toDevice` maps atlas to device.
void drawTurnedSprite(Canvas::Impl& im, const uint32_t* atlasPixels, size_t atlasStride, const TurnedSprite& t,
                      const Matrix& toDevice);

}  // namespace engine::gfx::detail
