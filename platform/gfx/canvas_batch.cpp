// Batched atlas sprites. Axis-aligned sprites are blitted from cached
// pre-scaled copies at whole-pixel positions with our own premultiplied
// loops; turned ones are sampled straight from the atlas. Vertex meshes are
// canvas_vertices.cpp, the row kernels sprite_rows.cpp.
#include <cmath>
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/runtime/lru_cache.h"
#include "platform/gfx/detail/canvas_digest.h"
#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/detail/image_data.h"
#include "platform/gfx/detail/pixels.h"
#include "platform/gfx/detail/sprite_rows.h"
#include "platform/gfx/detail/transformed_image_switch.h"

namespace engine::gfx {

using namespace detail;

namespace {

struct SpriteKey {
  uint64_t image, generation;
  int sx, sy, sw, sh, dw, dh;
  bool smooth;
  bool operator==(const SpriteKey&) const = default;
};

struct SpriteKeyHash {
  size_t operator()(const SpriteKey& k) const {
    uint64_t h = k.image * 0x9E3779B97F4A7C15ull ^ k.generation;
    for (int v : {k.sx, k.sy, k.sw, k.sh, k.dw, k.dh, int(k.smooth)})
      h = (h ^ uint64_t(uint32_t(v))) * 0x100000001B3ull;
    return size_t(h);
  }
};

// Pre-scaled sprite cells, least recently used first out, bounded in bytes.
class SpriteCache {
 public:
  struct Cell {
    std::unique_ptr<uint32_t[]> pixels;  // dw x dh, rows side by side
    bool white = false;  // every pixel is white at some alpha
  };
  const Cell& get(const SpriteKey& k, cairo_surface_t* src) {
    if (const Cell* kept = _kept.find(k)) return *kept;
    const size_t n = size_t(k.dw) * size_t(k.dh);
    Cell cell;
    cell.pixels = scale(k, src);
    cell.white = std::all_of(cell.pixels.get(), cell.pixels.get() + n, [](uint32_t p) {
      uint32_t a = p >> 24;
      return ((p >> 16) & 255) == a && ((p >> 8) & 255) == a && (p & 255) == a;
    });
    return _kept.insert(k, std::move(cell), n * 4);
  }

 private:
  static constexpr size_t kMaxBytes = 32u << 20;
  engine::LruCache<SpriteKey, Cell, SpriteKeyHash> _kept{kMaxBytes};
  // Scaled straight into the cell's own pixels, left unset first: the paint
  // replaces every one of them (a glow that swells comes at a new size each
  // step, so this runs every frame for the fields and blasts, and clearing
  // a surface and copying it out were two of its three passes).
  static std::unique_ptr<uint32_t[]> scale(const SpriteKey& k, cairo_surface_t* src) {
    std::unique_ptr<uint32_t[]> out(new uint32_t[size_t(k.dw) * size_t(k.dh)]);
    cairo_surface_t* dst = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(out.get()),
                                                               CAIRO_FORMAT_ARGB32, k.dw, k.dh, k.dw * 4);
    cairo_surface_t* sub = cairo_surface_create_for_rectangle(src, k.sx, k.sy, k.sw, k.sh);
    cairo_t* c = cairo_create(dst);
    cairo_scale(c, double(k.dw) / k.sw, double(k.dh) / k.sh);
    cairo_set_source_surface(c, sub, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(c), k.smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(cairo_get_source(c), CAIRO_EXTEND_PAD);
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    cairo_paint(c);
    cairo_destroy(c);
    cairo_surface_destroy(sub);
    cairo_surface_flush(dst);
    cairo_surface_destroy(dst);
    return out;
  }
};

SpriteCache& spriteCache() {
  static SpriteCache c;
  return c;
}

struct PlusOp {
  uint32_t operator()(uint32_t s, uint32_t d) const { return plusFast(s, d); }
};
struct SrcOverOp {
  uint32_t operator()(uint32_t s, uint32_t d) const { return srcOverFast(s, d); }
};
struct MultiplyOp {
  uint32_t operator()(uint32_t s, uint32_t d) const { return multiplyPixel(s, d); }
};
struct AnyOp {
  BlendMode mode;
  uint32_t operator()(uint32_t s, uint32_t d) const { return blendPixel(mode, s, d); }
};

// d = d + sprite * colour (per channel, saturating), four pixels a step.
void modulatePlusRow(uint32_t* d, const uint32_t* s, int n, uint32_t color) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i c16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(color)), zero);
  const __m128i round = _mm_set1_epi16(128);
  auto mul = [&](__m128i a) {
    __m128i p = _mm_add_epi16(_mm_mullo_epi16(a, c16), round);
    return _mm_srli_epi16(_mm_add_epi16(p, _mm_srli_epi16(p, 8)), 8);
  };
  int x = 0;
  for (; x + 4 <= n; x += 4) {
    __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
    __m128i lo = mul(_mm_unpacklo_epi8(sp, zero)), hi = mul(_mm_unpackhi_epi8(sp, zero));
    __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_adds_epu8(_mm_packus_epi16(lo, hi), dp));
  }
  for (; x < n; ++x) d[x] = plusPixel(modulatePixel(color, s[x]), d[x]);
}

