#pragma once
// Painting around an opaque box's covered inside: what is drawn under it
// there cannot show, so it is drawn in four bands about it.
#include <cmath>
#include <functional>

#include "platform/gfx/canvas.h"
#include "platform/ui/geometry.h"

namespace engine::ui {
class RenderBox;
class RenderDecoratedBox;
}  // namespace engine::ui

namespace engine::ui::detail {

// The decorated box a subtree paints first, and where (`at` moved by the
// offsets on the way down): through boxes that paint nothing of their own
// but their one child and, with `throughStacks`, the first child of a stack
// and a shown offstage box. None when another kind of box comes first.
const RenderDecoratedBox* firstPaintedDecoratedBox(const RenderBox* b, Offset& at, bool throughStacks);

// Whether a device rectangle lies on whole pixels: a fill of it cut in
// bands then gives every pixel what the whole fill gives it.
inline bool onWholePixels(const Rect& r) {
  return r.left == std::floor(r.left) && r.top == std::floor(r.top) && r.right == std::floor(r.right) &&
         r.bottom == std::floor(r.bottom);
}

// Runs `draw` (in the transform `m`) once per band of the device rectangle
// `outer` around `inside`, each clipped to its band: every pixel of `outer`
// outside `inside` is drawn once, none inside it. Both are whole device
// pixels.
void drawAroundInside(gfx::Canvas& canvas, const gfx::Matrix& m, const Rect& outer, const Rect& inside,
                      const std::function<void()>& draw);

}  // namespace engine::ui::detail
