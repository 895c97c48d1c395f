#pragma once
// A short burst at one point ending by itself: a flash, two widening rings,
// a flattened circle of runes, a star (death brand) or an upward fan (trap
// spring) of rays, and a few rising or spiralling motes. The plan draws its
// motes' phases once (from a seed when one is given) and answers every
// sample as a pure function of the time since the start.
#include <array>
#include <optional>

#include "components/game/sfx/glow_port.h"
#include "components/game/sfx/orb_plan.h"
#include "components/game/sfx/orbit_aura_plan.h"
#include "components/game/sfx/enhanced/glow/glow_fx.h"
#include "components/game/sfx/enhanced/glow/handled_glow.h"

namespace vorthune {

// One sample of an orb into sprites: a trail ghost as one core sprite, the
// head as a soft halo and a core; only the sample colour's red, green and
// blue are used.
void pushOrbSample(GlowBatch& batch, const OrbSample& sample, int64_t step, double x, double y, double alphaScale);

class ImpactBurstPlan {
 public:
  static constexpr int kMotes = 7;
  struct Ray {
    double alpha = 0, angle = 0, length = 0;
  };
  ImpactBurstPlan(ImpactBurstStyle style, std::optional<int64_t> seed);
  double duration() const;
  double envelope(double t) const;
  static double flash(double t);
  static double wave(double t);
  static int runesFor(int level) { return level < 2 ? 4 : 8; }
  static int motesFor(int level) { return level >= 2 ? kMotes : level == 1 ? std::max(2, kMotes * 2 / 3) : 2; }
  void rune(int i, int n, OrbSample& s, double t) const;
  Ray ray(int i, int n, double t) const;
  void mote(int i, int step, OrbSample& s, double t) const;
  uint32_t hue(double position) const;

 private:
  ImpactBurstStyle _style;
  std::array<double, kMotes> _phase{}, _delay{};
};

class ImpactBurstGlowFx : public HandledGlowFx {
 public:
  ImpactBurstGlowFx(ImpactBurstStyle style, double x, double y, std::optional<int64_t> seed = std::nullopt);
  void update(const GlowFxContext& context, double dt) override;
  void collectDark(GlowBatch& batch, double time) override;
  void collectAdditive(GlowBatch& batch, double time) override;
  const ImpactBurstPlan& plan() const { return _plan; }
  double age() const { return _age; }

 protected:
  bool finished() const override { return _stopped || _age >= _plan.duration(); }

 private:
  engine::gfx::Color hueColor(double position, double alpha) const;
  ImpactBurstStyle _style;
  ImpactBurstPlan _plan;
  double _x, _y;
  double _age = 0;
  int _quality = 3;
  OrbSample _sample;
};

}  // namespace vorthune
