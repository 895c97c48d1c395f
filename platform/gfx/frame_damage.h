#pragma once
// Where two frames tracked call by call (FrameDigest::trackCalls) may put
// other pixels. The calls are matched in order, the same call (inputs, state
// and bounds) with the same call; what is left unmatched on either side is
// damage. A pixel that no unmatched call touches is reached by the same calls
// in the same order in both frames, so it keeps its value: painting the new
// frame clipped to the damage over the old one gives the new frame whole.
// Fresh calls (pixels a drawer keeps and names as changed) are damage of the
// frame that lists them and take no part in the match.
#include <span>
#include <vector>

#include "platform/gfx/frame_digest.h"
#include "platform/gfx/image.h"

namespace engine::gfx {

// The damage of going from `before` to `after` as at most `maxAreas`
// rectangles (overlapping and close ones merged where the merge paints
// little that neither holds; past the limit, each new one joins the area
// it wastes least with). Empty when the frames draw the same.
void frameDamage(std::span<const DigestCall> before, std::span<const DigestCall> after, std::vector<IRect>& out,
                 size_t maxAreas = 16);

}  // namespace engine::gfx
