#pragma once
// The clip a canvas draws under, as whole device pixels: for a draw that
// works out only what the clip shows, area by area.
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"

namespace engine::gfx {

// The clip in rectangles apart from each other (one for a plain rectangle,
// several for a window's damage). False for a shaped clip, which gives only
// its bounds.
bool deviceClipRects(Canvas& canvas, std::vector<IRect>& out);

// Whether a rectangle in the canvas's own coordinates may meet the clip,
// the near-clip paints' one test: under a clip of areas apart (a frame
// painted in parts), it must meet one of them, not only their bounds. A
// shaped clip is taken by its bounds.
bool clipMeets(Canvas& canvas, const Rect& local);

}  // namespace engine::gfx
