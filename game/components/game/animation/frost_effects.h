#pragma once
// The ice element in the world: crystals circling a frozen creature while
// its freeze lasts (one set per creature), a shower of hail where a
// hailstorm lands, and the shards of a freeze broken by a hit.
#include <array>
#include <memory>
#include <vector>

#include "components/game/animation/baked_part.h"
#include "components/game/animation/classic_effect.h"
#include "components/game/animation/creature_aura.h"

namespace vorthune {

class FrostAuraEffect : public CreatureAuraEffect {
 public:
  struct Flake {
    double angle, radius, speed, size, phase;
  };
  // `seconds` is clamped to 0.1..30 (a relayed status may carry anything).
  FrostAuraEffect(std::shared_ptr<Creature> target, double seconds);

  void render(engine::gfx::Canvas& canvas) override;

  const std::array<Flake, 7>& flakes() const { return _flakes; }
  // The running aura of a creature, if one is registered.
  static std::shared_ptr<FrostAuraEffect> runningOn(const Creature& c);
  // The crystal pattern of a creature: stable within a run.
  static std::array<Flake, 7> rollFlakes(uint64_t identity);

 private:
  // Frozen, or stunned: either holds the crystals.
  bool statusHolds(const Creature& c) const override;
  engine::e2d::Vector2 placeOver(const Creature& c) const override;
  void animate(double dt) override;
  std::array<Flake, 7> _flakes;
  FxBakedPart _base;
};

class HailstormBurstEffect : public ClassicEffect {
 public:
  static constexpr double kDuration = 0.85;
  struct Hail {
    double x, y, speed, length, delay;
  };
  // `tiles` is the spell's radius, clamped to 0..12.
  HailstormBurstEffect(int64_t tiles, engine::e2d::Vector2 point);

  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  const std::vector<Hail>& hail() const { return _hail; }
  int64_t tiles() const { return _tiles; }

 private:
  int64_t _tiles;
  std::vector<Hail> _hail;
};

class IceShatterBurst : public ClassicEffect {
 public:
  static constexpr double kDuration = 0.45;
  struct Shard {
    double x, y, vx, vy, size, angle;
  };
  explicit IceShatterBurst(engine::e2d::Vector2 point);

  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  bool glowHandedOver() const { return _handedOver; }
  const std::array<Shard, 16>& shards() const { return _shards; }

 private:
  std::array<Shard, 16> _shards;
  bool _handedOver = false;
};

}  // namespace vorthune
