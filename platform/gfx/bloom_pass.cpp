#include "platform/gfx/bloom_pass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <immintrin.h>

#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/detail/image_data.h"
#include "platform/gfx/detail/pixels.h"
#include "platform/gfx/tint_rows.h"

namespace engine::gfx {

using namespace detail;

namespace bloom_detail {

// One box pass along a run of pixels (four floats each), transparent past
// both ends: the running sum of the 2r + 1 pixels about each.
// A pixel's four channels are one register: each lane's sums are those of
// a channel alone.
void boxAlong(const float* in, float* out, int n, int r, float inv) {
  __m128 s = _mm_setzero_ps();
  const __m128 k = _mm_set1_ps(inv);
  for (int i = 0; i <= r && i < n; ++i) s = _mm_add_ps(s, _mm_loadu_ps(in + 4 * i));
  for (int i = 0; i < n; ++i) {
    _mm_storeu_ps(out + 4 * i, _mm_mul_ps(s, k));
    if (i + r + 1 < n) s = _mm_add_ps(s, _mm_loadu_ps(in + 4 * (i + r + 1)));
    if (i - r >= 0) s = _mm_sub_ps(s, _mm_loadu_ps(in + 4 * (i - r)));
  }
}

// boxAlong over two runs at once, one in each half of the wide registers:
// the same sums lane by lane, the running chain shared by both.
__attribute__((target("avx2"))) inline __m256 pairAt(const float* in0, const float* in1, int i) {
  return _mm256_set_m128(_mm_loadu_ps(in1 + 4 * i), _mm_loadu_ps(in0 + 4 * i));
}

__attribute__((target("avx2"))) void boxAlongPair(const float* in0, const float* in1, float* out0, float* out1, int n,
                                                  int r, float inv) {
  __m256 s = _mm256_setzero_ps();
  const __m256 k = _mm256_set1_ps(inv);
  for (int i = 0; i <= r && i < n; ++i) s = _mm256_add_ps(s, pairAt(in0, in1, i));
  for (int i = 0; i < n; ++i) {
    const __m256 o = _mm256_mul_ps(s, k);
    _mm_storeu_ps(out0 + 4 * i, _mm256_castps256_ps128(o));
    _mm_storeu_ps(out1 + 4 * i, _mm256_extractf128_ps(o, 1));
    if (i + r + 1 < n) s = _mm256_add_ps(s, pairAt(in0, in1, i + r + 1));
    if (i - r >= 0) s = _mm256_sub_ps(s, pairAt(in0, in1, i - r));
  }
  _mm256_zeroupper();
}

// The same pass down the columns, a whole row of `lanes` floats at a time:
// plain lane-by-lane sums the compiler widens, built for the wide
// registers too and picked at load.
__attribute__((target_clones("arch=x86-64-v3", "default"))) void boxDown(const float* in, float* out, int rows,
                                                                            int lanes, int r, float* sum, float inv) {
  std::fill(sum, sum + lanes, 0.0f);
  for (int y = 0; y <= r && y < rows; ++y) {
    const float* a = in + size_t(y) * size_t(lanes);
    for (int k = 0; k < lanes; ++k) sum[k] += a[k];
  }
  for (int y = 0; y < rows; ++y) {
    float* o = out + size_t(y) * size_t(lanes);
    for (int k = 0; k < lanes; ++k) o[k] = sum[k] * inv;
    if (y + r + 1 < rows) {
      const float* a = in + size_t(y + r + 1) * size_t(lanes);
      for (int k = 0; k < lanes; ++k) sum[k] += a[k];
    }
    if (y - r >= 0) {
      const float* b = in + size_t(y - r) * size_t(lanes);
      for (int k = 0; k < lanes; ++k) sum[k] -= b[k];
    }
  }
}

// A small row spread across device columns [x0, x1): each column the mix of
// its two nearest small pixels (the right one weighted in 1/32768).
void spreadRow(int16_t* out, const int16_t* row, const int32_t* from, const int16_t* weight, int x0, int x1) {
  for (int x = x0; x < x1; ++x) {
    const int16_t* p = row + from[x];
    const int f = weight[x];
    for (int c = 0; c < 4; ++c) out[4 * x + c] = int16_t(p[c] + (((p[c + 4] - p[c]) * f + 16384) >> 15));
  }
}

// The same four columns a step: each column's pair of small pixels is one
// 128-bit load, the rounding multiply the very one of the loop above.
__attribute__((target("avx2"))) void spreadRowWide(int16_t* out, const int16_t* row, const int32_t* from,
                                                   const int16_t* weight, int x0, int x1) {
  int x = x0;
  for (; x + 4 <= x1; x += 4) {
    const auto pair = [&](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + from[x + i])); };
    const __m256i p = _mm256_set_m128i(pair(1), pair(0)), q = _mm256_set_m128i(pair(3), pair(2));
    const __m256i left = _mm256_unpacklo_epi64(p, q), right = _mm256_unpackhi_epi64(p, q);  // columns 0, 2 | 1, 3
    const __m128i w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weight + x));
    const __m128i w2 = _mm_unpacklo_epi16(w, w);
    const __m128i w01 = _mm_unpacklo_epi32(w2, w2), w23 = _mm_unpackhi_epi32(w2, w2);
    const __m256i wv = _mm256_set_m128i(_mm_unpackhi_epi64(w01, w23), _mm_unpacklo_epi64(w01, w23));
    const __m256i mixed = _mm256_add_epi16(left, _mm256_mulhrs_epi16(_mm256_sub_epi16(right, left), wv));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), _mm256_permute4x64_epi64(mixed, 0xD8));
  }
  _mm256_zeroupper();  // the tail call leaves the upper halves dirty otherwise
  spreadRow(out, row, from, weight, x, x1);
}

