#include "platform/gfx/half_res_layer.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/detail/image_data.h"
#include "platform/gfx/detail/pixels.h"
#include "platform/gfx/detail/rounding_factors.h"

namespace engine::gfx {

bool& detail::widestDoublingEnabled() {
  static thread_local bool on = true;
  return on;
}

HalfResLayer::HalfResLayer() = default;
HalfResLayer::~HalfResLayer() = default;

Canvas* HalfResLayer::begin(Canvas& target, const Rect& bounds, BlendMode mode, double opacity) {
  return open(target, bounds, nullptr, mode, opacity);
}

Canvas* HalfResLayer::beginKeyed(Canvas& target, const Rect& bounds, uint64_t key, BlendMode mode, double opacity) {
  return open(target, bounds, &key, mode, opacity);
}

Canvas* HalfResLayer::open(Canvas& target, const Rect& bounds, const uint64_t* key, BlendMode mode, double opacity) {
  _open = false;
  _halved = false;
  _kept = false;
  _grid.reset();
  _mode = mode == BlendMode::plus || mode == BlendMode::screen ? mode : BlendMode::srcOver;
  _alpha = uint32_t(std::lround(std::isnan(opacity) ? 0.0 : std::clamp(opacity, 0.0, 1.0) * 255));
  const Matrix m = target.getTransform();
  const bool plain = m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0;
  const bool digesting = target.isDigesting();
  const DevRect clip = DevRect::roundOut(target.getDeviceClipBounds());
  // The image and its half grid follow the bounds and the canvas's own
  // extent alone, never the clip: a frame painted in parts (a clip of its
  // damage) then draws the very half pixels of the frame painted whole,
  // the library's sampling included (it depends on where a surface sits),
  // and the doubling lays only what the clip shows.
  const Rect mapped = m.mapRect(bounds);
  constexpr double kFar = 1 << 24;
  const bool anchored = finiteRect(mapped) && std::abs(mapped.left) < kFar && std::abs(mapped.top) < kFar &&
                        std::abs(mapped.right) < kFar && std::abs(mapped.bottom) < kFar;
  const auto& impl = target.impl();
  const DevRect extent = impl.layers.empty() ? impl.states.front().clip : impl.layers.front().rect;
  const DevRect whole = DevRect::roundOut(mapped).intersect(anchored ? extent : clip);
  const DevRect dev = whole.intersect(clip);
  if (!dev.empty())
    _grid = Grid{whole.x0, whole.y0, (whole.width() + 1) / 2, (whole.height() + 1) / 2,
                 {m.a / 2, 0, 0, m.d / 2, (m.e - whole.x0) / 2, (m.f - whole.y0) / 2}};
  if (target.isRecording() || digesting || target.muted() || !plain) {
    Paint layer;
    layer.blendMode = _mode;
    layer.color = Color::black().withAlpha(int(_alpha));
    target.saveLayer(bounds, layer);
    // Drawn for real, a pixel lands on a half pixel two wide, smoothed
    // into its neighbours when doubled: a change reaches a few pixels
    // past its own.
    if (digesting) target.impl().st().digestSpread += kDigestReach;
    // Only a pixel layer's grid is known; a digest's, where a paint would
    // lay it (an image that would follow the clip is none).
    if (!digesting || !anchored || !plain || target.muted()) _grid.reset();
    _open = true;
    return &target;
  }
  if (dev.empty()) return nullptr;
  _at = {dev.x0, dev.y0, dev.width(), dev.height()};
  const int w = _grid->width, h = _grid->height;
  const Grid& g = *_grid;
  // The image is drawn on the grid alone, never under the target's clip:
  // the same key on the same grid is the same image.
  _kept = key && _keptKey == *key && _image && _image.width() == w && _image.height() == h && g.x == _keptGrid.x &&
          g.y == _keptGrid.y && g.transform == _keptGrid.transform;
  _canvas.reset();
  const bool fresh = !_image || _image.width() != w || _image.height() != h;
  if (fresh) _image = Image::create(w, h);  // made clear
  if (!_kept && !fresh) clearInk();
  _inked = _inked && _kept;
  _canvas.emplace(_image);
  _canvas->setTransform(g.transform);
  _keptKey = key ? std::optional<uint64_t>(*key) : std::nullopt;
  _keptGrid = g;
  _open = _halved = true;
  return &*_canvas;
}

// Only the spans the last doubling found inked hold anything: a soft pass
// (a light tint, a few halos) covers little of the view, and clearing the
// whole image cost as much as its doubling.
void HalfResLayer::clearInk() {
  const int h = _image.height();
  if (!_inked || _spans.size() != size_t(h)) {
    Canvas(_image).drawColor(Color(0), BlendMode::src);
    return;
  }
  cairo_surface_t* s = detail::surfaceOf(_image);
  cairo_surface_flush(s);
  uint32_t* px = detail::pixelsOf(s);
  const int stride = detail::strideWordsOf(s);
  for (int j = 0; j < h; ++j) {
    const std::pair<int, int>& sp = _spans[size_t(j)];
    if (sp.first < sp.second)
      std::memset(px + size_t(j) * size_t(stride) + sp.first, 0, size_t(sp.second - sp.first) * 4);
  }
  cairo_surface_mark_dirty(s);
}

namespace {
// The pixel blends of pixels.h, two channels a multiply and inlined here.
inline uint32_t overPixel(uint32_t s, uint32_t d) {
  const uint32_t ia = 255 - (s >> 24);
  if (ia == 0) return s;
  if (ia == 255) return d;
  uint32_t lo = (d & 0x00FF00FFu) * ia + 0x00800080u;
  lo = ((lo + ((lo >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  uint32_t hi = ((d >> 8) & 0x00FF00FFu) * ia + 0x00800080u;
  hi = (hi + ((hi >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return s + (hi | lo);
}
inline uint32_t screenPixel(uint32_t s, uint32_t d) {
  uint32_t out = 0;
  for (int k = 0; k < 32; k += 8) {
    const uint32_t a = (s >> k) & 0xFF, b = (d >> k) & 0xFF;
    out |= (a + b - detail::mul255(a, b)) << k;
  }
  return out;
}
inline uint32_t addPixel(uint32_t s, uint32_t d) {
  return uint32_t(_mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128(int(s)), _mm_cvtsi32_si128(int(d)))));
}

// Entries a .. b - 1 of a row of the half image mixed down the column:
// 16-bit channels of 3 near + far. The entries just outside (index a - 1
// and b) are set too: a copy of the end pixel beyond the image's edge,
// else nothing (the caller's range lies past every pixel drawn).
__attribute__((target("avx2"))) int mixRowWide(const uint32_t* near, const uint32_t* far, int a, int b, uint16_t* mix) {
  int i = a;
  for (; i + 4 <= b; i += 4) {
    const __m256i n = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(near + i)));
    const __m256i f = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(far + i)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(mix + 4 * (i + 1)),
                        _mm256_add_epi16(_mm256_add_epi16(n, _mm256_add_epi16(n, n)), f));
  }
  _mm256_zeroupper();  // the caller's narrow loops follow
  return i;
}

void mixRow(const uint32_t* near, const uint32_t* far, int w, int a, int b, uint16_t* mix, bool wide) {
  const __m128i zero = _mm_setzero_si128();
  int i = wide ? mixRowWide(near, far, a, b, mix) : a;
  for (; i + 2 <= b; i += 2) {
    const __m128i n = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(near + i)), zero);
    const __m128i f = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(far + i)), zero);
    const __m128i m = _mm_add_epi16(_mm_add_epi16(n, _mm_add_epi16(n, n)), f);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(mix + 4 * (i + 1)), m);
  }
  for (; i < b; ++i)
    for (int k = 0; k < 4; ++k)
      mix[4 * (i + 1) + k] = uint16_t(3 * ((near[i] >> (8 * k)) & 0xFF) + ((far[i] >> (8 * k)) & 0xFF));
  for (int k = 0; k < 4; ++k) {
    mix[4 * a + k] = a == 0 ? mix[4 + k] : 0;
    mix[4 * (b + 1) + k] = b == w ? mix[4 * w + k] : 0;
  }
}

