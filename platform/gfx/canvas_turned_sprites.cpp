// Turned, mirrored or fractionally scaled atlas cells sampled straight into
// the layer's rows, and the per-cell facts (visible box, whiteness) both the
// turned and the axis-aligned sprites of canvas_batch.cpp read.
#include <cmath>
#include <emmintrin.h>
#include <algorithm>
#include <unordered_map>
#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/detail/image_data.h"
#include "platform/gfx/detail/pixels.h"
#include "platform/gfx/detail/sprite_rows.h"
#include "platform/gfx/detail/transformed_image_switch.h"

#include "platform/gfx/detail/turned_sprites.h"

namespace engine::gfx {

using namespace detail;

// Turned, mirrored or fractionally scaled cells (streaks of sparks and
// arrows by the thousand): sampled straight from the atlas into the
// layer's rows, each device pixel mapped back into the cell, instead of a
// copy of the cell and a library draw per sprite. Sampling is the
// library's: bilinear with 7-bit weights (or nearest) about pixel centres,
// the cell's edge pixels repeated past it, the cell's rectangle covering
// the pixels its edges cross by about the part inside (a cell opaque to its
// rim differs there by a few levels; the glow cells are clear at their
// rims). Modulating colours apply to the sample, not to each cell pixel
// before it (within a level).
bool& detail::turnedSpritesSampled() {
  static thread_local bool on = true;
  return on;
}

bool& detail::turnedSpritesWide() {
  static thread_local bool on = true;
  return on;
}

namespace {

struct ContentKeyHash {
  size_t operator()(const ContentKey& k) const {
    uint64_t h = k.image * 0x9E3779B97F4A7C15ull ^ k.generation;
    for (int v : {k.x0, k.y0, k.x1, k.y1}) h = (h ^ uint64_t(uint32_t(v))) * 0x100000001B3ull;
    return size_t(h);
  }
};

__attribute__((always_inline)) inline uint32_t bilinearAt(const uint32_t* px, size_t stride, int cx0, int cy0, int cx1,
                                                          int cy1, double u, double v) {
  // Pixel centres sit on the half: the four about (u, v), clamped to the cell.
  const double fu = u - 0.5, fv = v - 0.5;
  const double bu = std::floor(fu), bv = std::floor(fv);
  const int wx = int((fu - bu) * 128), wy = int((fv - bv) * 128);
  const int x0 = int(bu), y0 = int(bv);
  const int xa = std::clamp(x0, cx0, cx1 - 1), xb = std::clamp(x0 + 1, cx0, cx1 - 1);
  const int ya = std::clamp(y0, cy0, cy1 - 1), yb = std::clamp(y0 + 1, cy0, cy1 - 1);
  const uint32_t tl = px[size_t(ya) * stride + size_t(xa)], tr = px[size_t(ya) * stride + size_t(xb)];
  const uint32_t bl = px[size_t(yb) * stride + size_t(xa)], br = px[size_t(yb) * stride + size_t(xb)];
  if ((tl | tr | bl | br) == 0) return 0;
  const uint32_t w00 = uint32_t((128 - wx) * (128 - wy)), w10 = uint32_t(wx * (128 - wy));
  const uint32_t w01 = uint32_t((128 - wx) * wy), w11 = uint32_t(wx * wy);
  auto ch = [&](int shift) {
    const uint32_t sum = ((tl >> shift) & 255) * w00 + ((tr >> shift) & 255) * w10 + ((bl >> shift) & 255) * w01 +
                         ((br >> shift) & 255) * w11;
    return (sum + 8192) >> 14;
  };
  return pack(ch(24), ch(16), ch(8), ch(0));
}

// A sample of a turned cell onto its device pixel: tinted, cut to the part
// of the pixel the cell's rectangle covers (whole inside it), added or laid
// over. A clear sample or an uncovered pixel leaves the pixel.
__attribute__((always_inline)) inline void turnedFinish(uint32_t& d, uint32_t s, bool inside, double cover,
                                                        const TurnedSprite& t) {
  if (s == 0) return;
  if (inside) {
    s = modulatePixel(t.color, s);
    d = t.plus ? plusFast(s, d) : srcOverPixel(s, d);
    return;
  }
  if (!(cover > 0)) return;
  s = modulatePixel(t.color, s);
  if (cover < 1) s = scalePixel(s, uint32_t(cover * 255 + 0.5));
  if (s == 0) return;
  d = t.plus ? plusFast(s, d) : srcOverPixel(s, d);
}

__attribute__((target("avx2"), always_inline)) inline __m128i turnedChannel(__m128i p, __m128i shift) {
  return _mm_and_si128(_mm_srl_epi32(p, shift), _mm_set1_epi32(255));
}
// std::clamp(a + 0.5, 0, 1) of the one-pixel loop's coverage.
__attribute__((target("avx2"), always_inline)) inline __m256d turnedPart(__m256d a) {
  return _mm256_min_pd(_mm256_max_pd(_mm256_add_pd(a, _mm256_set1_pd(0.5)), _mm256_setzero_pd()), _mm256_set1_pd(1));
}

// a*b/255 rounded, as mul255, in each 16-bit lane.
__attribute__((target("avx2"), always_inline)) inline __m128i turnedMul255(__m128i a, __m128i b) {
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}
// Four pixels of a row, or its last `lanes` (a mask of whole lanes) alone.
__attribute__((target("avx2"), always_inline)) inline __m128i turnedLoad(const uint32_t* d, bool whole, __m128i lanes) {
  return whole ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(d))
               : _mm_maskload_epi32(reinterpret_cast<const int*>(d), lanes);
}
__attribute__((target("avx2"), always_inline)) inline void turnedStore(uint32_t* d, __m128i v, bool whole,
                                                                       __m128i lanes) {
  if (whole) _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
  else _mm_maskstore_epi32(reinterpret_cast<int*>(d), lanes, v);
}
// turnedFinish of four added samples at once. A clear sample adds nothing
// and a pixel inside the rect or covered whole is scaled by 255, which
// keeps it, so one sum serves every lane; four inside skip that scaling.
__attribute__((target("avx2"), always_inline)) inline void turnedPlusFinish(uint32_t* d, __m128i sample, __m256d inside,
                                                                            __m256d cover, bool allInside,
                                                                            __m128i color16, bool whole,
                                                                            __m128i lanes) {
  const __m128i zero = _mm_setzero_si128();
  __m128i lo = turnedMul255(_mm_unpacklo_epi8(sample, zero), color16);
  __m128i hi = turnedMul255(_mm_unpackhi_epi8(sample, zero), color16);
  if (!allInside) {
    const __m256d level = _mm256_blendv_pd(
        _mm256_add_pd(_mm256_mul_pd(cover, _mm256_set1_pd(255)), _mm256_set1_pd(0.5)), _mm256_set1_pd(255), inside);
    const __m128i k = _mm256_cvttpd_epi32(level);
    const __m128i k16 = _mm_unpacklo_epi16(_mm_packs_epi32(k, k), _mm_packs_epi32(k, k));  // k0 k0 k1 k1 k2 k2 k3 k3
    lo = turnedMul255(lo, _mm_unpacklo_epi32(k16, k16));
    hi = turnedMul255(hi, _mm_unpackhi_epi32(k16, k16));
  }
  const __m128i dp = turnedLoad(d, whole, lanes);
  turnedStore(d, _mm_adds_epu8(_mm_packus_epi16(lo, hi), dp), whole, lanes);
}

// The samples of a turned cell's row, four pixels a step from `x` to
// `last` (the last step's lanes past it left alone, their pixels neither
// read nor written): the places, taps (gathered; bilinear weights for
// smooth ones, as bilinearAt) and coverage of the one-pixel loop in the
// same double and integer steps (no fused ones), then each pixel finished
// as that loop does. Nearest samples take their places as that loop sums
// them along the row (`su`, `sv`, moved on past the pixels done), one add a
// pixel. Four pixels inside the rect are covered whole, so their coverage
// is not worked out. Returns past `last`: a turned streak's rows are short,
// and the one-pixel loop over their ends cost as much as the wide steps.
template <bool Smooth>
__attribute__((target("avx2"))) int turnedRowWide(uint32_t* row, int x, int last, const TurnedSprite& t,
                                                  const uint32_t* px, size_t stride, const double base[2],
                                                  const double inner[4], double iu, double iv, double& su, double& sv) {
  const Matrix& m = t.toCell;
  const __m256d ma = _mm256_set1_pd(m.a), mb = _mm256_set1_pd(m.b);
  const __m256d b0 = _mm256_set1_pd(base[0]), b1 = _mm256_set1_pd(base[1]);
  const __m256d half = _mm256_set1_pd(0.5), k128 = _mm256_set1_pd(128);
  const __m256d steps = _mm256_setr_pd(0.5, 1.5, 2.5, 3.5);
  const __m128i lo0 = _mm_set1_epi32(t.cx0), hi0 = _mm_set1_epi32(t.cx1 - 1);
  const __m128i lo1 = _mm_set1_epi32(t.cy0), hi1 = _mm_set1_epi32(t.cy1 - 1);
  const __m128i st = _mm_set1_epi32(int(stride)), k128i = _mm_set1_epi32(128), round = _mm_set1_epi32(8192);
  const __m256d in0 = _mm256_set1_pd(inner[0]), in1 = _mm256_set1_pd(inner[1]), in2 = _mm256_set1_pd(inner[2]),
                in3 = _mm256_set1_pd(inner[3]);
  const __m256d L = _mm256_set1_pd(t.left), T = _mm256_set1_pd(t.top), R = _mm256_set1_pd(t.right),
                B = _mm256_set1_pd(t.bottom), IU = _mm256_set1_pd(iu), IV = _mm256_set1_pd(iv);
  const auto* atlas = reinterpret_cast<const int*>(px);
  const __m128i color16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(t.color)), _mm_setzero_si128());
  alignas(32) uint32_t samples[4];
  alignas(32) double covers[4];
  alignas(32) int64_t insides[4];
  const __m128i laneIndex = _mm_setr_epi32(0, 1, 2, 3);
  for (; x <= last; x += 4) {
    const int count = std::min(4, last - x + 1);
    const bool whole = count == 4;
    const __m128i lanes = _mm_cmplt_epi32(laneIndex, _mm_set1_epi32(count));
    __m256d u, v;
    if (Smooth) {
      const __m256d xs = _mm256_add_pd(_mm256_set1_pd(double(x)), steps);
      u = _mm256_add_pd(_mm256_mul_pd(ma, xs), b0);
      v = _mm256_add_pd(_mm256_mul_pd(mb, xs), b1);
    } else {
      const double u0 = su, u1 = u0 + m.a, u2 = u1 + m.a, u3 = u2 + m.a;
      const double v0 = sv, v1 = v0 + m.b, v2 = v1 + m.b, v3 = v2 + m.b;
      su = u3 + m.a;
      sv = v3 + m.b;
      u = _mm256_setr_pd(u0, u1, u2, u3);
      v = _mm256_setr_pd(v0, v1, v2, v3);
    }
    __m128i sample;
    if (!Smooth) {
      const __m128i sx = _mm_min_epi32(_mm_max_epi32(_mm256_cvttpd_epi32(_mm256_floor_pd(u)), lo0), hi0);
      const __m128i sy = _mm_min_epi32(_mm_max_epi32(_mm256_cvttpd_epi32(_mm256_floor_pd(v)), lo1), hi1);
      sample = _mm_i32gather_epi32(atlas, _mm_add_epi32(_mm_mullo_epi32(sy, st), sx), 4);
    } else {
      const __m256d fu = _mm256_sub_pd(u, half), fv = _mm256_sub_pd(v, half);
      const __m256d bu = _mm256_floor_pd(fu), bv = _mm256_floor_pd(fv);
      const __m128i wx = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_sub_pd(fu, bu), k128));
      const __m128i wy = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_sub_pd(fv, bv), k128));
      const __m128i x0 = _mm256_cvttpd_epi32(bu), y0 = _mm256_cvttpd_epi32(bv);
      const __m128i one32 = _mm_set1_epi32(1);
      const __m128i xa = _mm_min_epi32(_mm_max_epi32(x0, lo0), hi0);
      const __m128i xb = _mm_min_epi32(_mm_max_epi32(_mm_add_epi32(x0, one32), lo0), hi0);
      const __m128i ya = _mm_mullo_epi32(_mm_min_epi32(_mm_max_epi32(y0, lo1), hi1), st);
      const __m128i yb = _mm_mullo_epi32(_mm_min_epi32(_mm_max_epi32(_mm_add_epi32(y0, one32), lo1), hi1), st);
      const __m128i tl = _mm_i32gather_epi32(atlas, _mm_add_epi32(ya, xa), 4);
      const __m128i tr = _mm_i32gather_epi32(atlas, _mm_add_epi32(ya, xb), 4);
      const __m128i bl = _mm_i32gather_epi32(atlas, _mm_add_epi32(yb, xa), 4);
      const __m128i br = _mm_i32gather_epi32(atlas, _mm_add_epi32(yb, xb), 4);
      const __m128i iwx = _mm_sub_epi32(k128i, wx), iwy = _mm_sub_epi32(k128i, wy);
      const __m128i w00 = _mm_mullo_epi32(iwx, iwy), w10 = _mm_mullo_epi32(wx, iwy);
      const __m128i w01 = _mm_mullo_epi32(iwx, wy), w11 = _mm_mullo_epi32(wx, wy);
      sample = _mm_setzero_si128();
      for (int shift : {24, 16, 8, 0}) {
        const __m128i sh = _mm_cvtsi32_si128(shift);
        __m128i sum =
            _mm_add_epi32(_mm_mullo_epi32(turnedChannel(tl, sh), w00), _mm_mullo_epi32(turnedChannel(tr, sh), w10));
        sum = _mm_add_epi32(sum, _mm_add_epi32(_mm_mullo_epi32(turnedChannel(bl, sh), w01),
                                               _mm_mullo_epi32(turnedChannel(br, sh), w11)));
        sample = _mm_or_si128(sample, _mm_sll_epi32(_mm_srli_epi32(_mm_add_epi32(sum, round), 14), sh));
      }
    }
    // Lanes past the row's end sample nothing.
    sample = _mm_and_si128(sample, lanes);
    if (_mm_testz_si128(sample, sample)) continue;  // all clear: nothing to lay
    _mm_store_si128(reinterpret_cast<__m128i*>(samples), sample);
    const __m256d inside =
        _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(u, in0, _CMP_GE_OQ), _mm256_cmp_pd(v, in1, _CMP_GE_OQ)),
                      _mm256_and_pd(_mm256_cmp_pd(u, in2, _CMP_LE_OQ), _mm256_cmp_pd(v, in3, _CMP_LE_OQ)));
    const bool allInside = _mm256_movemask_pd(inside) == 15;
    __m256d cover = _mm256_set1_pd(1);
    if (!allInside) {
      cover = _mm256_mul_pd(turnedPart(_mm256_mul_pd(_mm256_sub_pd(u, L), IU)),
                            turnedPart(_mm256_mul_pd(_mm256_sub_pd(R, u), IU)));
      cover = _mm256_mul_pd(cover, turnedPart(_mm256_mul_pd(_mm256_sub_pd(v, T), IV)));
      cover = _mm256_mul_pd(cover, turnedPart(_mm256_mul_pd(_mm256_sub_pd(B, v), IV)));
    }
    if (t.plus) {
      turnedPlusFinish(row + x, sample, inside, cover, allInside, color16, whole, lanes);
      continue;
    }
    _mm256_store_pd(covers, cover);
    _mm256_store_si256(reinterpret_cast<__m256i*>(insides), _mm256_castpd_si256(inside));
    for (int k = 0; k < count; ++k) turnedFinish(row[x + k], samples[k], insides[k] != 0, covers[k], t);
  }
  return x;
}

