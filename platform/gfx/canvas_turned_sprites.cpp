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

// The smooth samples of a turned cell's row, four pixels a step from `x`
// to `last` (the last step's lanes past it left alone, their pixels neither
// read nor written): the places, taps (gathered; bilinear weights as
// bilinearAt) and coverage of the one-pixel loop in the same double and
// integer steps (no fused ones), then each pixel finished as that loop
// does. Four pixels inside the rect are covered whole, so their coverage is
// not worked out. Returns past `last`: a turned streak's rows are short,
// and the one-pixel loop over their ends cost as much as the wide steps.
__attribute__((target("avx2"))) int smoothRowWide(uint32_t* row, int x, int last, const TurnedSprite& t,
                                                  const uint32_t* px, size_t stride, const double base[2],
                                                  const double inner[4], double iu, double iv) {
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
    const __m256d xs = _mm256_add_pd(_mm256_set1_pd(double(x)), steps);
    const __m256d u = _mm256_add_pd(_mm256_mul_pd(ma, xs), b0);
    const __m256d v = _mm256_add_pd(_mm256_mul_pd(mb, xs), b1);
    __m128i sample;
    {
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

// A nearest row's places in 16.16 fixed point: a pixel's place is the
// span's first plus whole steps, exact in any order, so the lanes of a wide
// step find theirs at once and pick the one-pixel loop's texels. A row's
// first place keeps its texel; a step is rounded up, so that a place that
// falls on a texel's edge further on (a mirrored or evenly scaled cell's
// do, every few pixels) stays on it or past it and takes the texel after
// the edge, as the library's do. Places move by at most a 65536th a pixel
// along the row. The edges of the fully covered part are held the same
// way (a place is inside where U / 65536 is).
struct FixedPlaces {
  int32_t u, v, du, dv;
  int32_t inner[4];  // the least u, v and the most u, v that are inside
};

// 16.16 of a row's first place: the nearest, but never past a texel's edge
// that the place lies short of (its texel stays the texel of the place).
inline int32_t fixedStart(double x) {
  const int32_t q = _mm_cvtsd_si32(_mm_set_sd(x * 65536));
  return (q & 0xFFFF) == 0 && double(q) > x * 65536 ? q - 1 : q;
}

// The part of a pixel at (u, v) that the cell's rectangle covers.
inline double turnedCover(const TurnedSprite& t, double u, double v, double iu, double iv) {
  return std::clamp((u - t.left) * iu + 0.5, 0.0, 1.0) * std::clamp((t.right - u) * iu + 0.5, 0.0, 1.0) *
         std::clamp((v - t.top) * iv + 0.5, 0.0, 1.0) * std::clamp((t.bottom - v) * iv + 0.5, 0.0, 1.0);
}

// A nearest row one pixel at a time from `x` to `last`, its places fixed.
void nearestRow(uint32_t* row, int x, int last, const TurnedSprite& t, const uint32_t* px, size_t stride, double iu,
                double iv, FixedPlaces& f) {
  for (; x <= last; ++x, f.u += f.du, f.v += f.dv) {
    const int sx = std::clamp(f.u >> 16, t.cx0, t.cx1 - 1), sy = std::clamp(f.v >> 16, t.cy0, t.cy1 - 1);
    const uint32_t s = px[size_t(sy) * stride + size_t(sx)];
    if (s == 0) continue;
    if (f.u >= f.inner[0] && f.v >= f.inner[1] && f.u <= f.inner[2] && f.v <= f.inner[3]) {
      turnedFinish(row[x], s, true, 1, t);
      continue;
    }
    turnedFinish(row[x], s, false, turnedCover(t, f.u * (1.0 / 65536), f.v * (1.0 / 65536), iu, iv), t);
  }
}

// a*b/255 rounded, as mul255, in each 16-bit lane of eight pixels' halves.
__attribute__((target("avx2"), always_inline)) inline __m256i nearestMul255(__m256i a, __m256i b) {
  const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

// The coverage of four places (fixed, in 32-bit lanes) as the one-pixel
// loop works it out, in levels of 255 (255 where inside).
__attribute__((target("avx2"), always_inline)) inline __m128i nearestLevels(__m128i u32, __m128i v32, __m128i inside32,
                                                                            const TurnedSprite& t, double iu,
                                                                            double iv) {
  const __m256d k = _mm256_set1_pd(1.0 / 65536);
  const __m256d u = _mm256_mul_pd(_mm256_cvtepi32_pd(u32), k), v = _mm256_mul_pd(_mm256_cvtepi32_pd(v32), k);
  const __m256d IU = _mm256_set1_pd(iu), IV = _mm256_set1_pd(iv);
  __m256d cover = _mm256_mul_pd(turnedPart(_mm256_mul_pd(_mm256_sub_pd(u, _mm256_set1_pd(t.left)), IU)),
                                turnedPart(_mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(t.right), u), IU)));
  cover = _mm256_mul_pd(cover, turnedPart(_mm256_mul_pd(_mm256_sub_pd(v, _mm256_set1_pd(t.top)), IV)));
  cover = _mm256_mul_pd(cover, turnedPart(_mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(t.bottom), v), IV)));
  const __m256d inside = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(inside32));
  return _mm256_cvttpd_epi32(_mm256_blendv_pd(
      _mm256_add_pd(_mm256_mul_pd(cover, _mm256_set1_pd(255)), _mm256_set1_pd(0.5)), _mm256_set1_pd(255), inside));
}

