/*
 * Paints two glows for item icons: a radial disc in an element's colour, and an additive tint with
 * sparkles over an enhanced weapon's sprite. The disc is split into making a paint and drawing
 * with it. The weapon glow first looks in a process-wide painter slot; a painter installed there
 * takes over the whole call, sprite included, and the drawing below is only the fallback.
 */
#include "components/ui/item_icon_services.h"

#include <algorithm>
#include <cmath>

namespace vorthune {

using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

namespace {
// Function-local, so the slot is built on first use and install can run even during another file's
// static initialisation. It holds an empty function until then.
WeaponUpgradeGlow::Painter& glowPainter() {
  static WeaponUpgradeGlow::Painter p;
  return p;
}
}  // namespace


Color WandInfusion::colorOf(DamageElement e) {
  static constexpr uint32_t colours[] = {0xFFD32F45, 0xFFFF1744, 0xFFFF6A20, 0xFF7AD8FF,
                                         0xFFFFE066, 0xFFA8D060, 0xFFB0006A};
  // A value outside the table, a negative one included since it turns huge as size_t, takes the
  // first colour instead of reading past the end.
  auto i = size_t(e);
  return Color(colours[i < 7 ? i : 0]);
}

Paint WandInfusion::glowPaint(const Rect& rect, DamageElement element) {
  Paint p;
  // For a 100 by 60 rectangle the radius is 0.46 * 60 = 27.6. An empty rectangle gets a paint
  // without a shader, which drawGlow skips. The gradient is centred in this rectangle's
  // coordinates, so the paint fits no other position or size.
  double radius = 0.46 * std::min(rect.width(), rect.height());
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

Color WeaponUpgradeGlow::tintFor(int64_t level) {
  static constexpr uint32_t tiers[] = {0xFF6FB7FF, 0xFF7CFF9A, 0xFFC07CFF, 0xFFFFD24A, 0xFFFF5A4A};
  int64_t l = std::clamp<int64_t>(level, 1, 20);
  // Four levels share a tint: 1 to 4 give index 0, 5 to 8 index 1, 17 to 20 index 4.
  return Color(tiers[(l - 1) / 4]);
}

void WeaponUpgradeGlow::install(Painter p) { glowPainter() = std::move(p); }

void WeaponUpgradeGlow::paintWeaponWithGlow(Canvas& canvas, const Rect& rect, int64_t level,
                                            const SpriteCallback& sprite, double glowTime,
                                            const std::optional<Rect>& area, bool overlayOnly) {
  if (glowPainter()) {
    glowPainter()(canvas, rect, level, sprite, glowTime, area, overlayOnly);
    return;
  }
  // Drawn before the level test, so a weapon of level 0 still shows its sprite.
  if (!overlayOnly && sprite) sprite(canvas, rect, nullptr);
  if (!showsGlow(level) || !sprite || rect.isEmpty()) return;
  // A plain stand-in until the appearance renderer installs its glow: a tint
  // through the sprite's mask that breathes with the glow time, and sparkles.
  Color tint = tintFor(level);
  // Swings from 0.19 to 0.41 at level 1 and from 0.38 to 0.60 at level 20.
  double strength = 0.18 + 0.22 * (0.5 + 0.5 * std::sin(glowTime)) + 0.01 * double(std::min<int64_t>(level, 20));
  Paint layer;
  layer.blendMode = engine::gfx::BlendMode::plus;
  // The layer is added to what lies beneath when it is restored, so the tint only brightens.
  // Inside it, srcIn keeps the sprite's alpha but replaces its colours, which confines the glow to
  // the sprite's shape.
  canvas.saveLayer(rect, layer);
  Paint mask;
  mask.filterQuality = engine::gfx::FilterQuality::none;
  mask.colorFilter = engine::gfx::ColorFilter::mode(tint.withOpacity(std::min(1.0, strength)),
                                                    engine::gfx::BlendMode::srcIn);
  sprite(canvas, rect, &mask);
  canvas.restore();
  const Rect& box = area ? *area : rect;
  // Level 1 gives one sparkle, level 5 two, level 20 five.
  int sparkles = 1 + int(std::min<int64_t>(level, 20) / 5);
  double unit = std::max(1.0, std::min(box.width(), box.height()) / 16);
  for (int i = 0; i < sparkles; ++i) {
    // The index offsets each phase, so the sparkles drift apart instead of moving as one.
    double phase = glowTime * 0.25 + i * 2.399963;
    double x = box.left + box.width() * (0.5 + 0.38 * std::sin(phase * 1.3 + i));
    double y = box.top + box.height() * (0.5 + 0.38 * std::cos(phase * 0.9 + 2 * i));
    double a = 0.5 + 0.5 * std::sin(glowTime * 2 + i);
    canvas.drawRect(Rect::fromLTWH(std::floor(x), std::floor(y), unit, unit), Paint::fill(tint.withOpacity(a)));
  }
}

}  // namespace vorthune