// modulatePlusRow eight pixels a step, the same sums; the SSE2 row takes
// what is left.
__attribute__((target("avx2"))) void modulatePlusRowWide(uint32_t* d, const uint32_t* s, int n, uint32_t color) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i c16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(color)), zero);
  const __m256i round = _mm256_set1_epi16(128);
  // A lambda would not take the function's target: a macro of the steps.
#define MODULATE_PLUS_MUL(a, out)                                                  \
  do {                                                                             \
    const __m256i p_ = _mm256_add_epi16(_mm256_mullo_epi16((a), c16), round);     \
    (out) = _mm256_srli_epi16(_mm256_add_epi16(p_, _mm256_srli_epi16(p_, 8)), 8); \
  } while (0)
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
    if (_mm256_testz_si256(sp, sp)) continue;  // clear: the pixels stay
    __m256i lo, hi;
    MODULATE_PLUS_MUL(_mm256_unpacklo_epi8(sp, zero), lo);
    MODULATE_PLUS_MUL(_mm256_unpackhi_epi8(sp, zero), hi);
    __m256i* at = reinterpret_cast<__m256i*>(d + x);
    _mm256_storeu_si256(at, _mm256_adds_epu8(_mm256_packus_epi16(lo, hi), _mm256_loadu_si256(at)));
  }
#undef MODULATE_PLUS_MUL
  _mm256_zeroupper();  // the tail call leaves the upper halves dirty otherwise
  modulatePlusRow(d + x, s + x, n - x, color);
}

// One row of a sprite. `color` already carries the paint's alpha.
template <class Blend>
void blitRow(uint32_t* d, const uint32_t* s, int n, uint32_t color, BlendMode colorMode, bool hasColor, bool white,
             uint32_t alpha, Blend blend) {
  if (hasColor && colorMode == BlendMode::modulate && white) {
    // colour x white sprite = the colour scaled by the sprite's alpha
    for (int x = 0; x < n; ++x) {
      uint32_t a = s[x] >> 24;
      if (a == 0) continue;
      d[x] = blend(scaleFast(color, alphaToScale(a)), d[x]);
    }
    return;
  }
  const uint32_t k = alphaToScale(alpha);
  for (int x = 0; x < n; ++x) {
    uint32_t px = s[x];
    if (hasColor) px = colorMode == BlendMode::modulate ? modulatePixel(color, px) : blendPixel(colorMode, color, px);
    else px = scaleFast(px, k);
    if (px == 0) continue;
    d[x] = blend(px, d[x]);
  }
}

struct FastSprite {
  int x0, y0;
  SpriteKey key;
  uint32_t color;
};

}  // namespace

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