// A nearest row eight pixels a step, from `x` to `last` (the last step's
// lanes past it neither read nor written): texels gathered from the fixed
// places, then each pixel finished as the one-pixel loop does. Returns past
// `last`, `f` moved on with it.
__attribute__((target("avx2"))) int nearestRowWide(uint32_t* row, int x, int last, const TurnedSprite& t,
                                                   const uint32_t* px, size_t stride, double iu, double iv,
                                                   FixedPlaces& f) {
  const __m256i laneIndex = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i U = _mm256_add_epi32(_mm256_set1_epi32(f.u), _mm256_mullo_epi32(laneIndex, _mm256_set1_epi32(f.du)));
  __m256i V = _mm256_add_epi32(_mm256_set1_epi32(f.v), _mm256_mullo_epi32(laneIndex, _mm256_set1_epi32(f.dv)));
  const __m256i dU = _mm256_set1_epi32(f.du * 8), dV = _mm256_set1_epi32(f.dv * 8);
  const __m256i lo0 = _mm256_set1_epi32(t.cx0), hi0 = _mm256_set1_epi32(t.cx1 - 1);
  const __m256i lo1 = _mm256_set1_epi32(t.cy0), hi1 = _mm256_set1_epi32(t.cy1 - 1);
  const __m256i st = _mm256_set1_epi32(int(stride));
  const __m256i in0 = _mm256_set1_epi32(f.inner[0] - 1), in1 = _mm256_set1_epi32(f.inner[1] - 1);
  const __m256i in2 = _mm256_set1_epi32(f.inner[2] + 1), in3 = _mm256_set1_epi32(f.inner[3] + 1);
  const auto* atlas = reinterpret_cast<const int*>(px);
  const __m256i color16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(t.color)), _mm256_setzero_si256());
  alignas(32) uint32_t samples[8];
  alignas(32) int32_t levels[8];
  const int start = x;
  for (; x <= last; x += 8, U = _mm256_add_epi32(U, dU), V = _mm256_add_epi32(V, dV)) {
    const int count = std::min(8, last - x + 1);
    const bool whole = count == 8;
    const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(count), laneIndex);
    const __m256i sx = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(U, 16), lo0), hi0);
    const __m256i sy = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(V, 16), lo1), hi1);
    __m256i sample = _mm256_i32gather_epi32(atlas, _mm256_add_epi32(_mm256_mullo_epi32(sy, st), sx), 4);
    sample = _mm256_and_si256(sample, lanes);  // lanes past the row's end sample nothing
    // Added, a clear step adds nothing: laid all the same, as a branch on
    // the gathered texels would stall on them.
    if (!t.plus && _mm256_testz_si256(sample, sample)) continue;
    const __m256i inside = _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(U, in0), _mm256_cmpgt_epi32(V, in1)),
                                            _mm256_and_si256(_mm256_cmpgt_epi32(in2, U), _mm256_cmpgt_epi32(in3, V)));
    const bool allInside = _mm256_testc_si256(inside, lanes);
    __m256i level = _mm256_set1_epi32(255);
    if (!allInside)
      level = _mm256_setr_m128i(nearestLevels(_mm256_castsi256_si128(U), _mm256_castsi256_si128(V),
                                              _mm256_castsi256_si128(inside), t, iu, iv),
                                nearestLevels(_mm256_extracti128_si256(U, 1), _mm256_extracti128_si256(V, 1),
                                              _mm256_extracti128_si256(inside, 1), t, iu, iv));
    if (t.plus) {
      // A clear sample adds nothing and a level of 255 keeps a channel, so
      // one sum serves every lane; eight inside skip the scaling.
      const __m256i zero = _mm256_setzero_si256();
      __m256i lo = nearestMul255(_mm256_unpacklo_epi8(sample, zero), color16);
      __m256i hi = nearestMul255(_mm256_unpackhi_epi8(sample, zero), color16);
      if (!allInside) {
        const __m256i k = _mm256_or_si256(level, _mm256_slli_epi32(level, 16));
        lo = nearestMul255(lo, _mm256_unpacklo_epi32(k, k));
        hi = nearestMul255(hi, _mm256_unpackhi_epi32(k, k));
      }
      auto* d = reinterpret_cast<int*>(row + x);
      const __m256i dp =
          whole ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d)) : _mm256_maskload_epi32(d, lanes);
      const __m256i sum = _mm256_adds_epu8(_mm256_packus_epi16(lo, hi), dp);
      if (whole) _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), sum);
      else _mm256_maskstore_epi32(d, lanes, sum);
      continue;
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(samples), sample);
    _mm256_store_si256(reinterpret_cast<__m256i*>(levels), level);
    for (int k = 0; k < count; ++k) {
      uint32_t s = samples[k];
      if (s == 0) continue;
      s = modulatePixel(t.color, s);
      if (levels[k] < 255) s = scalePixel(s, uint32_t(levels[k]));
      if (s != 0) row[x + k] = srcOverPixel(s, row[x + k]);
    }
  }
  const int64_t done = x - start;
  f.u = int32_t(f.u + f.du * done);
  f.v = int32_t(f.v + f.dv * done);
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

