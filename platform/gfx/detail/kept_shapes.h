#pragma once
// Internal: the switch and counters of the kept Cairo shapes
// (kept_shapes.cpp) and gradient fills (kept_gradients.cpp), for tests and
// benchmarks.

namespace engine::gfx::detail {

// On by default, per thread; off draws every such shape and fill through Cairo.
bool& keptShapesEnabled();
// Draws laid from a kept coverage, and coverages made, on this thread.
long& keptShapeHits();
long& keptShapeMisses();
// Gradient fills laid from a kept copy, and copies made, on this thread.
long& keptGradientHits();
long& keptGradientMisses();

}  // namespace engine::gfx::detail
