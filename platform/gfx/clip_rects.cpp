#include "platform/gfx/clip_rects.h"

#include "platform/gfx/detail/canvas_impl.h"

namespace engine::gfx {

bool deviceClipRects(Canvas& canvas, std::vector<IRect>& out) {
  out.clear();
  const auto& st = canvas.impl().st();
  const auto add = [&](const DevRect& d) {
    if (!d.empty()) out.push_back({d.x0, d.y0, d.width(), d.height()});
  };
  if (st.clipSimple) {
    add(st.clip);
  } else if (st.region) {
    for (const DevRect& d : *st.region) add(d.intersect(st.clip));
  } else {
    return false;
  }
  return true;
}

}  // namespace engine::gfx