// One device row: the mix of two spread rows (the lower weighted in
// 1/32768), back to bytes and added to the target's, saturating.
void addMixedRow(uint8_t* dst, const int16_t* a, const int16_t* b, int lanes, int f) {
  for (int k = 0; k < lanes; ++k) {
    const int v = a[k] + (((b[k] - a[k]) * f + 16384) >> 15);
    const int s = dst[k] + ((v + 32) >> 6);
    dst[k] = uint8_t(s > 255 ? 255 : s);
  }
}

__attribute__((target("avx2"))) void addMixedRowWide(uint8_t* dst, const int16_t* a, const int16_t* b, int lanes,
                                                     int f) {
  const __m256i fv = _mm256_set1_epi16(short(f)), k32 = _mm256_set1_epi16(32);
  int k = 0;
  for (; k + 16 <= lanes; k += 16) {
    const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + k));
    const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + k));
    __m256i v = _mm256_add_epi16(va, _mm256_mulhrs_epi16(_mm256_sub_epi16(vb, va), fv));
    v = _mm256_srli_epi16(_mm256_add_epi16(v, k32), 6);
    const __m128i bytes = _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08));
    __m128i* at = reinterpret_cast<__m128i*>(dst + k);
    _mm_storeu_si128(at, _mm_adds_epu8(_mm_loadu_si128(at), bytes));
  }
  addMixedRow(dst + k, a + k, b + k, lanes - k, f);
}

// The same, eight pixels a step where the processor has the widest
// registers (the very sums; the bytes are in range, so the narrowing is
// the pack's).
__attribute__((target("avx512bw"))) void addMixedRowWidest(uint8_t* dst, const int16_t* a, const int16_t* b, int lanes,
                                                           int f) {
  const __m512i fv = _mm512_set1_epi16(short(f)), k32 = _mm512_set1_epi16(32);
  int k = 0;
  for (; k + 32 <= lanes; k += 32) {
    const __m512i va = _mm512_loadu_si512(a + k), vb = _mm512_loadu_si512(b + k);
    __m512i v = _mm512_add_epi16(va, _mm512_mulhrs_epi16(_mm512_sub_epi16(vb, va), fv));
    v = _mm512_srli_epi16(_mm512_add_epi16(v, k32), 6);
    __m256i* at = reinterpret_cast<__m256i*>(dst + k);
    _mm256_storeu_si256(at, _mm256_adds_epu8(_mm256_loadu_si256(at), _mm512_maskz_cvtusepi16_epi8(~__mmask32(0), v)));
  }
  _mm256_zeroupper();
  addMixedRowWide(dst + k, a + k, b + k, lanes - k, f);
}

bool whole(double v, int& out) {
  if (!(std::abs(v) < 1e8)) return false;
  const double r = std::floor(v + 0.5);
  if (!(std::abs(v - r) <= 1e-6)) return false;
  out = int(r);
  return true;
}

