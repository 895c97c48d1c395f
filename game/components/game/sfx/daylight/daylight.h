#pragma once
// The sun over surface floors and where its light falls: daylight
// strength, elevation and slope from the world clock, the one wind, and the
// placement of sun shafts (under canopy edges and lone trees) and dappled
// shade (below canopy edges) from the floor's tile ids alone. A position
// hash makes every choice repeatable on every client and reload.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/vertices.h"
#include "core/cached_floor_map.h"

namespace vorthune {

struct DaylightTone {
  uint32_t warmArgb = 0xFFFFB048, paleArgb = 0xFFFFF2C8;
  double shaftStrength = 1, moteStrength = 1, grassStrength = 1, dappleStrength = 1;
  static DaylightTone normal() { return {}; }
  static DaylightTone haunted() { return {0xFFC0B890, 0xFFD4E4CC, 0.55, 0.35, 0.6, 0.9}; }
  uint32_t shaftArgb(double elevation) const;
};

struct Wind {
  static constexpr double dirX = 0.8, dirY = 0.6, speed = 2.6, wavelength = 10;
  static double gust(double t);
  // The travelling wave that sways shafts, grass and dapples, -1..1.
  static double wave(double x, double y, double t);
};

struct SunShaft {
  double x = 0, y = 0, shaftWidth = 0, shaftLength = 0, phase = 0;
  // 0..1: full across the middle, widening and fading towards the foot.
  double lightAt(double px, double py, double slope, double sway) const;
};

struct Dapple {
  int64_t tileX = 0, tileY = 0;
  int depth = 1;
  double strength = 1;
  int variant = 0;
};

struct Daylight {
  // From an in-world hour (0..24); non-numbers give night.
  static double strengthAt(double hour);
  static double elevationAt(double hour);
  static double sunSlopeAt(double hour);
  static uint32_t lerpArgb(uint32_t a, uint32_t b, double t);
};

struct DaylightPlacement {
  static constexpr size_t kMaxShafts = 48;
  static constexpr size_t kMaxDapples = 192;

  static bool isCanopyGid(int64_t gid);
  static bool isStandaloneTreeGid(int64_t gid);
  // The plain grass ranges; the biome autotile grasses are not told apart yet.
  static bool isGrassGid(int64_t gid);
  // 0 .. 2^30 - 1, with unsigned 32-bit wraparound.
  static uint32_t hash(int64_t a, int64_t b, int64_t c);

  // Inclusive tile window x0..x1, y0..y1; either layer may be missing.
  static std::vector<SunShaft> placeShafts(const LayerMatrix* items, int64_t x1, int64_t y1, int64_t x0, int64_t y0,
                                           const LayerMatrix* overlay);
  static std::vector<Dapple> placeDapples(int64_t x1, int64_t y1, int64_t x0, int64_t y0, const LayerMatrix* overlay);
};

// Sun shafts (and the cave's crack beams) as one additive mesh: each shaft
// a wide sheet and a brighter core, three rows down (top, 0.3, foot) and
// four columns across with transparent edges. The buffers grow with the
// shaft count and are reused from frame to frame.
class ShaftMesh {
 public:
  // `alpha`(i) and `sway`(i) per shaft; `softTop` makes the top row clear.
  void render(engine::gfx::Canvas& canvas, const std::vector<SunShaft>& shafts,
              const std::function<double(size_t)>& alpha, uint32_t argb, double slope, bool softTop = false,
              const std::function<double(size_t)>& sway = {});
  const engine::gfx::Vertices& vertices() const { return _v; }

 private:
  void ensure(size_t shafts);
  engine::gfx::Vertices _v;
};

}  // namespace vorthune