// The columns [first, second) of a row of the half image that hold
// anything drawn (detail::inkedSpan); none is {w, 0}, so that two rows'
// union is the least first and the greatest second.
using Span = std::pair<int, int>;

// Device column c (from the image's left) of a mixed row: 3 of its own
// source pixel and 1 of the neighbour on its side, in sixteenths.
inline uint32_t sampleAt(const uint16_t* mix, int c) {
  const int i = c >> 1, n = (c & 1) ? i + 1 : i - 1;
  uint32_t px = 0;
  for (int k = 0; k < 4; ++k)
    px |= uint32_t((3 * mix[4 * (i + 1) + k] + mix[4 * (n + 1) + k] + 8) >> 4) << (8 * k);
  return px;
}

// The loop below four device pixels a step (source pixels i and i + 1
// with their neighbours), the same sums; returns where it stopped.
#define HALF_RES_MUL(a, b)                                                                   \
  _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16((a), (b)), k128),   \
                                     _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16((a), (b)), k128), 8)), \
                    8)
// Entries from+1 .. of a mixed row that equal entry `from`, up to entry
// `last`: the last such entry's index.
__attribute__((target("avx2"))) inline int flatUntil(const uint16_t* mix, int from, int last) {
  uint64_t e;
  std::memcpy(&e, mix + 4 * (from + 1), 8);
  const __m256i all = _mm256_set1_epi64x(int64_t(e));
  int k = from + 1;
  for (; k + 3 <= last; k += 4) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mix + 4 * (k + 1)));
    const uint32_t same = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi64(x, all)));
    if (same != 0xFFFFFFFFu) return k - 1 + __builtin_ctz(~same) / 8;
  }
  for (; k <= last; ++k) {
    uint64_t x;
    std::memcpy(&x, mix + 4 * (k + 1), 8);
    if (x != e) break;
  }
  return k - 1;
}

