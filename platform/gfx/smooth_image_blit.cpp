// The bilinear label blit: the library's sampling (pixel centres mapped to
// the source, half a pixel back, 7-bit weights, edges padded), the partial
// cover of the destination rect's edges, the paint alpha, then source-over,
// all written straight into the layer's pixels.
#include "platform/gfx/smooth_image_blit.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include <vector>

#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/detail/image_data.h"
#include "platform/gfx/detail/pixels.h"

namespace engine::gfx {

namespace {

// Where one device column (or row) samples: two source indices, the 7-bit
// weight of the second, and how much of the pixel the destination covers
// (0..255).
struct SmoothTap {
  int i0 = 0, i1 = 0;
  uint32_t w = 0;
  uint32_t cover = 255;
};

// Sampled as the library's fixed point does: a 16.16 step per pixel, pinned
// to the exact place at the centre of the drawn area, half a pixel back,
// the top 7 bits of the fraction as the weight.
void smoothTaps(std::vector<SmoothTap>& out, int from, int to, double lo, double hi, double k, int size) {
  out.resize(size_t(to - from));
  const int64_t step = std::llround(k * 65536);
  const double centre = from + (to - from) / 2.0 + 0.5;
  const int64_t centreFixed = std::llround(centre * 65536);
  auto mapped = [step](int64_t p) { return (step * p + 0x8000) >> 16; };
  const int64_t pin = std::llround((centre - lo) * k * 65536) - mapped(centreFixed);
  for (int x = from; x < to; ++x) {
    const int64_t v = mapped(int64_t(x) * 65536 + 0x8000) + pin - 0x8000;
    SmoothTap& t = out[size_t(x - from)];
    const int64_t i = v >> 16;
    t.i0 = int(std::clamp<int64_t>(i, 0, size - 1));
    t.i1 = int(std::clamp<int64_t>(i + 1, 0, size - 1));
    t.w = uint32_t((v >> 9) & 0x7F);
    const double c = std::clamp(std::min(hi, double(x + 1)) - std::max(lo, double(x)), 0.0, 1.0);
    t.cover = uint32_t(std::lround(c * 255));
  }
}

// The four neighbours weighted by 7-bit weights (rows first, then columns),
// every channel cut to 8 bits: (sum of the four products) >> 14.
inline uint32_t smoothSample(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, uint32_t wx, uint32_t wy) {
  const __m128i z = _mm_setzero_si128();
  const __m128i top = _mm_unpacklo_epi8(_mm_set_epi32(0, 0, int(tr), int(tl)), z);
  const __m128i bottom = _mm_unpacklo_epi8(_mm_set_epi32(0, 0, int(br), int(bl)), z);
  // Each lane at most 255 * 128: in range of the signed pairs below.
  const __m128i v = _mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16(short(128 - wy))),
                                  _mm_mullo_epi16(bottom, _mm_set1_epi16(short(wy))));
  // Left and right of each channel side by side, weighed and summed in one.
  const __m128i pairs = _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));
  const __m128i sums = _mm_srli_epi32(_mm_madd_epi16(pairs, _mm_set1_epi32(int(wx << 16 | (128 - wx)))), 14);
  return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(sums, z), z)));
}

// Every channel times k / 255, rounded as the library rounds, two channels
// to a multiply.
inline uint32_t smoothScale(uint32_t p, uint32_t k) {
  auto lanes = [k](uint32_t two) {
    const uint32_t t = two * k + 0x00800080u;
    return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  };
  return lanes(p & 0x00FF00FFu) | lanes((p >> 8) & 0x00FF00FFu) << 8;
}

}  // namespace

bool& detail::smoothImageBlitsEnabled() {
  static thread_local bool on = true;
  return on;
}

