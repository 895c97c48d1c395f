#pragma once
// Where and when every arrow of one rain of arrows lands, fixed once per
// cast before anything is drawn: arrows on the struck creatures first (at
// most eight), then filler arrows spread by a golden-ratio walk over a fan
// of +-50.6 degrees round the aim, the nearer ones landing first. The glow
// and the classic volley both read the same plan every frame.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vorthune {

struct ArrowRainDrop {
  double x = 0, y = 0;
  double landAt = 0;  // seconds from the cast
  double lean = 0;    // sideways slant, -0.12..0.12
  bool onTarget = false;
};

class ArrowRainPlan {
 public:
  static constexpr size_t kMaxTargets = 8;
  static constexpr size_t kMaxArrows = 22;
  static constexpr double kHalfFan = 0.8831366015091308;  // 50.6 degrees

  // `level` is the lighting's quality 0..3 (2 when there is no lighting);
  // `radius` the rain's reach in pixels (at least 16 is used). The draws
  // come from a fresh source unless a seed is given.
  static ArrowRainPlan build(int level, const std::vector<std::pair<double, double>>& targets, double aimX,
                             double aimY, double originX, double originY, double radius,
                             std::optional<uint64_t> seed = std::nullopt);
  static int fillersFor(int level);

  double originX = 0, originY = 0, aimX = 0, aimY = 0;
  const std::vector<ArrowRainDrop>& arrows() const { return _arrows; }
  double lastLanding() const { return _arrows.empty() ? 0.34 : _arrows.back().landAt; }
  double finaleAt() const { return lastLanding() + 0.03; }
  double duration() const { return lastLanding() + 0.75; }

 private:
  std::vector<ArrowRainDrop> _arrows;
};

}  // namespace vorthune