// One sample `sv` (16-bit channels, every pixel alike) laid over the device
// pixels d[c .. c1) by `Mode`, eight a step; the sums of the loop below, so
// the same bytes. Returns where it stopped (fewer than eight left).
template <BlendMode Mode>
__attribute__((target("avx2"))) int layFlatWide(uint32_t* d, int c, int c1, __m256i sv) {
  const __m256i k128 = _mm256_set1_epi16(128), k255 = _mm256_set1_epi16(255), zero = _mm256_setzero_si256();
  const __m256i s8 = _mm256_packus_epi16(sv, sv);
  const __m256i inv = _mm256_sub_epi16(k255, _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sv, 0xFF), 0xFF));
  if (Mode == BlendMode::srcOver) {
    // One alpha over the whole stretch (a night's darkness): d·(255 - a)/255
    // is one rounding multiply by its factor, the same products.
    const int ia = 255 - _mm256_extract_epi16(sv, 3);
    const __m256i k = _mm256_set1_epi16(short(detail::roundingFactors()[size_t(ia)]));
    for (; c + 8 <= c1; c += 8) {
      __m256i* at = reinterpret_cast<__m256i*>(d + c);
      const __m256i dst = _mm256_loadu_si256(at);
      const __m256i lo = _mm256_mulhrs_epi16(_mm256_unpacklo_epi8(dst, zero), k);
      const __m256i hi = _mm256_mulhrs_epi16(_mm256_unpackhi_epi8(dst, zero), k);
      _mm256_storeu_si256(at, _mm256_packus_epi16(_mm256_add_epi16(sv, lo), _mm256_add_epi16(sv, hi)));
    }
    return c;
  }
  for (; c + 8 <= c1; c += 8) {
    __m256i* at = reinterpret_cast<__m256i*>(d + c);
    const __m256i dst = _mm256_loadu_si256(at);
    if (Mode == BlendMode::plus) {
      _mm256_storeu_si256(at, _mm256_adds_epu8(s8, dst));
      continue;
    }
    // Every lane holds the same pixel, so the halves need no reordering.
    const __m256i lo = _mm256_unpacklo_epi8(dst, zero), hi = _mm256_unpackhi_epi8(dst, zero);
    __m256i outLo, outHi;
    if (Mode == BlendMode::screen) {
      outLo = _mm256_sub_epi16(_mm256_add_epi16(sv, lo), HALF_RES_MUL(sv, lo));
      outHi = _mm256_sub_epi16(_mm256_add_epi16(sv, hi), HALF_RES_MUL(sv, hi));
    } else {
      outLo = _mm256_add_epi16(sv, HALF_RES_MUL(lo, inv));
      outHi = _mm256_add_epi16(sv, HALF_RES_MUL(hi, inv));
    }
    _mm256_storeu_si256(at, _mm256_packus_epi16(outLo, outHi));
  }
  return c;
}

template <BlendMode Mode>
__attribute__((target("avx2"))) int doubleRowWide(uint32_t* d, const uint16_t* mix, int c, int c1, uint32_t alpha) {
  const __m256i k = _mm256_set1_epi16(short(alpha)), eight = _mm256_set1_epi16(8);
  const __m256i k128 = _mm256_set1_epi16(128), k255 = _mm256_set1_epi16(255), zero = _mm256_setzero_si256();
  // The last entry a column before c1 reads.
  const int lastEntry = ((c1 - 1) >> 1) + 1;
  for (; c + 4 <= c1; c += 4) {
    const int i = c >> 1;
    // Mixed entries i - 1 .. i + 2 of the source (the buffer is one ahead).
    const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mix + 4 * i));
    const __m256i a = _mm256_permute4x64_epi64(m, 0xA5);  // i, i, i + 1, i + 1
    const __m256i b = _mm256_permute4x64_epi64(m, 0xD8);  // i - 1, i + 1, i, i + 2
    __m256i sv =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(_mm256_add_epi16(a, _mm256_add_epi16(a, a)), b), eight), 4);
    // A flat stretch of the source (a night's darkness between its light
    // holes) gives one sample for every column whose entries lie in it:
    // columns c .. 2K for entries i - 1 .. K alike.
    const bool flat =
        _mm256_movemask_epi8(_mm256_cmpeq_epi64(m, _mm256_permute4x64_epi64(m, 0x00))) == -1 && c + 12 <= c1;
    int flatEnd = c;
    if (flat) flatEnd = std::min(c1, 2 * flatUntil(mix, i + 2, lastEntry)) & ~1;
    // A clear sample leaves the target as it is in every mode: wide, soft
    // passes (light tints, halos) are clear over most of the view.
    if (_mm256_testz_si256(sv, sv)) {
      if (flatEnd >= c + 8) c = flatEnd - 4;
      continue;
    }
    if (alpha < 255) sv = HALF_RES_MUL(sv, k);
    if (flatEnd >= c + 8) {
      c = layFlatWide<Mode>(d, c, flatEnd, sv) - 4;
      continue;
    }
    __m128i* at = reinterpret_cast<__m128i*>(d + c);
    const __m256i dst = _mm256_cvtepu8_epi16(_mm_loadu_si128(at));
    __m256i out;
    if (Mode == BlendMode::plus) {
      out = _mm256_add_epi16(sv, dst);
    } else if (Mode == BlendMode::screen) {
      out = _mm256_sub_epi16(_mm256_add_epi16(sv, dst), HALF_RES_MUL(sv, dst));
    } else {
      const __m256i sa = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sv, 0xFF), 0xFF);
      out = _mm256_add_epi16(sv, HALF_RES_MUL(dst, _mm256_sub_epi16(k255, sa)));
    }
    // Saturated to bytes, the two halves back in order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(out, zero), 0x08);
    _mm_storeu_si128(at, _mm256_castsi256_si128(packed));
  }
  return c;
}
#undef HALF_RES_MUL

