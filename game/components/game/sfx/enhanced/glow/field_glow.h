#pragma once
// The lasting glow over a round spell field while it lies: a burning ring
// of flames, a swirling dark portal or a frozen patch. Its owner reports the
// centre and strength every frame, hides it off the viewed floor and stops
// it when it goes.
#include <functional>

#include "components/game/sfx/glow_palette.h"
#include "components/game/sfx/glow_port.h"
#include "components/game/sfx/enhanced/glow/glow_fx.h"
#include "components/game/sfx/enhanced/glow/handled_glow.h"

namespace vorthune {

enum class FieldStyle { fire, portal, frost };

class FieldGlowFx : public HandledGlowFx {
 public:
  using Centre = std::function<engine::e2d::Vector2()>;
  using Strength = std::function<double()>;
  // `radius` in tiles.
  FieldGlowFx(Centre centre, Strength opacity, const GlowPalette& palette, FieldStyle style, double radius,
              double intensity = 1, uint64_t seed = 0);

  void update(const GlowFxContext& context, double dt) override;
  void collectDark(GlowBatch& batch, double time) override;
  void collectAdditive(GlowBatch& batch, double time) override;
  void setShown(bool shown) override { visible = shown; }
  double strength() const;

  bool visible = true;

 protected:
  bool finished() const override { return _stopped; }

 private:
  double rnd() { return _random.nextDouble(); }
  void collectSwirl(GlowBatch& b, double cx, double cy, double R, double t, double s) const;

  Centre _centre;
  Strength _opacity;
  const GlowPalette* _palette;
  FieldStyle _style;
  double _radius, _intensity;
  Rng _random;
  double _seed;
  double _emitA = 0, _emitB = 0, _emitC = 0;
};

}  // namespace vorthune
