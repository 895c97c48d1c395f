#pragma once
// The view a test's compositor darkens: the rectangle it names, read each
// frame, so a test that moves its rectangle moves the view.
#include "components/game/sfx/sfx.h"
#include "platform/gfx/geometry.h"

namespace vorthune {

struct SfxViewOf : SfxView {
  explicit SfxViewOf(const engine::gfx::Rect& shown) : rect(shown) {}
  engine::gfx::Rect visibleWorldRect() const override { return rect; }
  const engine::gfx::Rect& rect;
};

}  // namespace vorthune