// The same sums eight device pixels a step in the widest registers
// (source entries i - 1 .. i + 4 for columns c .. c + 7), where the
// processor has them: the general step's work is a lane per channel, so
// twice the lanes take half the steps. Flat stretches go to layFlatWide as
// above. Returns where it stopped (fewer than eight left).
#define HALF_RES_MUL512(a, b)                                                                                     \
  _mm512_srli_epi16(_mm512_add_epi16(_mm512_add_epi16(_mm512_mullo_epi16((a), (b)), k128),                        \
                                     _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16((a), (b)), k128), 8)), \
                    8)
template <BlendMode Mode>
__attribute__((target("avx2,avx512f,avx512bw"))) int doubleRowWidest(uint32_t* d, const uint16_t* mix, int c, int c1,
                                                                     uint32_t alpha) {
  const __m512i k = _mm512_set1_epi16(short(alpha)), eight = _mm512_set1_epi16(8);
  const __m512i k128 = _mm512_set1_epi16(128), k255 = _mm512_set1_epi16(255);
  // Of entries i - 1 .. i + 4: each column's own entry, and the one beside
  // it on its side.
  const __m512i own = _mm512_setr_epi64(1, 1, 2, 2, 3, 3, 4, 4), side = _mm512_setr_epi64(0, 2, 1, 3, 2, 4, 3, 5);
  const int lastEntry = ((c1 - 1) >> 1) + 1;
  while (c + 8 <= c1) {
    const int i = c >> 1;
    const __m256i m0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mix + 4 * i));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi64(m0, _mm256_permute4x64_epi64(m0, 0x00))) == -1 && c + 12 <= c1) {
      const int flatEnd = std::min(c1, 2 * flatUntil(mix, i + 2, lastEntry)) & ~1;
      if (flatEnd >= c + 8) {
        // Every entry alike: 3a + b of one entry.
        __m256i sv = _mm256_srli_epi16(_mm256_add_epi16(_mm256_slli_epi16(m0, 2), _mm256_set1_epi16(8)), 4);
        if (_mm256_testz_si256(sv, sv)) {
          c = flatEnd;
          continue;
        }
        if (alpha < 255) {
          const __m256i k16 = _mm256_set1_epi16(short(alpha)), r128 = _mm256_set1_epi16(128);
          const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(sv, k16), r128);
          sv = _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
        }
        c = layFlatWide<Mode>(d, c, flatEnd, sv);
        continue;
      }
    }
    // Entries i - 1 .. i + 4 alone (the masked ones are not read).
    const __m512i m = _mm512_maskz_loadu_epi64(0x3F, mix + 4 * i);
    const __m512i a = _mm512_maskz_permutexvar_epi64(0xFF, own, m), b = _mm512_maskz_permutexvar_epi64(0xFF, side, m);
    __m512i sv =
        _mm512_srli_epi16(_mm512_add_epi16(_mm512_add_epi16(_mm512_add_epi16(a, _mm512_add_epi16(a, a)), b), eight), 4);
    // A clear sample leaves the target as it is in every mode.
    if (_mm512_test_epi16_mask(sv, sv) == 0) {
      c += 8;
      continue;
    }
    if (alpha < 255) sv = HALF_RES_MUL512(sv, k);
    __m256i* at = reinterpret_cast<__m256i*>(d + c);
    const __m512i dst = _mm512_cvtepu8_epi16(_mm256_loadu_si256(at));
    __m512i out;
    if (Mode == BlendMode::plus) {
      out = _mm512_add_epi16(sv, dst);
    } else if (Mode == BlendMode::screen) {
      out = _mm512_sub_epi16(_mm512_add_epi16(sv, dst), HALF_RES_MUL512(sv, dst));
    } else {
      const __m512i sa = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(sv, 0xFF), 0xFF);
      out = _mm512_add_epi16(sv, HALF_RES_MUL512(dst, _mm512_sub_epi16(k255, sa)));
    }
    _mm256_storeu_si256(at, _mm512_maskz_cvtusepi16_epi8(~0u, out));  // saturated to bytes, in order
    c += 8;
  }
  return c;
}
#undef HALF_RES_MUL512

bool hasWidestRegisters() {
  static const bool widest = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return widest;
}

