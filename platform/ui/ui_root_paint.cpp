#include <cmath>

#include "platform/gfx/canvas.h"
#include "platform/gfx/path.h"
#include "platform/ui/ui_root.h"

namespace engine::ui {

namespace {

// Damage in whole device pixels; many small areas become their bounds.
std::vector<gfx::Rect> deviceAreas(const std::vector<Rect>& logical, double dpr, double w, double h) {
  std::vector<gfx::Rect> out;
  out.reserve(logical.size());
  for (const Rect& r : logical) {
    double l = std::floor(r.left * dpr), t = std::floor(r.top * dpr);
    double rr = std::ceil(r.right * dpr), b = std::ceil(r.bottom * dpr);
    gfx::Rect d = gfx::Rect{l, t, rr, b}.intersect({0, 0, w, h});
    if (!d.isEmpty()) out.push_back(d);
  }
  if (out.size() > 48) {
    gfx::Rect all = out.front();
    for (const auto& r : out) all = all.expandToInclude(r);
    out = {all};
  }
  return out;
}

}  // namespace

bool UiRoot::paintFrame(gfx::Canvas& canvas, bool preserved, Damage* drawn) {
  buildDirty();
  layout();
  Damage d = pendingDamage();
  if (!preserved) d.full = true;
  _fullDamage = false;
  _paintDamage.clear();
  if (drawn) *drawn = d;
  if (d.empty()) return false;
  canvas.save();
  if (!d.full) {
    gfx::Rect dev = canvas.getDeviceClipBounds();
    auto areas = deviceAreas(d.rects, _dpr, dev.right, dev.bottom);
    if (areas.empty()) {
      canvas.restore();
      return false;
    }
    gfx::Path clip;
    for (const auto& a : areas) clip.addRect(a);
    canvas.setTransform(Matrix::identity());
    canvas.clipPath(clip, false);
  }
  canvas.drawColor(gfx::Color::black(), gfx::BlendMode::src);
  canvas.scale(_dpr);
  PaintContext ctx{canvas};
  if (auto* r = renderRoot()) r->paint(ctx, {0, 0});
  canvas.restore();
  return true;
}

void UiRoot::paint(PixelTarget& target) {
  gfx::Canvas canvas(target);
  Damage drawn;
  paintFrame(canvas, target.preserved, &drawn);
  target.paintedAll = drawn.full;
  target.paintedAreas.clear();
  for (const Rect& r : drawn.rects) target.paintedAreas.push_back({r.left, r.top, r.right, r.bottom});
}

}  // namespace engine::ui
