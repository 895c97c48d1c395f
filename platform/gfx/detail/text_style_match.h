#pragma once
// Whether two text styles lay text out and draw it alike, for the layouts
// kept for reuse (a foreground paint never matches: it is drawn per use).
#include "platform/gfx/text.h"

namespace engine::gfx {

bool sameTextStyle(const TextStyle& a, const TextStyle& b);

}  // namespace engine::gfx