template <BlendMode Mode>
void doubleRows(const PixelView& v, const DevRect& r, const uint32_t* src, int stride, int w, int h, int ox, int oy,
                uint32_t alpha, std::vector<uint16_t>& mixBuffer, const std::vector<Span>& spans) {
  const __m128i k = _mm_set1_epi16(short(alpha));
  const int c0 = r.x0 - ox, c1 = r.x1 - ox;
  const __m128i eight = _mm_set1_epi16(8), k128 = _mm_set1_epi16(128), k255 = _mm_set1_epi16(255);
  const __m128i zero = _mm_setzero_si128();
  uint16_t* mix = mixBuffer.data();
  const bool wide = detail::hasWideRegisters(),
             widest = wide && hasWidestRegisters() && detail::widestDoublingEnabled();
  for (int y = r.y0; y < r.y1; ++y) {
    const int u = y - oy, j = u >> 1;
    const int jn = std::clamp((u & 1) ? j + 1 : j - 1, 0, h - 1);
    const uint32_t* nearRow = src + size_t(j) * size_t(stride);
    const uint32_t* farRow = src + size_t(jn) * size_t(stride);
    // Only the columns near what either source row holds can change: a
    // clear sample leaves the target as it is in every mode.
    const Span sn = spans[size_t(j)], sf = spans[size_t(jn)];
    const int lo = std::min(sn.first, sf.first), hi = std::max(sn.second, sf.second);
    if (lo >= hi) continue;
    // A device column samples its own source pixel and one beside it; the
    // four-pixel steps read one entry further either side.
    mixRow(nearRow, farRow, w, std::max(0, lo - 2), std::min(w, hi + 2), mix, wide);
    const int from = std::max(c0, 2 * lo - 2), to = std::min(c1, 2 * hi + 2);
    if (from >= to) continue;
    uint32_t* d = v.row(y, r.x0) - c0;
    const auto one = [&](int c) {
      const uint32_t px = detail::scalePixel(sampleAt(mix, c), alpha);
      if (px == 0) return;
      if (Mode == BlendMode::plus) d[c] = addPixel(px, d[c]);
      else if (Mode == BlendMode::screen) d[c] = screenPixel(px, d[c]);
      else d[c] = overPixel(px, d[c]);
    };
    // a * b / 255 rounded, as mul255, in 16-bit lanes.
    const auto mul = [&](__m128i a, __m128i b) {
      const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), k128);
      return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    int c = from;
    if (c & 1) one(c++);
    if (widest) c = doubleRowWidest<Mode>(d, mix, c, to, alpha);
    if (wide) c = doubleRowWide<Mode>(d, mix, c, to, alpha);
    // Two device pixels (2i, 2i + 1) from source pixel i and its neighbours.
    for (; c + 2 <= to; c += 2) {
      const int i = c >> 1;
      const __m128i self = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mix + 4 * (i + 1)));
      const __m128i a = _mm_unpacklo_epi64(self, self);
      const __m128i b = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mix + 4 * i)),
                                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mix + 4 * (i + 2))));
      __m128i s = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_add_epi16(a, _mm_add_epi16(a, a)), b), eight), 4);
      if (alpha < 255) s = mul(s, k);
      __m128i* at = reinterpret_cast<__m128i*>(d + c);
      const __m128i dst = _mm_loadl_epi64(at);
      if (Mode == BlendMode::plus) {
        _mm_storel_epi64(at, _mm_adds_epu8(_mm_packus_epi16(s, zero), dst));
      } else if (Mode == BlendMode::screen) {
        const __m128i d16 = _mm_unpacklo_epi8(dst, zero);
        _mm_storel_epi64(at, _mm_packus_epi16(_mm_sub_epi16(_mm_add_epi16(s, d16), mul(s, d16)), zero));
      } else {
        // s plus d * (255 - alpha of s) / 255.
        const __m128i sa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
        const __m128i t = mul(_mm_unpacklo_epi8(dst, zero), _mm_sub_epi16(k255, sa));
        _mm_storel_epi64(at, _mm_packus_epi16(_mm_add_epi16(s, t), zero));
      }
    }
    if (c < to) one(c);
  }
}
}  // namespace

void HalfResLayer::end(Canvas& target) {
  if (!_open) return;
  _open = false;
  if (!_halved) {
    target.restore();
    return;
  }
  _canvas.reset();  // finishes the drawing into the image
  cairo_surface_t* s = detail::surfaceOf(_image);
  cairo_surface_flush(s);
  const uint32_t* src = detail::pixelsOf(s);
  const int stride = detail::strideWordsOf(s), w = _image.width(), h = _image.height();
  const int ox = _grid->x, oy = _grid->y;
  const BlendMode mode = _mode;
  const uint32_t alpha = _alpha;
  // Device pixel u of the covered rectangle samples the half image at
  // u / 2 - 1/4: the nearer source pixel weighs 3/4, the other 1/4, the
  // same down the rows (weights 9, 3, 3, 1 in sixteenths). Rows are mixed
  // first, then across.
  // Kept between frames, as the image: a pass drawn every frame allocates
  // nothing here. Each source row is looked at once for its drawn span.
  std::vector<uint16_t>& mix = _mix;
  mix.resize(size_t(4) * size_t(w + 2));
  std::vector<Span>& spans = _spans;
  if (!_kept || spans.size() != size_t(h)) {
    spans.resize(size_t(h));
    for (int j = 0; j < h; ++j) spans[size_t(j)] = detail::inkedSpan(src + size_t(j) * size_t(stride), w);
  }
  _inked = true;
  const DevRect at{_at.left, _at.top, _at.left + _at.width, _at.top + _at.height};
  target.impl().withPixels(at, [&](const PixelView& v, const DevRect& r) {
    if (mode == BlendMode::plus) doubleRows<BlendMode::plus>(v, r, src, stride, w, h, ox, oy, alpha, mix, spans);
    else if (mode == BlendMode::screen)
      doubleRows<BlendMode::screen>(v, r, src, stride, w, h, ox, oy, alpha, mix, spans);
    else doubleRows<BlendMode::srcOver>(v, r, src, stride, w, h, ox, oy, alpha, mix, spans);
  });
}

