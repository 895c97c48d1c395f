#pragma once
// The one-colour vector glyphs of the skill tree's icon keys, painted in code
// so they stay sharp at every node size. Glyph units run from -1 to 1 around
// the centre, y down; `scale` is pixels per unit (half the box to fill).
#include "platform/gfx/canvas.h"
#include "sim/progression/skill_tree.h"

namespace vorthune {

// Leaves the canvas's transform and clip as it found them. Holes (eye, spirit,
// skull, moon) show what lies below.
void paintSkillGlyph(engine::gfx::Canvas& canvas, engine::gfx::Offset center, SkillIcon icon,
                     engine::gfx::Color color, double scale);

}  // namespace vorthune