// Where device position u (a pixel's centre at u + 0.5) falls between the
// small pixels of a picture of n scaled by `block`: the left one and the
// right one's weight, held at the end pixels past either end.
void sampleAt(int u, int block, int n, int& from, int& weight) {
  const double s = (u + 0.5) / block - 0.5;
  const int i = int(std::floor(s));
  if (i < 0 || i >= n - 1) {
    from = std::clamp(i, 0, n - 1), weight = 0;
    return;
  }
  from = i;
  weight = std::clamp(int(std::lround((s - i) * 32768)), 0, 32767);
}

}  // namespace bloom_detail

// The blur's boxes and the block size for a factor and a sigma: a wide blur
// runs at a half or a quarter, as the blurred layer's own rule.
void BloomPass::plan(int& factor, double& sigma, int& finer, int boxes[3]) {
  if (!std::isfinite(sigma) || sigma < 0) sigma = 0;
  factor = std::clamp(factor, 1, 4);
  finer = sigma >= 8 ? 4 : sigma >= 4 ? 2 : 1;
  boxes[0] = boxes[1] = boxes[2] = 1;
  if (sigma / finer > 0.2) detail::boxesForGauss(std::min(sigma / finer, 2000.0), boxes);
}

int BloomPass::reach(int factor, double sigma) {
  int finer = 1, boxes[3];
  plan(factor, sigma, finer, boxes);
  const int radii = (boxes[0] - 1) / 2 + (boxes[1] - 1) / 2 + (boxes[2] - 1) / 2;
  // The blur's radii, the two small pixels a device pixel mixes and the
  // block a window's edge is rounded out to.
  return (radii + 3) * factor * finer;
}

