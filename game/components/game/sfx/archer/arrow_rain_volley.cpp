/*
 * Plays a finished arrow plan against its own clock: update adds up the age, and render works out
 * every shadow, arrow and impact afresh from that age and each landing time. Nothing is stored per
 * arrow, so a frame depends only on the age, the plan, the two show flags and whether the sprite
 * has arrived.
 */
#include "components/game/sfx/archer/arrow_rain_volley.h"

#include <cmath>
#include <numbers>

#include "assets/image_assets.h"
#include "components/game/sfx/light_math.h"
#include "platform/gfx/canvas.h"

namespace vorthune {

using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

namespace {
constexpr double kVolleyPi = std::numbers::pi;
}  // namespace

ArrowRainVolley::ArrowRainVolley(bool showArrows, bool showImpacts, std::shared_ptr<const ArrowRainPlan> plan)
    : FxComponent({0, 0}, {0, 0}, engine::e2d::Anchor::topLeft(), kPriority),
      _showArrows(showArrows),
      _showImpacts(showImpacts),
      _plan(std::move(plan)) {}

engine::Future<void> ArrowRainVolley::onLoad() {
  // Not awaited: the drawn shaft stands in until the picture arrives.
  if (_sprite) return engine::Future<void>::value();
  // The picture may arrive after the effect is gone, so the callback holds only a weak reference
  // and does nothing once it has expired.
  std::weak_ptr<engine::e2d::Component> self = weak_from_this();
  ImageAssets::tryLoadSprite(kSpritePath).then([self](std::optional<engine::e2d::Sprite> s) {
    auto me = std::static_pointer_cast<ArrowRainVolley>(self.lock());
    if (me && s && s->valid()) me->_sprite = std::move(s);
  });
  return engine::Future<void>::value();
}

void ArrowRainVolley::update(double dt) {
  // A NaN, negative or infinite step counts as 0; one NaN added to the age would stop the removal
  // test below from ever passing.
  if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
  _age += dt;
  if (_age >= _plan->lastLanding() + 0.75 && parent() && !isRemoving()) removeFromParent();
}

// The origin is the arrow's tip and +x its flight direction: the sprite fills -16..0 by -8..8, so
// the turn is about the tip and callers pass the point the tip should touch.
void ArrowRainVolley::drawArrow(engine::gfx::Canvas& canvas, double x, double y, double angle, double alpha) const {
  if (!(alpha > 0.01)) return;
  canvas.save();
  canvas.translate(x, y);
  canvas.rotate(angle);
  if (_sprite) {
    Paint p = engine::e2d::pixelArtPaint();
    p.color = Color::white().withOpacity(clamp01(alpha));
    _sprite->render(canvas, {-16, -8}, engine::e2d::Vector2{16, 16}, &p);
  } else {
    const Paint shaft = Paint::fill(Color(kShaftColour).withOpacity(clamp01(alpha)));
    canvas.drawRect(Rect::fromLTRB(-14, -1, -2, 1), shaft);
    canvas.drawCircle({-1.5, 0}, 1.8, shaft);
  }
  canvas.restore();
}

void ArrowRainVolley::drawPlainImpact(engine::gfx::Canvas& canvas, const ArrowRainDrop& a, size_t index,
                                      double v) const {
  // q falls from 1 to 0 over 0.3 s while the ring's radius grows from 3 to 12 pixels, or 4.5 to 18
  // on a target.
  const double k = a.onTarget ? 1.5 : 1, q = 1 - v / 0.3;
  canvas.drawCircle({a.x, a.y}, (9 * (1 - q) + 3) * k, Paint::stroke(Color(0xFFC4B0FF).withOpacity(0.8 * q), 1));
  const Paint dust = Paint::fill(Color(0xFF968064).withOpacity(clamp01(0.6 * q)));
  for (int j = 0; j < 4; ++j) {
    // The index turns each arrow's four dust specks by a different angle, so neighbouring impacts
    // don't look alike.
    const double psi = std::fmod(j * kVolleyPi / 2 + double(index) * 1.7, 2 * kVolleyPi);
    const double rho = ((1 - q) * 7 + 2) * k;
    canvas.drawRect(Rect::fromLTWH(a.x + rho * std::cos(psi), a.y + 0.5 * rho * std::sin(psi) - 1, 1.5, 1.5), dust);
  }
}

void ArrowRainVolley::render(engine::gfx::Canvas& canvas) {
  const double a = _age;
  const auto& arrows = _plan->arrows();
  for (const ArrowRainDrop& r : arrows) {
    if (!(a > r.landAt - 0.38 && a < r.landAt)) continue;
    // Over the last 0.38 s g runs from 0 to 1 and the shadow widens from 3 to 9 pixels.
    const double g = (a - r.landAt + 0.38) / 0.38, w = 6 * g + 3;
    canvas.drawOval(Rect::fromLTWH(r.x - w / 2, r.y + 1 - 0.45 * w / 2, w, 0.45 * w),
                    Paint::fill(Color::black().withOpacity(clamp01(0.3 * g + 0.12))));
  }
  if (!_showArrows) return;
  if (a >= 0 && a < 0.22)
    for (int i = 0; i < 3; ++i) {
      // Three arrows leave at -14, 0 and +14 degrees from straight up, which is -pi/2 because y
      // grows downward.
      const double g = (i - 1) * 14 * kVolleyPi / 180 - kVolleyPi / 2, d = 560 * a + 6;
      drawArrow(canvas, _plan->originX + std::cos(g) * d, _plan->originY + std::sin(g) * d, g, 1 - a / 0.22);
    }
  for (size_t i = 0; i < arrows.size(); ++i) {
    const ArrowRainDrop& r = arrows[i];
    // The angle uses the same slope as the falling path below, so an arrow flies along its own
    // shaft and its tip meets the landing point just as rise reaches 0. With 0.13 s left, rise is
    // 66 pixels.
    const double phi = std::atan2(1, r.lean + 0.32), L = r.landAt;
    if (a >= L - 0.26 && a < L) {
      const double rise = (1 - (a - L + 0.26) / 0.26) * 132;
      drawArrow(canvas, r.x - (r.lean + 0.32) * rise, r.y - rise, phi, 1);
      continue;
    }
    const double v = a - L;
    if (v < 0) continue;
    // A landed arrow sits 3 pixels deeper along its path, stays opaque for 0.35 s, then fades out
    // by 0.9 s.
    if (v < 0.9)
      drawArrow(canvas, r.x + 3 * std::cos(phi), r.y + 3 * std::sin(phi), phi, clamp01(1 - (v - 0.35) / 0.55));
    if (_showImpacts && v < 0.3) drawPlainImpact(canvas, r, i, v);
  }
}

}  // namespace vorthune
