#pragma once
// Internal: turns the canvas's own scanline fills off for this thread, so
// that a test can draw the same shapes through the general path and compare.

namespace engine::gfx::detail {

bool& fastFillsEnabled();
// How many draws this thread's fast fills have taken.
long& fastFillsTaken();

}  // namespace engine::gfx::detail