struct TurnedSprite {
  Matrix toCell;  // device to atlas coordinates
  Offset corners[4];  // the cell's corners on the device
  int cx0, cy0, cx1, cy1;  // the cell in the atlas
  double left, top, right, bottom;  // the source rect in the atlas
  double sx, sy;  // atlas units per device pixel along the cell's axes
  uint32_t color;  // premultiplied, the paint's alpha folded in
  bool hasColor, smooth, plus;
  // Where samples can be other than clear, in atlas coordinates: the
  // cell's visible pixels and the reach of a sample about them (to the
  // rect's edge where they touch it, which repeats them).
  double reach[4];
};

// The box of a cell's visible pixels, per atlas and its generation; kept
// for the cells a few batches use.
struct ContentKey {
  uint64_t image, generation;
  int x0, y0, x1, y1;
  bool operator==(const ContentKey&) const = default;
};
struct ContentKeyHash {
  size_t operator()(const ContentKey& k) const {
    uint64_t h = k.image * 0x9E3779B97F4A7C15ull ^ k.generation;
    for (int v : {k.x0, k.y0, k.x1, k.y1}) h = (h ^ uint64_t(uint32_t(v))) * 0x100000001B3ull;
    return size_t(h);
  }
};

DevRect cellContent(const ContentKey& k, const uint32_t* px, size_t stride) {
  static thread_local std::unordered_map<ContentKey, DevRect, ContentKeyHash> kept;
  if (auto it = kept.find(k); it != kept.end()) return it->second;
  DevRect box{k.x1, k.y1, k.x0, k.y0};
  for (int y = k.y0; y < k.y1; ++y)
    for (int x = k.x0; x < k.x1; ++x)
      if (px[size_t(y) * stride + size_t(x)]) {
        box.x0 = std::min(box.x0, x); box.x1 = std::max(box.x1, x + 1);
        box.y0 = std::min(box.y0, y); box.y1 = std::max(box.y1, y + 1);
      }
  if (kept.size() >= 256) kept.clear();
  kept.emplace(k, box);
  return box;
}


// Whether every pixel of a cell is white at some alpha, per atlas and its
// generation: a light's cell drawn every frame is looked at once, not once
// a draw.
bool cellWhite(const ContentKey& k, const uint32_t* px, size_t stride) {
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
  return _mm256_min_pd(_mm256_max_pd(_mm256_add_pd(a, _mm256_set1_pd(0.5)), _mm256_setzero_pd()),
                       _mm256_set1_pd(1));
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
                                                  const double inner[4], double iu, double iv, double& su,
                                                  double& sv) {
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

void drawTurnedSprite(Canvas::Impl& im, const uint32_t* atlasPixels, size_t atlasStride, const TurnedSprite& t,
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
        const double cover = std::clamp((u - t.left) * iu + 0.5, 0.0, 1.0) *
                             std::clamp((t.right - u) * iu + 0.5, 0.0, 1.0) *
                             std::clamp((vv - t.top) * iv + 0.5, 0.0, 1.0) *
                             std::clamp((t.bottom - vv) * iv + 0.5, 0.0, 1.0);
        turnedFinish(row[x], s, inside, cover, t);
      }
    }
  });
}

}  // namespace

