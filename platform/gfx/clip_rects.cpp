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

bool clipMeets(Canvas& canvas, const Rect& local) {
  const auto& st = canvas.impl().st();
  const Rect d = canvas.getTransform().mapRect(local);
  // Open on every side: a rectangle that only touches an area's edge, or
  // one a singular transform flattens, covers none of its pixels.
  if (!(d.width() > 0) || !(d.height() > 0)) return false;
  const auto meets = [&d](const DevRect& r) {
    return !r.empty() && d.left < r.x1 && d.right > r.x0 && d.top < r.y1 && d.bottom > r.y0;
  };
  if (st.clipSimple || !st.region) return meets(st.clip);
  for (const DevRect& r : *st.region)
    if (meets(r.intersect(st.clip))) return true;
  return false;
}

}  // namespace engine::gfx
