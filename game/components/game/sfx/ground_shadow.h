#pragma once
// The pixel-art shadow under a body: one-pixel rows shaped like a flat
// ellipse in translucent black, snapped to whole pixels. Every row keeps the
// parity of the width so all of them centre on one pixel column.
#include <vector>

#include "platform/gfx/canvas.h"

namespace vorthune {

class GroundShadow {
 public:
  // The widest row is the width rounded; at least two rows.
  static int rowsFor(double width);
  static std::vector<int> rowWidths(double width);
  // Rows stacked upwards from floor(baseline), the last one on it; nothing for
  // a non-positive alpha or width.
  static void paint(engine::gfx::Canvas& canvas, double alpha, double baseline, double centre, double width);
  // Under a body whose box is `bodySize` pixels square and whose sprite,
  // `drawnWidth` wide, reaches out to the left of the box when wider.
  static void paintUnderBody(engine::gfx::Canvas& canvas, double bodySize, double drawnWidth, double opacity = 1);
};

}  // namespace vorthune
