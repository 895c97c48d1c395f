/*
 * Builds, moves and draws the sparks of a short bloom that follows its target. The constructor
 * rolls the randomness once; from then on the look depends on the age and the frame times. update
 * copies the target's position, ends the effect when its time or its target is gone and otherwise
 * moves the sparks, while render derives the alphas and the disc's radius from the age. While
 * glowShown holds, render draws nothing, though update keeps the age and the sparks running.
 */
#include "components/game/animation/healing_effect.h"

#include <algorithm>
#include <cmath>

#include "components/game/creatures/creature.h"
#include "core/rng.h"
#include "platform/gfx/canvas.h"

namespace vorthune {

using engine::e2d::PositionComponent;
using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

namespace {
int healAlpha(double v) { return int(std::clamp<long>(std::lround(v), 0, 255)); }
}  // namespace

ExuraEffect::ExuraEffect(std::shared_ptr<PositionComponent> target, Color bloomColor, const GlowPalette& glowPalette,
                         Color sparkColor)
    : ClassicEffect(target ? target->position : engine::e2d::Vector2{}, {16, 16}, engine::e2d::Anchor::topLeft(),
                    fx_priority::heal),
      _target(target),
      _bloomColor(bloomColor),
      _glowPalette(&glowPalette),
      _sparkColor(sparkColor) {
  Rng& u = Rng::unseeded();
  _sparks.reserve(16);
  for (int i = 0; i < 10; ++i) {
    // Ten sparks 36 degrees apart, each pushed on by up to 0.2 rad (about 11 degrees), so the ring
    // looks uneven but keeps its order.
    const double theta = double(i) / 10 * 2 * M_PI + 0.2 * u.nextDouble();
    const double rho = 4.5 + 2.5 * u.nextDouble();
    Spark s{};
    s.x = 8 + std::cos(theta) * rho;
    s.y = 8.8 + std::sin(theta) * rho * 0.55;
    s.vx = std::cos(theta) * (2 + 3 * u.nextDouble());
    s.vy = -18 - 14 * u.nextDouble();
    s.delay = 0.12 * u.nextDouble();
    s.size = 1.1 + 0.9 * u.nextDouble();
    s.cross = i % 2 == 0;
    _sparks.push_back(s);
  }
  for (int i = 0; i < 6; ++i) {
    const double phi = u.nextDouble() * 2 * M_PI;
    Spark s{};
    s.x = 8 + std::cos(phi) * 2.5;
    s.y = 9.8;
    s.vx = (u.nextDouble() - 0.5) * 6;
    s.vy = -12 - 10 * u.nextDouble();
    s.delay = 0.05 + 0.2 * u.nextDouble();
    s.size = 0.7 + 0.5 * u.nextDouble();
    s.cross = false;
    _sparks.push_back(s);
  }
}

std::shared_ptr<ExuraEffect> ExuraEffect::summon(std::shared_ptr<PositionComponent> target) {
  return std::make_shared<ExuraEffect>(std::move(target), Color(0xFF6A1B9A), GlowPalette::forElement(DamageElement::death),
                                       Color(0xFFCE93D8));
}

void ExuraEffect::onMount() {
  // Direct mount: the gate's value now decides.
  if (GlowSpawners* g = enhanced())
    _glow = g->buffBloom(fxAnchorCentreOf(_target), BloomKind::rise, *_glowPalette, kDuration, false);
}

void ExuraEffect::update(double dt) {
  auto target = _target.lock();
  if (target) position = target->position;
  _age += dt;
  const auto* creature = dynamic_cast<const Creature*>(target.get());
  // A dead character loses the bloom at once; another dead creature keeps it until the time runs
  // out or it has no parent.
  const bool localDying = creature && creature->kind() == CreatureKind::character && creature->dead();
  if (_age >= kDuration || !target || !target->parent() || localDying) {
    end();
    return;
  }
  // Drag as a power of dt does not depend on the frame rate: one step of 1 s leaves 0.3 of the
  // sideways speed, and so do two of 0.5 s.
  const double kx = std::pow(0.3, dt);
  for (auto& s : _sparks) {
    if (_age < s.delay) continue;
    s.x += s.vx * dt;
    s.y += s.vy * dt;
    s.vy -= 6 * dt;
    s.vx *= kx;
  }
}

void ExuraEffect::render(engine::gfx::Canvas& canvas) {
  if (glowShown()) return;
  const double b = 1 - std::clamp(_age / kDuration, 0.0, 1.0);
  const int g = healAlpha(220 * b);
  static Paint paint;
  paint.color = _bloomColor.withAlpha(healAlpha(70 * b));
  canvas.drawCircle({8, 8.8}, 7 * (0.7 + 0.3 * b), paint);
  for (const auto& s : _sparks) {
    if (_age < s.delay) continue;
    // The longest delay is 0.05 + 0.2 = 0.25, so the divisor stays at about 0.6 or more.
    const double m = std::clamp((_age - s.delay) / (kDuration - s.delay), 0.0, 1.0);
    // Fades with the whole effect and with the spark's own life: without delay, at half time g is
    // 110 and a is 0.575 * 110, rounded to 63.
    const int a = healAlpha((1 - 0.85 * m) * g);
    if (a <= 7) continue;
    paint.color = _sparkColor.withAlpha(a);
    if (s.cross) {
      const double l = 1.6 * s.size;
      canvas.drawRect(Rect::fromCenter({s.x, s.y}, 0.45 * l, 2 * l), paint);
      canvas.drawRect(Rect::fromCenter({s.x, s.y}, 2 * l, 0.45 * l), paint);
      paint.color = Color::fromARGB(a, 230, 255, 235);
      canvas.drawCircle({s.x, s.y}, 0.35 * s.size, paint);
    } else {
      canvas.drawCircle({s.x, s.y}, s.size, paint);
      paint.color = Color::white().withAlpha(healAlpha(0.8 * a));
      canvas.drawCircle({s.x - 0.25 * s.size, s.y - 0.25 * s.size}, 0.35 * s.size, paint);
    }
  }
}

}  // namespace vorthune
