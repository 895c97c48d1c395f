#include "platform/gfx/cover_mask.h"

#include <immintrin.h>

#include <cstring>

#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/detail/pixels.h"

namespace engine::gfx {

using namespace detail;

namespace {

// x·k/255 rounded per 16-bit lane, as mul255.
#define COVER_MUL(c, k) _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16((c), (k)), round), k257)

// The row eight pixels a step; returns how many it took. Each pixel is
// worked as two 16-bit pairs (blue and red, green and alpha), so a pixel's
// 32-bit lane holds its own cover and factor throughout.
__attribute__((target("avx2"))) int layCoverRowWide(uint32_t* d, const uint8_t* cover, int n, uint32_t colour,
                                                    bool dstOut) {
  const __m256i round = _mm256_set1_epi16(128), k257 = _mm256_set1_epi16(257), k255 = _mm256_set1_epi32(255);
  const __m256i evenBytes = _mm256_set1_epi16(0x00FF);
  const __m256i crb = _mm256_set1_epi32(int(colour & 0x00FF00FFu));
  const __m256i cag = _mm256_set1_epi32(int((colour >> 8) & 0x00FF00FFu));
  const __m256i ca = _mm256_set1_epi32(int(colour >> 24));
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    uint64_t eight;
    std::memcpy(&eight, cover + x, 8);
    if (eight == 0) continue;  // the clear corners of a round shape
    const __m256i cv = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(int64_t(eight)));
    __m256i* at = reinterpret_cast<__m256i*>(d + x);
    const __m256i dp = _mm256_loadu_si256(at);
    __m256i ia, srb = _mm256_setzero_si256(), sag = srb;
    if (dstOut) {
      // The high lane of each pair is clear, so is its product.
      ia = _mm256_sub_epi32(k255, COVER_MUL(cv, ca));
    } else {
      const __m256i cv2 = _mm256_or_si256(cv, _mm256_slli_epi32(cv, 16));
      srb = COVER_MUL(crb, cv2);
      sag = COVER_MUL(cag, cv2);
      ia = _mm256_sub_epi32(k255, _mm256_srli_epi32(sag, 16));
    }
    const __m256i ia2 = _mm256_or_si256(ia, _mm256_slli_epi32(ia, 16));
    const __m256i rb = _mm256_add_epi16(srb, COVER_MUL(_mm256_and_si256(dp, evenBytes), ia2));
    const __m256i ag = _mm256_add_epi16(sag, COVER_MUL(_mm256_srli_epi16(dp, 8), ia2));
    _mm256_storeu_si256(at, _mm256_or_si256(rb, _mm256_slli_epi16(ag, 8)));
  }
  return x;
}
#undef COVER_MUL

}  // namespace

bool& detail::coverMasksEnabled() {
  static thread_local bool on = true;
  return on;
}

void detail::layCoverRow(uint32_t* d, const uint8_t* cover, int n, uint32_t colour, bool dstOut, bool wide) {
  int x = wide ? layCoverRowWide(d, cover, n, colour, dstOut) : 0;
  const uint32_t alpha = colour >> 24;
  for (; x < n; ++x) {
    const uint32_t k = cover[x];
    if (k == 0) continue;
    if (dstOut) d[x] = scalePixel(d[x], 255 - mul255(k, alpha));
    else d[x] = srcOverPixel(scalePixel(colour, k), d[x]);
  }
}

bool layCoverMask(Canvas& canvas, const CoverMask& mask, int x, int y, Color colour, BlendMode mode) {
  if (!coverMasksEnabled() || canvas.isRecording() || canvas.isDigesting() || canvas.muted()) return false;
  if (mode != BlendMode::srcOver && mode != BlendMode::dstOut) return false;
  if (mask.width <= 0 || mask.height <= 0 ||
      mask.bytes.size() < size_t(mask.width) * size_t(mask.mirrored ? (mask.height + 1) / 2 : mask.height))
    return false;
  Canvas::Impl& im = canvas.impl();
  if (im.layers.empty()) return false;
  // A shaped clip would be written back through the library's own blend.
  if (!(im.st().clipSimple || im.st().region)) return false;
  if (im.top().skip || im.st().clip.empty() || colour.alpha() == 0) return true;
  struct Lay {
    const CoverMask* mask;
    int x, y;
    uint32_t colour;
    bool dstOut, wide;
  } lay{&mask, x, y, colour.premultiplied(), mode == BlendMode::dstOut, hasWideRegisters()};
  im.withPixels(DevRect{x, y, x + mask.width, y + mask.height}, [l = &lay](const PixelView& v, const DevRect& r) {
    for (int row = r.y0; row < r.y1; ++row)
      layCoverRow(v.row(row, r.x0), l->mask->row(row - l->y) + (r.x0 - l->x), r.width(), l->colour, l->dstOut, l->wide);
  });
  return true;
}

}  // namespace engine::gfx
