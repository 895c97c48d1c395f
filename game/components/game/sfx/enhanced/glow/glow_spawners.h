#pragma once
// The glow engine's side of the door the classic effects knock on: each
// starter asks the mounted lighting layer, builds its glow and hands it over.
#include <string_view>

#include "components/game/effects/glow_port.h"

namespace vorthune {

class EnhancedLightingLayer;

class EnhancedGlowSpawners final : public GlowSpawners {
 public:
  // The one set of starters; it follows whichever layer is mounted.
  static EnhancedGlowSpawners& shared();

  bool lightingLayerExists() const override;
  bool enhancedActive() const override;
  bool blast(engine::e2d::Vector2 point, DamageElement element, double size, std::optional<BlastShape> shape,
             std::optional<double> collapseAt) override;
  GlowPtr trail(std::weak_ptr<engine::e2d::PositionComponent> projectile, DamageElement element, double width,
                const std::vector<uint32_t>& hues) override;
  GlowPtr statusMark(GlowAlive alive, GlowAnchor anchor, StatusMarkStyle style) override;
  GlowPtr orbitAura(GlowAlive alive, GlowAnchor anchor, int64_t orbs, OrbitAuraStyle style,
                    std::function<double()> strength) override;
  GlowPtr impactBurst(ImpactBurstStyle style, double x, double y, std::optional<int64_t> seed) override;

 private:
  static EnhancedLightingLayer* host();
};

}  // namespace vorthune