static void blitSprites(Canvas::Impl& im, cairo_surface_t* src, const std::vector<FastSprite>& run, bool hasColor,
                        BlendMode colorMode, BlendMode pass, uint32_t alpha) {
  if (run.empty()) return;
  DevRect area{run[0].x0, run[0].y0, run[0].x0, run[0].y0};
  for (auto& s : run) {
    area.x0 = std::min(area.x0, s.x0); area.y0 = std::min(area.y0, s.y0);
    area.x1 = std::max(area.x1, s.x0 + s.key.dw); area.y1 = std::max(area.y1, s.y0 + s.key.dh);
  }
  // One pointer of captures keeps the callable in std::function's own
  // storage: a batch allocates nothing.
  struct Batch {
    const std::vector<FastSprite>* run;
    cairo_surface_t* src;
    const uint32_t* atlasPixels;
    size_t atlasStride;
    bool hasColor;
    BlendMode colorMode, pass;
    uint32_t alpha;
  } batch{&run, src, pixelsOf(src), size_t(strideWordsOf(src)), hasColor, colorMode, pass, alpha};
  const Batch* b = &batch;
  im.withPixels(area, [b](const PixelView& v, const DevRect& r) {
    const std::vector<FastSprite>& run = *b->run;
    cairo_surface_t* src = b->src;
    const uint32_t* atlasPixels = b->atlasPixels;
    const size_t atlasStride = b->atlasStride;
    const bool hasColor = b->hasColor;
    const BlendMode colorMode = b->colorMode, pass = b->pass;
    const uint32_t alpha = b->alpha;
    const bool wide = hasWideRegisters();
    for (auto& s : run) {
      DevRect sr = DevRect{s.x0, s.y0, s.x0 + s.key.dw, s.y0 + s.key.dh}.intersect(r);
      if (sr.empty()) continue;
      // A sprite at its own size is read from the atlas as it is: no copy
      // to keep, and none to make again when the atlas changes.
      const bool direct = s.key.dw == s.key.sw && s.key.dh == s.key.sh;
      const SpriteCache::Cell* kept = direct ? nullptr : &spriteCache().get(s.key, src);
      const uint32_t* pixels =
          direct ? atlasPixels + size_t(s.key.sy) * atlasStride + size_t(s.key.sx) : kept->pixels.get();
      const size_t stride = direct ? atlasStride : size_t(s.key.dw);
      // The paint's alpha folds into the colour once per sprite.
      const uint32_t color = hasColor ? scalePixel(s.color, alpha) : 0;
      const bool grey = color == pack(chA(color), chA(color), chA(color), chA(color));
      // Whether the sprite is white at every pixel matters only to a
      // modulating colour that blitRow blends.
      bool white = kept && kept->white;
      if (direct && hasColor && colorMode == BlendMode::modulate && pass != BlendMode::plus &&
          !(pass == BlendMode::srcOver && grey))
        white = cellWhite({s.key.image, s.key.generation, s.key.sx, s.key.sy, s.key.sx + s.key.sw, s.key.sy + s.key.sh},
                          atlasPixels, atlasStride);
      for (int y = sr.y0; y < sr.y1; ++y) {
        uint32_t* d = v.row(y, sr.x0);
        const uint32_t* sp = pixels + size_t(y - s.y0) * stride + size_t(sr.x0 - s.x0);
        int n = sr.width();
        if (y + kPrefetchRows < sr.y1) {
          prefetchSpan(v.row(y + kPrefetchRows, sr.x0), n);
          prefetchSpan(sp + size_t(kPrefetchRows) * stride, n, false);
        }
        switch (pass) {
          case BlendMode::plus:
            if (!hasColor || colorMode == BlendMode::modulate) {
              const uint32_t by = hasColor ? color : pack(alpha, alpha, alpha, alpha);
              if (wide) modulatePlusRowWide(d, sp, n, by);
              else modulatePlusRow(d, sp, n, by);
            } else {
              blitRow(d, sp, n, color, colorMode, hasColor, white, alpha, PlusOp{});
            }
            break;
          case BlendMode::srcOver:
            // No colour, or a grey one modulating (white at some alpha: a
            // sprite faded on its own), is the sprite times one level over.
            if (!hasColor || (colorMode == BlendMode::modulate && grey)) {
              const uint32_t level = hasColor ? chA(color) : alpha;
              if (wide) overRowAlphaWide(d, sp, n, level);
              else overRowAlpha(d, sp, n, level);
            } else if (colorMode == BlendMode::modulate) {
              if (wide) tintedSpriteRowWide(pass, d, sp, n, color, white);
              else tintedSpriteRow(pass, d, sp, n, color, white);
            } else {
              blitRow(d, sp, n, color, colorMode, hasColor, white, alpha, SrcOverOp{});
            }
            break;
          case BlendMode::dstOut:
            // Light cut out of a dark layer by tinted sprites.
            if (hasColor && colorMode == BlendMode::modulate) {
              if (wide) tintedSpriteRowWide(pass, d, sp, n, color, white);
              else tintedSpriteRow(pass, d, sp, n, color, white);
            } else {
              blitRow(d, sp, n, color, colorMode, hasColor, white, alpha, AnyOp{pass});
            }
            break;
          case BlendMode::multiply:
            // The dark glows: tinted sprites multiplied in.
            if (hasColor && colorMode == BlendMode::modulate) {
              if (wide) multipliedSpriteRowWide(d, sp, n, color, white);
              else multipliedSpriteRow(d, sp, n, color, white);
            } else {
              blitRow(d, sp, n, color, colorMode, hasColor, white, alpha, MultiplyOp{});
            }
            break;
          default: blitRow(d, sp, n, color, colorMode, hasColor, white, alpha, AnyOp{pass});
        }
      }
    }
  });
}

