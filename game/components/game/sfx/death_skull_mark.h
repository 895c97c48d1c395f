#pragma once
// The small bone skull with a dark outline that marks where the player
// died; the map painters call it. About 0.76 S wide, from 0.46 S above the
// centre to 0.42 S below it.
#include "platform/gfx/canvas.h"

namespace vorthune {

void paintDeathSkull(engine::gfx::Canvas& canvas, engine::gfx::Offset centre, double size);

}  // namespace vorthune
