// Image draws that put one source pixel on one whole device pixel (baked
// labels and cached effect frames, drawn by the hundred every frame) are
// composited straight into the layer's rows with the paint's alpha. Cairo
// would sample the same pixels whatever its filter; the loops round as its
// compositor does (source times alpha, then over), so the pictures are
// the same to the bit.
#include <immintrin.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/detail/image_data.h"
#include "platform/gfx/detail/pixels.h"

namespace engine::gfx {

using namespace detail;

namespace fast_blit_detail {

// d = (s × m) over d per channel, m in 0..255, both rounded as x·y/255,
// eight pixels a step where the processor has the wide registers; returns
// how many it took. The SSE2 row (overRowAlpha) takes what is left.
#define FAST_BLIT_MUL(c, k) \
  _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16((c), (k)), round), k257)
template <bool Scaled>
__attribute__((target("avx2"), always_inline)) inline int blitRowOverWideAt(uint32_t* d, const uint32_t* s, int n,
                                                                            uint32_t m) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i k255 = _mm256_set1_epi32(255), round = _mm256_set1_epi16(128), k257 = _mm256_set1_epi16(257);
  const __m256i m16 = _mm256_set1_epi16(short(m));
  const __m256i greenBlue = _mm256_set1_epi32(0x0000FFFF), evenBytes = _mm256_set1_epi16(0x00FF);
  // Red and alpha of each pixel as a pair of 16-bit lanes, and back.
  const __m256i toPair = _mm256_setr_epi8(2, -1, 3, -1, 6, -1, 7, -1, 10, -1, 11, -1, 14, -1, 15, -1, 2, -1, 3, -1,
                                          6, -1, 7, -1, 10, -1, 11, -1, 14, -1, 15, -1);
  const __m256i fromPair = _mm256_setr_epi8(-1, -1, 0, 2, -1, -1, 4, 6, -1, -1, 8, 10, -1, -1, 12, 14, -1, -1, 0, 2,
                                            -1, -1, 4, 6, -1, -1, 8, 10, -1, -1, 12, 14);
  int x = 0;
  // Unpacking, packing and byte shuffles all work within 128-bit halves,
  // so every pixel comes back to its own place.
  for (; x + 8 <= n; x += 8) {
    __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(sp, zero)) == -1) continue;
    if constexpr (Scaled) {
      if (_mm256_testz_si256(sp, greenBlue)) {
        // No green or blue in the eight (the screen's black and dark red
        // rims, laid over the whole frame at a beat's alpha): red and alpha
        // side by side take one multiply, with the same products.
        sp = _mm256_shuffle_epi8(FAST_BLIT_MUL(_mm256_shuffle_epi8(sp, toPair), m16), fromPair);
      } else {
        sp = _mm256_packus_epi16(FAST_BLIT_MUL(_mm256_unpacklo_epi8(sp, zero), m16),
                                 FAST_BLIT_MUL(_mm256_unpackhi_epi8(sp, zero), m16));
      }
    }
    const __m256i a = _mm256_srli_epi32(sp, 24);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, k255)) == -1) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), sp);
      continue;
    }
    // The destination scaled in its two byte halves (blue and red, green
    // and alpha as 16-bit lanes), each pixel's lanes by its own 255 - a.
    const __m256i ia = _mm256_sub_epi32(k255, a);
    const __m256i ia2 = _mm256_or_si256(ia, _mm256_slli_epi32(ia, 16));
    const __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x));
    const __m256i rb = FAST_BLIT_MUL(_mm256_and_si256(dp, evenBytes), ia2);
    const __m256i ag = FAST_BLIT_MUL(_mm256_srli_epi16(dp, 8), ia2);
    const __m256i out = _mm256_or_si256(rb, _mm256_slli_epi16(ag, 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), _mm256_add_epi8(out, sp));
  }
  return x;
}

// A loop for m = 255 and one for any other m: at full alpha it is nothing
// but the tests and the over (a frame's copy takes it every frame).
__attribute__((target("avx2"))) void blitRowOverWide(uint32_t* d, const uint32_t* s, int n, uint32_t m) {
  const int x = m == 255 ? blitRowOverWideAt<false>(d, s, n, m) : blitRowOverWideAt<true>(d, s, n, m);
  overRowAlpha(d + x, s + x, n - x, m);
}
#undef FAST_BLIT_MUL

// The whole number a device coordinate sits on, if it sits on one.
bool wholeOf(double v, int& out) {
  if (!(std::abs(v) < 1e8)) return false;
  const int r = int(std::floor(v + 0.5));
  if (!(std::abs(v - r) <= 1e-6)) return false;
  out = r;
  return true;
}

}  // namespace fast_blit_detail

