#pragma once
// The burning forge shown while a timed forging runs: tongues of fire,
// rising sparks, a core glow and a ring that fills with the forging's
// progress, the item being forged in its middle and a caption under it.
// It keeps its own clock from the kindling, so a redraw of the panel, or a
// tab switch that builds it anew, carries on where the forging stands; each
// frame repaints only the scene.
#include <cstddef>
#include <functional>

#include "platform/runtime/executor.h"
#include "platform/ui/element.h"

namespace vorthune {

struct ForgeForgingEffect {
  static constexpr double kHeight = 150;
  // Sparks at progress t: 10 at the start, 44 at the end.
  static size_t sparkCount(double t);
  // The white flash over the scene at the end of the forging, 0 up to 0.9.
  static double flashOpacity(double t);
  static double childOpacity(double t) { return 0.55 + 0.45 * t; }
  // The scene for a forging of `length` kindled at `kindledAt` on the
  // executor's clock; `child` is the item's icon.
  static engine::ui::V view(engine::Duration kindledAt, engine::Duration length, engine::ui::V child);
};

}  // namespace vorthune