namespace {
// The bloom's small picture scaled back up by 2^shift, sampled bilinearly
// about pixel centres: device column c sits at v = c - x0 - f/2 from the
// first block's centre, between small pixels v >> shift and the next, the
// next weighing (2 (v mod f) + 1) / 2f; the same down the rows. Rows are
// mixed first (16-bit channels, entries x + 1, the two ends clear), then
// across; the sample is added with the layer's own pixel in one pass.
struct BloomRows {
  const uint32_t* small;
  int width, height, x0, y0, shift;
};

void mixBloomRow(const BloomRows& b, int y, uint16_t* mix) {
  const int f = 1 << b.shift, u = y - b.y0 - f / 2;
  const int j = u >> b.shift, t = 2 * (u & (f - 1)) + 1;
  const auto row = [&](int k) { return k >= 0 && k < b.height ? b.small + size_t(k) * size_t(b.width) : nullptr; };
  const uint32_t *upper = row(j), *lower = row(j + 1);
  const __m128i zero = _mm_setzero_si128();
  const __m128i wu = _mm_set1_epi16(short(2 * f - t)), wl = _mm_set1_epi16(short(t));
  std::memset(mix, 0, 8);
  std::memset(mix + 4 * (b.width + 1), 0, 8);
  int x = 0;
  for (; x + 2 <= b.width; x += 2) {
    const __m128i a =
        upper ? _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper + x)), zero) : zero;
    const __m128i c =
        lower ? _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower + x)), zero) : zero;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(mix + 4 * (x + 1)),
                     _mm_add_epi16(_mm_mullo_epi16(a, wu), _mm_mullo_epi16(c, wl)));
  }
  for (; x < b.width; ++x)
    for (int k = 0; k < 4; ++k) {
      const uint32_t a = upper ? (upper[x] >> (8 * k)) & 255 : 0, c = lower ? (lower[x] >> (8 * k)) & 255 : 0;
      mix[size_t(x + 1) * 4 + size_t(k)] = uint16_t(a * uint32_t(2 * f - t) + c * uint32_t(t));
    }
}

inline uint32_t bloomAt(const uint16_t* mix, int v, int shift) {
  const int f = 1 << shift, i = v >> shift, t = 2 * (v & (f - 1)) + 1, s = 2 * shift + 2;
  const uint16_t* a = mix + 4 * (i + 1);
  uint32_t px = 0;
  for (int k = 0; k < 4; ++k)
    px |= ((uint32_t(a[k]) * uint32_t(2 * f - t) + uint32_t(a[4 + k]) * uint32_t(t) + (1u << (s - 1))) >> s) << (8 * k);
  return px;
}

// The layer's pixels of a run of device columns: `ls` holds columns
// [la, lb) of the run, the rest are clear.
struct LaidSpan {
  const uint32_t* ls;
  int la, lb;
  uint32_t at(int k) const { return ls && k >= la && k < lb ? ls[k - la] : 0; }
};

// Eight device pixels a step, bloomAt's sums (every one stays below 2^16)
// with the layer's pixels added; from any column (the weights' phase is
// that of v). Returns how many it laid.
template <int Shift>
__attribute__((target("avx2"))) int addBloomedWide(uint32_t* d, const LaidSpan& l, const uint16_t* mix, int v, int n) {
  constexpr int f = 1 << Shift, s = 2 * Shift + 2;
  const int phase = v & (f - 1);
  alignas(32) short w[32];  // the lower tap's weight of pixels 0 .. 7, a lane each channel
  for (int k = 0; k < 32; ++k) w[k] = short(2 * ((phase + k / 4) & (f - 1)) + 1);
  const __m256i t0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(w));
  const __m256i t1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(w + 16));
  const __m256i k2f = _mm256_set1_epi16(short(2 * f)), half = _mm256_set1_epi16(short(1 << (s - 1)));
  const __m256i u0 = _mm256_sub_epi16(k2f, t0), u1 = _mm256_sub_epi16(k2f, t1);
  const auto entry = [mix](int e) {
    int64_t q;
    std::memcpy(&q, mix + 4 * e, 8);
    return q;
  };
  // Pixel p's first tap in the first step; a step moves every tap by 8 / f.
  int tap[8];
  for (int p = 0; p < 8; ++p) tap[p] = ((v + p) >> Shift) + 1;
  int c = 0;
  for (; c + 8 <= n; c += 8) {
    const int k = c >> Shift;
    __m256i a0, a1, b0, b1;
    if (Shift == 3 && phase == 0) {
      a0 = a1 = _mm256_set1_epi64x(entry(tap[0] + k));
      b0 = b1 = _mm256_set1_epi64x(entry(tap[0] + k + 1));
    } else {
      const auto at = [&](int p, int o) { return entry(tap[p] + k + o); };
      a0 = _mm256_setr_epi64x(at(0, 0), at(1, 0), at(2, 0), at(3, 0));
      a1 = _mm256_setr_epi64x(at(4, 0), at(5, 0), at(6, 0), at(7, 0));
      b0 = _mm256_setr_epi64x(at(0, 1), at(1, 1), at(2, 1), at(3, 1));
      b1 = _mm256_setr_epi64x(at(4, 1), at(5, 1), at(6, 1), at(7, 1));
    }
    const __m256i lo = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a0, u0), _mm256_mullo_epi16(b0, t0)), half), s);
    const __m256i hi = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a1, u1), _mm256_mullo_epi16(b1, t1)), half), s);
    __m256i add = _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
    if (l.ls && c < l.lb && c + 8 > l.la) {
      if (c >= l.la && c + 8 <= l.lb) {
        add = _mm256_adds_epu8(add, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l.ls + (c - l.la))));
      } else {  // the span's ends: its pixels of the step alone
        alignas(32) uint32_t part[8];
        for (int p = 0; p < 8; ++p) part[p] = l.at(c + p);
        add = _mm256_adds_epu8(add, _mm256_load_si256(reinterpret_cast<const __m256i*>(part)));
      }
    }
    if (_mm256_testz_si256(add, add)) continue;  // nothing here: the pixels stay
    __m256i* at = reinterpret_cast<__m256i*>(d + c);
    _mm256_storeu_si256(at, _mm256_adds_epu8(add, _mm256_loadu_si256(at)));
  }
  _mm256_zeroupper();
  return c;
}

