/*
 * Draws three ice effects on the canvas, each standing aside when a glow has taken its place. The
 * aura rolls its crystals from the creature's identity and copies them from a stamp sheet that all
 * auras share. Hail and shards are rolled at random in their constructors, moved by update until
 * kDuration ends them, and drawn by render with an alpha that falls with age. The scratch path,
 * paints and sheet are function statics, so rendering has to stay on one thread.
 */
#include "components/game/animation/frost_effects.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "components/game/creatures/creature.h"
#include "components/game/animation/fx_kit.h"
#include "components/game/animation/fx_stamps.h"
#include "components/game/animation/status_marks.h"
#include "core/rng.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/path.h"

namespace vorthune {

using engine::e2d::Anchor;
using engine::e2d::Vector2;
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::PaintingStyle;
using engine::gfx::Path;

namespace {

// A diamond of half-width s and half-height h·s around (x, y), into a
// reused path so a frame allocates nothing once it has been drawn.
Path& frostDiamond(double x, double y, double s, double h) {
  // The next call rewrites this one path, so a caller has to draw the returned reference before
  // asking for another diamond.
  static Path path;
  path.reset();
  path.moveTo(x, y - h * s);
  path.lineTo(x + s, y);
  path.lineTo(x, y + h * s);
  path.lineTo(x - s, y);
  path.close();
  return path;
}
}  // namespace

// ---- frost aura -------------------------------------------------------------------------

std::array<FrostAuraEffect::Flake, 7> FrostAuraEffect::rollFlakes(uint64_t identity) {
  // The identity alone seeds the generator, so a creature gets the same crystals again. The order
  // of the draws below is part of the pattern.
  Rng u(identity ^ 0xF6057u);
  std::array<Flake, 7> out{};
  for (auto& f : out) {
    f.angle = u.nextDouble() * 2 * M_PI;
    f.radius = 4.5 + 5 * u.nextDouble();
    f.speed = 0.8 + 1.4 * u.nextDouble();
    // On a sixteenth of a pixel, so a crystal's stamp serves every aura
    // that rolls its size (see FrostAuraEffect::render).
    f.size = std::round((1.1 + 1.4 * u.nextDouble()) * 16) / 16;
    f.phase = u.nextDouble() * 2 * M_PI;
  }
  return out;
}

// A null target gives a zero position and identity 0. The target is copied, not moved, into the
// base, because _flakes still reads it afterwards.
FrostAuraEffect::FrostAuraEffect(std::shared_ptr<Creature> target, double seconds)
    : CreatureAuraEffect(target, target ? target->position : Vector2{},
                         {OrbitAuraStyle::frostShell, fx_priority::frostAura, 0.15}, seconds),
      _flakes(rollFlakes(target ? fxCreatureIdentity(*target) : 0)) {}

std::shared_ptr<FrostAuraEffect> FrostAuraEffect::runningOn(const Creature& c) {
  // The cast is unchecked, so nothing but a FrostAuraEffect may be registered under frostShell.
  return std::static_pointer_cast<FrostAuraEffect>(running(c, OrbitAuraStyle::frostShell));
}

bool FrostAuraEffect::statusHolds(const Creature& c) const { return c.stunSeconds() > 0; }

Vector2 FrostAuraEffect::placeOver(const Creature& c) const { return c.position; }

void FrostAuraEffect::animate(double dt) {
  for (auto& f : _flakes) f.angle += f.speed * dt;
}

void FrostAuraEffect::render(Canvas& canvas) {
  // The crystals orbit at most 9.5 px out (flattened to 0.55 up and down)
  // and are 2.5 px wide and 4 px high at most, bobbing 1.2 px.
  static const engine::gfx::Rect kBounds = engine::gfx::Rect::fromLTRB(-4.5, -4.5, 20.5, 18);
  if (_glow || !FxVisible(canvas).meets(kBounds)) return;
  const double t = std::clamp(_age / duration(), 0.0, 1.0);
  // Full strength for the first 85% of the duration, then a straight fall to 0: at t = 0.925, k is
  // 1 - 0.075 / 0.15 = 0.5.
  const double k = t <= 0.85 ? 1 : 1 - (t - 0.85) / 0.15;
  static Paint paint;
  // The disc and the ring stay the same until the fade: drawn once and kept.
  const int discAlpha = fxByte(55 * k), ringAlpha = fxByte(90 * k);
  // The last number packs both alphas, eight bits each, so a change in either is seen; unfaded it
  // is 55 << 8 | 90 = 14170. Anything else that came to vary in this drawing would have to go into
  // it too.
  _base.draw(canvas, engine::gfx::Rect::fromLTRB(1, 2, 15, 16), uint64_t(discAlpha) << 8 | uint64_t(ringAlpha),
             [&](Canvas& c) {
               paint.style = PaintingStyle::fill;
               paint.color = Color::fromARGB(discAlpha, 160, 220, 255);
               c.drawCircle({8, 8.8}, 6.72, paint);
               paint.style = PaintingStyle::stroke;
               paint.strokeWidth = 1.1;
               paint.color = Color::fromARGB(ringAlpha, 190, 235, 255);
               c.drawOval(engine::gfx::Rect::fromCenter({8, 12.48}, 11.2, 4.48), paint);
             });
  // The crystals come from one sheet of stamps: filling and outlining 140
  // small diamonds a frame cost more than the rest of the auras. While the
  // aura fades their alpha changes every frame, so they are drawn in place
  // (at the same snapped points).
  static FxStampSheet crystals(1024, 512);
  const int fillAlpha = fxByte(210 * k), edgeAlpha = fxByte(160 * k);
  const double scale = canvas.getTransform().a;
  for (const auto& f : _flakes) {
    const double bob = std::sin(_age * 3 + f.phase);
    const double x = 8 + std::cos(f.angle) * f.radius;
    const double y = 8.8 + std::sin(f.angle) * f.radius * 0.55 + 1.2 * bob - 2;
    FxStampSheet::Place at = FxStampSheet::snap(canvas, {x, y});
    // The stamp's key holds the size but no alpha. A faded crystal baked under it would be copied
    // by auras at full strength, so clearing plain forces drawing in place, while at.local keeps
    // the snapped centre.
    if (k < 1) at.plain = false;
    // Its corners, the outline's miters past them and a pixel of smoothing.
    const FxStampSheet::Reach reach{int(std::ceil((f.size + 0.4) * scale)) + 1,
                                    int(std::ceil((1.6 * f.size + 0.6) * scale)) + 1};
    // Sizes are whole sixteenths from 1.125 to 2.5, so equal crystals have equal bits and at most
    // 23 keys arise. At scale 3 a size of 2.5 reaches ceil(8.7) + 1 = 10 px across and ceil(13.8)
    // + 1 = 15 px up and down.
    crystals.stamp(canvas, std::bit_cast<uint64_t>(f.size), reach, at, [&](Canvas& c) {
      Path& d = frostDiamond(0, 0, f.size, 1.6);
      paint.style = PaintingStyle::fill;
      paint.color = Color::fromARGB(fillAlpha, 210, 240, 255);
      c.drawPath(d, paint);
      paint.style = PaintingStyle::stroke;
      paint.strokeWidth = 0.6;
      paint.color = Color::fromARGB(edgeAlpha, 120, 190, 255);
      c.drawPath(d, paint);
    });
  }
  // The sheet outlives this call, so copies left in the queue would land on whichever canvas
  // flushes next.
  crystals.flush(canvas);
}

// ---- hailstorm --------------------------------------------------------------------------

HailstormBurstEffect::HailstormBurstEffect(int64_t tiles, Vector2 point)
    : ClassicEffect(point, {0, 0}, Anchor::center(), fx_priority::hailstorm), _tiles(std::clamp<int64_t>(tiles, 0, 12)) {
  // The side is twice the fall radius r below plus 8 px: 12 tiles give 392, 0 tiles give 8.
  const double side = double(_tiles) * 32 + 8;
  size = {side, side};
  const double r = 16.0 * double(_tiles);
  Rng& u = Rng::unseeded();
  const auto n = size_t(4 * _tiles + 28);
  _hail.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const double theta = u.nextDouble() * 2 * M_PI;
    // The square root spreads the hail evenly over the disc's area; without it the stones would
    // crowd the middle.
    const double d = std::sqrt(u.nextDouble()) * r;
    Hail h{};
    h.x = std::cos(theta) * d;
    h.y = std::sin(theta) * d - 0.35 * r;
    h.speed = 55 + 70 * u.nextDouble();
    h.length = 1 + 1.8 * u.nextDouble();
    h.delay = 0.25 * u.nextDouble();
    _hail.push_back(h);
  }
}

