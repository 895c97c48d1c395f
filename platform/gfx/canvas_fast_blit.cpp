// Image draws that put one source pixel on one whole device pixel (baked
// labels and cached effect frames, drawn by the hundred every frame) are
// composited straight into the layer's rows with the paint's alpha. Cairo
// would sample the same pixels whatever its filter; the loops round as its
// compositor does (source times alpha, then over), so the pictures are
// the same to the bit.
#include <emmintrin.h>

#include <cmath>
#include <cstring>

#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/detail/image_data.h"
#include "platform/gfx/detail/pixels.h"

namespace engine::gfx {

using namespace detail;

namespace fast_blit_detail {

// d = (s × m) over d per channel, m in 0..255, both rounded as x·y/255.
__attribute__((always_inline)) inline void blitRowOver(uint32_t* d, const uint32_t* s, int n, uint32_t m) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i k255 = _mm_set1_epi32(255), round = _mm_set1_epi16(128), k257 = _mm_set1_epi16(257);
  const __m128i m16 = _mm_set1_epi16(short(m));
  // t = c·k + 128; (t + (t >> 8)) >> 8 is (t · 257) >> 16 for every t here.
  auto mul = [&](__m128i c, __m128i k) { return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(c, k), round), k257); };
  int x = 0;
  for (; x + 4 <= n; x += 4) {
    __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
    // Four clear pixels (most of a label's box) leave the destination.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(sp, zero)) == 0xFFFF) continue;
    if (m != 255) sp = _mm_packus_epi16(mul(_mm_unpacklo_epi8(sp, zero), m16), mul(_mm_unpackhi_epi8(sp, zero), m16));
    const __m128i a = _mm_srli_epi32(sp, 24);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, k255)) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), sp);
      continue;
    }
    const __m128i ia = _mm_sub_epi32(k255, a);
    const __m128i ia2 = _mm_or_si128(ia, _mm_slli_epi32(ia, 16));
    const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
    const __m128i lo = mul(_mm_unpacklo_epi8(dp, zero), _mm_unpacklo_epi32(ia2, ia2));
    const __m128i hi = mul(_mm_unpackhi_epi8(dp, zero), _mm_unpackhi_epi32(ia2, ia2));
    // A valid premultiplied source never carries past a channel.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_add_epi8(_mm_packus_epi16(lo, hi), sp));
  }
  for (; x < n; ++x) {
    const uint32_t px = m == 255 ? s[x] : scalePixel(s[x], m);
    if (px >> 24 == 255) d[x] = px;
    else if (px) d[x] = srcOverPixel(px, d[x]);
  }
}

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
  if (p.blendMode != BlendMode::srcOver || p.imageFilter || p.maskFilter ||
      (p.colorFilter && !p.colorFilter->isIdentity()))
    return false;
  // A shaped clip would blend its edge pixels once more than a direct draw.
  if (!(st().clipSimple || st().region)) return false;
  const Matrix& m = st().m;
  if (!m.isScaleTranslate()) return false;
  const Rect d = m.mapRect(dst);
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
  struct Blit {
    const uint32_t* pixels;
    int stride, sx, sy, dx, dy;
    uint32_t alpha;
  } blit{pixelsOf(s), strideWordsOf(s), sx, sy, dx, dy, alpha};
  // One pointer of captures keeps the callable in std::function's own
  // storage: a blit allocates nothing.
  withPixels(DevRect{dx, dy, dx + w, dy + h}, [b = &blit](const PixelView& v, const DevRect& r) {
    for (int y = r.y0; y < r.y1; ++y) {
      const uint32_t* srow = b->pixels + size_t(b->sy + y - b->dy) * size_t(b->stride) + (b->sx + r.x0 - b->dx);
      blitRowOver(v.row(y, r.x0), srow, r.width(), b->alpha);
    }
  });
  return true;
}

}  // namespace engine::gfx
