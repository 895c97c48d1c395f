#pragma once
// Internal: turns the canvas's strokes-as-fills off for this thread, so that
// a test can draw a picture with the general strokes and compare.

namespace engine::gfx::detail {

bool& fastStrokesEnabled();

}  // namespace engine::gfx::detail
