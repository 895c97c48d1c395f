/*
 * Works out where each orb and lane of a breath cone is at a normalised time u, with its size,
 * opacity and tone. The constructor fixes delays, speeds and phases; the sampling methods then
 * read them without changing anything, so samples can be taken in any order.
 */
#include "components/game/sfx/cone_plan.h"

#include <cmath>
#include <numbers>

#include "components/game/sfx/light_math.h"
#include "core/rng.h"

namespace vorthune {

ConePlan::ConePlan(double half, double reach, std::optional<uint64_t> seed) : halfAngle(half), fullReach(reach) {
  // Speed and phase are drawn in turn for each orb; changing that order changes what a given seed
  // looks like.
  Rng rng(seed ? *seed : Rng::unseeded().nextU64());
  for (int i = 0; i < kOrbs; ++i) {
    _delay[size_t(i)] = std::fmod(0.37 * i, 1.0) * 0.3;
    _speed[size_t(i)] = 0.85 + 0.3 * rng.nextDouble();
    _phase[size_t(i)] = 2 * std::numbers::pi * rng.nextDouble();
  }
  for (int i = 0; i < kLanes; ++i) _laneDelay[size_t(i)] = std::fmod(0.61 * i, 1.0) * 0.35;
}

double ConePlan::envelope(double x) { return x < 0.65 ? 1 : clamp01(1 - (x - 0.65) / 0.35); }

double ConePlan::reach(double u) const { return fullReach * glow_ease::easeOut(u / 0.7); }

void ConePlan::orb(int i, int k, ConeSample& s, double u) const {
  // Trail step k shows the orb as it was 0.035 * k earlier, smaller and fainter.
  const double x = u - 0.035 * k;
  const double q = clamp01((x - _delay[size_t(i)]) * _speed[size_t(i)] / 0.7);
  const double w = std::sin(7 * q + _phase[size_t(i)]), side = i % 2 == 0 ? 1 : -1;
  s.distance = fullReach * (0.1 + 0.9 * glow_ease::easeOut(q));
  // Lane centres reach 0.686 of the half angle and the weave adds at most 0.28, so orbs stay
  // inside the cone.
  s.offset = halfAngle * (0.8 * ((i + 0.5) / kOrbs * 2 - 1) + 0.2 * side * w * (0.4 + q));
  const double b = clamp01(std::sin(std::numbers::pi * q));
  s.size = (2.4 + 1.2 * b) * (1 - 0.15 * k);
  s.alpha = b * envelope(x) * (1 - 0.2 * k);
  s.tone = std::fmod(0.5 * i / kOrbs + 0.35 * q + 0.1, 1.0);
}

void ConePlan::lane(int i, ConeSample& s, double u) const {
  const double q = clamp01((u - _laneDelay[size_t(i)]) / 0.55);
  s.distance = fullReach * (0.15 + 0.85 * glow_ease::easeOut(q));
  // The 8 is kLanes - 1: lane 0 lies at -0.9 of the half angle, lane 4 on the axis.
  s.offset = 0.9 * halfAngle * (2.0 * i / 8 - 1);
  const double sn = std::sin(std::numbers::pi * q);
  s.size = 9 + 9 * sn;
  s.alpha = clamp01(sn) * envelope(u);
  s.tone = 0.15 + 0.25 * (i % 3);
}

}  // namespace vorthune
