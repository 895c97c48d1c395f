/*
 * Declares the water passes and holds the templates that time the highlights. A tile hash fixes
 * the period and offset of each slot, the cycle number picks the pixel, and the place within the
 * cycle gives the brightness, so no highlight is stored between frames. The wobble does keep
 * state, as its draw reads what collect left behind.
 */
#pragma once
// The finish of the map's water: the sea beyond the map's edge, reflections
// of bodies standing by water, the wobble of thin surface bands and the
// glints and sparkles. Patterns are pure functions of tile coordinates and
// the map clock, so every client shows the same water.
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "components/game/map/map_layer.h"
#include "components/game/sfx/rect_batch.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"

namespace vorthune {

class TileSet;

// A drawable body that water mirrors (actors implement it).
class ReflectableBody {
 public:
  virtual ~ReflectableBody() = default;
  virtual engine::gfx::Offset bodyPosition() const = 0;  // top-left, world pixels
  virtual engine::gfx::Size bodySize() const = 0;        // component size
  // May exceed the width in bodySize; the surplus then extends to the left. A width or height of
  // zero or less means no reflection.
  virtual double bodyWidth() const = 0;
  virtual double bodyHeight() const = 0;
  virtual void renderBody(engine::gfx::Canvas& canvas) const = 0;  // in its own coordinates
};

// seaGid has already passed its result through interiorGid, so render can tile it beyond the map
// as it is.
struct OffMapWater {
  static std::optional<int64_t> seaGid(const LayerMatrix* water, int64_t width, int64_t height);
  static int64_t interiorGid(int64_t gid);
  // View tile range x0..x1, y0..y1 (exclusive ends, not clamped).
  static int64_t render(engine::gfx::Canvas& canvas, int64_t seaGid, int64_t width, int64_t height, int64_t x0,
                        int64_t y0, int64_t x1, int64_t y1, double zoom, const TileSet& tiles, int64_t waterFrame);
};

struct WaterReflections {
  static int64_t render(engine::gfx::Canvas& canvas, const std::vector<const ReflectableBody*>& bodies,
                        const LayerMatrix* water);
  // The clip cells of one body's reflection; false when it touches no water.
  static bool waterCellsFor(const ReflectableBody& body, const LayerMatrix& water, engine::gfx::Path& clip,
                            engine::gfx::Rect& reflection);
};

struct WaterWobble {
  static int64_t shiftAt(int64_t x, int64_t y, int64_t band, double t);
  static std::optional<engine::gfx::Rect> collect(const TileBounds& b, const LayerMatrix* water, double t);
  static int64_t draw(engine::gfx::Canvas& canvas, const engine::gfx::Image& image, const engine::gfx::Rect& r,
                      double scale);
};

struct WaterShimmer {
  struct Glint {
    double alpha;
    int64_t length, px, py;
    bool soft, warm;
    bool operator==(const Glint&) const = default;
  };
  struct Sparkle {
    double alpha;
    int64_t px, py;
    bool operator==(const Sparkle&) const = default;
  };

  static std::optional<int64_t> cellFor(int64_t gid);
  static const std::vector<int64_t>& cellPixels(int64_t cell);
  static int64_t mix(int64_t v) {
    // The mask keeps the hash non-negative and below 2^30, which the remainders taken from it rely
    // on. mix(0) is 32586 ^ 3 = 32585.
    const int64_t h = (v * 65599 + 32586) & 0x3FFFFFFF;
    return h ^ (h >> 13);
  }
  static int64_t tileSeed(int64_t x, int64_t y) {
    // Masking turns negative coordinates into non-negative ones, and mixing x before y goes in
    // makes their order matter.
    return mix(mix((x & 0xFFFFFFF) ^ 0x9E37) ^ (y & 0xFFFFFFF));
  }

  // Visit each highlight without building lists (the per-frame path).
  template <class F>
  static void forEachGlint(int64_t gid, int64_t x, int64_t y, double t, F&& fn);
  template <class F>
  static void forEachSparkle(int64_t gid, int64_t x, int64_t y, double intensity, double t, F&& fn);

