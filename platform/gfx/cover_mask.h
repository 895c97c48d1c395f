#pragma once
// A kept 8-bit cover (one byte a pixel) laid at a whole device pixel in one
// colour: for soft round shapes drawn by the dozen every frame at sizes
// they keep (light holes and their tints), where a scaled image draw costs
// the library's bilinear compositor per pixel and this costs a row blend.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gfx/canvas.h"

namespace engine::gfx {

struct CoverMask {
  int width = 0, height = 0;
  // When set, only the top (height + 1) / 2 rows are kept: row y reads
  // row height - 1 - y below the middle (a shape the same upside down).
  bool mirrored = false;
  std::vector<uint8_t> bytes;

  const uint8_t* row(int y) const {
    const int kept = mirrored && y >= (height + 1) / 2 ? height - 1 - y : y;
    return bytes.data() + size_t(kept) * size_t(width);
  }
  size_t byteSize() const { return bytes.size(); }
};

// Lays `mask` with its top left corner on device pixel (x, y): srcOver
// puts `colour` (premultiplied, times the cover) over the target; dstOut
// takes the target down by the colour's alpha times the cover, each
// rounded as the library rounds (x·y/255). False, with nothing drawn, when
// the canvas cannot take it (a recording, a digest, a shaped clip, another
// mode): the caller draws its general way.
bool layCoverMask(Canvas& canvas, const CoverMask& mask, int x, int y, Color colour, BlendMode mode);

namespace detail {
// Off: every lay is refused (tests compare the general draws).
bool& coverMasksEnabled();
// One row of `n` pixels (the blends above), eight a step where the
// processor has the wide registers.
void layCoverRow(uint32_t* d, const uint8_t* cover, int n, uint32_t colour, bool dstOut, bool wide);
}  // namespace detail

}  // namespace engine::gfx
