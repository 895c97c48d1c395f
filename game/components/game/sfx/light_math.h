#pragma once
// Number guards shared by the lighting code. NaN passes every comparison
// guard and std::clamp hands it back unchanged, and a NaN or out-of-range
// double cast to an integer is undefined: every level, radius, intensity and
// density goes through these before it is clamped or cast; the glows' easing
// curves and particle counts are built on them.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vorthune {

// v when finite, else `fallback`.
inline double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }
// Into [lo, hi]; NaN gives `lo`, the infinities their own end.
inline double clampFinite(double v, double lo, double hi) {
  if (std::isnan(v)) return lo;
  return std::clamp(v, lo, hi);
}
inline double clamp01(double v) { return clampFinite(v, 0, 1); }
// The nearest integer, halves away from zero.
inline double nearest(double v) { return std::round(v); }
// A byte from a 0..255 double (NaN 0).
inline uint32_t byteOf(double v) { return uint32_t(nearest(clampFinite(v, 0, 255))); }

// Both curves clamp their input to 0..1 first (NaN gives 0).
namespace glow_ease {
inline double easeOut(double c) {
  c = clamp01(c);
  return 1 - (1 - c) * (1 - c);
}
inline double smooth(double c) {
  c = clamp01(c);
  return c * c * (3 - 2 * c);
}
// A particle count: the nearest whole number, halves away from zero.
inline int64_t wholeCount(double v) { return std::isfinite(v) ? int64_t(std::llround(v)) : 0; }
// A burst count: `k x scale` to the nearest whole, held to lo..hi.
inline int64_t burstCount(double k, double scale, int64_t lo, int64_t hi) {
  return std::clamp(wholeCount(k * scale), lo, hi);
}
}  // namespace glow_ease

}  // namespace vorthune