namespace {

struct TurnedRows {
  const TurnedSprite* t;
  const uint32_t* px;
  size_t stride;
};

// The rows of a turned cell within `r`. Along each axis of the cell the
// reach's edges cross a row at x = (edge - base) / slope - 0.5, base being
// linear in the row: worked out as products of the row. Wide, the loop is
// built for the wide registers and takes their steps.
template <bool Wide>
__attribute__((always_inline)) inline void turnedRows(const TurnedRows& c, const PixelView& pv, const DevRect& r) {
  const TurnedSprite& t = *c.t;
  const Matrix& m = t.toCell;
  // Distances to the source rect's edges, in device pixels, at a pixel
  // centre: the part of the pixel inside along each edge.
  const double iu = 1 / t.sx, iv = 1 / t.sy;
  // Pixels whose centres lie this far inside are covered whole.
  const double inner[4] = {t.left + 0.5 * t.sx, t.top + 0.5 * t.sy, t.right - 0.5 * t.sx, t.bottom - 0.5 * t.sy};
  const double slope[2] = {m.a, m.b}, rise[2] = {m.c, m.d}, shift[2] = {m.e, m.f};
  const double minEdge[2] = {t.reach[0], t.reach[1]}, maxEdge[2] = {t.reach[2], t.reach[3]};
  bool flat[2];
  double per[2];
  for (int k = 0; k < 2; ++k) {
    flat[k] = std::abs(slope[k]) < 1e-12;
    per[k] = flat[k] ? 0 : 1 / slope[k];
  }
  // A row's pixels lie within a step of the reach, so nearest places fit
  // 16.16 (with room for a wide step's lanes past the end) where the reach
  // and the steps are small enough: always, for the atlas's glow cells.
  constexpr double kPlaces = 16000, kStep = 256, kEdge = 1 << 30;
  bool fixed = !t.smooth && std::abs(m.a) < kStep && std::abs(m.b) < kStep;
  for (double e : t.reach) fixed = fixed && std::abs(e) + 2 * kStep < kPlaces;
  FixedPlaces f{0, 0, int32_t(std::ceil(m.a * 65536)), int32_t(std::ceil(m.b * 65536)), {}};
  for (int k = 0; k < 4; ++k) {
    const double e = std::clamp(inner[k] * 65536, -kEdge, kEdge);
    f.inner[k] = int32_t(k < 2 ? std::ceil(e) : std::floor(e));
  }
  for (int y = r.y0; y < r.y1; ++y) {
    uint32_t* row = pv.row(y, r.x0) - r.x0;
    const double py = y + 0.5;
    // Where the row's pixels can take something: within reach of the
    // cell's visible pixels and half a pixel of the rect.
    double lo = r.x0, hi = r.x1 - 1;
    bool none = false;
    const double base[2] = {rise[0] * py + shift[0], rise[1] * py + shift[1]};  // u, v at px = 0
    for (int k = 0; k < 2 && !none; ++k) {
      if (flat[k]) {
        if (base[k] <= minEdge[k] || base[k] >= maxEdge[k]) none = true;
        continue;
      }
      double a = (minEdge[k] - base[k]) * per[k] - 0.5, b = (maxEdge[k] - base[k]) * per[k] - 0.5;
      if (a > b) std::swap(a, b);
      lo = std::max(lo, std::floor(a));
      hi = std::min(hi, std::ceil(b));
    }
    if (none || lo > hi) continue;
    int x = int(lo);
    const int last = int(hi);
    double su = m.a * (lo + 0.5) + base[0], sv = m.b * (lo + 0.5) + base[1];
    if (fixed) {
      f.u = fixedStart(su);
      f.v = fixedStart(sv);
      if (Wide) x = nearestRowWide(row, x, last, t, c.px, c.stride, iu, iv, f);
      nearestRow(row, x, last, t, c.px, c.stride, iu, iv, f);
      continue;
    }
    // A smooth sample's place in the cell comes from its own x (not summed
    // along the row), so that four lanes find it at once; a nearest one
    // too far or too small for fixed places sums it.
    if (Wide && t.smooth) x = smoothRowWide(row, x, last, t, c.px, c.stride, base, inner, iu, iv);
    for (; x <= last; ++x, su += m.a, sv += m.b) {
      const double u = t.smooth ? m.a * (x + 0.5) + base[0] : su;
      const double vv = t.smooth ? m.b * (x + 0.5) + base[1] : sv;
      uint32_t s;
      if (t.smooth) {
        s = bilinearAt(c.px, c.stride, t.cx0, t.cy0, t.cx1, t.cy1, u, vv);
      } else {
        const int sx = std::clamp(int(std::floor(u)), t.cx0, t.cx1 - 1);
        const int sy = std::clamp(int(std::floor(vv)), t.cy0, t.cy1 - 1);
        s = c.px[size_t(sy) * c.stride + size_t(sx)];
      }
      if (s == 0) continue;
      const bool inside = u >= inner[0] && vv >= inner[1] && u <= inner[2] && vv <= inner[3];
      turnedFinish(row[x], s, inside, inside ? 1 : turnedCover(t, u, vv, iu, iv), t);
    }
  }
}

__attribute__((target("avx2"))) void turnedRowsWide(const TurnedRows& c, const PixelView& pv, const DevRect& r) {
  turnedRows<true>(c, pv, r);
}
void turnedRowsOneByOne(const TurnedRows& c, const PixelView& pv, const DevRect& r) { turnedRows<false>(c, pv, r); }

}  // namespace

void detail::drawTurnedSprite(Canvas::Impl& im, const uint32_t* atlasPixels, size_t atlasStride, const TurnedSprite& t,
                              const Matrix& toDevice) {
  // Only the rows and columns within reach of the visible pixels can take
  // anything (a streak's glow fills a quarter of its cell's height): the
  // box round that reach, a pixel wider for the roundings, bounds the rows.
  const Offset reach[4] = {toDevice.apply({t.reach[0], t.reach[1]}), toDevice.apply({t.reach[2], t.reach[1]}),
                           toDevice.apply({t.reach[0], t.reach[3]}), toDevice.apply({t.reach[2], t.reach[3]})};
  const DevRect box = pixelsRound(t.corners, 0).intersect(pixelsRound(reach, 1));
  if (box.empty()) return;
  const TurnedRows rows{&t, atlasPixels, atlasStride};
  const bool wide = hasWideRegisters() && detail::turnedSpritesWide();
  im.withPixels(box, [&rows, wide](const PixelView& v, const DevRect& r) {
    if (wide) turnedRowsWide(rows, v, r);
    else turnedRowsOneByOne(rows, v, r);
  });
}

}  // namespace engine::gfx
