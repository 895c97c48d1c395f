#pragma once
// The glowing form of an orbit aura: the plan's orbs round a moving
// creature, a flattened ring of runes under it for some looks, and a dark
// underlay. It fades in over 0.25 s while `alive` holds and out over a
// third of a second once it fails; `strength` dims it live. Auras of one
// look share a crowd's budget (a hailstorm freezes a whole pack): the
// newest eight draw whole, the next 24 their orbs' heads and pools with
// the few runes of the low quality, the rest the head of their first orb.
#include <functional>
#include <optional>

#include "components/game/sfx/glow_port.h"
#include "components/game/sfx/enhanced/glow/glow_fx.h"
#include "components/game/sfx/enhanced/glow/handled_glow.h"
#include "components/game/sfx/orbit_aura_plan.h"

namespace vorthune {

class OrbitAuraGlowFx : public HandledGlowFx {
 public:
  OrbitAuraGlowFx(GlowAlive alive, GlowAnchor anchor, OrbitAuraStyle style, std::optional<int64_t> orbs = std::nullopt,
                  std::function<double()> strength = {}, uint64_t seed = 0);
  void update(const GlowFxContext& context, double dt) override;
  void collectDark(GlowBatch& batch, double time) override;
  void collectAdditive(GlowBatch& batch, double time) override;
  const GlowCrowd* crowd() const override;
  static constexpr GlowCrowd kCrowd{8, 24};
  double fade() const { return _fade; }
  const OrbitAuraPlan& plan() const { return _plan; }

 protected:
  bool finished() const override { return _stopped || (!isAlive() && _fade <= 0); }

 private:
  bool isAlive() const { return _alive && _alive(); }
  double strength() const;
  OrbitAuraStyle _style;
  OrbitAuraPlan _plan;
  std::function<double()> _strength;
  GlowAnchor _anchor;
  GlowAlive _alive;
  double _age = 0, _fade = 0;
  int _quality = 3;
  OrbSample _sample;
};

}  // namespace vorthune
