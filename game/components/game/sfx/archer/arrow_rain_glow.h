#pragma once
// The lit rain of arrows: bolts loosed upward from the caster, a marker
// turning round the aimed point, each arrow a falling bolt ending in a
// flash with a small pillar and rays, and a closing burst with three
// pillars. Every landing and the finale burst their particles once.
#include <array>
#include <memory>
#include <vector>

#include "components/game/sfx/archer/arrow_rain_plan.h"
#include "components/game/sfx/enhanced/glow/glow_fx.h"
#include "core/rng.h"
#include "platform/gfx/color.h"

namespace vorthune {

struct GlowPalette;

class ArrowRainGlowFx : public GlowFx {
 public:
  explicit ArrowRainGlowFx(std::shared_ptr<const ArrowRainPlan> plan);
  void update(const GlowFxContext& context, double dt) override;
  void collectAdditive(GlowBatch& batch, double time) override;
  double age() const { return _age; }
  const ArrowRainPlan& plan() const { return *_plan; }

 protected:
  bool finished() const override { return _age >= _plan->lastLanding() + 0.75; }

 private:
  void pushBolt(GlowBatch& batch, double x, double y, double angle, double alpha) const;
  void pushPillar(GlowBatch& batch, double x, double y, double height, double fade, double strength) const;

  std::shared_ptr<const ArrowRainPlan> _plan;
  const GlowPalette& _palette;
  Rng _random;
  std::vector<bool> _landed;
  std::array<double, 12> _finaleAngles{}, _finaleLengths{};
  std::array<double, 6> _impactAngles{}, _impactLengths{};
  double _age = 0;
  bool _finaleFired = false;
  double _wispCarry = 0;
};

}  // namespace vorthune