void HailstormBurstEffect::onMount() {
  _glowEndsItself = true;
  // The rune field (1.25 s) outlives the burst and ends by itself.
  mountGated([&] {
    if (GlowSpawners* g = enhanced())
      _glow = g->runeField(_tiles * 3 + 12, RuneFieldStyle::hailstorm, 1.25, 16.0 * double(_tiles), position, 1);
  });
}

void HailstormBurstEffect::update(double dt) {
  _age += dt;
  if (_age >= kDuration) {
    end();
    return;
  }
  for (auto& h : _hail) {
    // Hail still waiting out its delay does not move here and is not drawn in render, so the two
    // tests have to agree.
    if (_age < h.delay) continue;
    h.y += h.speed * dt;
    h.speed += 40 * dt;
  }
}

void HailstormBurstEffect::render(Canvas& canvas) {
  if (glowShown()) return;
  const double r = 16.0 * double(_tiles);
  const double t = std::clamp(_age / kDuration, 0.0, 1.0);
  const Vector2 c = size / 2;
  static Paint paint;
  paint.style = PaintingStyle::fill;
  paint.color = Color::fromARGB(fxByte(50 * (1 - t)), 140, 210, 255);
  canvas.drawCircle({c.x, c.y}, r * (0.55 + 0.2 * (1 - t)), paint);
  paint.style = PaintingStyle::stroke;
  paint.strokeWidth = 1.1;
  paint.strokeCap = engine::gfx::StrokeCap::round;
  paint.color = Color::fromARGB(fxByte(200 * (1 - t)), 200, 235, 255);
  for (const auto& h : _hail) {
    if (_age < h.delay) continue;
    canvas.drawLine({c.x + h.x, c.y + h.y - 2 * h.length}, {c.x + h.x, c.y + h.y + h.length}, paint);
  }
}

