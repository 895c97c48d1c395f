#pragma once
// The glow of a field of vines or thorns: a green ring with orbiting dots,
// an opening flourish of pillars and rings, a swaying spire over every
// tile that grows in after its own delay and flares when the owner pulses
// it, dark blots under the spires, an opening spark burst and rising
// wisps. The owner keeps the spots, sets `visible` and pulses them.
#include <memory>
#include <vector>

#include "components/game/sfx/enhanced/glow/handled_glow.h"
#include "core/rng.h"

namespace vorthune {

struct NatureSpot {
  double x = 0, y = 0, phase = 0, delay = 0, pulse = 0;
};

struct NatureFieldLook {
  const GlowPalette* palette = nullptr;  // none: the nature palette
  double heightScale = 1, intensity = 1;
};

class NatureFieldGlowFx : public HandledGlowFx {
 public:
  using Look = NatureFieldLook;
  NatureFieldGlowFx(int64_t size, std::shared_ptr<std::vector<NatureSpot>> spots, double x, double y,
                    double duration, Look look = {}, std::optional<uint64_t> seed = std::nullopt);
  void update(const GlowFxContext& context, double dt) override;
  void collectDark(GlowBatch& batch, double time) override;
  void collectAdditive(GlowBatch& batch, double time) override;
  void setShown(bool shown) override { _visible = shown; }
  double fade() const;
  static size_t strideFor(int level) { return level >= 2 ? 1 : level == 1 ? 2 : 3; }

 protected:
  bool finished() const override { return _stopped || !(_age < _duration); }

 private:
  void pushPillar(GlowBatch& b, double px, double py, double height, double alpha, double weight) const;
  void pushSpire(GlowBatch& b, const NatureSpot& spot, double f) const;

  double _x, _y, _ring;
  std::shared_ptr<std::vector<NatureSpot>> _spots;
  double _duration;
  const GlowPalette& _palette;
  double _heightScale, _intensity;
  Rng _random;
  bool _visible = true, _burstFired = false;
  double _age = 0, _wispCarry = 0;
  int _quality = 3;
};

}  // namespace vorthune
