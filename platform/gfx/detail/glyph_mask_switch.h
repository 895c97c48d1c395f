#pragma once
// Internal: turns the kept glyph masks of text passes off for this thread,
// so that a test can draw the same text through the general path and
// compare; counts the passes this thread drew from masks and the masks it
// rendered (kept ones are not counted again).

namespace engine::gfx::detail {

bool& glyphMasksEnabled();
long& glyphMaskPassesTaken();
long& glyphMasksRendered();

}  // namespace engine::gfx::detail