// The pixels round four points, `margin` more on each side.
DevRect pixelsRound(const Offset (&c)[4], int margin) {
  double x0 = c[0].x, x1 = x0, y0 = c[0].y, y1 = y0;
  for (const Offset& p : c) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return {int(std::floor(x0)) - margin, int(std::floor(y0)) - margin, int(std::ceil(x1)) + margin,
          int(std::ceil(y1)) + margin};
}

}  // namespace

DevRect detail::cellContent(const ContentKey& k, const uint32_t* px, size_t stride) {
  static thread_local std::unordered_map<ContentKey, DevRect, ContentKeyHash> kept;
  if (auto it = kept.find(k); it != kept.end()) return it->second;
  DevRect box{k.x1, k.y1, k.x0, k.y0};
  for (int y = k.y0; y < k.y1; ++y)
    for (int x = k.x0; x < k.x1; ++x)
      if (px[size_t(y) * stride + size_t(x)]) {
        box.x0 = std::min(box.x0, x);
        box.x1 = std::max(box.x1, x + 1);
        box.y0 = std::min(box.y0, y);
        box.y1 = std::max(box.y1, y + 1);
      }
  if (kept.size() >= 256) kept.clear();
  kept.emplace(k, box);
  return box;
}

// Whether every pixel of a cell is white at some alpha, per atlas and its
// generation: a light's cell drawn every frame is looked at once, not once
// a draw.
bool detail::cellWhite(const ContentKey& k, const uint32_t* px, size_t stride) {
  static thread_local std::unordered_map<ContentKey, bool, ContentKeyHash> kept;
  if (auto it = kept.find(k); it != kept.end()) return it->second;
  bool white = true;
  for (int y = k.y0; y < k.y1 && white; ++y)
    for (int x = k.x0; x < k.x1; ++x) {
      const uint32_t p = px[size_t(y) * stride + size_t(x)], a = p >> 24;
      if (chR(p) != a || chG(p) != a || chB(p) != a) {
        white = false;
        break;
      }
    }
  if (kept.size() >= 256) kept.clear();
  kept.emplace(k, white);
  return white;
}

