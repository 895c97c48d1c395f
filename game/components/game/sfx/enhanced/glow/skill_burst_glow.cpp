/*
 * Plays two self-ending effects, a burst at a point and a leap between two points. In both, update
 * advances the age, throws the spark bursts once behind flags, and stores the quality; the collect
 * passes then ask the plan for shapes at the current time and push them. The plan holds the motion
 * and this code the colours, sizes and layering. Scratch parts are refilled on each plan call, so
 * each is used before the next is asked for. Sparks live in the shared particle pool, not in the
 * effect.
 */
#include "components/game/sfx/enhanced/glow/skill_burst_glow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/game/sfx/enhanced/glow/glow_batch.h"
#include "components/game/sfx/enhanced/glow/glow_particles.h"

namespace vorthune {

namespace {
constexpr double kSkillTau = 2 * std::numbers::pi;
// A central flash of strength f: a soft halo and a bright core.
void pushFlash(GlowBatch& b, const GlowPalette& pal, double x, double y, double halo, double core, double f) {
  if (!(f > 0)) return;
  b.push(x, y, halo, pal.colorAt(0.4, 0.3 * f));
  b.push(x, y, core, pal.coreColor(0.8 * f), GlowAtlas::kCore);
}
}  // namespace

const GlowPalette& SkillBurstPalettes::of(SkillBurstKind kind) {
  // The slam and its wind-up share one palette, and a value outside the enum gets it too.
  switch (kind) {
    case SkillBurstKind::challenge: return GlowPalette::challengeBurst();
    case SkillBurstKind::pull: return GlowPalette::pullBurst();
    case SkillBurstKind::push: return GlowPalette::pushBurst();
    case SkillBurstKind::slam:
    case SkillBurstKind::slamWindup: return GlowPalette::slamBurst();
  }
  return GlowPalette::slamBurst();
}

int skillSparkCount(int count, double emitScale) {
  // The upper bound is lifted to at least 2 because clamp needs its bounds in order. A count of 10
  // at scale 0.33 gives 3, and at scale 0 still gives 2.
  return int(std::clamp<int64_t>(glow_ease::wholeCount(count * emitScale), 2, std::max(count, 2)));
}

SkillBurstGlowFx::SkillBurstGlowFx(double x, double y, SkillBurstKind kind, double radius, double seed)
    : _x(x), _y(y), _palette(SkillBurstPalettes::of(kind)), _plan(kind, radius, seed) {}

void SkillBurstGlowFx::sparks(const GlowFxContext& ctx, int count, double speed, double gravity, double life,
                              double lift) {
  // The callers set their flags before coming here, so a burst that finds no particle pool is
  // dropped, not tried again later.
  if (!ctx.particles) return;
  const int n = skillSparkCount(count, ctx.emitScale());
  for (int i = 0; i < n; ++i) ctx.particles->spark(gravity, _palette, speed, _x, _y, life, 1, nullptr, lift);
}

void SkillBurstGlowFx::update(const GlowFxContext& ctx, double dt) {
  // A negative, infinite or NaN step counts as 0. Time never runs back, and a NaN cannot get into
  // the age, where it would keep finished() false for good.
  _age += std::isfinite(dt) ? std::max(dt, 0.0) : 0;
  _quality = ctx.level;
  const double R = _plan.radius();
  // The opening sparks belong to the first update, whatever its dt. Pull and wind-up take the
  // default and throw none here.
  if (!_sparked) {
    _sparked = true;
    switch (_plan.kind()) {
      case SkillBurstKind::slam: sparks(ctx, 10, 1.3 * R, 70, 0.5, 30); break;
      case SkillBurstKind::push: sparks(ctx, 8, 1.8 * R, 0, 0.4); break;
      case SkillBurstKind::challenge: sparks(ctx, 8, 1.2 * R, 0, 0.5); break;
      default: break;
    }
  }
  // The pull's sparks fly off as its orbs and rings close in.
  if (_plan.kind() == SkillBurstKind::pull && !_pullSparked && _age / _plan.duration() >= 0.86) {
    // Set once the age passes 86% of the duration. A long step that jumps over that point still
    // fires the burst, as the test is for at least 0.86.
    _pullSparked = true;
    sparks(ctx, 8, 40, 0, 0.35);
  }
}

void SkillBurstGlowFx::collectDark(GlowBatch& b, double) {
  const auto [r, a] = _plan.pool(clamp01(_age / _plan.duration()));
  if (a <= 0.01) return;
  b.push(_x, _y + 4, r, _palette.smokeColor(a));
}

void SkillBurstGlowFx::pushThinRing(GlowBatch& b, engine::gfx::Color colour, int quality, double x, double y,
                                    double radius) {
  // A ring sprite grows thicker as it is scaled up, so larger rings are put together from streaks
  // instead.
  if (radius <= 34) {
    b.pushRing(x, y, radius, colour);
    return;
  }
  // Radius 120 gives 20 segments from quality 2 up and 10 below it. Radius 60 gives 10 either way,
  // since the 5 of low quality is raised to the minimum.
  const int n = int(std::clamp<int64_t>(glow_ease::wholeCount(radius / (quality >= 2 ? 6 : 12)), 10, 30));
  // Each segment is 5% longer than its share of the circumference, so the joints overlap.
  const double length = 1.05 * kSkillTau * radius / n;
  for (int i = 0; i < n; ++i) {
    const double a0 = kSkillTau * i / n, am = a0 + std::numbers::pi / n;
    b.pushStreak(x + std::cos(am) * radius, y + std::sin(am) * radius, colour, length, a0 + std::numbers::pi / 2);
  }
}

void SkillBurstGlowFx::collectAdditive(GlowBatch& b, double) {
  // Progress is held within 0 to 1, so a pass drawn after the last step asks the plan for the end
  // state and nothing beyond it.
  const double u = clamp01(_age / _plan.duration());
  pushFlash(b, _palette, _x, _y, 11, 3.5, _plan.flash(u));
  const double p = _plan.pulse(u);
  if (p > 0) b.push(_x, _y, 9 + 3 * p, _palette.colorAt(0.35, 0.18 * p));
  const SkillBurstKind kind = _plan.kind();
  // Only challenge and pull carry runes, and the loop below gives them to the first two rings
  // alone.
  const bool runed = kind == SkillBurstKind::challenge || kind == SkillBurstKind::pull;
  const double ringY = kind == SkillBurstKind::slamWindup ? _y + 6 : _y;
  const int runes = _quality >= 2 ? 8 : 4;
  for (int i = 0; i < _plan.ringCount(); ++i) {
    _plan.ring(i, _ring, u);
    if (!(_ring.alpha > 0)) continue;
    pushThinRing(b, _palette.colorAt(_ring.tone, _ring.alpha), _quality, _x, ringY, _ring.radius);
    if (!runed || i > 1) continue;
    for (int j = 0; j < runes; ++j) {
      _plan.rune(i, j, runes, _rune, u);
      if (!(_rune.alpha > 0)) continue;
      b.push(_x + _rune.x, _y + _rune.y, 3, _palette.colorAt(_rune.tone, 0.2 * _rune.alpha));
      b.push(_x + _rune.x, _y + _rune.y, 1.3, _palette.coreAt(0.6 * _rune.tone, 0.85 * _rune.alpha), GlowAtlas::kCore);
    }
  }
  const int rays = _plan.rayCount(_quality);
  for (int i = 0; i < rays; ++i) {
    _plan.ray(i, rays, _ray, u);
    if (!(_ray.alpha > 0)) continue;
    b.pushStreak(_x + _ray.x, _y + _ray.y, _palette.colorAt(_ray.tone, _ray.alpha), _ray.length, _ray.angle);
  }
  const int orbs = _plan.orbCount(_quality);
  // An orb is layered from back to front: a streak if its trail is longer than 1, a faint halo of
  // 1.5 times its size, then a bright core of 0.75 times.
  for (int i = 0; i < orbs; ++i) {
    _plan.orb(i, orbs, _part, u);
    if (!(_part.alpha > 0)) continue;
    const double px = _x + _part.x, py = _y + _part.y;
    if (_part.trail > 1) b.pushStreak(px, py, _palette.colorAt(_part.tone, 0.5 * _part.alpha), _part.trail, _part.angle);
    b.push(px, py, 1.5 * _part.size, _palette.colorAt(_part.tone, 0.25 * _part.alpha));
    b.push(px, py, 0.75 * _part.size, _palette.coreAt(0.7 * _part.tone, 0.9 * _part.alpha), GlowAtlas::kCore);
  }
}

// ---- leap

LeapGlowFx::LeapGlowFx(double fromX, double fromY, double toX, double toY, bool landingOnly, double seed)
    : _plan(fromX, fromY, toX, toY, seed), _landingOnly(landingOnly), _age(landingOnly ? LeapPlan::kFlight : 0) {}

void LeapGlowFx::sparks(const GlowFxContext& ctx, int count, double x, double y, double speed) {
  if (!ctx.particles) return;
  const int n = skillSparkCount(count, ctx.emitScale());
  for (int i = 0; i < n; ++i) ctx.particles->spark(80, GlowPalette::lilac(), speed, x, y, 0.4, 1, nullptr, 24);
}

void LeapGlowFx::update(const GlowFxContext& ctx, double dt) {
  _age += std::isfinite(dt) ? std::max(dt, 0.0) : 0;
  _quality = ctx.level;
  // A landing-only leap starts with its age already at kFlight, so it skips this burst and fires
  // the landing burst on its first update.
  if (!_landingOnly && !_takeoffSparked) {
    _takeoffSparked = true;
    sparks(ctx, 6, _plan.fromX, _plan.fromY + 8, 40);
  }
  if (!_landingSparked && _age >= LeapPlan::kFlight) {
    _landingSparked = true;
    sparks(ctx, 8, _plan.toX, _plan.toY + 8, 60);
  }
}

void LeapGlowFx::collectDark(GlowBatch& b, double) {
  const GlowPalette& pal = GlowPalette::lilac();
  if (!_landingOnly && _age < LeapPlan::kFlight) {
    // s is the height of the hop, 0 at both ends and 1 midway. The shadow shrinks and pales with
    // it: at f 0.5 the radius is 5 and the alpha 0.15.
    const double f = clamp01(_age / LeapPlan::kFlight), s = 4 * f * (1 - f);
    const LeapPoint g = _plan.groundAt(f);
    b.push(g.x, g.y + 8, 8 - 3 * s, pal.smokeColor(0.25 - 0.1 * s));
  }
  // Progress outside 0 to 1 draws no landing shadow. Halfway, the radius is 15.4 and the alpha
  // 0.14.
  const double p = LeapPlan::landingProgress(_age);
  if (p >= 0 && p < 1) b.push(_plan.toX, _plan.toY + 8, 22 * (0.4 + 0.6 * p), pal.smokeColor(0.28 * (1 - p)));
}

// Flight and landing never draw together, as they split at kFlight. The take-off is called
// throughout and fades by its own timing, so it can overlap the flight.
void LeapGlowFx::collectAdditive(GlowBatch& b, double) {
  if (!_landingOnly) takeoff(b);
  if (!_landingOnly && _age < LeapPlan::kFlight) flight(b);
  if (_age >= LeapPlan::kFlight) landing(b);
}

void LeapGlowFx::takeoff(GlowBatch& b) {
  const GlowPalette& pal = GlowPalette::lilac();
  const double x = _plan.fromX, y = _plan.fromY;
  pushFlash(b, pal, x, y, 10, 3.2, LeapPlan::takeoffFlash(_age));
  const auto [r, a] = LeapPlan::takeoffRing(_age);
  // The return leaves out the fan as well, so the fan never outlasts the ring.
  if (!(a > 0)) return;
  b.pushRing(x, y + 8, r, pal.colorAt(0.5, a));
  const double p = clamp01(_age / 0.35), alpha = 0.5 * (1 - p), d = 4 + 12 * p;
  const int n = _quality >= 2 ? 5 : 2;
  for (int i = 0; i < n; ++i) {
    // Angles open round straight up, since y grows downwards. Five streaks stand at -0.9, -0.45,
    // 0, 0.45 and 0.9 radians from it, moving from 4 to 16 units out in 0.35 s.
    const double theta = -std::numbers::pi / 2 + 0.45 * (i - 2);
    b.pushStreak(x + std::cos(theta) * d, y + 8 + std::sin(theta) * d, pal.colorAt(0.3 + 0.1 * i, alpha), 9, theta);
  }
}

void LeapGlowFx::flight(GlowBatch& b) {
  const GlowPalette& pal = GlowPalette::lilac();
  const double f = clamp01(_age / LeapPlan::kFlight);
  const int c = _quality >= 2 ? 8 : _quality == 1 ? 5 : 3;
  // The trail is drawn from its tail to the body, so the brightest copy comes last. Copy k shows
  // where the body was 0.03 * k of the flight earlier.
  for (int k = c - 1; k >= 0; --k) {
    double m = f - 0.03 * k;
    // Copies from before the take-off are left out, so the trail grows from the start point. At f
    // 0.1 the body and three copies show.
    if (m <= 0) continue;
    const LeapPoint at = _plan.bodyAt(std::min(m, 1.0));
    const double tone = 0.2 + 0.6 * k / c, w = 1 - double(k) / c;
    if (k > 0) {
      b.push(at.x, at.y, 0.8 + 3.4 * w, pal.colorAt(tone, 0.2 * w));
    } else {
      b.pushStreak(at.x, at.y, pal.colorAt(0.3, 0.45), 16, _plan.headingAt(f));
      b.push(at.x, at.y, 6, pal.colorAt(0.3, 0.2));
    }
    b.push(at.x, at.y, 0.6 + 2 * w, pal.coreAt(0.6 * tone, 0.8 * w), GlowAtlas::kCore);
  }
  // At quality 0 there are no orbs, and the loop below never asks the plan to space out a count of
  // 0.
  const int orbs = _quality >= 2 ? 3 : _quality == 1 ? 2 : 0;
  const LeapPoint body = _plan.bodyAt(f);
  for (int i = 0; i < orbs; ++i) {
    const LeapPoint o = _plan.orbOffset(i, orbs, f);
    const double tone = 0.15 + 0.3 * i;
    b.push(body.x + o.x, body.y + o.y, 3.2, pal.colorAt(tone, 0.25));
    b.push(body.x + o.x, body.y + o.y, 1.6, pal.coreAt(0.7 * tone, 0.9), GlowAtlas::kCore);
  }
}

void LeapGlowFx::landing(GlowBatch& b) {
  const GlowPalette& pal = GlowPalette::lilac();
  const double x = _plan.toX, y = _plan.toY;
  pushFlash(b, pal, x, y, 11, 3.5, LeapPlan::landingFlash(_age));
  for (int i = 0; i < 2; ++i) {
    const auto [r, a] = LeapPlan::landingRing(i, _age);
    // A ring without alpha is passed over, not returned on, so the other ring and the motes are
    // still drawn.
    if (!(a > 0)) continue;
    b.pushRing(x, y + 8, r, pal.colorAt(0.45 + 0.3 * i, a));
  }
  const int n = _quality >= 2 ? 8 : 4;
  for (int i = 0; i < n; ++i) {
    _plan.landingMote(i, n, _part, _age);
    if (!(_part.alpha > 0)) continue;
    const double qx = x + _part.x, qy = y + 8 + _part.y;
    b.pushStreak(qx, qy, pal.colorAt(_part.tone, 0.5 * _part.alpha), _part.trail, _part.angle);
    b.push(qx, qy, 3, pal.colorAt(_part.tone, 0.22 * _part.alpha));
    b.push(qx, qy, 1.5, pal.coreAt(0.7 * _part.tone, 0.9 * _part.alpha), GlowAtlas::kCore);
  }
}

}  // namespace vorthune
