/*
 * Paints two looping effects whose shape follows from the clock alone, so nothing about a wearer
 * is kept between frames. Each first works out its strength or ring for the time given and draws
 * nothing outside its window. Callers reach them through uniqueGearPlainLooks, which returns the
 * built-in adapter unless useUniqueGearPlainLooks has set another.
 */
#include "components/game/appearance/unique_gear_looks.h"

#include <algorithm>
#include <cmath>

#include "components/game/animation/blood_aura.h"
#include "components/game/animation/fx_kit.h"
#include "components/game/appearance/held_weapon_painter.h"
#include "components/game/appearance/unique_gear_glow.h"
#include "platform/gfx/path.h"

namespace vorthune {

using engine::e2d::Vector2;
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::MaskFilter;
using engine::gfx::Paint;
using engine::gfx::Path;
using engine::gfx::Rect;
using engine::gfx::StrokeCap;

// ---- unique weapon ----------------------------------------------------------------------

int UniqueWeaponCracklingEffect::alphaAt(double t) {
  const double p = fxLoop(t, 3);
  if (p > 0.82) return 0;
  const double e = fxEaseOut(std::clamp(p / 0.82, 0.0, 1.0));
  // Opacity falls from 125 to 0 as the easing goes from 0 to 1; at e = 0.2 it is 100.
  return std::clamp(int(std::lround((1 - e) * 125)), 0, 125);
}

void UniqueWeaponCracklingEffect::paint(Canvas& canvas, int64_t facing, const HeldWeaponPose& pose, double t) {
  const int a = alphaAt(t);
  if (a == 0) return;
  const double e = fxEaseOut(std::clamp(fxLoop(t, 3) / 0.82, 0.0, 1.0));
  // Saved before the weapon transform is applied, so the restore at the end keeps the pose from
  // leaking into later drawing.
  canvas.save();
  const Rect r = HeldWeaponTransform::apply(canvas, pose, facing, 1);
  const Vector2 c{r.left + r.width() / 2, r.top + r.height() / 2};
  // The paints and the path are reused by later calls, so whatever varies is set again each time
  // and the path is reset before each bolt.
  static Paint glow, spark = Paint::stroke(Color(0), 0.65);
  static Path path;
  glow.color = Color::fromARGB(fxByte(a * 0.22), 255, 20, 35);
  glow.maskFilter = MaskFilter::blur(2.5);
  canvas.drawCircle({c.x, c.y}, 5.2 + 1.5 * e, glow);
  spark.strokeCap = StrokeCap::round;
  spark.strokeJoin = engine::gfx::StrokeJoin::round;
  spark.color = Color::fromARGB(a, 255, 45, 55);
  // Three bent bolts 120 degrees apart run inward from radius 7.5 to 1.5. They turn at 18 radians
  // a second on the raw clock, so the spin doesn't restart with the loop.
  for (int k = 0; k < 3; ++k) {
    const double ang = k * 2 * M_PI / 3 + 18 * t;
    path.reset();
    path.moveTo(c.x + 7.5 * std::cos(ang), c.y + 7.5 * std::sin(ang));
    path.lineTo(c.x + 4 * std::cos(ang + 0.32), c.y + 4 * std::sin(ang + 0.32));
    path.lineTo(c.x + 1.5 * std::cos(ang - 0.18), c.y + 1.5 * std::sin(ang - 0.18));
    canvas.drawPath(path, spark);
  }
  canvas.restore();
}

// ---- unique armour ----------------------------------------------------------------------

std::optional<UniqueArmorAuraEffect::Ring> UniqueArmorAuraEffect::ringAt(Vector2 body, double t) {
  const double p = fxLoop(t, 5);
  if (p > 1.05) return std::nullopt;
  const double e = fxEaseInOut(std::clamp(p / 1.05, 0.0, 1.0));
  const double h = body.y;
  Ring r;
  // Moves from near the feet up to 0.48 of the height: for a body 32 high, y goes from 30.08 to
  // 15.36.
  r.y = (h - 1.92) + (0.48 * h - (h - 1.92)) * e;
  // Runs from 245 down to 55, not to 0, so the ring is still faintly visible when its window
  // closes.
  r.alpha = int(std::lround((1 - e) * 190 + 55));
  r.radius = (1.08 + 0.08 * e) * 9.92;
  return r;
}

namespace {
class EffectLooks final : public UniqueGearPlainLooks {
 public:
  void armorAura(Canvas& canvas, engine::gfx::Size body, double t) override {
    UniqueArmorAuraEffect::paint(canvas, {body.width, body.height}, t);
  }
  void weaponCrackle(Canvas& canvas, int64_t frame, const HeldWeaponPose& pose, double t) override {
    UniqueWeaponCracklingEffect::paint(canvas, frame, pose, t);
  }
};

// Returning a reference to the pointer lets setter and getter share one slot. The object isn't
// owned here, so it has to outlive its use or be replaced by null first.
UniqueGearPlainLooks*& looksInForce() {
  static UniqueGearPlainLooks* looks = nullptr;
  return looks;
}
}  // namespace

UniqueGearPlainLooks& uniqueGearPlainLooks() {
  static EffectLooks effects;
  UniqueGearPlainLooks* given = looksInForce();
  return given ? *given : effects;
}

void useUniqueGearPlainLooks(UniqueGearPlainLooks* looks) { looksInForce() = looks; }

void UniqueArmorAuraEffect::paint(Canvas& canvas, Vector2 body, double t) {
  const auto ring = ringAt(body, t);
  if (!ring) return;
  const Vector2 c{body.x / 2, ring->y};
  static Paint fill, arc = Paint::stroke(Color(0), 0.85);
  // The oval is 0.38 times as high as it is wide; at the start, radius 10.7 gives about 21.4 by
  // 8.1.
  const Rect oval = Rect::fromCenter({c.x, c.y}, 2 * ring->radius, 0.76 * ring->radius);
  fill.color = Color(0x208A4FB2).withAlpha(fxByte(ring->alpha * 0.28));
  canvas.drawOval(oval, fill);
  arc.strokeCap = StrokeCap::round;
  arc.color = Color::fromARGB(ring->alpha, 191, 142, 255);
  // Two arcs of about 148 degrees start on opposite sides, leaving gaps between them; the second
  // lies on an oval inset by 1.5.
  for (int k = 0; k < 2; ++k) canvas.drawArc(oval.deflate(1.5 * k), k * M_PI + 5.5 * t, 0.82 * M_PI, false, arc);
}

}  // namespace vorthune
