#pragma once
// Internal: the switch and counters of the kept Cairo shapes
// (kept_shapes.cpp), for tests and benchmarks.

namespace engine::gfx::detail {

// On by default, per thread; off draws every such shape through Cairo.
bool& keptShapesEnabled();
// Draws laid from a kept coverage, and coverages made, on this thread.
long& keptShapeHits();
long& keptShapeMisses();

}  // namespace engine::gfx::detail
