/*
 * Scales a child as a whole: layout divides the constraints by the scale and multiplies the
 * child's size back, while paint and childTransform apply the same factor, so drawing and hits
 * stay aligned.
 */
#include "platform/ui/scaled_box.h"

#include <cmath>

#include "platform/gfx/canvas.h"

namespace engine::ui {

namespace {
// A scale of 0 or below (or not a number) would divide by nothing.
double usableScale(double s) { return std::isfinite(s) && s > 0 ? s : 1; }
}  // namespace

void RenderHudScaledBox::setScale(double s) {
  if (s == _scale) return;
  _scale = s;
  markNeedsLayout();
}

Size RenderHudScaledBox::performLayout(const Constraints& c) {
  RenderBox* ch = child();
  if (!ch) return c.smallest();
  double s = usableScale(_scale);
  // At scale 2 a maximum width of 400 becomes 200 for the child, and a child 150 wide asks for 300
  // here.
  Constraints inner{c.minWidth / s, c.maxWidth / s, c.minHeight / s, c.maxHeight / s};
  Size cs = ch->layout(inner);
  ch->offset = {0, 0};
  return c.constrain({cs.width * s, cs.height * s});
}

Matrix RenderHudScaledBox::childTransform(const RenderBox& child) const {
  double s = usableScale(_scale);
  // The offset is applied first, so it counts in the child's unscaled units.
  return Matrix::scaling(s, s) * Matrix::translation(child.offset.x, child.offset.y);
}

void RenderHudScaledBox::paint(PaintContext& ctx, Offset at) {
  RenderBox* ch = child();
  if (!ch) return;
  double s = usableScale(_scale);
  if (s == 1) {
    ch->paint(ctx, at);
    return;
  }
  ctx.canvas.save();
  ctx.canvas.translate(at.x, at.y);
  ctx.canvas.scale(s, s);
  ch->paint(ctx, {0, 0});
  ctx.canvas.restore();
}

}  // namespace engine::ui