bool BloomPass::add(Canvas& target, const Image& frame, int factor, double sigma, const ColorFilter& brightPass,
                    bool passFirst, const Image* laid, const ColorFilter* laidFilter, const FrameChanges* changed,
                    const TintRows* tint) {
  using namespace bloom_detail;
  _tintLaid = false;
  if (!frame || target.isRecording() || target.isDigesting() || target.muted()) return false;
  const Matrix m = target.getTransform();
  int dx = 0, dy = 0;
  if (m.b != 0 || m.c != 0 || std::abs(m.a - 1) > 1e-9 || std::abs(m.d - 1) > 1e-9 || !whole(m.e, dx) ||
      !whole(m.f, dy))
    return false;
  Canvas::Impl& im = target.impl();
  Laid under;
  if (laid) {
    // The one-to-one blit's own conditions, so that the pixels are its own.
    if (!*laid || laid->width() != frame.width() || laid->height() != frame.height() || !fastBlitsEnabled() ||
        im.layers.empty() || im.layers.back().skip || !(im.st().clipSimple || im.st().region))
      return false;
    if (laidFilter && laidFilter->isIdentity()) laidFilter = nullptr;
    ++fastBlitsTaken();
    cairo_surface_t* ls = surfaceOf(*laid);
    cairo_surface_flush(ls);
    under = {pixelsOf(ls), strideWordsOf(ls), laidFilter};
    if (laidFilter && _laidRow.size() < size_t(frame.width())) _laidRow.resize(size_t(frame.width()));
  }
  int finer = 1, boxes[3];
  plan(factor, sigma, finer, boxes);
  _block = factor * finer;
  const int w = frame.width(), h = frame.height(), b = _block;
  _gw = (w + b - 1) / b, _gh = (h + b - 1) / b;
  cairo_surface_t* s = surfaceOf(frame);
  cairo_surface_flush(s);
  const uint32_t* src = pixelsOf(s);
  const int stride = strideWordsOf(s);
  const bool keep = changed && passFirst;
  if (keep) takeChanges(*changed, src, stride, w, h, brightPass);
  else _keptFrom = nullptr;
  const DevRect all{dx, dy, dx + w, dy + h};
  // Only the tint of exactly the frame's pixels; an empty one lays nothing.
  if (tint && tint->empty) {
    _tintLaid = true;
    tint = nullptr;
  } else if (tint && (tint->x0 != all.x0 || tint->y0 != all.y0 || tint->x1 != all.x1 || tint->y1 != all.y1)) {
    tint = nullptr;
  }
  // A target clipped to a few areas apart (a frame painted in parts) has
  // the glow worked out about each area alone, as far as the blur reads:
  // the sums are whole numbers until the last step, so an area's pixels
  // are those of the glow of the whole frame.
  const int radii = (boxes[0] - 1) / 2 + (boxes[1] - 1) / 2 + (boxes[2] - 1) / 2;
  const double largestSum = 255.0 * boxes[0] * boxes[1] * boxes[2];
  const bool exact = largestSum < double(1 << 24);
  _jobs.clear();
  if (exact && (passFirst || factor == 1) && !im.layers.empty()) {
    const DevRect shown = all.intersect(im.st().clip).intersect(im.top().rect);
    if (shown.empty()) {
      _tintLaid = _tintLaid || tint != nullptr;  // nothing of the frame shows, nor of its tint
      return true;
    }
    const auto part = [&](const DevRect& r) {
      const DevRect q = r.intersect(shown);
      if (q.empty()) return;
      int lo = 0, hi = 0, f = 0;
      Job j;
      j.left = q.x0, j.top = q.y0, j.right = q.x1, j.bottom = q.y1;
      sampleAt(q.x0 - dx, b, _gw, lo, f);
      sampleAt(q.x1 - 1 - dx, b, _gw, hi, f);
      j.x0 = std::max(0, lo - radii), j.x1 = std::min(_gw, hi + 2 + radii);
      sampleAt(q.y0 - dy, b, _gh, lo, f);
      sampleAt(q.y1 - 1 - dy, b, _gh, hi, f);
      j.y0 = std::max(0, lo - radii), j.y1 = std::min(_gh, hi + 2 + radii);
      _jobs.push_back(j);
    };
    if (im.st().clipSimple) {
      part(shown);
    } else if (im.st().region) {
      for (const DevRect& r : *im.st().region) part(r);
    }
    groupJobs();
    size_t worked = 0;
    for (const Job& g : _groups) worked += size_t(g.x1 - g.x0) * size_t(g.y1 - g.y0);
    if (worked >= size_t(_gw) * size_t(_gh)) _jobs.clear();
  }
  if (_jobs.empty()) {
    _jobs.push_back({all.x0, all.y0, all.x1, all.y1, 0, 0, _gw, _gh});
    groupJobs();
  }
  // The whole frame laid and glowing over the whole target: the frame is
  // laid in the bright pass's own walk of its rows, each block row just
  // before its blocks are summed from the same rows, while they are in the
  // cache; the glow's walk then adds the glow alone (each pixel laid, then
  // glowing, then tinted, as before).
  const bool layFirst = under.pixels && passFirst && _groups.size() == 1 && _jobs.size() == 1 && im.st().clipSimple &&
                        all.intersect(im.st().clip).intersect(im.top().rect) == all && _groups[0].x0 == 0 &&
                        _groups[0].y0 == 0 && _groups[0].x1 == _gw && _groups[0].y1 == _gh;
  // Each window's glow once, laid into every area it serves: a window
  // larger than an area's own holds its glow as exactly.
  for (size_t g = 0; g < _groups.size(); ++g) {
    const Job& win = _groups[g];
    if (win.x1 <= win.x0) continue;  // merged into another
    _ox = win.x0, _oy = win.y0;
    _sw = win.x1 - win.x0, _sh = win.y1 - win.y0;
    const int pw = std::min(w - _ox * b, _sw * b), ph = std::min(h - _oy * b, _sh * b);
    if (layFirst) {
      layAndShrink(target, all, under, src, stride, brightPass, keep);
      under = Laid{};
    } else if (keep) {
      keptWindow(src, stride, w, h, brightPass);
    } else {
      shrink(src + size_t(_oy * b) * size_t(stride) + size_t(_ox * b), stride, pw, ph, factor, finer, brightPass,
             passFirst);
    }
    blur(boxes, exact);
    for (size_t i = 0; i < _jobs.size(); ++i)
      if (_groupOf[i] == int(g)) upscaleInto(target, dx, dy, _jobs[i], under, tint);
  }
  _tintLaid = _tintLaid || tint != nullptr;
  return true;
}

