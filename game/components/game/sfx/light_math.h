#pragma once
// Number guards shared by the lighting code. NaN passes every comparison
// guard and std::clamp hands it back unchanged, and a NaN or out-of-range
// double cast to an integer is undefined: every level, radius, intensity and
// density goes through these before it is clamped or cast.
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

}  // namespace vorthune
