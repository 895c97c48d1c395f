#pragma once
// The orbit aura's layout, drawn once, and its orbs sampled by time: shells
// of orbs circling on tilted rings, helices spiralling up round the
// creature, or drops dripping from it, in fourteen looks. Offsets are from
// the anchor (the creature's centre). The canvas aura and its glow sample
// the same plan.
#include <cstdint>
#include <optional>
#include <vector>

#include "components/game/sfx/glow_port.h"
#include "components/game/sfx/orb_plan.h"

namespace vorthune {

class OrbitAuraPlan {
 public:
  explicit OrbitAuraPlan(OrbitAuraStyle style, std::optional<int64_t> orbs = std::nullopt, uint64_t seed = 0);

  OrbitAuraStyle style() const { return _style; }
  int64_t orbCount() const { return _orbs; }
  // All orbs at quality 2 and above, two thirds at 1, half at 0.
  int64_t orbsFor(int64_t quality) const;
  // The highest trail step an orb draws at a quality level: 4, 3, 2, 1.
  static int64_t trailFor(int64_t level) { return level >= 3 ? 4 : level == 2 ? 3 : level == 1 ? 2 : 1; }
  // Orb i at trail step `step` (0 the head; later steps lag behind) at time t.
  void sample(int64_t i, int64_t step, OrbSample& out, double t) const;

  static const std::vector<uint32_t>& hues(OrbitAuraStyle style);
  // The runes the glow lays under the creature at a quality level.
  static int64_t runesFor(OrbitAuraStyle style, int64_t level);
  static uint32_t poolArgb(OrbitAuraStyle style);

 private:
  enum class Motion { shell, helix, drip };
  Motion motion() const;
  OrbitAuraStyle _style;
  int64_t _orbs;
  double _radiusScale = 1, _speedScale = 1, _alpha = 1;
  std::vector<double> _phase, _radius, _speed, _tilt, _height;
};

}  // namespace vorthune
