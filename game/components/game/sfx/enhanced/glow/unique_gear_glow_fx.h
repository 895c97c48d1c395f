#pragma once
// The standing glow of unique gear, alive while its wearer keeps noting it:
// armour wears violet-and-gold orbs round the body, glyph sparks at the
// feet and a ring wave every 5 s; a weapon a small swarm of red orbs, a
// pulsing core and a crackle every 3 s. Armour's strength and orb count
// follow the number of unique items worn.
#include <array>
#include <functional>

#include "components/game/appearance/unique_gear_glow.h"
#include "components/game/sfx/orb_plan.h"
#include "components/game/sfx/enhanced/glow/handled_glow.h"

namespace vorthune {

class UniqueGearGlowFx : public HandledGlowFx {
 public:
  using Uniques = std::function<std::optional<int64_t>()>;
  UniqueGearGlowFx(GlowAlive alive, GlowAnchor anchor, UniqueGearKind kind, Uniques uniques,
                   std::optional<uint64_t> seed = std::nullopt);
  void update(const GlowFxContext& context, double dt) override;
  void collectDark(GlowBatch& batch, double time) override;
  void collectAdditive(GlowBatch& batch, double time) override;
  // Armour only: the orb count and strength of `n` unique items.
  void setUniques(int64_t n);
  double strength() const { return _strength; }
  const UniqueGearPlan& plan() const { return _plan; }
  double fade() const { return _fade; }
  void sample(int64_t i, int64_t step, OrbSample& out, double t) const;

 protected:
  bool finished() const override { return _stopped || (!_alive() && _fade <= 0.01); }

 private:
  void weapon(GlowBatch& b, double x, double y, double a) const;
  void armor(GlowBatch& b, double x, double y, double a) const;

  UniqueGearKind _kind;
  UniqueGearPlan _plan;
  double _strength = 1;
  GlowAnchor _anchor;
  GlowAlive _alive;
  Uniques _uniques;
  std::array<double, 10> _phase{};
  double _age = 0, _fade = 0;
  int _quality = 3;
  OrbSample _sample;
};

}  // namespace vorthune
