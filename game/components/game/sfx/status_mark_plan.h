#pragma once
// Where the orbs and runes of a crowd-control mark are at a time: slowing
// weights falling at the feet, two bands snapping shut round the legs, stars
// circling over the head, a bobbing exclamation over it. Offsets are from
// the creature's centre. The canvas mark and its glow sample the same plan.
#include <array>
#include <cstdint>
#include <vector>

#include "components/game/sfx/glow_port.h"
#include "components/game/sfx/orb_plan.h"

namespace vorthune {

class StatusMarkPlan {
 public:
  explicit StatusMarkPlan(StatusMarkStyle style, uint64_t seed = 0);

  StatusMarkStyle style() const { return _style; }
  int64_t orbCount() const { return _orbs; }
  // All orbs at quality 2 and above, two thirds at 1, half at 0.
  int64_t orbsFor(int64_t quality) const;
  // Snare runes: 24 from quality 2, 10 below; no other style has runes.
  int64_t runesFor(int64_t quality) const;
  void sample(int64_t i, int64_t step, OrbSample& out, double t) const;
  void rune(int64_t i, int64_t n, OrbSample& out, double t) const;
  // Progress 0..1 of the ripple after weight i lands, else -1.
  double landing(int64_t i, double t) const;
  static double bandScale(double t);
  static double bob(double t);
  const std::vector<uint32_t>& hues() const;
  uint32_t darkArgb() const;

 private:
  double period(int64_t i) const { return 1.5 + 0.3 * double(i % 3); }
  StatusMarkStyle _style;
  int64_t _orbs;
  std::vector<double> _phase, _speed;
};

}  // namespace vorthune
