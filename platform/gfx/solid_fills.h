#pragma once
// Solid colour fills of one rectangle, one after the other, each by its own
// blend mode: the wash passes of weather and moods, each over the whole
// view. On opaque pixels every separable blend of a solid colour maps each
// channel through a function of that channel alone, so the whole chain is
// three tables of 256 levels, computed by drawing the chain onto a ramp
// (the very pixels the fills would give) and applied in one pass over the
// pixels the rectangle covers whole, under a rectangle or a region clip; an
// edge off whole pixels draws its covered-in-part row or column fill by
// fill. Anything else (a recording or digesting canvas, a turn or skew, a
// shaped clip, a pixel not opaque) draws the fills one by one.
#include <span>

#include "platform/gfx/canvas.h"

namespace engine::gfx {

struct SolidFill {
  Color color;
  BlendMode mode = BlendMode::srcOver;
};

void drawSolidFills(Canvas& canvas, const Rect& rect, std::span<const SolidFill> fills);

// The colour whose additive fill leaves on whole pixels what an additive
// fill of `a` and then one of `b` leave: their premultiplied forms as the
// canvas lays them, summed with saturation (a channel saturated by the
// first add stays saturated by the second, so one add of the sum is the
// same). Flashes over the whole view take one pass however many there are.
Color plusFillsColor(Color a, Color b);

}  // namespace engine::gfx