void Canvas::drawAtlas(const Image& atlas, std::span<const RSTransform> transforms, std::span<const Rect> sources,
                       std::span<const Color> colors, BlendMode colorMode, const Rect* cullRect, const Paint& p) {
  if (_impl->muted) return;
  if (!atlas) return;
  const size_t n = std::min(transforms.size(), sources.size());
  if (n == 0) return;
  const auto bounds = [&] {
    // Every sprite's corners where its transform puts them.
    Rect all{1e300, 1e300, -1e300, -1e300};
    for (size_t i = 0; i < n; ++i) {
      const RSTransform& t = transforms[i];
      const double w = sources[i].width(), h = sources[i].height();
      const std::pair<double, double> corners[] = {{0.0, 0.0}, {w, 0.0}, {0.0, h}, {w, h}};
      for (auto [u, v] : corners) {
        const double x = t.scos * u - t.ssin * v + t.tx, y = t.ssin * u + t.scos * v + t.ty;
        all = {std::min(all.left, x), std::min(all.top, y), std::max(all.right, x), std::max(all.bottom, y)};
      }
    }
    return _impl->digestShapeBounds(all, p, false);
  };
  if (_impl->digest) {
    _impl->digestAtlas(atlas, transforms.first(n), sources.first(n), colors, colorMode, cullRect, p);
    return;
  }
  if (_impl->recording) {
    _impl->noteRecordedBounds(bounds());
    std::vector<RSTransform> t(transforms.begin(), transforms.begin() + n);
    std::vector<Rect> s(sources.begin(), sources.begin() + n);
    std::vector<Color> c(colors.begin(), colors.end());
    std::optional<Rect> cull = cullRect ? std::optional<Rect>(*cullRect) : std::nullopt;
    _impl->recording->push_back([=](Canvas& cv) {
      cv.drawAtlas(atlas, t, s, c, colorMode, cull ? &*cull : nullptr, p);
    });
    _impl->noteImage(atlas);
    _impl->noteImagesOf(p);
    return;
  }
  Impl& im = *_impl;
  if (im.layers.back().skip || im.st().clip.empty()) return;
  if (cullRect) {
    DevRect cr = DevRect::roundOut(im.st().m.mapRect(*cullRect));
    if (cr.intersect(im.st().clip).empty()) return;
  }
  bool native;
  Impl::toCairo(p.blendMode, native);
  if (!native || p.colorFilter || p.imageFilter || p.maskFilter) {
    // Filters and modes of our own apply to the batch as a whole.
    saveLayer(cullRect ? std::optional<Rect>(*cullRect) : std::nullopt, p);
    Paint inner;
    inner.filterQuality = p.filterQuality;
    drawAtlas(atlas, transforms.subspan(0, n), sources.subspan(0, n), colors, colorMode, nullptr, inner);
    restore();
    return;
  }
  cairo_surface_t* src = surfaceOf(atlas);
  cairo_surface_flush(src);
  const bool hasColor = colors.size() >= n && colorMode != BlendMode::dst;
  const uint32_t alpha = uint32_t(p.color.alpha());
  const bool smooth = p.filterQuality != FilterQuality::none;
  const int aw = atlas.width(), ah = atlas.height();
  const Matrix ctm = im.st().m;
  // Kept with its room: a batch drawn every frame allocates nothing.
  static thread_local std::vector<FastSprite> run;
  run.clear();
  // Turned cells are sampled in our own loop where the pass adds or lays
  // over and a colour, if any, modulates; other modes keep the library's.
  const bool sampleTurned = detail::turnedSpritesSampled() && (im.st().clipSimple || im.st().region) &&
                            (p.blendMode == BlendMode::plus || p.blendMode == BlendMode::srcOver) &&
                            (!hasColor || colorMode == BlendMode::modulate);
  const uint32_t* atlasPixels = pixelsOf(src);
  const size_t atlasStride = size_t(strideWordsOf(src));
  for (size_t i = 0; i < n; ++i) {
    const Rect& s = sources[i];
    uint32_t color = hasColor ? colors[i].premultiplied() : 0;
    if (hasColor && colors[i].alpha() == 0 && colorMode == BlendMode::modulate) continue;
    Matrix t = ctm * transforms[i].toMatrix();
    int sx = int(std::lround(s.left)), sy = int(std::lround(s.top));
    int sw = int(std::lround(s.width())), sh = int(std::lround(s.height()));
    bool intSrc = std::abs(s.left - sx) < 1e-6 && std::abs(s.top - sy) < 1e-6 && std::abs(s.width() - sw) < 1e-6 &&
                  std::abs(s.height() - sh) < 1e-6 && sx >= 0 && sy >= 0 && sw > 0 && sh > 0 && sx + sw <= aw &&
                  sy + sh <= ah;
    if (!intSrc && (s.isEmpty() || !std::isfinite(s.left + s.top + s.right + s.bottom))) continue;
    if (intSrc && std::abs(t.b) < 1e-9 && std::abs(t.c) < 1e-9 && t.a > 0 && t.d > 0) {
      double w = t.a * sw, h = t.d * sh;
      if (!(w >= 0.25 && h >= 0.25) || !std::isfinite(t.e + t.f + w + h) || w > 8192 || h > 8192) continue;
      FastSprite fs;
      fs.key = {atlas.uniqueId(), atlas.generation(), sx, sy, sw, sh, std::max(1, int(std::lround(w))),
                std::max(1, int(std::lround(h))), smooth};
      double x0 = std::floor(t.e + 0.5), y0 = std::floor(t.f + 0.5);
      if (std::abs(x0) > 1e8 || std::abs(y0) > 1e8) continue;
      fs.x0 = int(x0);
      fs.y0 = int(y0);
      fs.color = color;
      run.push_back(fs);
      continue;
    }
    blitSprites(im, src, run, hasColor, colorMode, p.blendMode, alpha);
    run.clear();
    // Rotated, mirrored or fractional cells: one Cairo draw each.
    int cx0 = std::clamp(int(std::floor(s.left)), 0, aw), cy0 = std::clamp(int(std::floor(s.top)), 0, ah);
    int cx1 = std::clamp(int(std::ceil(s.right)), 0, aw), cy1 = std::clamp(int(std::ceil(s.bottom)), 0, ah);
    if (cx1 <= cx0 || cy1 <= cy0) continue;
    if (sampleTurned && intSrc) {
      TurnedSprite ts;
      const Matrix dev = t * Matrix::translation(-s.left, -s.top);
      const double sxLen = std::hypot(dev.a, dev.b), syLen = std::hypot(dev.c, dev.d);
      if (dev.invert(ts.toCell) && std::isfinite(dev.a + dev.b + dev.c + dev.d + dev.e + dev.f) && sxLen > 1e-6 &&
          syLen > 1e-6 && std::abs(dev.e) < 1e7 && std::abs(dev.f) < 1e7 && sxLen * s.width() < 4096 &&
          syLen * s.height() < 4096) {
        ts.corners[0] = dev.apply({s.left, s.top});
        ts.corners[1] = dev.apply({s.right, s.top});
        ts.corners[2] = dev.apply({s.left, s.bottom});
        ts.corners[3] = dev.apply({s.right, s.bottom});
        ts.cx0 = cx0; ts.cy0 = cy0; ts.cx1 = cx1; ts.cy1 = cy1;
        ts.left = s.left; ts.top = s.top; ts.right = s.right; ts.bottom = s.bottom;
        ts.sx = 1 / sxLen;
        ts.sy = 1 / syLen;
        ts.color = scalePixel(hasColor ? color : 0xFFFFFFFFu, alpha);
        ts.hasColor = hasColor;
        ts.smooth = smooth;
        ts.plus = p.blendMode == BlendMode::plus;
        const DevRect content =
            cellContent({atlas.uniqueId(), atlas.generation(), cx0, cy0, cx1, cy1}, atlasPixels, atlasStride);
        if (!content.empty()) {
          const double edge[4] = {s.left - 0.5 * ts.sx, s.top - 0.5 * ts.sy, s.right + 0.5 * ts.sx,
                                  s.bottom + 0.5 * ts.sy};
          ts.reach[0] = content.x0 > cx0 ? std::max(edge[0], content.x0 - 1.0) : edge[0];
          ts.reach[1] = content.y0 > cy0 ? std::max(edge[1], content.y0 - 1.0) : edge[1];
          ts.reach[2] = content.x1 < cx1 ? std::min(edge[2], content.x1 + 1.0) : edge[2];
          ts.reach[3] = content.y1 < cy1 ? std::min(edge[3], content.y1 + 1.0) : edge[3];
          drawTurnedSprite(im, atlasPixels, atlasStride, ts, dev);
        }
      }
      continue;
    }
    cairo_surface_t* cell = newSurface(cx1 - cx0, cy1 - cy0);
    {
      uint32_t* cp = pixelsOf(cell);
      int cs = strideWordsOf(cell);
      const uint32_t* sp = pixelsOf(src);
      int ss = strideWordsOf(src);
      for (int y = cy0; y < cy1; ++y) {
        for (int x = cx0; x < cx1; ++x) {
          uint32_t px = sp[size_t(y) * ss + x];
          if (hasColor) px = blendPixel(colorMode, color, px);
          cp[size_t(y - cy0) * cs + (x - cx0)] = px;
        }
      }
      cairo_surface_mark_dirty(cell);
    }
    cairo_t* c = im.cr();
    cairo_save(c);
    Matrix rs = transforms[i].toMatrix();
    cairo_matrix_t cm{rs.a, rs.b, rs.c, rs.d, rs.e, rs.f};
    cairo_transform(c, &cm);
    cairo_translate(c, -s.left, -s.top);
    cairo_set_source_surface(c, cell, cx0, cy0);
    cairo_pattern_set_filter(cairo_get_source(c), smooth ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(cairo_get_source(c), CAIRO_EXTEND_PAD);
    cairo_rectangle(c, s.left, s.top, s.width(), s.height());
    cairo_clip(c);
    cairo_set_operator(c, Impl::toCairo(p.blendMode, native));
    cairo_paint_with_alpha(c, alpha / 255.0);
    cairo_restore(c);
    cairo_surface_destroy(cell);
  }
  blitSprites(im, src, run, hasColor, colorMode, p.blendMode, alpha);
}

}  // namespace engine::gfx
