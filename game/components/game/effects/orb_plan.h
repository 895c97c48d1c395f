#pragma once
// Where the orbs of a status mark or an orbit aura are at a time: shared by
// the canvas versions here and the glow versions of the lighting, so both
// show the same orbs.
#include <cstdint>
#include <optional>
#include <vector>

#include "components/game/effects/glow_port.h"

namespace vorthune {

struct OrbSample {
  double x = 0, y = 0, depth = 1, size = 1, alpha = 1;
  uint32_t color = 0xFFFFFFFF;
};

class OrbPlan {
 public:
  int64_t orbCount() const { return int64_t(_orbs.size()); }
  // All orbs at quality 2 and above, two thirds at 1, half at 0.
  int64_t orbsFor(int64_t quality) const;
  // Orb i, trail step n (0 the head; later steps lag behind), at time t;
  // x and y relative to the anchor centre.
  void sample(int64_t i, int64_t trailStep, OrbSample& out, double t) const;

 protected:
  struct Orb {
    double phase, speed;
  };
  OrbPlan(int64_t count, uint64_t seed, double radius, double lift, double flatten, double orbSize,
          std::vector<uint32_t> colors);
  std::vector<Orb> _orbs;
  double _radius, _lift, _flatten, _size;
  std::vector<uint32_t> _colors;
};

class StatusMarkPlan : public OrbPlan {
 public:
  explicit StatusMarkPlan(StatusMarkStyle style);
};

class OrbitAuraPlan : public OrbPlan {
 public:
  explicit OrbitAuraPlan(OrbitAuraStyle style, std::optional<int64_t> orbs = std::nullopt);
};

}  // namespace vorthune
