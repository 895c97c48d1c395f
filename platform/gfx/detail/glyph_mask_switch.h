#pragma once
// Internal: turns the kept glyph masks of text passes off for this thread,
// so that a test can draw the same text through the general path and
// compare, and counts the masks this thread has rendered (kept ones are not
// counted again).

namespace engine::gfx::detail {

bool& glyphMasksEnabled();
long& glyphMasksRendered();

}  // namespace engine::gfx::detail
