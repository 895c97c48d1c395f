#pragma once
// Internal: premultiplied ARGB32 pixel arithmetic and the pixel filters.
#include <cstdint>
#include <vector>

#include "platform/gfx/paint.h"

namespace engine::gfx::detail {

// a*b/255 rounded, for 0..255 inputs.
inline uint32_t mul255(uint32_t a, uint32_t b) {
  uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}
inline uint32_t pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }
inline uint32_t chA(uint32_t p) { return p >> 24; }
inline uint32_t chR(uint32_t p) { return (p >> 16) & 0xFF; }
inline uint32_t chG(uint32_t p) { return (p >> 8) & 0xFF; }
inline uint32_t chB(uint32_t p) { return p & 0xFF; }

// Every channel times k/255.
inline uint32_t scalePixel(uint32_t p, uint32_t k) {
  if (k >= 255) return p;
  return pack(mul255(chA(p), k), mul255(chR(p), k), mul255(chG(p), k), mul255(chB(p), k));
}
inline uint32_t plusPixel(uint32_t s, uint32_t d) {
  auto add = [](uint32_t x, uint32_t y) { uint32_t v = x + y; return v > 255 ? 255u : v; };
  return pack(add(chA(s), chA(d)), add(chR(s), chR(d)), add(chG(s), chG(d)), add(chB(s), chB(d)));
}
inline uint32_t srcOverPixel(uint32_t s, uint32_t d) {
  uint32_t ia = 255 - chA(s);
  if (ia == 0) return s;
  if (ia == 255) return d;
  return pack(chA(s) + mul255(chA(d), ia), chR(s) + mul255(chR(d), ia), chG(s) + mul255(chG(d), ia),
              chB(s) + mul255(chB(d), ia));
}
inline uint32_t modulatePixel(uint32_t s, uint32_t d) {
  return pack(mul255(chA(s), chA(d)), mul255(chR(s), chR(d)), mul255(chG(s), chG(d)), mul255(chB(s), chB(d)));
}

// Two channels per multiply; k in 0..256 (256 keeps the pixel).
inline uint32_t scaleFast(uint32_t p, uint32_t k) {
  uint32_t rb = ((p & 0x00FF00FFu) * k) >> 8;
  uint32_t ag = ((p >> 8) & 0x00FF00FFu) * k;
  return (rb & 0x00FF00FFu) | (ag & 0xFF00FF00u);
}
inline uint32_t alphaToScale(uint32_t a) { return a + (a >> 7); }
// Saturating add of all four channels.
inline uint32_t plusFast(uint32_t s, uint32_t d) {
  uint32_t rb = (s & 0x00FF00FFu) + (d & 0x00FF00FFu);
  uint32_t ag = ((s >> 8) & 0x00FF00FFu) + ((d >> 8) & 0x00FF00FFu);
  rb = (rb | (((rb >> 8) & 0x00010001u) * 0xFFu)) & 0x00FF00FFu;
  ag = (ag | (((ag >> 8) & 0x00010001u) * 0xFFu)) & 0x00FF00FFu;
  return rb | (ag << 8);
}
inline uint32_t srcOverFast(uint32_t s, uint32_t d) {
  uint32_t ia = 255 - (s >> 24);
  return ia == 0 ? s : s + scaleFast(d, alphaToScale(ia));
}

// The colour Cairo composites for a solid source: channel and alpha as
// 16-bit values (v * 257), their product rounded to 16 bits, cut to its
// high byte.
inline uint32_t cairoPremultiplied(Color c) {
  const uint64_t a16 = uint64_t(c.alpha()) * 257;
  auto ch = [a16](int v) { return uint32_t((uint64_t(v) * 257 * a16 + 0x8000) / 65535) >> 8; };
  return (uint32_t(c.alpha()) << 24) | (ch(c.red()) << 16) | (ch(c.green()) << 8) | ch(c.blue());
}

// Any mode: src over dst, both premultiplied.
uint32_t blendPixel(BlendMode mode, uint32_t src, uint32_t dst);

// Applies a colour filter to premultiplied pixels in place.
void applyColorFilter(uint32_t* px, int width, int height, int strideWords, const ColorFilter& f);

// Gaussian blur in place with transparent edges (three box passes per axis).
void gaussianBlur(uint32_t* px, int width, int height, int strideWords, double sigmaX, double sigmaY);

// Box-averages `factor` x `factor` blocks into dst (ceil(w/f) x ceil(h/f)).
void downsample(const uint32_t* src, int width, int height, int srcStride, int factor, uint32_t* dst,
                int dstStride);

}  // namespace engine::gfx::detail
