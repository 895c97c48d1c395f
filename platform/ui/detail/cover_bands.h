#pragma once
// Painting around an opaque box's covered inside: what is drawn under it
// there cannot show, so it is drawn in four bands about it.
#include <functional>

#include "platform/gfx/canvas.h"
#include "platform/ui/geometry.h"

namespace engine::ui::detail {

// Runs `draw` (in the transform `m`) once per band of the device rectangle
// `outer` around `inside`, each clipped to its band: every pixel of `outer`
// outside `inside` is drawn once, none inside it. Both are whole device
// pixels.
void drawAroundInside(gfx::Canvas& canvas, const gfx::Matrix& m, const Rect& outer, const Rect& inside,
                      const std::function<void()>& draw);

}  // namespace engine::ui::detail