void drawImageSmooth(Canvas& canvas, const Image& image, const Rect& dst, const Paint& p) {
  if (!image) return;
  const Rect whole = Rect::fromLTWH(0, 0, image.width(), image.height());
  auto general = [&] { canvas.drawImageRect(image, whole, dst, p); };
  if (!detail::smoothImageBlitsEnabled() || canvas.isRecording()) return general();
  Canvas::Impl& im = canvas.impl();
  if (im.layers.empty() || p.filterQuality != FilterQuality::low || p.blendMode != BlendMode::srcOver ||
      p.colorFilter || p.imageFilter || p.maskFilter || !p.antiAlias)
    return general();
  const Canvas::Impl::State& st = im.st();
  if (!st.clipSimple && !st.region) return general();
  if (im.top().skip || st.clip.empty()) return;
  const Matrix& m = st.m;
  if (!m.isScaleTranslate()) return general();
  const Rect d = m.mapRect(dst);
  if (!std::isfinite(d.left + d.top + d.right + d.bottom) || !(d.width() > 0) || !(d.height() > 0)) return general();
  const int w = image.width(), h = image.height();
  const double kx = w / d.width(), ky = h / d.height();
  // Labels are baked for the scale they are drawn at: near one to one. Far
  // from it the library's rounding drifts from these steps; such draws go
  // to it.
  if (kx < 0.75 || kx > 1.25 || ky < 0.75 || ky > 1.25) return general();
  const DevRect area = DevRect::roundOut(d).intersect(st.clip).intersect(im.top().rect);
  if (area.empty()) return;
  if (area.width() > 512 || area.height() > 512) return general();
  const uint32_t alpha = uint32_t(p.color.alpha());
  if (alpha == 0) return;

  cairo_surface_t* s = detail::surfaceOf(image);
  cairo_surface_flush(s);
  const uint32_t* px = detail::pixelsOf(s);
  const int stride = detail::strideWordsOf(s);
  // A label's clear margin: the rect's partly covered edge pixels then sample
  // only clear pixels, where the library's own edge rounding cannot show.
  if (w < 5 || h < 5) return general();
  for (int y : {0, 1, h - 2, h - 1})
    for (int x = 0; x < w; ++x)
      if (px[size_t(y) * stride + x]) return general();
  for (int y = 2; y < h - 2; ++y)
    for (int x : {0, 1, w - 2, w - 1})
      if (px[size_t(y) * stride + x]) return general();

  static thread_local std::vector<SmoothTap> cols, rows;
  smoothTaps(cols, area.x0, area.x1, d.left, d.right, kx, w);
  smoothTaps(rows, area.y0, area.y1, d.top, d.bottom, ky, h);
  struct Ctx {
    const uint32_t* px;
    int stride;
    DevRect area;
    uint32_t alpha;
  } ctx{px, stride, area, alpha};
  im.withPixels(area, [c = &ctx](const PixelView& v, const DevRect& r) {
    for (int y = r.y0; y < r.y1; ++y) {
      const SmoothTap& ty = rows[size_t(y - c->area.y0)];
      const uint32_t* r0 = c->px + size_t(ty.i0) * size_t(c->stride);
      const uint32_t* r1 = c->px + size_t(ty.i1) * size_t(c->stride);
      uint32_t* out = v.row(y, r.x0);
      for (int x = r.x0; x < r.x1; ++x, ++out) {
        const SmoothTap& tx = cols[size_t(x - c->area.x0)];
        const uint32_t tl = r0[tx.i0], tr = r0[tx.i1], bl = r1[tx.i0], br = r1[tx.i1];
        if ((tl | tr | bl | br) == 0) continue;  // clear all round: the usual case in a label's margin
        uint32_t sample = smoothSample(tl, tr, bl, br, tx.w, ty.w);
        uint32_t k = c->alpha;
        if ((tx.cover & ty.cover) != 255) k = detail::mul255(detail::mul255(tx.cover, ty.cover), k);
        if (k < 255) sample = smoothScale(sample, k);
        const uint32_t clear = 255 - (sample >> 24);
        *out = clear == 255 ? *out : sample + smoothScale(*out, clear);
      }
    }
  });
}

}  // namespace engine::gfx
