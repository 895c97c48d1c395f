/*
 * Computes orb positions on a flattened circle as a pure function of time, so nothing has to be
 * stepped between frames. The constructor draws each orb's phase and speed from a seeded
 * generator, and sample turns them into position, depth, size, alpha and colour. The two derived
 * plans just feed it the numbers of a style.
 */
#include "components/game/effects/orb_plan.h"

#include <algorithm>
#include <cmath>

#include "core/rng.h"

namespace vorthune {

OrbPlan::OrbPlan(int64_t count, uint64_t seed, double radius, double lift, double flatten, double orbSize,
                 std::vector<uint32_t> colors)
    : _radius(radius), _lift(lift), _flatten(flatten), _size(orbSize), _colors(std::move(colors)) {
  Rng rng(seed);
  // At least one orb exists, so the division by n below is sound.
  const int64_t n = std::clamp<int64_t>(count, 1, 48);
  // Orbs are spaced evenly with up to 0.3 radians of jitter. Braces evaluate left to right, so the
  // phase is drawn before the speed; swapping them changes every arrangement.
  for (int64_t i = 0; i < n; ++i)
    _orbs.push_back({double(i) / double(n) * 2 * M_PI + 0.3 * rng.nextDouble(), 2.2 + 1.2 * rng.nextDouble()});
  // sample takes the index modulo the number of colours, which must therefore not be zero.
  if (_colors.empty()) _colors.push_back(0xFFFFFFFF);
}

int64_t OrbPlan::orbsFor(int64_t quality) const {
  const int64_t n = orbCount();
  if (quality >= 2) return n;
  // Integer division rounds down: 8 orbs give 5 here and 4 below, and a single orb gives 0 in
  // both.
  if (quality == 1) return n * 2 / 3;
  return n / 2;
}

void OrbPlan::sample(int64_t i, int64_t trailStep, OrbSample& out, double t) const {
  // Just alpha is written for a bad index; the other fields keep what the caller had in them.
  if (i < 0 || i >= orbCount()) {
    out.alpha = 0;
    return;
  }
  const Orb& o = _orbs[size_t(i)];
  // A trail step is the same orb 0.045 earlier per step, so the trail follows the head's own path.
  const double a = o.phase + o.speed * (t - 0.045 * double(trailStep));
  out.x = std::cos(a) * _radius;
  out.y = _lift + std::sin(a) * _radius * _flatten;
  // Depth is 1 at the lowest point of the ellipse and 0 at the highest, making orbs in front
  // larger and more opaque.
  out.depth = 0.5 + 0.5 * std::sin(a);
  const double fadeIn = std::clamp(t / 0.2, 0.0, 1.0);
  // Steps 0 to 3 keep both trail factors positive; at step 3 they are 0.34 for size and 0.1 for
  // alpha.
  out.size = _size * (0.8 + 0.3 * out.depth) * (1 - 0.22 * double(trailStep));
  out.alpha = fadeIn * (0.55 + 0.45 * out.depth) * (1 - 0.3 * double(trailStep));
  out.color = _colors[size_t(i) % _colors.size()];
}

namespace {
struct MarkLook {
  int64_t count;
  double radius, lift, flatten, size;
  std::vector<uint32_t> colors;
};
MarkLook markLook(StatusMarkStyle s) {
  switch (s) {
    case StatusMarkStyle::slowWeight: return {4, 5, 2, 0.35, 1.3, {0xFF8FA8C8, 0xFFB8C8E0}};
    case StatusMarkStyle::snareBands: return {6, 6.5, 4, 0.3, 1.1, {0xFF7CB342, 0xFFA8D060}};
    case StatusMarkStyle::stunStars: return {5, 5.5, -10, 0.35, 1.2, {0xFFFFE066, 0xFFFFF8C0}};
    case StatusMarkStyle::tauntMark: return {3, 4, -12, 0.3, 1.4, {0xFFFF5030, 0xFFFFA060}};
  }
  // The empty colour list becomes opaque white in the OrbPlan constructor.
  return {4, 5, -10, 0.35, 1.2, {}};
}
MarkLook auraLook(OrbitAuraStyle s) {
  switch (s) {
    case OrbitAuraStyle::frostShell: return {8, 8, 0, 0.45, 1.2, {0xFFB8F1FF, 0xFF50B4FF}};
    case OrbitAuraStyle::bloodShell:
    case OrbitAuraStyle::bleedDrip: return {6, 7, 0, 0.45, 1.2, {0xFFE84A68, 0xFFB01438}};
    case OrbitAuraStyle::rageVyres: return {6, 8, -2, 0.4, 1.3, {0xFFFF6A14, 0xFFFFC040}};
    case OrbitAuraStyle::stoneShell:
    case OrbitAuraStyle::barkShell: return {7, 8, 1, 0.45, 1.4, {0xFFC8B090, 0xFF968064}};
    case OrbitAuraStyle::breathHelix: return {8, 7, -2, 0.5, 1.1, {0xFFC8E86A, 0xFF7CB342}};
    case OrbitAuraStyle::confusionHelix: return {6, 6, -9, 0.35, 1.1, {0xFFC088E8, 0xFFFFB0D0}};
    default: return {6, 8, 0, 0.45, 1.2, {0xFFFFF8C0, 0xFFFFFFFF}};
  }
}
}  // namespace

// Adding the style to the seed gives each style its own arrangement, the same one each time.
StatusMarkPlan::StatusMarkPlan(StatusMarkStyle s)
    : OrbPlan(markLook(s).count, 0x5A7u + uint64_t(s), markLook(s).radius, markLook(s).lift, markLook(s).flatten,
              markLook(s).size, markLook(s).colors) {}

// A given orb count replaces the style's own but is still clamped to 1..48.
OrbitAuraPlan::OrbitAuraPlan(OrbitAuraStyle s, std::optional<int64_t> orbs)
    : OrbPlan(orbs.value_or(auraLook(s).count), 0x0A7u + uint64_t(s), auraLook(s).radius, auraLook(s).lift,
              auraLook(s).flatten, auraLook(s).size, auraLook(s).colors) {}

}  // namespace vorthune
