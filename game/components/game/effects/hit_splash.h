#pragma once
// The small burst of blood that marks a hit: four teardrops and four
// droplets thrown diagonally out of the centre of the creature's first tile
// under a brief red flash, all gone after 0.42 s. A plain value in the
// creature's list, drawn in its local frame right after its body.
#include <array>

#include "platform/gfx/color.h"
#include "platform/gfx/geometry.h"

namespace engine::gfx {
class Canvas;
struct Paint;
}  // namespace engine::gfx

namespace vorthune {

class HitSplashAnimation {
 public:
  static constexpr double kLifetime = 0.42;
  static constexpr double kFlashEnd = 0.28;  // of the progress

  struct Particle {
    double x, y, vx, vy, size;
    bool tear;
  };

  HitSplashAnimation();
  void update(double dt);
  double progress() const;
  void render(engine::gfx::Canvas& canvas) const;
  bool finished() const { return done; }

  // The flash disc's alpha (0..255) at the current progress, none once over.
  int flashAlpha() const;
  const std::array<Particle, 8>& particles() const { return _particles; }

  double elapsed = 0;
  bool done = false;

  static void _drawTear(engine::gfx::Canvas& canvas, engine::gfx::Offset centre, const engine::gfx::Paint& paint,
                        engine::gfx::Offset velocity, double size);
  // Angle a teardrop points at: its flight, or straight up when nearly still.
  static double tearAngle(double vx, double vy);

 private:
  std::array<Particle, 8> _particles;
};

}  // namespace vorthune