bool& detail::fastBlitsEnabled() {
  static thread_local bool on = true;
  return on;
}

long& detail::fastBlitsTaken() {
  static thread_local long n = 0;
  return n;
}

bool Canvas::Impl::blitImageOneToOne(const Image& img, const Rect& src, const Rect& dst, const Paint& p) {
  using namespace fast_blit_detail;
  if (recording || layers.empty() || !fastBlitsEnabled()) return false;
  if (p.blendMode != BlendMode::srcOver || p.imageFilter || p.maskFilter) return false;
  // A colour filter at full opacity (a graded frame) is applied row by row
  // to a copy of the source and the row laid over (or, for an opaque row,
  // straight into the target): the general path filters a copy of the
  // whole image and composites it the same way.
  const ColorFilter* filter = p.colorFilter && !p.colorFilter->isIdentity() ? &*p.colorFilter : nullptr;
  if (filter && p.color.alpha() != 255) return false;
  // A shaped clip would blend its edge pixels once more than a direct draw.
  if (!(st().clipSimple || st().region)) return false;
  const Matrix& m = st().m;
  if (!m.isScaleTranslate()) return false;
  const Rect d = m.mapRect(dst);
  // A scaled draw (a map tile at the view's zoom, asked here first) fails
  // the size test below whatever its edges: told apart before them. Both
  // sizes within 1e-6 of one whole number are within 2e-6 of each other.
  if (!(std::abs(d.width() - src.width()) <= 2e-6 && std::abs(d.height() - src.height()) <= 2e-6)) return false;
  int sx = 0, sy = 0, dx = 0, dy = 0, w = 0, h = 0;
  if (!wholeOf(src.left, sx) || !wholeOf(src.top, sy) || !wholeOf(src.width(), w) || !wholeOf(src.height(), h) ||
      !wholeOf(d.left, dx) || !wholeOf(d.top, dy))
    return false;
  // One source pixel to one device pixel, within what no filter can show.
  if (!(std::abs(d.width() - w) <= 1e-6 && std::abs(d.height() - h) <= 1e-6)) return false;
  if (sx < 0 || sy < 0 || w <= 0 || h <= 0 || sx + w > img.width() || sy + h > img.height()) return false;
  ++fastBlitsTaken();
  if (layers.back().skip || st().clip.empty()) return true;
  // Cairo turns the paint's opacity into an 8-bit mask the same way.
  const uint32_t alpha = uint32_t(p.color.alpha());
  if (alpha == 0) return true;
  cairo_surface_t* s = surfaceOf(img);
  cairo_surface_flush(s);
  // Kept with its room: a filtered blit drawn every frame allocates nothing.
  static thread_local std::vector<uint32_t> filtered;
  if (filter && filtered.size() < size_t(w)) filtered.resize(size_t(w));
  struct Blit {
    const uint32_t* pixels;
    int stride, sx, sy, dx, dy;
    uint32_t alpha;
    bool wide;
    const ColorFilter* filter;
    uint32_t* filtered;
  } blit{pixelsOf(s), strideWordsOf(s), sx, sy, dx, dy, alpha, hasWideRegisters(), filter, filtered.data()};
  // One pointer of captures keeps the callable in std::function's own
  // storage: a blit allocates nothing.
  withPixels(DevRect{dx, dy, dx + w, dy + h}, [b = &blit](const PixelView& v, const DevRect& r) {
    for (int y = r.y0; y < r.y1; ++y) {
      const uint32_t* srow = b->pixels + size_t(b->sy + y - b->dy) * size_t(b->stride) + (b->sx + r.x0 - b->dx);
      layRowOneToOne(v.row(y, r.x0), srow, r.width(), b->alpha, b->filter, b->filtered, b->wide);
    }
  });
  return true;
}

void detail::layRowOneToOne(uint32_t* d, const uint32_t* s, int n, uint32_t alpha, const ColorFilter* filter,
                            uint32_t* scratch, bool wide) {
  if (filter) {
    // An opaque row stays opaque under a grade: laid over, it is the
    // filtered row itself, written straight into the target.
    if (colorFilterOpaqueRowInto(s, d, n, *filter)) return;
    std::memcpy(scratch, s, size_t(n) * 4);
    applyColorFilter(scratch, n, 1, n, *filter);
    s = scratch;
  }
  if (wide) fast_blit_detail::blitRowOverWide(d, s, n, alpha);
  else overRowAlpha(d, s, n, alpha);
}

}  // namespace engine::gfx
