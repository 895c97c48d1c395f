/*
 * Paints the rage aura, plays a short ripple of rings and stars at a point, and decides when a
 * moving player is due such a ripple. The aura keeps no state of its own: its whole shape follows
 * from the two amounts and the phase passed in. The ripple stays where it was made and chooses
 * glow or canvas at mounting. The tracker must be stepped each frame, as it measures both time and
 * tile changes between calls.
 */
#include "components/game/animation/character_auras.h"

#include <algorithm>
#include <cmath>

#include "components/game/animation/blood_aura.h"
#include "components/game/animation/fx_kit.h"
#include "core/rng.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/path.h"

namespace vorthune {

using engine::e2d::Anchor;
using engine::e2d::Vector2;
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::MaskFilter;
using engine::gfx::Paint;
using engine::gfx::PaintingStyle;
using engine::gfx::Path;
using engine::gfx::Rect;
using engine::gfx::StrokeCap;

// ---- rage -------------------------------------------------------------------------------

double RageAuraEffect::intensity(double max, double current) {
  // Written as negated comparisons so that NaN also gives 0, and a maximum of 0 never reaches the
  // division. Amounts above the maximum clamp to 1.
  if (!(max > 0) || !(current > 0)) return 0;
  return std::clamp(current / max, 0.0, 1.0);
}

double RageAuraEffect::radiusFor(double max, double current) {
  const double i = intensity(max, current);
  // The radius does not grow from nothing: any rage starts it just above 6.08 px, and full rage
  // gives 14.88 px.
  return i > 0 ? (0.38 + 0.55 * i) * 16 : 0;
}

void RageAuraEffect::paint(Canvas& canvas, Vector2 body, double max, double phase, double current) {
  const double i = intensity(max, current);
  if (i <= 0) return;
  const double w = body.x, h = body.y, R = radiusFor(max, current), s = std::sin(1.7 * phase);
  const double y0 = h - 2.56, cx = w / 2;
  // Half height and half width of the glow at the feet; the width breathes between 88 and 100
  // percent.
  const double V = (0.46 + 0.12 * i) * R, H = (1.22 + 0.2 * i) * R * (0.94 + 0.06 * s);
  static Paint fill, stroke = Paint::stroke(Color(0), 1);
  static Path path;
  fill.shader = engine::gfx::Shader::radialGradient(
      {cx, y0}, V,
      {Color(0x99C51F18).withOpacity(0.32 + 0.12 * i), Color(0x66A51516).withOpacity(0.14 + 0.1 * i), Color(0)},
      {0.08, 0.56, 1.0});
  fill.color = Color::white();
  canvas.drawOval(Rect::fromCenter({cx, y0}, 2 * H, 2 * V), fill);
  // The paint is static, so the gradient is released here instead of lingering until the next
  // call.
  fill.shader.reset();

  stroke.strokeCap = StrokeCap::round;
  stroke.strokeWidth = 1 + 0.65 * i;
  stroke.color = Color(0xFFC52A20).withOpacity(0.24 + 0.18 * i);
  const Rect ring = Rect::fromCenter({cx, y0 + 0.12 * V}, 1.48 * H, 1.05 * V);
  // The two arcs turn at 0.24 and 0.32 rad per unit of phase, so they slide past each other.
  for (int k = 0; k < 2; ++k)
    canvas.drawArc(ring.deflate(k * 0.12 * R), (0.24 + 0.08 * k) * phase + k * 1.35 * M_PI, (0.72 + 0.2 * i) * M_PI,
                   false, stroke);

  // Three to five flames: an intensity of 0.3 rounds 0.6 up to 1 and gives 4.
  const int n = int(std::lround(2 * i)) + 3;
  stroke.strokeWidth = 0.9 + 0.45 * i;
  stroke.color = Color(0xFFE13A29).withOpacity(0.16 + 0.12 * i);
  for (int j = 0; j < n; ++j) {
    const double x = cx + ((j + 0.5) / n - 0.5) * 1.1 * H;
    const double L = (0.22 + 0.24 * i) * R * (0.85 + 0.15 * std::sin(j + phase));
    const double q = 0.1 * R * std::sin(1.7 * j + 1.8 * phase);
    path.reset();
    path.moveTo(x, y0 + 0.15 * V);
    // The base of the flame stays put while the middle and the tip sway by q.
    path.cubicTo(x - 0.08 * R, y0 - 0.2 * L, x + q, y0 - 0.55 * L, x + 0.55 * q, y0 - L);
    canvas.drawPath(path, stroke);
  }

  const int m = int(std::lround(4 * i)) + 3;
  stroke.strokeWidth = 0.8 + 0.35 * i;
  for (int j = 0; j < m; ++j) {
    // u is an ember's way from birth to end. The 0.23 * j offset staggers the embers; each rises
    // and fades as u grows.
    const double u = fxLoop(0.23 * j + (0.12 + 0.08 * i) * phase, 1);
    stroke.color = Color::fromARGB(fxByte((1 - u) * (80 + 70 * i)), 235, 76, 48);
    const double sx = cx + std::cos(0.62 * M_PI * j - 0.1 * M_PI) * H * (0.34 + 0.18 * u) +
                      std::sin(2.1 * phase + j) * R * 0.06;
    const double sy = y0 - 0.1 * V - u * R * (0.38 + 0.24 * i);
    canvas.drawLine({sx, sy}, {sx + 0.7 * std::sin(j + phase), sy - (1.5 + i)}, stroke);
  }
}

// ---- foot stomp -------------------------------------------------------------------------

std::array<MagicShieldFootStompEffect::Star, 6> MagicShieldFootStompEffect::rollStars(Vector2 point) {
  auto hash = [](double v) {
    // Rounds to 1/64 px, so 8.0 becomes 512 and tiny float differences mostly vanish. Non-finite
    // input becomes 0 because llround has no defined result for it; the unsigned arithmetic may
    // wrap freely.
    const auto q = uint64_t(int64_t(std::llround(std::isfinite(v) ? v * 64 : 0)));
    return (q + 0x9E3779B97F4A7C15ull) * 0xBF58476D1CE4E5B9ull;
  };
  // The shift keeps equal coordinates from cancelling: without it every point with x equal to y
  // would get seed 0 and the same stars.
  Rng u(hash(point.x) ^ (hash(point.y) >> 1));
  std::array<Star, 6> out{};
  for (size_t k = 0; k < out.size(); ++k) {
    // The draws must keep their order and number, or the same point would roll other stars.
    out[k].angle = double(k) * 2 * M_PI / 6 + 0.4 * u.nextDouble();
    out[k].distance = 2.5 + 2.5 * u.nextDouble();
    out[k].size = 0.9 + 0.7 * u.nextDouble();
    out[k].tint = u.nextDouble();
    out[k].spin = M_PI * u.nextDouble();
  }
  return out;
}

MagicShieldFootStompEffect::MagicShieldFootStompEffect(Vector2 point)
    : ClassicEffect(point, {16, 16}, Anchor::center(), fx_priority::footStomp), _stars(rollStars(point)) {}

void MagicShieldFootStompEffect::onMount() {
  _glowEndsItself = true;
  mountGated([&] {
    if (GlowSpawners* g = enhanced()) {
      // Placed 1.92 px below the point, which matches the canvas centre at y = 9.92 in a box whose
      // middle is 8.
      _glow = g->footstepRipple({position.x, position.y + 0.12 * 16});
      _glowSpawned = static_cast<bool>(_glow);
    }
  });
}

void MagicShieldFootStompEffect::update(double dt) {
  _age += dt;
  if (_age >= kDuration) end();
}

void MagicShieldFootStompEffect::render(Canvas& canvas) {
  if (_glowSpawned) return;
  const double t = std::clamp(_age / kDuration, 0.0, 1.0);
  const Vector2 c{8, 9.92};
  static Paint ring = Paint::stroke(Color(0), 0.65), fill;
  static Path star;
  for (int k = 0; k < 2; ++k) {
    // The second ring trails by 0.08 of the lifetime and so ends at 9.36 px, the first at 8 px.
    const double e = std::clamp(t - 0.08 * k, 0.0, 1.0);
    ring.strokeWidth = 0.65 - 0.08 * k;
    ring.color = Color::fromARGB(fxByte((k == 0 ? 110 : 80) * (1 - t) * (1 - 0.35 * e)), 170, 200, 255);
    canvas.drawCircle({c.x, c.y}, 2.5 + 1.8 * k + 5.5 * e, ring);
  }
  const double strength = (1 - t) * (1 - 0.25 * t);
  for (const auto& s : _stars) {
    const double d = s.distance + 4.5 * t;
    const Vector2 p{c.x + std::cos(s.angle) * d * 0.85, c.y + std::sin(s.angle) * d * 0.5};
    const double r = s.size * (1 - 0.35 * t), rot = s.spin + 1.4 * t;
    star.reset();
    for (int j = 0; j < 8; ++j) {
      // Eight corners, 45 degrees apart, alternate between r and 0.38 r and make a four-pointed
      // star.
      const double a = j * M_PI / 4 + rot, rr = j % 2 == 0 ? r : 0.38 * r;
      if (j == 0) star.moveTo(p.x + std::cos(a) * rr, p.y + std::sin(a) * rr);
      else star.lineTo(p.x + std::cos(a) * rr, p.y + std::sin(a) * rr);
    }
    star.close();
    // Tint blends from pale blue (150, 215, 255) at 0 to pink (255, 130, 210) at 1.
    fill.color = Color::fromARGB(fxByte(95 * strength), fxByte(150 + 105 * s.tint), fxByte(215 - 85 * s.tint),
                                 fxByte(255 - 45 * s.tint));
    canvas.drawPath(star, fill);
  }
}

std::optional<Vector2> RemoteStompTracker::step(double dt, Vector2 position, bool alive, bool onViewedFloor,
                                                bool shieldUp) {
  _timer += dt;
  // Position 48 gives tile 3, whose centre is returned as 56. Rounding switches halfway between
  // tiles, so 40 already counts as tile 3.
  const std::pair<int64_t, int64_t> tile{std::llround(position.x / 16), std::llround(position.y / 16)};
  const auto previous = _tile;
  // Stored before any test, so a refused step is not made up for later and a jump becomes the new
  // reference.
  _tile = tile;
  if (!previous || *previous == tile) return std::nullopt;
  // A move from tile 3 to 5 may leave a mark; one from 3 to 6 counts as a jump and leaves none.
  if (std::llabs(tile.first - previous->first) > 2 || std::llabs(tile.second - previous->second) > 2)
    return std::nullopt;
  if (!alive || !onViewedFloor || _timer < 0.15 || !shieldUp) return std::nullopt;
  _timer = 0;
  return Vector2{(double(tile.first) + 0.5) * 16, (double(tile.second) + 0.5) * 16};
}

}  // namespace vorthune
