#pragma once
// Which pixels of a kept image a paint of some of its areas changed: for a
// drawer that keeps its picture between frames and names the pixels a frame
// made new, and those whose filtered values (a glow's bright pass) moved.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/gfx/image.h"
#include "platform/gfx/paint.h"

namespace engine::gfx {

// The pixels of `areas` (each cut to the image), area after area, each row
// after row.
void copyAreas(const Image& image, std::span<const IRect> areas, std::vector<uint32_t>& out);

// For each of `areas`, as copyAreas took them into `before`, the bounds of
// its pixels that differ now; with `filter`, of those whose values through
// it differ (as applyColorFilter gives them). An area with none gives none.
void changedBounds(const Image& image, std::span<const IRect> areas, std::span<const uint32_t> before,
                   const ColorFilter* filter, std::vector<IRect>& out);
// Both answers in one walk: the bounds of the pixels that differ into
// `changed`, of those whose values through `filter` differ into `filtered`.
void changedBounds(const Image& image, std::span<const IRect> areas, std::span<const uint32_t> before,
                   const ColorFilter& filter, std::vector<IRect>& changed, std::vector<IRect>& filtered);

}  // namespace engine::gfx