// The jobs' windows of small pixels, those that meet made one where the one
// costs no more than the two: a clip of many areas near each other (moving
// motes, a region cut in bands) had each area's window read, shrink and blur
// the pixels it shares with its neighbours' again, about half the frame's
// glow worked out for a few small areas.
void BloomPass::groupJobs() {
  _groups.assign(_jobs.begin(), _jobs.end());
  _groupOf.resize(_jobs.size());
  for (size_t i = 0; i < _jobs.size(); ++i) _groupOf[i] = int(i);
  // A clip of very many areas keeps them apart rather than pay the pairing.
  if (_jobs.size() > 64) return;
  const auto area = [](const Job& j) { return int64_t(j.x1 - j.x0) * int64_t(j.y1 - j.y0); };
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t a = 0; a < _groups.size(); ++a) {
      Job& A = _groups[a];
      if (A.x1 <= A.x0) continue;
      for (size_t c = a + 1; c < _groups.size(); ++c) {
        Job& C = _groups[c];
        if (C.x1 <= C.x0 || C.x0 >= A.x1 || A.x0 >= C.x1 || C.y0 >= A.y1 || A.y0 >= C.y1) continue;
        Job both = A;
        both.x0 = std::min(A.x0, C.x0), both.y0 = std::min(A.y0, C.y0);
        both.x1 = std::max(A.x1, C.x1), both.y1 = std::max(A.y1, C.y1);
        if (area(both) > area(A) + area(C)) continue;
        A = both;
        C.x1 = C.x0;
        for (int& g : _groupOf)
          if (g == int(c)) g = int(a);
        merged = true;
      }
    }
  }
}

void BloomPass::shrink(const uint32_t* src, int stride, int w, int h, int factor, int finer,
                       const ColorFilter& brightPass, bool passFirst) {
  _small.resize(size_t(_sw) * size_t(_sh));
  // Each pixel through the pass first: averages of averages are one average.
  if (passFirst || factor == 1) {
    downsample(src, w, h, stride, _block, _small.data(), _sw, passFirst ? &brightPass : nullptr);
    if (!passFirst) applyColorFilter(_small.data(), _sw, _sh, _sw, brightPass);
    return;
  }
  // The bright pass on the frame averaged by `factor`, as the general route
  // draws it; the wide blur's own halving after.
  const int mw = (w + factor - 1) / factor, mh = (h + factor - 1) / factor;
  std::vector<uint32_t>& mid = finer > 1 ? _mid : _small;
  mid.resize(size_t(mw) * size_t(mh));
  downsample(src, w, h, stride, factor, mid.data(), mw);
  applyColorFilter(mid.data(), mw, mh, mw, brightPass);
  if (finer > 1) downsample(mid.data(), mw, mh, mw, finer, _small.data(), _sw);
}

void BloomPass::takeChanges(const FrameChanges& changed, const uint32_t* src, int stride, int w, int h,
                            const ColorFilter& brightPass) {
  const size_t n = size_t(_gw) * size_t(_gh);
  const bool same = _keptFrom == src && _keptStride == stride && _keptW == w && _keptH == h &&
                    _keptBlock == _block && _keptPass == brightPass;
  if (!same || changed.whole) {
    _kept.resize(n);
    _keptHeld.assign(n, 0);
    _keptFrom = src, _keptStride = stride, _keptW = w, _keptH = h, _keptBlock = _block;
    _keptPass = brightPass;
    return;
  }
  const int b = _block;
  for (const IRect& r : changed.areas) {
    const int x0 = std::max(r.left, 0), y0 = std::max(r.top, 0);
    const int x1 = int(std::min<int64_t>(int64_t(r.left) + r.width, w));
    const int y1 = int(std::min<int64_t>(int64_t(r.top) + r.height, h));
    if (x0 >= x1 || y0 >= y1) continue;
    for (int by = y0 / b; by <= (y1 - 1) / b; ++by)
      std::fill(_keptHeld.begin() + int64_t(by) * _gw + x0 / b,
                _keptHeld.begin() + int64_t(by) * _gw + (x1 - 1) / b + 1, uint8_t(0));
  }
}

void BloomPass::keptWindow(const uint32_t* src, int stride, int w, int h, const ColorFilter& brightPass) {
  _small.resize(size_t(_sw) * size_t(_sh));
  for (int y = _oy; y < _oy + _sh; ++y) keptRow(y, src, stride, w, h, brightPass);
}

