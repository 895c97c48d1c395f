#pragma once
// The frost arrow's light: a pulsing head with a comet streak and a turning
// star, shedding frost, wisps and sparks along its flight; and the ice
// shatter where it lands (also where a frozen creature is struck): a flash,
// ten rays, two rings, five shards thrown upward and a cold haze.
#include <array>
#include <functional>
#include <optional>

#include "components/game/sfx/enhanced/glow/glow_fx.h"
#include "core/rng.h"
#include "platform/engine2d/vector2.h"

namespace vorthune {

struct GlowPalette;

class IceArrowTrailGlowFx : public GlowFx {
 public:
  static constexpr double kMaxAge = 8;
  using Position = std::function<engine::e2d::Vector2()>;
  IceArrowTrailGlowFx(Position position, std::function<bool()> alive);
  void update(const GlowFxContext& context, double dt) override;
  void collectAdditive(GlowBatch& batch, double time) override;
  double velocityX() const { return _vx; }
  double velocityY() const { return _vy; }

 protected:
  bool finished() const override { return !_alive() || _age >= kMaxAge; }

 private:
  Position _position;
  std::function<bool()> _alive;
  const GlowPalette& _palette;
  double _age = 0;
  double _frostCarry = 0, _wispCarry = 0, _sparkCarry = 0;
  std::optional<double> _lastX, _lastY;
  double _vx = 0, _vy = 0;
};

class IceShatterGlowFx : public GlowFx {
 public:
  static constexpr double kRadius = 14;
  static constexpr double kDuration = 1.15;
  // The newest eight shatters of a crowd are drawn whole. The next 24 keep
  // their flash, core, shards and haze and leave out the rays (40 streaks),
  // the rings and the wide glow, which hold most of a shatter's pixels; the
  // older ones show their core alone.
  static constexpr GlowCrowd kCrowd{8, 24};
  IceShatterGlowFx(double x, double y, std::optional<uint64_t> seed = std::nullopt);
  void update(const GlowFxContext& context, double dt) override;
  void collectAdditive(GlowBatch& batch, double time) override;
  const GlowCrowd* crowd() const override { return &kCrowd; }
  double age() const { return _age; }

 protected:
  bool finished() const override { return _age >= kDuration; }

 private:
  double _x, _y;
  const GlowPalette& _palette;
  Rng _random;
  std::array<double, 10> _rayAngles{}, _rayLengths{};
  std::array<double, 5> _shardAngles{}, _shardLengths{}, _shardOffsets{};
  double _age = 0;
  bool _burstFired = false;
  double _wispCarry = 0;
};

}  // namespace vorthune
