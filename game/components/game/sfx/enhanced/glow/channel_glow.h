#pragma once
// Two small glows: the violet-blue ripple under a magic-shield stomp (two
// widening rings, two sparks spiralling up, 0.4 s), and the life drain's
// stream of homing motes from the drained victim into the caster while
// the drain runs.
#include <functional>

#include "components/game/sfx/enhanced/glow/handled_glow.h"
#include "core/rng.h"

namespace vorthune {

class FootstepRippleGlowFx : public HandledGlowFx {
 public:
  static constexpr double kDuration = 0.4;
  FootstepRippleGlowFx(double x, double y);
  void update(const GlowFxContext&, double dt) override { _age += dt; }
  void collectAdditive(GlowBatch& batch, double time) override;
  double phase() const { return _phase; }

 protected:
  bool finished() const override { return _stopped || _age >= kDuration; }

 private:
  double _x, _y, _phase;
  double _age = 0;
};

class ChannelGlowFx : public HandledGlowFx {
 public:
  static constexpr double kRate = 14;  // motes a second
  ChannelGlowFx(GlowAlive alive, GlowAnchor source, GlowAnchor target, const GlowPalette& palette,
                std::optional<uint64_t> seed = std::nullopt);
  void update(const GlowFxContext& context, double dt) override;
  void collectAdditive(GlowBatch& batch, double time) override;

 protected:
  bool finished() const override { return _stopped || !_alive(); }

 private:
  GlowAlive _alive;
  GlowAnchor _source, _target;
  const GlowPalette& _palette;
  Rng _random;
  double _carry = 0, _age = 0;
};

}  // namespace vorthune
