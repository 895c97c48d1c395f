#include "platform/gfx/canvas.h"
#include "platform/ui/ui_root.h"

namespace engine::ui {

void UiRoot::paint(PixelTarget& target) {
  buildDirty();
  layout();
  gfx::Canvas canvas(target);
  canvas.drawColor(gfx::Color::black(), gfx::BlendMode::src);
  canvas.scale(target.devicePixelRatio);
  PaintContext ctx{canvas};
  if (auto* r = renderRoot()) r->paint(ctx, {0, 0});
}

}  // namespace engine::ui
