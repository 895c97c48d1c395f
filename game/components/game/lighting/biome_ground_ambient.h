#pragma once
// The faint glow of a foreign biome's tiles under the enhanced lighting: a
// crystal patch in a surface map or a crypt floor reads as another place.
// Every tile gid maps to the ambient of its biome (or a few special sets),
// and each tile position turns its hue a little, cached per ambient.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "components/game/lighting/biome_light_mood.h"

namespace vorthune {

struct GroundAmbient {
  std::string key;  // biome id, special set or glow area name
  double r = 0, g = 0, b = 0;  // the largest channel equals the strength

  static constexpr int kBuckets = 1001;

 private:
  friend class BiomeGroundAmbient;
  std::unique_ptr<std::array<float, 3 * kBuckets>> _shimmer;  // NaN marks an empty bucket
};

class BiomeGroundAmbient {
 public:
  using Ref = std::shared_ptr<GroundAmbient>;

  // The colour's channels over its largest one, times the strength.
  static Ref scaled(std::string key, uint32_t argb, double strength);
  // The mood of a biome id, strength 1.5 x its own + 0.18; none for an id
  // without a biome mood or with a black ambient.
  static Ref ambientFor(const BiomeLightMoods& moods, const std::string& biomeId);
  // Made once per glow area of a mood (its `index` in `glowAreas`) and kept
  // while the mood lives.
  static Ref forArea(const MoodRef& mood, size_t index);
  static int64_t gidCount(const std::shared_ptr<const BiomeLightMoods>& moods = nullptr);
  // The whole table by gid, for a caller looking up many cells. Built once
  // per mood set: the last set asked for is kept.
  static const std::vector<Ref>& table(const std::shared_ptr<const BiomeLightMoods>& moods = nullptr);

  static int shimmerBucket(int64_t x, int64_t y);
  static std::array<double, 3> shimmerAt(const GroundAmbient& ambient, int64_t x, int64_t y);
  // Writes tile (x, y)'s shimmered colour at `index` of the three arrays.
  static void writeShimmer(GroundAmbient& ambient, int64_t x, int64_t y, float* red, float* green, float* blue,
                           size_t index);
};

}  // namespace vorthune