// Device columns [c0, c0 + n) of row `d` (d points at column c0): the bloom
// at v0 = c0 - x0 - f/2 onward, plus the layer's pixels `l`.
void addBloomed(uint32_t* d, const LaidSpan& l, const uint16_t* mix, int v0, int n, int shift, bool wide) {
  int c = 0;
  if (wide)
    c = shift == 3   ? addBloomedWide<3>(d, l, mix, v0, n)
        : shift == 2 ? addBloomedWide<2>(d, l, mix, v0, n)
                     : addBloomedWide<1>(d, l, mix, v0, n);
  for (; c < n; ++c) d[c] = addPixel(addPixel(bloomAt(mix, v0 + c, shift), l.at(c)), d[c]);
}

// The block a blur of `sigma` device pixels is worked at: the total a
// blurred layer inside a half layer reached (half, then a quarter of that
// for a wide blur), so the bloom's small picture has the same pixels' worth.
int bloomBlock(double sigma) { return sigma >= 16 ? 8 : sigma >= 8 ? 4 : sigma >= 4 ? 2 : 0; }
}  // namespace

BloomedLayer::BloomedLayer() = default;
BloomedLayer::~BloomedLayer() = default;

Canvas* BloomedLayer::begin(Canvas& target, const Rect& bounds, double sigma) {
  _open = false;
  const Matrix m = target.getTransform();
  const bool plain = m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0;
  if (target.isRecording() || target.isDigesting() || target.muted() || !plain) return nullptr;
  const double deviceSigma = sigma * std::sqrt(m.a * m.d);
  const int f = std::isfinite(deviceSigma) ? bloomBlock(deviceSigma) : 0;
  if (f == 0) return nullptr;
  const Rect mapped = m.mapRect(bounds);
  constexpr double kFar = 1 << 24;
  if (!finiteRect(mapped) || std::abs(mapped.left) >= kFar || std::abs(mapped.top) >= kFar ||
      std::abs(mapped.right) >= kFar || std::abs(mapped.bottom) >= kFar)
    return nullptr;
  const auto& impl = target.impl();
  const DevRect extent = impl.layers.empty() ? impl.states.front().clip : impl.layers.front().rect;
  const DevRect whole = DevRect::roundOut(mapped).intersect(extent);
  int boxes[3];
  detail::boxesForGauss(deviceSigma / f, boxes);
  const int radius = (boxes[0] - 1) / 2 + (boxes[1] - 1) / 2 + (boxes[2] - 1) / 2;
  const int reach = f * (radius + 1) + f;
  const DevRect clip = DevRect::roundOut(target.getDeviceClipBounds());
  if (whole.empty() || whole.intersect(clip.inflate(reach)).empty()) return nullptr;
  const int w = whole.width(), h = whole.height();
  // The image only grows: the bounds follow the glows on a coarse grid,
  // and a fresh image each time they moved cost its allocation and clear.
  if (!_image || _image.width() < w || _image.height() < h) {
    _image = Image::create(std::max(w, _image.width()), std::max(h, _image.height()));
    _spans.assign(size_t(_image.height()), {_image.width(), 0});
  } else {
    cairo_surface_t* s = detail::surfaceOf(_image);
    cairo_surface_flush(s);
    uint32_t* px = detail::pixelsOf(s);
    const int stride = detail::strideWordsOf(s);
    for (size_t j = 0; j < _spans.size(); ++j)
      if (auto& [a, b] = _spans[j]; a < b) {
        std::memset(px + j * size_t(stride) + a, 0, size_t(b - a) * 4);
        a = _image.width(), b = 0;
      }
    cairo_surface_mark_dirty(s);
  }
  _canvas.emplace(_image);
  _canvas->clipRect(Rect::fromLTWH(0, 0, w, h));
  _canvas->setTransform({m.a, 0, 0, m.d, m.e - whole.x0, m.f - whole.y0});
  _at = {whole.x0, whole.y0, w, h};
  _sigma = deviceSigma;
  _block = f;
  _open = true;
  return &*_canvas;
}

