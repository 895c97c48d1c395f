#pragma once
// The common look of a spell impact at a point: two soft discs, a core disc
// and a thin ring growing out of the point, and sparks thrown outward, all
// fading within a fraction of a second; the implode form shrinks into the
// point and draws its sparks inward. With the enhanced lighting on a blast
// glow takes the look at mount and the burst paints nothing.
#include <vector>

#include "components/game/animation/classic_effect.h"
#include "platform/gfx/path.h"

namespace vorthune {

// The element whose glow palette suits a tint, by the tint's hue,
// saturation and value.
DamageElement damageElementForTint(engine::gfx::Color color);

class SpellBurstEffect : public ClassicEffect {
 public:
  struct Spark {
    double angle, speed, size, startDistance, offsetX, offsetY;
    double cosAngle, sinAngle;  // the angle's, kept: every frame moves every spark along it
  };

  SpellBurstEffect(engine::gfx::Color color, engine::gfx::Color coreColor, engine::e2d::Vector2 point, double duration,
                   double radius, bool implode = false, int sparkCount = 14);

  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;

  double radius() const { return _radius; }
  double duration() const { return _duration; }
  bool implode() const { return _implode; }
  bool glowStarted() const { return _glowStarted; }
  const std::vector<Spark>& sparks() const { return _sparks; }
  // The base spark speed of a radius: at least 40 px/s.
  static double baseSpeedFor(double radius) { return radius * 1.6 > 40 ? radius * 1.6 : 40; }
  // The ring radius at life fraction t.
  double ringRadiusAt(double t) const;

 private:
  engine::gfx::Color _color, _coreColor;
  double _duration, _radius;
  bool _implode;
  std::vector<Spark> _sparks;
  bool _glowStarted = false;
};

}  // namespace vorthune
