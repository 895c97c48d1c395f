/*
 * Draws a soft radial disc in a damage element's colour. glowPaint builds the gradient and
 * drawGlow fills a circle with it, each working out centre and radius from the rectangle, so a
 * kept paint suits only the rectangle it was built for.
 */
#include "components/game/items/item_icon_services.h"

#include <algorithm>
#include <cmath>

namespace vorthune {

using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

Color WandInfusion::colorOf(DamageElement e) {
  static constexpr uint32_t colours[] = {0xFFD32F45, 0xFFFF1744, 0xFFFF6A20, 0xFF7AD8FF,
                                         0xFFFFE066, 0xFFA8D060, 0xFFB0006A};
  auto i = size_t(e);
  // The enum's value is the table index; anything outside 0 to 6 takes the first colour.
  return Color(colours[i < 7 ? i : 0]);
}

Paint WandInfusion::glowPaint(const Rect& rect, DamageElement element) {
  Paint p;
  double radius = 0.46 * std::min(rect.width(), rect.height());
  // Written as a negation so that NaN is caught too. The paint then has no shader, and drawGlow
  // draws nothing.
  if (!(radius > 0)) return p;
  Color c = colorOf(element);
  p.shader = engine::gfx::Shader::radialGradient(rect.center(), radius,
                                                 {c.withOpacity(0.65), c.withOpacity(0.28), c.withOpacity(0)},
                                                 {0.0, 0.5, 1.0});
  return p;
}

void WandInfusion::drawGlow(Canvas& canvas, const Rect& rect, const Paint& paint) {
  double radius = 0.46 * std::min(rect.width(), rect.height());
  if (radius > 0 && paint.shader) canvas.drawCircle(rect.center(), radius, paint);
}

void WandInfusion::paintGlow(Canvas& canvas, const Rect& rect, DamageElement element) {
  drawGlow(canvas, rect, glowPaint(rect, element));
}

}  // namespace vorthune
