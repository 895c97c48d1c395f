#pragma once
// Looks that belong to a player's body, painted by its own render step when
// no glow shows them: the cinder aura of axe rage (the unique gear's looks
// are the appearance's, unique_gear_looks.h). Also the rings and stars a
// shielded player leaves at every step.
#include <array>
#include <optional>

#include "components/game/animation/classic_effect.h"
#include "imports/shop_import.h"

namespace vorthune {

struct RageAuraEffect {
  static double intensity(double max, double current);
  static double radiusFor(double max, double current);
  static void paint(engine::gfx::Canvas& canvas, engine::e2d::Vector2 body, double max, double phase, double current);
};

class MagicShieldFootStompEffect : public ClassicEffect {
 public:
  static constexpr double kDuration = 0.38;
  struct Star {
    double angle, distance, size, tint, spin;
  };
  explicit MagicShieldFootStompEffect(engine::e2d::Vector2 point);
  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  const std::array<Star, 6>& stars() const { return _stars; }
  // The same point always rolls the same stars.
  static std::array<Star, 6> rollStars(engine::e2d::Vector2 point);

 private:
  std::array<Star, 6> _stars;
  bool _glowSpawned = false;
};

// A remote player's stomp rule: a mark at each new tile within 2 tiles of
// the last one, at least 0.15 s apart, while its shield is up.
class RemoteStompTracker {
 public:
  // Returns the tile centre to stomp at, if one is due this frame.
  std::optional<engine::e2d::Vector2> step(double dt, engine::e2d::Vector2 position, bool alive, bool onViewedFloor,
                                           bool shieldUp);

 private:
  std::optional<std::pair<int64_t, int64_t>> _tile;
  double _timer = 1e9;
};

}  // namespace vorthune
