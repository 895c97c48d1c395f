#pragma once
// A smoothed (bilinear) draw of a whole image under a scale and translate,
// at a paint alpha, through the engine's own loop: for small baked labels
// drawn at a new sub-pixel place and alpha every frame (rising gain
// numbers), where the drawing library's call costs more than the pixels.
// Within two levels a channel of `Canvas::drawImageRect` with
// `FilterQuality::low` for an image with a clear margin of two pixels (a
// baked label) drawn within a quarter of its own size; any other draw goes
// to it unchanged.
#include "platform/gfx/canvas.h"

namespace engine::gfx {

void drawImageSmooth(Canvas& canvas, const Image& image, const Rect& dst, const Paint& paint);

namespace detail {
// Off: every draw goes to drawImageRect (tests compare the two).
bool& smoothImageBlitsEnabled();
}  // namespace detail

}  // namespace engine::gfx
