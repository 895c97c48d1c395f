#pragma once
// A short-lived light at a point: it shrinks to 55 % of its radius and fades
// out over its duration, then removes itself. The creature manager drops
// one made for a floor other than the viewed one.
#include <cstdint>
#include <functional>
#include <memory>

#include "components/game/sfx/creature_effects.h"
#include "components/game/sfx/light_effect.h"

namespace vorthune {

class TransientLight : public FxComponent {
 public:
  TransientLight(uint32_t color, LightSources* sfx, engine::e2d::Vector2 centre, double duration, double radius,
                 bool sparkle = true);
  bool isTransientLight() const override { return true; }
  void onMount() override;
  void onRemove() override;
  void update(double dt) override;
  const std::shared_ptr<LightEffect>& light() const { return _light; }
  bool sparkle() const { return _sparkle; }
  // Where a sparkling light bursts its sparks and leaves its stain: the
  // enhanced lighting defines it (enhanced_lighting_layer.cpp).
  using SpellLightSink = std::function<void(uint32_t colour, double radius, double x, double y)>;
  static SpellLightSink& spellLightSink();

 private:
  uint32_t _color;
  LightSources* _sfx;
  double _duration, _radius;
  bool _sparkle;
  double _age = 0;
  std::shared_ptr<LightEffect> _light;
};

}  // namespace vorthune
