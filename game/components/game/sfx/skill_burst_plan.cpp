/*
 * Computes where the parts of a skill burst or a leap are and how they look at a given moment,
 * without drawing anything or keeping state between calls. The burst methods take t as the
 * progress of the burst from 0 to 1, pick a curve by kind and write into the part the caller
 * passes; the leap methods take either the flight progress f or an age. An alpha of 0 means the
 * part is not to be drawn, and its position and other fields may then hold old values. The same
 * seed, index and moment give the same result, so frames can be skipped freely. Smaller y is
 * higher up.
 */
#include "components/game/sfx/skill_burst_plan.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/game/sfx/light_math.h"

namespace vorthune {

namespace {
constexpr double kTau = 2 * std::numbers::pi;

// Fast at first, then slowing: 0.5 gives 0.75, where easeIn gives 0.25.
double easeOut(double c) {
  c = clamp01(c);
  return 1 - (1 - c) * (1 - c);
}
double easeIn(double c) {
  c = clamp01(c);
  return c * c;
}
// Using floor keeps the result from going negative: -0.25 gives 0.75.
double frac(double v) { return v - std::floor(v); }
// Local progress of a part that runs from `start` to `end` of the burst.
double window(double t, double start, double end) { return end > start ? clamp01((t - start) / (end - start)) : 0; }
}  // namespace

double SkillBurstPlan::duration() const {
  switch (_kind) {
    case SkillBurstKind::challenge: return 0.85;
    case SkillBurstKind::pull: return 0.7;
    case SkillBurstKind::push: return 0.6;
    case SkillBurstKind::slam: return 0.75;
    case SkillBurstKind::slamWindup: return 0.28;
  }
  // Reached just for a value outside the enum, as the switch covers the named kinds.
  return 0.6;
}

int SkillBurstPlan::orbCount(int quality) const {
  const int base = _kind == SkillBurstKind::pull || _kind == SkillBurstKind::push ? 12
                   : _kind == SkillBurstKind::slamWindup                          ? 6
                                                                                  : 10;
  if (quality >= 2) return base;
  // The bases 12, 10 and 6 become 7, 6 and 4, so a windup has 4 orbs at quality 1 and below.
  if (quality == 1) return int(std::llround(base * 0.6));
  return 4;
}

int SkillBurstPlan::rayCount(int quality) const {
  if (_kind != SkillBurstKind::challenge) return 0;
  return quality >= 2 ? 12 : quality == 1 ? 6 : 0;
}

int SkillBurstPlan::ringCount() const {
  return _kind == SkillBurstKind::challenge ? 3 : _kind == SkillBurstKind::slamWindup ? 1 : 2;
}

void SkillBurstPlan::orb(int i, int n, SkillPart& p, double t) const {
  // Cleared first, so that both early returns leave the orb hidden.
  p.alpha = 0;
  p.trail = 0;
  if (n <= 0) return;
  // Neighbours turn in opposite directions (s), and groups of three start staggered by 0, 0.07 and
  // 0.14 (d).
  const double R = _radius, s = i % 2 == 0 ? 1 : -1, d = (i % 3) * 0.07;
  const double a = _seed + kTau * i / n + (i % 2 ? 0.14 : 0);
  // Larger bursts get larger orbs: a radius of 160 doubles them, and from 240 on the factor stays
  // at 2.5. A windup has a fixed reach of 16, so it does not scale.
  const double k = _kind == SkillBurstKind::slamWindup ? 1 : 1 + std::min(R, 240.0) / 160;
  double m;
  switch (_kind) {
    // Orb 1 has d = 0.07, so at t = 0.51 it is at 0.44 / 0.88 = 0.5 of its own run and sits at 0.7
    // R.
    case SkillBurstKind::challenge: m = window(t, d, 0.95); break;
    case SkillBurstKind::pull: m = window(t, 0.6 * d, 0.86); break;
    case SkillBurstKind::push: m = window(t, 0.5 * d, 1); break;
    case SkillBurstKind::slam: m = window(t, 0.4 * d, 1); break;
    default: m = clamp01(t); break;
  }
  if (m <= 0 || m >= 1) return;
  double phi = a, r = 0, yf = 1;
  switch (_kind) {
    case SkillBurstKind::challenge:
      phi = a + 0.9 * s * m;
      r = R * (0.1 + 0.8 * easeOut(m));
      p.size = 2.6;
      p.alpha = 0.9 * std::pow(std::sin(std::numbers::pi * m), 0.7);
      p.tone = frac(0.7 * i / n + 0.25 * m);
      p.angle = phi + 0.35 * s;
      p.trail = 11 * (1 - 0.5 * m);
      break;
    case SkillBurstKind::pull:
      phi = a + 2.6 * s * m;
      r = 0.95 * R * (1 - easeIn(m));
      p.size = 2.2 + m;
      // Rises over the first fifth and holds until late: at m = 0.8 the last factor is still about
      // 0.83.
      p.alpha = 0.9 * std::min(5 * m, 1.0) * (1 - std::pow(m, 8));
      p.tone = frac(0.7 * i / n + 0.3 * m);
      // Faces the centre, tilted by 0.6 towards the side it is turning to, which follows the
      // inward spiral.
      p.angle = phi + std::numbers::pi - 0.6 * s;
      p.trail = 14 * (0.4 + 0.6 * m);
      break;
    case SkillBurstKind::push:
      phi = a + 0.1 * s * m;
      r = R * (0.12 + 0.88 * easeOut(m));
      p.size = 2.3;
      p.alpha = 0.9 * std::min(8 * m, 1.0) * std::pow(1 - m, 0.8);
      p.tone = frac(0.6 * i / n + 0.2 * m);
      p.angle = phi;
      p.trail = 16 * (1 - 0.4 * m);
      break;
    case SkillBurstKind::slam:
      r = 0.85 * R * easeOut(m);
      yf = 0.6;
      p.size = i % 2 == 0 ? 1.8 : 2.6;
      p.alpha = 0.85 * std::sin(std::numbers::pi * m);
      p.tone = 0.45 + 0.4 * frac(0.37 * i);
      p.angle = phi;
      p.trail = 5;
      break;
    case SkillBurstKind::slamWindup:
      phi = a + 2 * s * m;
      r = 16 * (1 - easeIn(m));
      yf = 0.6;
      p.size = 1.8;
      // Has no fade-out: the orb stays at 0.8 until m reaches 1, where the return above hides it.
      p.alpha = 0.8 * std::min(3 * m, 1.0);
      p.tone = 0.4 + 0.4 * frac(0.31 * i);
      p.angle = phi + std::numbers::pi;
      p.trail = 6 * (1 - m);
      break;
  }
  p.x = std::cos(phi) * r;
  p.y = std::sin(phi) * r * yf;
  // The debris of a slam rises and falls back.
  if (_kind == SkillBurstKind::slam) p.y -= 4 * std::min(0.25 * R, 14.0) * m * (1 - m);
  p.size *= k;
  p.trail *= k;
}

void SkillBurstPlan::ring(int i, SkillRing& g, double t) const {
  g.alpha = 0;
  const double R = _radius;
  double e;
  switch (_kind) {
    // Later rings start later but end together. Ring 1 at t = 0.57 is at 0.43 / 0.86 = 0.5, which
    // gives a radius of 0.75 R and an alpha of 0.22.
    case SkillBurstKind::challenge: e = window(t, 0.14 * i, 1); break;
    case SkillBurstKind::pull: e = window(t, 0.15 * i, 0.88); break;
    case SkillBurstKind::push: e = window(t, 0.1 * i, 1); break;
    case SkillBurstKind::slam: e = window(t, 0.1 * i, i == 0 ? 0.6 : 0.85); break;
    default: e = clamp01(t); break;
  }
  if (e <= 0 || e >= 1) return;
  switch (_kind) {
    case SkillBurstKind::challenge: {
      static constexpr double tones[] = {0.4, 0.6, 0.8};
      g.radius = R * easeOut(e);
      g.alpha = 0.55 * (1 - e) * (i == 1 || i == 2 ? 0.8 : 1);
      // Adding 3 keeps the index within 0..2 for a negative i as well: -1 picks the last tone.
      g.tone = tones[((i % 3) + 3) % 3];
      break;
    }
    case SkillBurstKind::pull:
      g.radius = R * (1 - easeIn(e)) * (i == 1 ? 0.7 : 1);
      g.alpha = 0.5 * std::min(4 * e, 1.0) * (1 - std::pow(e, 4));
      g.tone = i == 0 ? 0.3 : 0.55;
      break;
    case SkillBurstKind::push:
      g.radius = R * easeOut(e);
      g.alpha = 0.65 * (1 - e) * (i == 1 ? 0.7 : 1);
      g.tone = i == 0 ? 0.45 : 0.65;
      break;
    case SkillBurstKind::slam:
      g.radius = R * easeOut(e);
      g.alpha = (i == 0 ? 0.7 : 0.4) * (1 - e);
      g.tone = i == 0 ? 0.5 : 0.7;
      break;
    case SkillBurstKind::slamWindup:
      g.radius = 14 * (1 - easeIn(e));
      g.alpha = 0.5 * e;
      g.tone = 0.35;
      break;
  }
}

// Runes ride on a ring, so the ring is worked out first and supplies radius and tone; a hidden
// ring hides its runes.
void SkillBurstPlan::rune(int ringIndex, int j, int n, SkillRune& r, double t) const {
  SkillRing g;
  ring(ringIndex, g, t);
  r.alpha = 0;
  if (!(g.alpha > 0) || n <= 0) return;
  // The runes of rings 0 and 1 turn in opposite directions.
  const double phi = _seed + kTau * j / n + 2.4 * t * (ringIndex % 2 ? -1 : 1);
  r.x = std::cos(phi) * g.radius;
  r.y = std::sin(phi) * g.radius;
  r.tone = g.tone;
  // The flicker runs between 0.1 and 1, shifted by 1.7 per rune so they do not blink together. A
  // ring alpha of 0.4 gives runes between 0.06 and 0.6.
  r.alpha = std::min(1.5 * g.alpha, 1.0) * (0.55 + 0.45 * std::sin(16 * t + 1.7 * j));
}

// Expects t within 0..1, because the fade is not clamped and turns negative past 1. Odd rays are
// shorter, and the length stops growing at a radius of 110.
void SkillBurstPlan::ray(int i, int n, SkillRay& r, double t) const {
  r.alpha = 0;
  if (_kind != SkillBurstKind::challenge || n <= 0) return;
  const double phi = _seed + kTau * i / n + 0.8 * t, d = _radius * (0.15 + 0.7 * easeOut(t));
  r.x = std::cos(phi) * d;
  r.y = std::sin(phi) * d;
  r.angle = phi;
  r.length = std::min(0.4 * _radius, 44.0) * (i % 2 ? 0.6 : 1);
  r.tone = i % 2 ? 0.55 : 0.2;
  r.alpha = 0.5 * (1 - t) * (0.6 + 0.4 * std::sin(20 * t + i));
}

double SkillBurstPlan::pulse(double t) const {
  if (_kind != SkillBurstKind::challenge) return 0;
  return clamp01(1 - t) * (0.55 + 0.45 * std::sin(22 * t));
}

double SkillBurstPlan::flash(double t) const {
  switch (_kind) {
    case SkillBurstKind::challenge: return clamp01(1 - t / 0.18);
    // A pull flashes at its end: a peak at 0.88, when its rings finish closing, falling to 0 at
    // 0.78 and 0.98.
    case SkillBurstKind::pull: return clamp01(1 - std::abs(t - 0.88) / 0.1);
    case SkillBurstKind::push: return clamp01(1 - t / 0.14);
    case SkillBurstKind::slam: return clamp01(1 - t / 0.16);
    case SkillBurstKind::slamWindup: return 0;
  }
  return 0;
}

// Gives a size and a strength. A pull and a windup gain strength with t, the others lose it.
std::pair<double, double> SkillBurstPlan::pool(double t) const {
  const double R = _radius;
  switch (_kind) {
    case SkillBurstKind::challenge: return {std::min(0.4 * R, 36.0), 0.22 * (1 - t)};
    case SkillBurstKind::pull: return {std::min(0.5 * R, 36.0) * (0.4 + 0.6 * t), 0.28 * t};
    case SkillBurstKind::push: return {std::min(0.4 * R, 30.0), 0.2 * (1 - t)};
    // easeOut clamps its input, so the size reaches 0.6 R at t = 0.5 and then stays.
    case SkillBurstKind::slam: return {0.6 * R * easeOut(2 * t), 0.3 * (1 - t)};
    case SkillBurstKind::slamWindup: return {10, 0.2 * t};
  }
  return {0, 0};
}

// ---- leap

LeapPoint LeapPlan::groundAt(double f) const {
  f = clamp01(f);
  return {fromX + (toX - fromX) * f, fromY + (toY - fromY) * f};
}

LeapPoint LeapPlan::bodyAt(double f) const {
  // groundAt clamps too, but the arc below uses f itself: at f = 1.2 it would put the body 0.96
  // kPeak below the landing point.
  f = clamp01(f);
  LeapPoint p = groundAt(f);
  p.y -= 4 * kPeak * f * (1 - f);
  return p;
}

double LeapPlan::headingAt(double f) const {
  // Takes the direction between two nearby points of the arc. At either end one of them is
  // clamped, so the slope is then measured from one side.
  const LeapPoint a = bodyAt(f - 0.02), b = bodyAt(f + 0.02);
  // Happens at the top of a leap on the spot, where both points coincide; it then faces straight
  // up instead of taking the angle of a zero vector.
  if (a.x == b.x && a.y == b.y) return -std::numbers::pi / 2;
  return std::atan2(b.y - a.y, b.x - a.x);
}

LeapPoint LeapPlan::orbOffset(int i, int n, double f) const {
  // Treating n as at least 1 avoids a division by zero. The orbs circle in alternate directions,
  // at a radius that swings between 3 and 7.
  const double phi = seed + kTau * i / std::max(n, 1) + (i % 2 ? -16 : 16) * f, r = 5 + 2 * std::sin(9 * f + i);
  return {std::cos(phi) * r, 0.7 * std::sin(phi) * r};
}

double LeapPlan::takeoffFlash(double age) { return clamp01(1 - age / 0.16); }

std::pair<double, double> LeapPlan::takeoffRing(double age) {
  const double p = clamp01(age / 0.35);
  return {4 + 18 * easeOut(p), p >= 1 ? 0 : 0.55 * (1 - p)};
}

// -1 marks the flight, so 0 can mean the moment of touching down.
double LeapPlan::landingProgress(double age) { return age < kFlight ? -1 : clamp01((age - kFlight) / 0.5); }

// Gives 1, not 0, at ages before the landing, so it has meaning just from kFlight on.
double LeapPlan::landingFlash(double age) { return clamp01(1 - (age - kFlight) / 0.16); }

std::pair<double, double> LeapPlan::landingRing(int i, double age) {
  const double p = landingProgress(age);
  if (p < 0) return {0, 0};
  // Ring 1 at p = 0.57 has c = 0.5, which gives a radius of 16.8 and an alpha of 0.2.
  const double c = clamp01((p - 0.14 * i) / (1 - 0.14 * i));
  if (!(c > 0 && c < 1)) return {0, 0};
  return {32 * easeOut(c) * (i == 1 ? 0.7 : 1), (i == 0 ? 0.65 : 0.4) * (1 - c)};
}

void LeapPlan::landingMote(int i, int n, SkillPart& p, double age) const {
  p.alpha = 0;
  const double q = landingProgress(age);
  if (q <= 0 || q >= 1 || n <= 0) return;
  const double phi = seed + kTau * i / n, d = 26 * easeOut(q) * (0.7 + 0.3 * frac(0.41 * i));
  p.x = std::cos(phi) * d;
  // The flattened circle lies on the ground; the second term lifts the mote by up to 10 at q = 0.5
  // and brings it back down.
  p.y = 0.6 * std::sin(phi) * d - 40 * q * (1 - q);
  p.size = 2;
  p.alpha = 0.85 * std::sin(std::numbers::pi * q);
  p.tone = 0.2 + 0.5 * frac(0.37 * i);
  p.angle = phi;
  p.trail = 7 * (1 - q);
}

}  // namespace vorthune
