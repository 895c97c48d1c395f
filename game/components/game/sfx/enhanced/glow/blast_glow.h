#pragma once
// A glow explosion at one point, ending by itself: a flash, a fireball with
// four wobbling lobes and a shock ring (burst, column), a dark portal that
// opens and snaps shut, a small puff, or rings closing in and a release
// (implode); each with its spray of pooled particles by element.
#include <array>
#include <optional>

#include "components/game/sfx/glow_palette.h"
#include "components/game/sfx/glow_port.h"
#include "components/game/sfx/enhanced/glow/glow_fx.h"

namespace vorthune {

enum class BlastGlowShape { burst, portal, column, puff, implode };

class BlastGlowFx : public GlowFx {
 public:
  // `collapseAt` only shapes a portal (0.9 s when none).
  BlastGlowFx(double x, double y, DamageElement element, double size, BlastGlowShape shape,
              std::optional<double> collapseAt = std::nullopt, uint64_t seed = 0);
  // No shape: a portal for death, else a burst.
  static BlastGlowShape shapeFor(DamageElement element, std::optional<BlastGlowShape> shape);

  void update(const GlowFxContext& context, double dt) override;
  void collectDark(GlowBatch& batch, double time) override;
  void collectAdditive(GlowBatch& batch, double time) override;

  double life() const { return _life; }
  double age() const { return _age; }
  BlastGlowShape shape() const { return _shape; }
  double progress() const;
  double portalOpen() const;
  // (count, gravity, speed) of the opening spark spray.
  struct SparkSpec {
    int64_t count;
    double gravity, speed;
  };
  static SparkSpec sparkSpec(DamageElement element, double size);

 protected:
  bool finished() const override { return _age >= _life; }

 private:
  double rnd() { return _random.nextDouble(); }
  void spawnInitial(const GlowFxContext& context);
  void collectBurst(GlowBatch& b, double t) const;
  void collectPortal(GlowBatch& b, double t) const;
  void collectPuff(GlowBatch& b) const;
  void collectImplode(GlowBatch& b) const;

  double _x, _y, _size;
  const GlowPalette* _palette;
  BlastGlowShape _shape;
  DamageElement _element;
  double _life;
  double _collapseAt;
  Rng _random;
  double _seed;
  std::array<double, 4> _lobeAngle{}, _lobeReach{};
  double _age = 0;
  bool _spawned = false;
  double _smokeAcc = 0, _moteAcc = 0, _flameAcc = 0;
  bool _finaleDone = false;
};

}  // namespace vorthune