  static int64_t render(engine::gfx::Canvas& canvas, const TileBounds& b, const LayerMatrix* water, double daylight,
                        double t);
};

// ---- templates -------------------------------------------------------------

template <class F>
void WaterShimmer::forEachGlint(int64_t gid, int64_t x, int64_t y, double t, F&& fn) {
  const auto cell = cellFor(gid);
  if (!cell || *cell < 0 || *cell > 54) return;
  const auto& list = cellPixels(*cell);
  if (list.empty()) return;
  const bool red = gid >= 6960 && gid <= 7014, bog = gid >= 13185 && gid <= 13239;
  const bool soft = !red && !bog, warm = red;
  const int slots = soft ? 1 : 2;
  const double strength = soft ? 0.45 : (bog ? 0.34 : 0.85);
  const int64_t s = tileSeed(x, y);
  for (int k = 0; k < slots; ++k) {
    const int64_t h = mix(s ^ (k & 0xFFFFFFF));
    // Periods run from 2.6 to just under 4.4, and the offset starts each slot at its own point of
    // the cycle.
    const double period = double(mix(h) % 1000) / 1000.0 * 1.8 + 2.6;
    const double offset = double(mix(h ^ 1) % 1000) / 1000.0 * period;
    const double a = offset + t;
    const double n = std::floor(a / period);
    // u is the part of the cycle gone by, and a slot is lit only during the first 0.35 of it. With
    // period 4 and a 9, n is 2, u is 0.25 and v about 0.71.
    const double u = (a - n * period) / period;
    if (u >= 0.35) continue;
    const double v = u / 0.35;
    // The sine is raised by 1.6 and cut at 1, so a glint holds its full strength through mid-flash
    // instead of peaking for a moment.
    const double alpha = std::min(1.0, std::sin(v * M_PI) * 1.6) * strength;
    if (alpha <= 0.01) continue;
    // n enters the hash, so the pixel stays fixed through one cycle and is chosen anew for the
    // next.
    const int64_t q = mix(h ^ ((int64_t(n) + 7) & 0xFFFFFFF));
    const int64_t pixel = list[size_t(q % int64_t(list.size()))];
    const int64_t r = q >> 11;
    const int64_t length = soft ? (r % 3) + 3 : (r & 1) + 2;
    fn(Glint{alpha, length, (pixel & 15) + (v >= 0.5 ? 1 : 0), pixel / 16, soft, warm});
  }
}

template <class F>
void WaterShimmer::forEachSparkle(int64_t gid, int64_t x, int64_t y, double intensity, double t, F&& fn) {
  if (intensity <= 0.02) return;
  const auto cell = cellFor(gid);
  if (!cell || *cell < 0 || *cell > 54) return;
  // Of the three water ranges only 5800 to 5854 sparkles.
  if ((gid >= 6960 && gid <= 7014) || (gid >= 13185 && gid <= 13239)) return;
  const auto& list = cellPixels(*cell);
  if (list.empty()) return;
  const double i = std::clamp(intensity, 0.0, 1.0);
  const double peak = std::min(i * 1.5, 1.0);
  const int64_t s = tileSeed(x, y);
  for (int k = 0; k < 2; ++k) {
    const int64_t h = mix(s ^ (k & 0xFFFFFFF));
    // The salts differ from those of the glints, so the two effects do not keep step on a tile.
    const double period = double(mix(h ^ 0x14) % 1000) / 1000.0 * 0.7 + 0.8;
    const double offset = double(mix(h ^ 0x15) % 1000) / 1000.0 * period;
    const double a = offset + t;
    const double n = std::floor(a / period);
    const double u = (a - n * period) / period;
    const int64_t q = mix(h ^ ((int64_t(n) + 29) & 0xFFFFFFF));
    if (u >= 0.28) continue;
    // At full intensity about 45 cycles in 100 sparkle, at 0.5 about 22.
    if (double(q % 1000) / 1000.0 >= 0.45 * i) continue;
    const double alpha = peak * 0.95 * std::sin(u / 0.28 * M_PI);
    if (alpha <= 0.01) continue;
    const int64_t pixel = list[size_t((q >> 11) % int64_t(list.size()))];
    fn(Sparkle{alpha, (pixel & 15) + 1, pixel / 16});
  }
}

}  // namespace vorthune
