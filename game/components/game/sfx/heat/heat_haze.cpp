/*
 * Computes the heat shimmer's strength and filter, and measures how bright the ground is so that
 * the screen grade can be calmed. The filter's strength is the caller's value times the periodic
 * spell. On the ground side, forGround ranks cells by a per-tile luminance, such as GroundLuma
 * computes from encoded images, and tame applies the resulting level to a grade.
 */
#include "components/game/sfx/heat/heat_haze.h"

#include "platform/gfx/codec.h"
#include "platform/gfx/image.h"

#include <cmath>
#include <map>
#include <vector>

#include "components/game/sfx/light_math.h"

namespace vorthune {

namespace {
double smoothstep(double x) { return x * x * (3 - 2 * x); }
}  // namespace

double HeatHaze::strengthFor(const BiomeLightMood* mood, bool enabled, double daylight) {
  if (!enabled || !mood || mood->pulse != MoodPulse::scorch) return 0;
  return clamp01(daylight);
}

// Rises over 5 s, holds until 19 s, falls until 24 s and rests for the remainder of the cycle. At
// 21.5 s the fall is half done and gives 0.5.
double HeatHaze::spell(double time) {
  if (!std::isfinite(time)) return 0;
  double m = std::fmod(time, kCycleSeconds);
  // fmod keeps the sign of its input, so -1 s would stay -1; adding a cycle makes it 74 s, inside
  // the rest.
  if (m < 0) m += kCycleSeconds;
  if (m < 5) return smoothstep(m / 5);
  if (m < 19) return 1;
  if (m < 24) return smoothstep(1 - (m - 19) / 5);
  return 0;
}

std::shared_ptr<const engine::gfx::ImageFilter> HeatHaze::filter(double strength, double pixelScale, double time) {
  const double e = clamp01(strength) * spell(time);
  if (!(e > 0.01)) return nullptr;
  const double scale = std::isfinite(pixelScale) && pixelScale > 0 ? pixelScale : 1;
  // One filter kept and rewritten each frame while no layer still holds it.
  static std::shared_ptr<engine::gfx::ImageFilter> kept;
  // A use count above 1 means a caller still holds the last filter. Rewriting it would change what
  // that caller draws, so a new one is made.
  if (!kept || kept.use_count() > 1) kept = std::make_shared<engine::gfx::ImageFilter>();
  *kept = engine::gfx::ImageFilter::shimmerValue(time, e, kSlideUnits * kUnit * scale, kWaveUnits * scale);
  return kept;
}

// Counts cells per gid first, so luminance runs once for each distinct tile. Gids below 1 are
// neither ranked nor part of the total.
GroundGlare GroundGlare::forGround(const std::vector<int64_t>& cells, const std::function<double(int64_t)>& luminance) {
  std::map<int64_t, int64_t> counts;
  std::vector<int64_t> order;
  int64_t n = 0;
  for (int64_t gid : cells) {
    if (gid < 1) continue;
    if (counts[gid]++ == 0) order.push_back(gid);
    ++n;
  }
  if (n == 0 || !luminance) return {};
  struct Bucket {
    int64_t count = 0;
    double brightest = -1;
  };
  // 50 steps plus one, since a luminance of exactly 1 gives index 50.
  Bucket buckets[51];
  for (int64_t gid : order) {
    const double l = clamp01(luminance(gid));
    Bucket& b = buckets[int(std::floor(50 * l))];
    b.count += counts[gid];
    if (l > b.brightest) b.brightest = l;
  }
  int64_t sum = 0;
  for (int i = 50; i >= 0; --i) {
    sum += buckets[i].count;
    // Walking down from the brightest bucket, the smaller limit wins: 200 cells out of 10000, but
    // 300 out of 20000, where 2 % would be 400. The result is the brightest tile of the bucket
    // that reaches the limit.
    if (buckets[i].count > 0 && (sum >= 300 || double(sum) >= 0.02 * double(n))) return {buckets[i].brightest};
  }
  return {};
}

ScreenGrade GroundGlare::tame(const ScreenGrade& grade) const {
  if (!(level >= kBright)) return grade;
  // Caps level times exposure at 0.75: level 0.9 with exposure 1 gives about 0.83, while level 0.6
  // keeps 1.
  const double exposure = level * grade.exposure > 0.75 ? 0.75 / level : grade.exposure;
  return grade.copyWith(std::min(grade.bloom, 0.15), std::max(grade.bloomThreshold, 0.95), exposure);
}

// The cache is keyed by gid alone and keeps the 0 of a missing image too, so one object must serve
// only one tile set.
double GroundLuma::operator()(int64_t gid, const std::unordered_map<int64_t, ImageBytes>* tiles) {
  if (auto it = _cache.find(gid); it != _cache.end()) return it->second;
  ImageBytes bytes;
  if (tiles)
    if (const auto found = tiles->find(gid); found != tiles->end()) bytes = found->second;
  const double luma = bytes && !bytes->empty() ? lumaOfPng(*bytes) : 0;
  _cache.emplace(gid, luma);
  return luma;
}

double GroundLuma::lumaOfPng(std::span<const uint8_t> bytes) {
  engine::gfx::Image img;
  try {
    img = engine::gfx::decodeImage(bytes);
  } catch (const std::exception&) {
    return 0;
  }
  if (!img) return 0;
  const std::vector<uint8_t> rgba = img.toRgba();
  double sum = 0;
  size_t counted = 0;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    if (rgba[i + 3] < 200) continue;
    sum += 0.2126 * rgba[i] + 0.7152 * rgba[i + 1] + 0.0722 * rgba[i + 2];
    ++counted;
  }
  return counted ? sum / double(counted) / 255 : 0;
}

}  // namespace vorthune