void BloomPass::layAndShrink(Canvas& target, const DevRect& all, const Laid& laid, const uint32_t* src, int stride,
                             const ColorFilter& brightPass, bool keep) {
  _small.resize(size_t(_sw) * size_t(_sh));
  // Scaled up, the frame's rows come in runs of the same pixels: an opaque
  // row like the one above it is laid as that one was, where the lay
  // replaces the target's row (the filter, if any, keeps alpha).
  const ColorFilter* f = laid.filter;
  const bool replaces = !f || (f->kind == ColorFilter::Kind::matrix && f->m[15] == 0 && f->m[16] == 0 &&
                               f->m[17] == 0 && f->m[18] == 1 && f->m[19] == 0);
  // One pointer of captures besides `this`: the walk allocates nothing.
  const struct {
    const DevRect& all;
    const Laid& laid;
    const uint32_t* src;
    int stride;
    const ColorFilter& brightPass;
    bool keep, replaces, wide;
  } walk{all, laid, src, stride, brightPass, keep, replaces, hasWideRegisters()};
  target.impl().withPixels(all, [this, c = &walk](const PixelView& v, const DevRect&) {
    const int b = _block, w = c->all.width(), h = c->all.height();
    const size_t bytes = size_t(w) * 4;
    for (int by = 0; by < _gh; ++by) {
      const int y0 = by * b, y1 = std::min(h, y0 + b);
      for (int y = y0; y < y1; ++y) {
        const uint32_t* row = c->laid.pixels + size_t(y) * size_t(c->laid.stride);
        uint32_t* to = v.row(c->all.y0 + y, c->all.x0);
        if (c->replaces && y > 0 && std::memcmp(row, row - c->laid.stride, bytes) == 0 && rowIsOpaque(row, w))
          std::memcpy(to, v.row(c->all.y0 + y - 1, c->all.x0), bytes);
        else layRowOneToOne(to, row, w, 255, c->laid.filter, _laidRow.data(), c->wide);
      }
      if (c->keep) keptRow(by, c->src, c->stride, w, h, c->brightPass);
      else
        downsample(c->src + size_t(y0) * size_t(c->stride), w, y1 - y0, c->stride, b,
                   _small.data() + size_t(by) * size_t(_sw), _sw, &c->brightPass);
    }
  });
}

void BloomPass::keptRow(int y, const uint32_t* src, int stride, int w, int h, const ColorFilter& brightPass) {
  const int b = _block;
  uint8_t* held = _keptHeld.data() + size_t(y) * size_t(_gw);
  uint32_t* kept = _kept.data() + size_t(y) * size_t(_gw);
  for (int x = _ox; x < _ox + _sw;) {
    if (held[x]) {
      ++x;
      continue;
    }
    int e = x + 1;
    while (e < _ox + _sw && !held[e]) ++e;
    // A block is the average of its own pixels alone (one past the edge
    // counts the missing ones as clear), so a run of them worked out
    // apart is what the whole window's pass gives.
    downsample(src + size_t(y) * size_t(b) * size_t(stride) + size_t(x) * size_t(b), std::min(w - x * b, (e - x) * b),
               std::min(b, h - y * b), stride, b, kept + x, _gw, &brightPass);
    std::fill(held + x, held + e, uint8_t(1));
    x = e;
  }
  std::copy(kept + _ox, kept + _ox + _sw, _small.data() + size_t(y - _oy) * size_t(_sw));
}

