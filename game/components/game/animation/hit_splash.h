#pragma once
// The small burst of blood that marks a hit: four teardrops and four
// droplets thrown diagonally out of the centre of the creature's first tile
// under a brief red flash, all gone after 0.42 s. A plain value in the
// creature's list, drawn in its local frame right after its body.
//
// Splashes that share a state (born in one frame, or stepped by the same
// frame times) share a picture: a bounded cache keeps frames baked at their
// device scale and sub-pixel phase, copied to whole device pixels.
#include <array>
#include <cstdint>

#include "platform/gfx/image.h"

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
  // Draws the splash, from the frame cache when the transform allows.
  void render(engine::gfx::Canvas& canvas) const;
  // Draws every shape of the splash in place (what the cache bakes).
  void paintShapes(engine::gfx::Canvas& canvas) const;
  // The local box the current frame can touch.
  engine::gfx::Rect bounds() const;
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
  friend class HitSplashFrameCache;
};

// Baked splash frames, keyed by everything that changes the picture: the
// splash's state, the device scale and the sub-pixel phase of its origin. A
// state is baked when it is asked for the second time (a splash alone on
// its frame times would never be drawn from it), so an unshared splash costs
// its direct draw and no allocation.
class HitSplashFrameCache {
 public:
  static constexpr size_t kCapacity = 64;
  static HitSplashFrameCache& instance();

  // Draws `s` from a baked frame (true) or asks the caller to draw it
  // directly (false). The transform must scale and translate only.
  bool draw(engine::gfx::Canvas& canvas, const HitSplashAnimation& s);
  int64_t bakes() const { return _bakes; }
  void clear();

 private:
  struct Key {
    double elapsed, scaleX, scaleY, phaseX, phaseY;
    std::array<HitSplashAnimation::Particle, 8> particles;
    bool operator==(const Key& o) const;
  };
  struct Slot {
    Key key{};
    uint64_t hash = 0;
    uint64_t lastUse = 0;  // 0: empty
    engine::gfx::Image image;  // none until the key is asked for again
    int left = 0, top = 0;     // device offset of the image from the whole-pixel origin
  };
  std::array<Slot, kCapacity> _slots;
  uint64_t _clock = 0;
  int64_t _bakes = 0;
};

}  // namespace vorthune