void detail::drawTurnedSprite(Canvas::Impl& im, const uint32_t* atlasPixels, size_t atlasStride, const TurnedSprite& t,
                              const Matrix& toDevice) {
  // Only the rows and columns within reach of the visible pixels can take
  // anything (a streak's glow fills a quarter of its cell's height): the
  // box round that reach, a pixel wider for the roundings, bounds the rows.
  const Offset reach[4] = {toDevice.apply({t.reach[0], t.reach[1]}), toDevice.apply({t.reach[2], t.reach[1]}),
                           toDevice.apply({t.reach[0], t.reach[3]}), toDevice.apply({t.reach[2], t.reach[3]})};
  const DevRect box = pixelsRound(t.corners, 0).intersect(pixelsRound(reach, 1));
  if (box.empty()) return;
  struct Ctx {
    const TurnedSprite* t;
    const uint32_t* px;
    size_t stride;
    bool wide;
  } ctx{&t, atlasPixels, atlasStride, hasWideRegisters() && detail::turnedSpritesWide()};
  im.withPixels(box, [c = &ctx](const PixelView& v, const DevRect& r) {
    const TurnedSprite& t = *c->t;
    const Matrix& m = t.toCell;
    // Distances to the source rect's edges, in device pixels, at a pixel
    // centre: the part of the pixel inside along each edge.
    const double iu = 1 / t.sx, iv = 1 / t.sy;
    // Pixels whose centres lie this far inside are covered whole.
    const double inner[4] = {t.left + 0.5 * t.sx, t.top + 0.5 * t.sy, t.right - 0.5 * t.sx, t.bottom - 0.5 * t.sy};
    for (int y = r.y0; y < r.y1; ++y) {
      uint32_t* row = v.row(y, r.x0) - r.x0;
      const double py = y + 0.5;
      // Where the row's pixels can take something: within reach of the
      // cell's visible pixels and half a pixel of the rect.
      double lo = r.x0, hi = r.x1 - 1;
      bool none = false;
      const double base[2] = {m.c * py + m.e, m.d * py + m.f};  // u, v at px = 0
      const double slope[2] = {m.a, m.b};
      const double minEdge[2] = {t.reach[0], t.reach[1]};
      const double maxEdge[2] = {t.reach[2], t.reach[3]};
      for (int k = 0; k < 2 && !none; ++k) {
        if (std::abs(slope[k]) < 1e-12) {
          if (base[k] <= minEdge[k] || base[k] >= maxEdge[k]) none = true;
          continue;
        }
        double a = (minEdge[k] - base[k]) / slope[k] - 0.5, b = (maxEdge[k] - base[k]) / slope[k] - 0.5;
        if (a > b) std::swap(a, b);
        lo = std::max(lo, std::floor(a));
        hi = std::min(hi, std::ceil(b));
      }
      if (none || lo > hi) continue;
      int x = int(lo);
      // A smooth sample's place in the cell comes from its own x (not
      // summed along the row), so that four lanes find it at once; a
      // nearest one keeps the sum, whose roundings pick the library's texel
      // where a place falls on a texel's edge.
      double su = m.a * (lo + 0.5) + base[0], sv = m.b * (lo + 0.5) + base[1];
      if (c->wide)
        x = t.smooth ? turnedRowWide<true>(row, x, int(hi), t, c->px, c->stride, base, inner, iu, iv, su, sv)
                     : turnedRowWide<false>(row, x, int(hi), t, c->px, c->stride, base, inner, iu, iv, su, sv);
      for (; x <= int(hi); ++x, su += m.a, sv += m.b) {
        const double u = t.smooth ? m.a * (x + 0.5) + base[0] : su;
        const double vv = t.smooth ? m.b * (x + 0.5) + base[1] : sv;
        uint32_t s;
        const bool inside = u >= inner[0] && vv >= inner[1] && u <= inner[2] && vv <= inner[3];
        if (t.smooth) {
          s = bilinearAt(c->px, c->stride, t.cx0, t.cy0, t.cx1, t.cy1, u, vv);
        } else {
          const int sx = std::clamp(int(std::floor(u)), t.cx0, t.cx1 - 1);
          const int sy = std::clamp(int(std::floor(vv)), t.cy0, t.cy1 - 1);
          s = c->px[size_t(sy) * c->stride + size_t(sx)];
        }
        if (s == 0) continue;
        if (inside) {
          turnedFinish(row[x], s, true, 1, t);
          continue;
        }
        const double cover =
            std::clamp((u - t.left) * iu + 0.5, 0.0, 1.0) * std::clamp((t.right - u) * iu + 0.5, 0.0, 1.0) *
            std::clamp((vv - t.top) * iv + 0.5, 0.0, 1.0) * std::clamp((t.bottom - vv) * iv + 0.5, 0.0, 1.0);
        turnedFinish(row[x], s, inside, cover, t);
      }
    }
  });
}

}  // namespace engine::gfx
