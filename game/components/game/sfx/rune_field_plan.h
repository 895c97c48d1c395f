#pragma once
// The rune circle under a spell field or pad: where rune i and mote i are
// at a time, by look (wall motes rising, trap motes circling up, gate motes
// spiralling in, portal motes swirling out, hail stones falling onto a
// sunflower spiral). Mote phases are drawn once; every query is pure.
#include <cstdint>
#include <optional>
#include <vector>

#include "components/game/sfx/glow_port.h"
#include "components/game/sfx/orb_plan.h"

namespace vorthune {

class RuneFieldPlan {
 public:
  static constexpr int64_t kMaxMotes = 48;
  RuneFieldPlan(RuneFieldStyle style, int64_t motes, double size, std::optional<uint64_t> seed = std::nullopt);
  RuneFieldStyle style() const { return _style; }
  double size() const { return _size; }
  int64_t motes() const { return _motes; }
  int64_t runesFor(int level) const;
  int64_t motesFor(int level) const;
  static double hailDelay(int64_t i);
  static double glint(double t);
  void rune(int64_t i, int64_t n, OrbSample& s, double t) const;
  void sample(int64_t i, int64_t step, OrbSample& s, double t) const;
  // The hail stone's landing spot, offset from the centre.
  void hailSpot(int64_t i, double& x, double& y) const;
  uint32_t hue(double position) const;

 private:
  RuneFieldStyle _style;
  double _size;
  int64_t _motes;
  std::vector<double> _phase;
};

}  // namespace vorthune
