#pragma once
// Internal: turns the kept copies of turned and mirrored image draws off for
// this thread, so that a test can draw through the general path and compare.
#include <cstddef>

namespace engine::gfx::detail {

bool& transformedImagesKept();
// Draws kept by this thread, and forgetting them (and what was seen once).
size_t keptTransformedImages();
void clearKeptTransformedImages();
// Turns off sampling turned atlas cells in our own loop for this thread: a
// batch then draws them through the library, for a test to compare.
bool& turnedSpritesSampled();
// Turns off the four-pixel steps of that loop for this thread: the samples
// come one pixel at a time, for a test to compare (the same words).
bool& turnedSpritesWide();

}  // namespace engine::gfx::detail