// ---- ice shatter ------------------------------------------------------------------------

IceShatterBurst::IceShatterBurst(Vector2 point)
    : ClassicEffect(point, {36.96, 36.96}, Anchor::center(), fx_priority::iceShatter) {
  Rng& u = Rng::unseeded();
  for (size_t i = 0; i < _shards.size(); ++i) {
    // One shard per sixteenth of a turn (0.39 rad), with up to 0.4 rad of jitter to break the even
    // ring. The 16 has to match the array's size.
    const double theta = 2 * M_PI * double(i) / 16 + 0.4 * u.nextDouble();
    const double m = (40 + 70 * u.nextDouble()) * 1.05;
    Shard& s = _shards[i];
    s.x = s.y = 0;
    s.vx = std::cos(theta) * m;
    s.vy = std::sin(theta) * m - 21;
    s.size = (1.2 + 2.2 * u.nextDouble()) * 1.05;
    s.angle = M_PI * u.nextDouble();
  }
}

void IceShatterBurst::onMount() {
  mountGated([&] {
    // After a hand-over render draws nothing, but update still runs the effect to its end.
    if (GlowSpawners* g = enhanced()) _handedOver = g->iceShatter(position);
  });
}

void IceShatterBurst::update(double dt) {
  _age += dt;
  if (_age >= kDuration) {
    end();
    return;
  }
  // Raising to dt makes the sideways drag independent of the frame rate: two half steps multiply
  // to the same factor. After 0.45 s about 43% of vx is left.
  const double d = std::pow(0.15, dt);
  for (auto& s : _shards) {
    s.x += s.vx * dt;
    s.y += s.vy * dt;
    s.vy += 120 * dt;
    s.angle += 8 * dt;
    s.vx *= d;
  }
}

void IceShatterBurst::render(Canvas& canvas) {
  if (_handedOver) return;
  const double t = std::clamp(_age / kDuration, 0.0, 1.0);
  const Vector2 c = size / 2;
  static Paint paint;
  paint.color = Color::fromARGB(fxByte(90 * (1 - t)), 180, 230, 255);
  canvas.drawCircle({c.x, c.y}, (6 + 14 * t) * 1.05, paint);
  paint.color = Color::fromARGB(fxByte(220 * (1 - t)), 210, 240, 255);
  for (const auto& s : _shards) {
    canvas.save();
    canvas.translate(c.x + s.x, c.y + s.y);
    canvas.rotate(s.angle);
    canvas.drawPath(frostDiamond(0, 0, s.size, 1.8), paint);
    canvas.restore();
  }
}

}  // namespace vorthune
