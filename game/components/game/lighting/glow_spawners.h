#pragma once
// The glow engine's side of the door the classic effects knock on: each
// starter asks the mounted lighting layer, builds its glow and hands it over.
#include <memory>
#include <string_view>
#include <vector>

#include "components/game/appearance/unique_gear_glow.h"
#include "components/game/sfx/glow_port.h"

namespace vorthune {

class EnhancedLightingLayer;

class EnhancedGlowSpawners final : public GlowSpawners, public UniqueGearGlowPort {
 public:
  // The one set of starters; it follows whichever layer is mounted.
  static EnhancedGlowSpawners& shared();
  // The mounted layer while its enhanced lighting is on and the unclipped
  // gate is unset, else none: every glow starter asks it first.
  static EnhancedLightingLayer* host();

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
  GlowPtr buffBloom(GlowAnchor anchor, BloomKind kind, const GlowPalette& palette, double duration,
                    bool rainbow) override;
  GlowPtr bolt(GlowAlive alive, const GlowPalette& palette, std::function<BoltProgress(int64_t)> progress,
               const std::vector<std::vector<engine::e2d::Vector2>>& bolts) override;
  // A flash and a spray of sparks where a hop strikes; nothing while the
  // lighting is off or the unclipped gate is set.
  void lightningHop(engine::gfx::Color colour, engine::e2d::Vector2 point) override;
  GlowPtr radialWave(GlowAlive alive, engine::e2d::Vector2 centre, const GlowPalette& palette,
                     std::function<const std::vector<WaveRayView>&()> views) override;
  bool iceShatter(engine::e2d::Vector2 point) override;
  GlowPtr footstepRipple(engine::e2d::Vector2 point) override;
  GlowPtr channel(GlowAlive alive, GlowAnchor source, const GlowPalette& palette, GlowAnchor destination) override;
  GlowPtr runeField(int64_t elements, RuneFieldStyle style, double duration, double radius, engine::e2d::Vector2 centre,
                    double strength) override;
  GlowPtr holyPillar(bool arrival, engine::e2d::Vector2 foot) override;
  GlowPtr revive(GlowAlive alive, GlowAnchor source, GlowAnchor target) override;
  GlowPtr wardChannel(GlowAlive alive, GlowAnchor anchor, std::function<double()> progress) override;
  GlowPtr afterimage(GlowAlive alive, std::weak_ptr<engine::e2d::PositionComponent> target) override;
  GlowPtr startUniqueGearGlow(UniqueGearKind kind, GlowAlive alive, GlowAnchor anchor,
                              std::function<std::optional<int64_t>()> uniques) override;
  GlowPtr cone(engine::e2d::Vector2 origin, const GlowPalette& palette, double dirX, double dirY, double halfAngle,
               double reach) override;
  bool skillBurst(engine::e2d::Vector2 centre, SkillBurstKind kind, double radius) override;
  bool leap(engine::e2d::Vector2 from, engine::e2d::Vector2 to, bool landingOnly) override;

 private:
  // The bursts and leaps started here, kept only to fold echoes of one
  // effect into it: ages run on the layer's light clock, and effects the
  // layer dropped or finished count for nothing.
  struct Started {
    std::weak_ptr<GlowFx> fx;
    const EnhancedLightingLayer* layer = nullptr;
    double startClock = 0;
    double x = 0, y = 0;
    int kind = 0;  // a burst's kind; for a leap, 1 when landing-only
  };
  std::vector<Started> _bursts, _leaps;

};

}  // namespace vorthune