void BloomedLayer::end(Canvas& target) {
  if (!_open) return;
  _open = false;
  _canvas.reset();  // finishes the drawing into the image
  cairo_surface_t* s = detail::surfaceOf(_image);
  cairo_surface_flush(s);
  uint32_t* src = detail::pixelsOf(s);
  const int stride = detail::strideWordsOf(s), w = _at.width, h = _at.height;
  const int f = _block, shift = std::countr_zero(unsigned(f));
  // The bloom: the drawn rows averaged in blocks into a picture with room
  // for the blur's reach about them (each row's drawn span found in the
  // same read), blurred there, and added back scaled up in the one pass
  // that adds the layer's own pixels.
  int boxes[3];
  detail::boxesForGauss(_sigma / f, boxes);
  const int margin = (boxes[0] - 1) / 2 + (boxes[1] - 1) / 2 + (boxes[2] - 1) / 2 + 1;
  const int sw = (w + f - 1) / f + 2 * margin;
  _small.assign(size_t(sw) * size_t((h + f - 1) / f + 2 * margin), 0);
  detail::downsample(src, w, h, stride, f, _small.data() + size_t(margin) * size_t(sw) + margin, sw, nullptr,
                     _spans.data());
  int first = h, last = 0;
  for (int j = 0; j < h; ++j)
    if (_spans[size_t(j)].first < _spans[size_t(j)].second) first = std::min(first, j), last = j + 1;
  if (first >= last) return;
  // The blocks of the drawn rows with the margin about them; those above
  // and below are clear.
  const int y0 = first / f * f, sh = (last - y0 + f - 1) / f + 2 * margin;
  uint32_t* small = _small.data() + size_t(first / f) * size_t(sw);
  detail::gaussianBlur(small, sw, sh, sw, _sigma / f, _sigma / f);
  // Each blurred row's lit extent: beyond it, and beyond the drawn span, a
  // device row adds nothing.
  _lit.resize(size_t(sh));
  for (int j = 0; j < sh; ++j) _lit[size_t(j)] = detail::inkedSpan(small + size_t(j) * size_t(sw), sw);
  const int ox = _at.left, oy = _at.top;
  const BloomRows rows{small, sw, sh, ox - f * margin, oy + y0 - f * margin, shift};
  _mix.resize(size_t(sw + 2) * 4);
  const bool wide = detail::hasWideRegisters();
  const DevRect area{rows.x0, rows.y0, rows.x0 + f * sw, rows.y0 + f * sh};
  const auto litOf = [&](int j) { return j >= 0 && j < sh ? _lit[size_t(j)] : std::pair{sw, 0}; };
  target.impl().withPixels(area, [&](const PixelView& v, const DevRect& r) {
    for (int y = r.y0; y < r.y1; ++y) {
      // The two blurred rows the device row mixes, and the columns whose
      // taps reach their lit pixels (small pixel i's taps span the device
      // columns of v in [(i - 1) f, (i + 1) f)).
      const int j = (y - rows.y0 - f / 2) >> shift;
      const auto [u0, u1] = litOf(j);
      const auto [d0, d1] = litOf(j + 1);
      const int lo = std::min(u0, d0), hi = std::max(u1, d1);
      int c0 = r.x1, c1 = r.x0;
      if (lo < hi) c0 = rows.x0 + f / 2 + (lo - 1) * f, c1 = rows.x0 + f / 2 + hi * f;
      // The layer's drawn span of this row, within the clip's columns.
      const bool inside = y >= oy + first && y < oy + last;
      const auto [a, b] = inside ? _spans[size_t(y - oy)] : std::pair{w, 0};
      const int l0 = std::clamp(ox + a, r.x0, r.x1), l1 = std::clamp(ox + b, l0, r.x1);
      if (l0 < l1) c0 = std::min(c0, l0), c1 = std::max(c1, l1);
      c0 = std::max(c0, r.x0), c1 = std::min(c1, r.x1);
      if (c0 >= c1) continue;
      mixBloomRow(rows, y, _mix.data());
      uint32_t* row = inside ? src + size_t(y - oy) * size_t(stride) : nullptr;
      const LaidSpan laid{l0 < l1 ? row + (l0 - ox) : nullptr, l0 - c0, l1 - c0};
      addBloomed(v.row(y, c0), laid, _mix.data(), c0 - rows.x0 - f / 2, c1 - c0, shift, wide);
      // A span laid whole is cleared while it is in the cache; what a clip
      // left out is cleared at the next begin.
      if (a < b && l0 == ox + a && l1 == ox + b) {
        std::memset(row + a, 0, size_t(b - a) * 4);
        _spans[size_t(y - oy)] = {w, 0};
      }
    }
  });
  cairo_surface_mark_dirty(s);
}

}  // namespace engine::gfx
