#pragma once
// The one paint pixel art is drawn with: no smoothing when it is scaled, so
// a 16 px tile stays crisp at any zoom.
#include "platform/gfx/paint.h"

namespace vorthune {

inline const engine::gfx::Paint& pixelArtPaint() {
  static const engine::gfx::Paint paint = [] {
    engine::gfx::Paint p;
    p.antiAlias = false;
    p.filterQuality = engine::gfx::FilterQuality::none;
    return p;
  }();
  return paint;
}

}  // namespace vorthune