void BloomPass::blur(const int boxes[3], bool exact) {
  const int lanes = _sw * 4;
  const size_t n = size_t(_sw) * size_t(_sh);
  _glow.resize(n * 4);
  _tmp.resize(n * 4);
  const __m128i zero = _mm_setzero_si128();
  for (size_t i = 0; i < n; ++i) {
    const __m128i bytes = _mm_cvtsi32_si128(int(_small[i]));
    const __m128i lanes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero);
    _mm_storeu_ps(_glow.data() + 4 * i, _mm_cvtepi32_ps(lanes));
  }
  // Exact, each box sums whole numbers and the one division comes last.
  const auto scaleOf = [&](int r) { return exact ? 1.0f : 1.0f / float(2 * r + 1); };
  float last = 64.0f;
  for (int pass = 0; pass < 3; ++pass) {
    const int r = (boxes[pass] - 1) / 2;
    if (r <= 0) continue;
    if (exact) last /= float(2 * r + 1) * float(2 * r + 1);
    const auto rowOf = [&](std::vector<float>& v, int y) { return v.data() + size_t(y) * size_t(lanes); };
    int y = 0;
    if (hasWideRegisters())
      for (; y + 2 <= _sh; y += 2)
        bloom_detail::boxAlongPair(rowOf(_glow, y), rowOf(_glow, y + 1), rowOf(_tmp, y), rowOf(_tmp, y + 1), _sw, r,
                                   scaleOf(r));
    for (; y < _sh; ++y) bloom_detail::boxAlong(rowOf(_glow, y), rowOf(_tmp, y), _sw, r, scaleOf(r));
    _glow.swap(_tmp);
  }
  std::vector<float>& sum = _rowSum;
  sum.resize(size_t(lanes));
  for (int pass = 0; pass < 3; ++pass) {
    const int r = (boxes[pass] - 1) / 2;
    if (r <= 0) continue;
    bloom_detail::boxDown(_glow.data(), _tmp.data(), _sh, lanes, r, sum.data(), scaleOf(r));
    _glow.swap(_tmp);
  }
  // In 1/64 steps, each row between two clear pixels (so a pair of
  // neighbours is one load at either end); and each row's lit extent.
  const int fixedLanes = lanes + 8;
  _fixed.resize(size_t(fixedLanes) * size_t(_sh));
  _rowLo.resize(size_t(_sh));
  _rowHi.resize(size_t(_sh));
  for (int y = 0; y < _sh; ++y) {
    const float* g = _glow.data() + size_t(y) * size_t(lanes);
    int16_t* f = _fixed.data() + size_t(y) * size_t(fixedLanes);
    std::fill(f, f + 4, int16_t(0));
    std::fill(f + lanes + 4, f + lanes + 8, int16_t(0));
    f += 4;
    int lo = _sw, hi = 0;
    // Two pixels a step: truncated, then held to 0 .. 255 x 64 (sums may
    // dip a hair below 0) through the saturating pack and the 16-bit
    // bounds; lit where a channel rounds to a byte of at least one.
    const __m128 scale = _mm_set1_ps(last), half = _mm_set1_ps(0.5f);
    const __m128i top = _mm_set1_epi16(255 * 64), dim = _mm_set1_epi16(31);
    const auto fixed = [&](int i) {
      return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(g + 4 * i), scale), half));
    };
    int i = 0;
    for (; i + 2 <= _sw; i += 2) {
      __m128i v = _mm_packs_epi32(fixed(i), fixed(i + 1));
      v = _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), top);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(f + 4 * i), v);
      const int lit = _mm_movemask_epi8(_mm_cmpgt_epi16(v, dim));
      if (lit & 0xFF) lo = std::min(lo, i), hi = i + 1;
      if (lit & 0xFF00) lo = std::min(lo, i + 1), hi = i + 2;
    }
    for (; i < _sw; ++i) {
      bool lit = false;
      for (int c = 0; c < 4; ++c) {
        const int v = std::clamp(int(g[4 * i + c] * last + 0.5f), 0, 255 * 64);
        f[4 * i + c] = int16_t(v);
        lit |= v >= 32;
      }
      if (lit) lo = std::min(lo, i), hi = i + 1;
    }
    _rowLo[size_t(y)] = lo < hi ? lo : 0;
    _rowHi[size_t(y)] = lo < hi ? hi : 0;
  }
}

