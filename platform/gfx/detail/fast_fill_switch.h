#pragma once
// Internal: turns the canvas's own scanline fills (and image blits) off for
// this thread, so that a test can draw the same shapes through the general
// path and compare.

namespace engine::gfx::detail {

bool& fastFillsEnabled();
// How many draws this thread's fast fills have taken, and how many of
// those were covered by area (convex shapes and rings).
long& fastFillsTaken();
long& areaFillsTaken();
// Of those, how many were ovals on the axes covered from their equation.
long& ovalFillsTaken();
// The same for the one-to-one image blits, and how many draws they took.
bool& fastBlitsEnabled();
long& fastBlitsTaken();

}  // namespace engine::gfx::detail
