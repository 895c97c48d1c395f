/*
 * Builds a short-lived ground hit whose whole state is an age and a list of chips. The constructor
 * scatters the chips at random angles, update moves them until the age reaches the duration and
 * then ends the effect, and render derives dust size and fading from age over duration. Mounting
 * may start a glow, and the flag it leaves makes render stop after the dust.
 */
#include "components/game/animation/rock_impact.h"

#include <algorithm>
#include <cmath>

#include "core/rng.h"
#include "platform/gfx/canvas.h"

namespace vorthune {

using engine::gfx::Color;
using engine::gfx::Paint;

// A radius of 90 gives 5; anything up to 18 gives 1, so a small slam keeps the normal size.
double RockImpactEffect::slamSpread(double radiusPixels) { return std::max(1.0, fxSane(radiusPixels, 0, 4096, 0) / 18); }

RockImpactEffect::RockImpactEffect(engine::e2d::Vector2 point, int chipCount, double duration, double spread)
    : ClassicEffect(point, {}, engine::e2d::Anchor::center(), fx_priority::rockImpact),
      _duration(fxSane(duration, 0, 60, 0.42)),
      _spread(fxSane(spread, 0.01, 64, 1)) {
  size = {32 * _spread, 32 * _spread};
  Rng& u = Rng::unseeded();
  const int n = std::clamp(chipCount, 0, 512);
  _chips.reserve(size_t(n));
  // The fourth root lets chips grow far slower than their reach: spread 16 throws them 16 times as
  // fast but only doubles their size.
  const double sizeScale = std::pow(_spread, 0.25);
  for (int i = 0; i < n; ++i) {
    Chip c{};
    c.angle = u.nextDouble() * 2 * M_PI;
    c.speed = (55 + 70 * u.nextDouble()) * _spread;
    c.size = (1.2 + 2.2 * u.nextDouble()) * sizeScale;
    c.rotation = 8 * u.nextDouble();
    _chips.push_back(c);
  }
}

void RockImpactEffect::onMount() {
  mountGated([&] {
    if (GlowSpawners* g = enhanced())
      _glowStarted = g->blast(position, DamageElement::physical, 13 * _spread, BlastShape::burst, std::nullopt);
  });
}

void RockImpactEffect::update(double dt) {
  _age += dt;
  if (_age >= _duration) {
    end();
    return;
  }
  // Raising to dt makes the slowing independent of frame rate: speed falls to a tenth per second,
  // about 0.38 of its start after 0.42 s.
  const double k = std::pow(0.1, dt);
  for (auto& c : _chips) {
    c.offsetX += std::cos(c.angle) * c.speed * dt;
    c.offsetY += std::sin(c.angle) * c.speed * dt;
    c.speed *= k;
    c.rotation += 6 * dt;
  }
}

void RockImpactEffect::render(engine::gfx::Canvas& canvas) {
  const double t = _duration > 0 ? std::clamp(_age / _duration, 0.0, 1.0) : 1;
  const engine::gfx::Offset c{size.x / 2, size.y / 2};
  auto alpha = [](double v) { return int(std::clamp<long>(std::lround(v), 0, 255)); };
  static Paint p;
  p.color = Color::fromARGB(alpha(70 * (1 - t)), 90, 74, 58);
  canvas.drawCircle(c, (10 + 8 * t) * _spread, p);
  p.color = Color::fromARGB(alpha(110 * (1 - t)), 140, 118, 92);
  canvas.drawCircle(c, (5 + 4 * t) * _spread, p);
  if (_glowStarted) return;
  p.color = Color::fromARGB(alpha(220 * (1 - t)), 110, 92, 72);
  for (const auto& chip : _chips) {
    const double s = chip.size * (1 - 0.35 * t);
    canvas.save();
    canvas.translate(c.x + chip.offsetX, c.y + chip.offsetY);
    canvas.rotate(chip.rotation);
    canvas.drawRect(engine::gfx::Rect::fromCenter({0, 0}, 1.4 * s, s), p);
    canvas.restore();
  }
}

}  // namespace vorthune