void BloomPass::upscaleInto(Canvas& target, int dx, int dy, const Job& job, const Laid& laid, const TintRows* tint) {
  const int b = _block;
  const DevRect area{job.left, job.top, job.right, job.bottom};
  // Columns and the small window in frame coordinates.
  const int ax0 = area.x0 - dx, ax1 = area.x1 - dx;
  const int w = ax1;
  _colFrom.resize(size_t(w));
  _colWeight.resize(size_t(w));
  for (int x = ax0; x < ax1; ++x) {
    int from = 0, weight = 0;
    bloom_detail::sampleAt(x, b, _gw, from, weight);
    _colFrom[size_t(x)] = (from - _ox + 1) * 4;  // past the row's leading transparent pixel
    _colWeight[size_t(x)] = int16_t(weight);
  }
  _wideA.resize(size_t(w) * 4);
  _wideB.resize(size_t(w) * 4);
  if (_clear.size() < size_t(w) * 4) _clear.assign(size_t(w) * 4, 0);
  const int fixedLanes = _sw * 4 + 8;
  const bool wide = hasWideRegisters();
  static const bool widest = __builtin_cpu_supports("avx512bw");
  const auto addMixed = widest ? bloom_detail::addMixedRowWidest
                        : wide ? bloom_detail::addMixedRowWide
                               : bloom_detail::addMixedRow;
  // The two small rows spread last, with the columns they were spread over.
  struct Spread {
    std::vector<int16_t>* buffer;
    int row = -1, x0 = 0, x1 = 0;
  } slots[2] = {{&_wideA}, {&_wideB}};
  // A small row spread across [x0, x1): zero outside its lit extent.
  const auto spread = [&](int row, int x0, int x1, const Spread* keep) -> const int16_t* {
    for (Spread& s : slots)
      if (s.row == row && s.x0 == x0 && s.x1 == x1) return s.buffer->data();
    // Rows come in order: the older row goes, never the one kept for the mix.
    Spread& s = &slots[0] == keep              ? slots[1]
                : &slots[1] == keep            ? slots[0]
                : slots[0].row <= slots[1].row ? slots[0]
                                               : slots[1];
    s.row = row, s.x0 = x0, s.x1 = x1;
    int16_t* out = s.buffer->data();
    const int lo = std::max(x0, (_ox + _rowLo[size_t(row)] - 1) * b);
    const int hi = std::min(x1, (_ox + _rowHi[size_t(row)] + 1) * b);
    std::fill(out + 4 * x0, out + 4 * x1, int16_t(0));
    if (lo < hi)
      (wide ? bloom_detail::spreadRowWide : bloom_detail::spreadRow)(
          out, _fixed.data() + size_t(row) * size_t(fixedLanes), _colFrom.data(), _colWeight.data(), lo, hi);
    return out;
  };
  const auto slotOf = [&](const int16_t* p) -> const Spread* {
    return p == slots[0].buffer->data() ? &slots[0] : &slots[1];
  };
  target.impl().withPixels(area, [&](const PixelView& v, const DevRect& r) {
    const int x0 = r.x0 - dx, x1 = r.x1 - dx;
    // Each row laid, its glow added, then tinted, while it is in the cache.
    const auto glowRow = [&](int y) {
      int j0 = 0, f = 0;
      bloom_detail::sampleAt(y - dy, b, _gh, j0, f);
      j0 -= _oy;
      // The lower row takes no part when it weighs nothing.
      const int j1 = j0 + 1;
      const bool lit0 = _rowHi[size_t(j0)] > 0, lit1 = f > 0 && _rowHi[size_t(j1)] > 0;
      if (!lit0 && !lit1) return;
      // The columns either row can reach.
      int lo = _sw, hi = 0;
      if (lit0) lo = std::min(lo, _rowLo[size_t(j0)]), hi = std::max(hi, _rowHi[size_t(j0)]);
      if (lit1) lo = std::min(lo, _rowLo[size_t(j1)]), hi = std::max(hi, _rowHi[size_t(j1)]);
      const int c0 = std::max(x0, (_ox + lo - 1) * b), c1 = std::min(x1, (_ox + hi + 1) * b);
      if (c0 >= c1) return;
      const int16_t* a = lit0 ? spread(j0, x0, x1, nullptr) : _clear.data();
      const int16_t* bRow = lit1 ? spread(j1, x0, x1, lit0 ? slotOf(a) : nullptr) : _clear.data();
      addMixed(reinterpret_cast<uint8_t*>(v.row(y, dx + c0)), a + 4 * c0, bRow + 4 * c0, (c1 - c0) * 4, f);
    };
    for (int y = r.y0; y < r.y1; ++y) {
      if (laid.pixels)
        layRowOneToOne(v.row(y, r.x0), laid.pixels + size_t(y - dy) * size_t(laid.stride) + x0, x1 - x0, 255,
                       laid.filter, _laidRow.data(), wide);
      glowRow(y);
      if (tint) tint->layRow(v.row(y, r.x0), y, r.x0, r.x1);
    }
  });
}

}  // namespace engine::gfx
