// Pixel arithmetic and filters that Cairo lacks: every blend mode on
// premultiplied pixels, colour matrices, Gaussian blur and box downsampling.
#include <algorithm>
#include <array>
#include <optional>
#include <cmath>

#include "platform/gfx/detail/pixels.h"

namespace engine::gfx::detail {

namespace {

float softLightChannel(float cs, float cb) {
  if (cs <= 0.5f) return cb - (1 - 2 * cs) * cb * (1 - cb);
  float dd = cb <= 0.25f ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
  return cb + (2 * cs - 1) * (dd - cb);
}

float hardLightChannel(float cs, float cb) {
  return cs <= 0.5f ? cb * 2 * cs : 1 - (1 - cb) * (1 - (2 * cs - 1));  // screen(cb, 2cs-1)
}

float separable(BlendMode m, float cs, float cb) {
  switch (m) {
    case BlendMode::multiply: return cs * cb;
    case BlendMode::overlay: return hardLightChannel(cb, cs);
    case BlendMode::darken: return std::min(cs, cb);
    case BlendMode::lighten: return std::max(cs, cb);
    case BlendMode::colorDodge:
      if (cb <= 0) return 0;
      if (cs >= 1) return 1;
      return std::min(1.0f, cb / (1 - cs));
    case BlendMode::colorBurn:
      if (cb >= 1) return 1;
      if (cs <= 0) return 0;
      return 1 - std::min(1.0f, (1 - cb) / cs);
    case BlendMode::hardLight: return hardLightChannel(cs, cb);
    case BlendMode::softLight: return softLightChannel(cs, cb);
    case BlendMode::difference: return std::abs(cs - cb);
    case BlendMode::exclusion: return cs + cb - 2 * cs * cb;
    default: return cs;
  }
}

uint32_t toByte(float v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return uint32_t(v * 255.0f + 0.5f);
}

}  // namespace

uint32_t blendPixel(BlendMode mode, uint32_t src, uint32_t dst) {
  switch (mode) {
    case BlendMode::clear: return 0;
    case BlendMode::src: return src;
    case BlendMode::dst: return dst;
    case BlendMode::srcOver: return srcOverPixel(src, dst);
    case BlendMode::dstOver: return srcOverPixel(dst, src);
    case BlendMode::srcIn: return scalePixel(src, chA(dst));
    case BlendMode::dstIn: return scalePixel(dst, chA(src));
    case BlendMode::srcOut: return scalePixel(src, 255 - chA(dst));
    case BlendMode::dstOut: return scalePixel(dst, 255 - chA(src));
    case BlendMode::plus: return plusPixel(src, dst);
    case BlendMode::modulate: return modulatePixel(src, dst);
    default: break;
  }
  const float sa = chA(src) / 255.f, da = chA(dst) / 255.f;
  const float s[3] = {chR(src) / 255.f, chG(src) / 255.f, chB(src) / 255.f};
  const float d[3] = {chR(dst) / 255.f, chG(dst) / 255.f, chB(dst) / 255.f};
  float out[3];
  float oa;
  switch (mode) {
    case BlendMode::srcATop:
      oa = da;
      for (int i = 0; i < 3; ++i) out[i] = s[i] * da + d[i] * (1 - sa);
      break;
    case BlendMode::dstATop:
      oa = sa;
      for (int i = 0; i < 3; ++i) out[i] = d[i] * sa + s[i] * (1 - da);
      break;
    case BlendMode::xor_:
      oa = sa + da - 2 * sa * da;
      for (int i = 0; i < 3; ++i) out[i] = s[i] * (1 - da) + d[i] * (1 - sa);
      break;
    case BlendMode::screen:
      oa = sa + da - sa * da;
      for (int i = 0; i < 3; ++i) out[i] = s[i] + d[i] - s[i] * d[i];
      break;
    default: {
      oa = sa + da - sa * da;
      for (int i = 0; i < 3; ++i) {
        float cs = sa > 0 ? s[i] / sa : 0, cb = da > 0 ? d[i] / da : 0;
        out[i] = (1 - da) * s[i] + (1 - sa) * d[i] + sa * da * separable(mode, cs, cb);
      }
    }
  }
  uint32_t a = toByte(oa);
  auto c = [a](float v) { return std::min(toByte(v), a); };
  return pack(a, c(out[0]), c(out[1]), c(out[2]));
}

namespace color_matrix_detail {

// The general colour matrix over straight RGBA, written without branches so
// that the compiler turns it into SIMD (eight pixels at a time with AVX2): a
// real frame has few repeated neighbours, so this pays where tables of
// products or a last-pixel cache do not. Translucent pixels are
// unpremultiplied first and premultiplied again after (a transparent
// premultiplied pixel is black, so its colour needs no special case).
// Inlined into each clone of colorMatrixRows, so that it is built for each.
template <bool AlphaKept>
[[gnu::always_inline]] inline void colorMatrixRow(uint32_t* row, int width, const float* m) {
  // Rounded and clamped to 0..255, clamped as integers (float min and max
  // keep NaN rules that stop vectorisation); every value here is finite and
  // far inside int32.
  auto channel = [](float v) { return uint32_t(std::min(std::max(int32_t(v + 0.5f), 0), 255)); };
  for (int x = 0; x < width; ++x) {
    const uint32_t p = row[x];
    const int32_t ai = int32_t(p >> 24);
    const float a = float(ai);
    const float un = 255.0f / float(ai + (ai == 0));  // written so that no branch comes in
    // Rounded to whole channel values, as the stored straight colour.
    const float r = float(channel(float((p >> 16) & 255) * un));
    const float g = float(channel(float((p >> 8) & 255) * un));
    const float b = float(channel(float(p & 255) * un));
    const float outR = m[0] * r + m[1] * g + m[2] * b + m[3] * a + m[4];
    const float outG = m[5] * r + m[6] * g + m[7] * b + m[8] * a + m[9];
    const float outB = m[10] * r + m[11] * g + m[12] * b + m[13] * a + m[14];
    uint32_t na;
    if constexpr (AlphaKept) na = p >> 24;
    else na = channel(m[15] * r + m[16] * g + m[17] * b + m[18] * a + m[19]);
    // Premultiplied by the new alpha (exact for opaque pixels).
    const float k = float(na) * (1.0f / 255.0f);
    row[x] = (na << 24) | (channel(float(channel(outR)) * k) << 16) | (channel(float(channel(outG)) * k) << 8) |
             channel(float(channel(outB)) * k);
  }
}

// Opaque pixels under a matrix that keeps alpha: no alpha to undo or redo.
[[gnu::always_inline]] inline void colorMatrixOpaqueRow(const uint32_t* row, uint32_t* out, int width,
                                                        const float* m) {
  auto channel = [](float v) { return uint32_t(std::min(std::max(int32_t(v + 0.5f), 0), 255)); };
  const float offR = m[3] * 255 + m[4], offG = m[8] * 255 + m[9], offB = m[13] * 255 + m[14];
  for (int x = 0; x < width; ++x) {
    const uint32_t p = row[x];
    const float r = float(int32_t((p >> 16) & 255)), g = float(int32_t((p >> 8) & 255)), b = float(int32_t(p & 255));
    out[x] = 0xFF000000u | (channel(m[0] * r + m[1] * g + m[2] * b + offR) << 16) |
             (channel(m[5] * r + m[6] * g + m[7] * b + offG) << 8) | channel(m[10] * r + m[11] * g + m[12] * b + offB);
  }
}

[[gnu::always_inline]] inline bool rowOpaque(const uint32_t* row, int width) {
  uint32_t all = 0xFFFFFFFFu;
  for (int x = 0; x < width; ++x) all &= row[x];
  return (all >> 24) == 255;
}

// The matrix with every entry in a range that keeps the sums finite.
inline void clampedMatrix(const std::array<float, 20>& mat, float m[20]) {
  for (int i = 0; i < 20; ++i)
    m[i] = std::clamp(mat[i], i % 5 == 4 ? -65536.0f : -256.0f, i % 5 == 4 ? 65536.0f : 256.0f);
}

inline bool keepsAlpha(const std::array<float, 20>& mat) {
  return mat[15] == 0 && mat[16] == 0 && mat[17] == 0 && mat[18] == 1 && mat[19] == 0;
}

__attribute__((target_clones("arch=x86-64-v3", "default"))) void colorMatrixRows(uint32_t* px, int width, int height,
                                                                                int stride,
                                                                                const std::array<float, 20>& mat) {
  float m[20];
  clampedMatrix(mat, m);
  const bool alphaKept = keepsAlpha(mat);
  for (int y = 0; y < height; ++y) {
    uint32_t* row = px + size_t(y) * stride;
    if (!alphaKept) colorMatrixRow<false>(row, width, m);
    else if (rowOpaque(row, width)) colorMatrixOpaqueRow(row, row, width, m);  // most rows of a frame
    else colorMatrixRow<true>(row, width, m);
  }
}

// Per channel, the least value the matrix takes to more than nothing when
// each channel out rises with its own alone (a bright pass): an opaque
// pixel below all three comes out opaque black. 256 where it never does;
// none where the channels mix.
std::optional<std::array<uint32_t, 3>> darkBelowOf(const float m[20]) {
  if (m[1] != 0 || m[2] != 0 || m[5] != 0 || m[7] != 0 || m[10] != 0 || m[11] != 0) return std::nullopt;
  std::array<uint32_t, 3> below{};
  for (int c = 0; c < 3; ++c) {
    const float gain = m[6 * c], off = m[5 * c + 3] * 255 + m[5 * c + 4];
    if (!(gain > 0)) return std::nullopt;
    // The row's own sum, the other channels' terms nothing.
    const auto lit = [&](int v) { return int32_t(gain * float(v) + 0.0f + 0.0f + off + 0.5f) > 0; };
    int v = int(std::clamp(std::floor((0.5f - off) / gain) - 2, 0.0f, 256.0f));
    while (v < 256 && !lit(v)) ++v;
    below[size_t(c)] = uint32_t(v);
  }
  return below;
}

// The same, kept for the last matrix: a picture's rows come under one.
const std::optional<std::array<uint32_t, 3>>& darkBelow(const float m[20]) {
  thread_local std::array<float, 20> last{};
  thread_local std::optional<std::array<uint32_t, 3>> below;
  thread_local bool known = false;
  if (!known || !std::equal(last.begin(), last.end(), m)) {
    std::copy(m, m + 20, last.begin());
    below = darkBelowOf(m);
    known = true;
  }
  return below;
}

[[gnu::always_inline]] inline bool rowBelow(const uint32_t* row, int width, const std::array<uint32_t, 3>& below) {
  uint32_t lit = 0;
  for (int x = 0; x < width; ++x) {
    const uint32_t p = row[x];
    lit |= uint32_t(((p >> 16) & 255) >= below[0]) | uint32_t(((p >> 8) & 255) >= below[1]) |
           uint32_t((p & 255) >= below[2]);
  }
  return lit == 0;
}

// Built for the widest registers too: the frame's grade is this over every
// laid row, sixteen pixels a step there (the same products a lane as the
// eight-wide build, so the same bytes).
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"))) bool colorMatrixOpaqueInto(
    const uint32_t* row, uint32_t* out, int width, const std::array<float, 20>& mat) {
  if (!keepsAlpha(mat) || !rowOpaque(row, width)) return false;
  float m[20];
  clampedMatrix(mat, m);
  // A bright pass over a dark picture: a row with nothing above it is
  // opaque black without the sums.
  if (const auto& below = darkBelow(m); below && rowBelow(row, width, *below)) {
    std::fill(out, out + width, 0xFF000000u);
    return true;
  }
  colorMatrixOpaqueRow(row, out, width, m);
  return true;
}

}  // namespace color_matrix_detail

namespace {
// Whether a matrix scales premultiplied channels straight (no offsets, no
// colour into alpha): such a matrix is applied without unpremultiplying.
bool scalesPremultiplied(const std::array<float, 20>& m) {
  return m[3] == 0 && m[8] == 0 && m[13] == 0 && m[4] == 0 && m[9] == 0 && m[14] == 0 && m[15] == 0 &&
         m[16] == 0 && m[17] == 0 && m[19] == 0;
}
}  // namespace

bool colorFilterOpaqueRowInto(const uint32_t* row, uint32_t* out, int width, const ColorFilter& f) {
  if (f.isIdentity() || f.kind != ColorFilter::Kind::matrix || scalesPremultiplied(f.m)) return false;
  return color_matrix_detail::colorMatrixOpaqueInto(row, out, width, f.m);
}

void applyColorFilter(uint32_t* px, int width, int height, int stride, const ColorFilter& f) {
  if (f.isIdentity()) return;
  if (f.kind == ColorFilter::Kind::mode) {
    const uint32_t c = f.color.premultiplied();
    for (int y = 0; y < height; ++y) {
      uint32_t* row = px + size_t(y) * stride;
      switch (f.blendMode) {
        case BlendMode::srcIn:
          for (int x = 0; x < width; ++x) row[x] = scalePixel(c, chA(row[x]));
          break;
        case BlendMode::modulate:
          for (int x = 0; x < width; ++x) row[x] = modulatePixel(c, row[x]);
          break;
        default:
          for (int x = 0; x < width; ++x) row[x] = blendPixel(f.blendMode, c, row[x]);
      }
    }
    return;
  }
  const auto& m = f.m;
  if (scalesPremultiplied(m)) {
    // Premultiplied channels can be transformed directly: C' = (M C) * k.
    const float k = m[18];
    for (int y = 0; y < height; ++y) {
      uint32_t* row = px + size_t(y) * stride;
      for (int x = 0; x < width; ++x) {
        uint32_t p = row[x];
        if (p == 0) continue;
        float r = float(chR(p)), g = float(chG(p)), b = float(chB(p));
        float a = float(chA(p)) * k;
        uint32_t na = a <= 0 ? 0 : a >= 255 ? 255 : uint32_t(a + 0.5f);
        auto ch = [&](int i) {
          float v = (m[i] * r + m[i + 1] * g + m[i + 2] * b) * k;
          uint32_t u = v <= 0 ? 0 : uint32_t(v + 0.5f);
          return std::min(u, na);
        };
        row[x] = pack(na, ch(0), ch(5), ch(10));
      }
    }
    return;
  }
  color_matrix_detail::colorMatrixRows(px, width, height, stride, m);
}

// Box sizes whose three passes approximate a Gaussian of sigma.
void boxesForGauss(double sigma, int out[3]) {
  double wIdeal = std::sqrt(12 * sigma * sigma / 3 + 1);
  int wl = int(std::floor(wIdeal));
  if (wl % 2 == 0) wl--;
  int wu = wl + 2;
  double mIdeal = (12 * sigma * sigma - 3.0 * wl * wl - 4.0 * 3 * wl - 3 * 3) / (-4.0 * wl - 4);
  int m = int(std::lround(mIdeal));
  for (int i = 0; i < 3; ++i) out[i] = i < m ? wl : wu;
}

namespace {

// One box pass along a line, transparent beyond both ends.
void boxLine(const uint32_t* in, uint32_t* out, int n, int r) {
  if (r <= 0) {
    std::copy(in, in + n, out);
    return;
  }
  const uint64_t inv = (uint64_t(1) << 32) / uint64_t(2 * r + 1);
  // The four channel sums in the 32-bit lanes of one register (b, g, r, a
  // from the lowest, as in the pixel word); each average is the sum times
  // `inv` in 64 bits, rounded, as one channel at a time would make it.
  // The sums stay below 2^32: a line is at most a few thousand pixels.
  const __m128i zero = _mm_setzero_si128();
  const auto lanes = [zero](uint32_t p) {
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(p)), zero), zero);
  };
  const __m128i invv = _mm_set1_epi64x(int64_t(inv)), half = _mm_set1_epi64x(int64_t(1) << 31);
  __m128i sums = zero;
  for (int i = 0; i <= r && i < n; ++i) sums = _mm_add_epi32(sums, lanes(in[i]));
  for (int i = 0; i < n; ++i) {
    const __m128i even = _mm_srli_epi64(_mm_add_epi64(_mm_mul_epu32(sums, invv), half), 32);
    const __m128i odd = _mm_srli_epi64(_mm_add_epi64(_mm_mul_epu32(_mm_srli_epi64(sums, 32), invv), half), 32);
    __m128i avg = _mm_or_si128(even, _mm_slli_epi64(odd, 32));
    // Every channel at most the alpha (lane 3), the alpha at most 255: all
    // below 2^16, so 16-bit minimums do.
    const __m128i alpha = _mm_shuffle_epi32(avg, 0xFF);
    avg = _mm_min_epi16(avg, alpha);
    avg = _mm_min_epi16(avg, _mm_set1_epi32(255));
    out[i] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(avg, zero), zero)));
    const int addIdx = i + r + 1, subIdx = i - r;
    if (addIdx < n) sums = _mm_add_epi32(sums, lanes(in[addIdx]));
    if (subIdx >= 0) sums = _mm_sub_epi32(sums, lanes(in[subIdx]));
  }
}

// The average of each lane of a box pass, rounded and held at the pixel's
// alpha and 255, as boxLine makes it.
inline uint32_t boxAverage(uint32_t sum, uint64_t inv) {
  return uint32_t((uint64_t(sum) * inv + (uint64_t(1) << 31)) >> 32);
}

// One box pass down every column at once, a row at a time: boxLine's sums
// and rounding lane by lane (so the same bytes), with no column gathered
// into a line. `sums` holds 4 x width lanes.
void boxDownNarrow(const uint32_t* in, int inStride, uint32_t* out, int outStride, int width, int rows, int r,
                   uint32_t* sums, int from) {
  const uint64_t inv = (uint64_t(1) << 32) / uint64_t(2 * r + 1);
  const auto bytes = [](const uint32_t* row) { return reinterpret_cast<const uint8_t*>(row); };
  for (int y = 0; y < rows; ++y) {
    uint8_t* o = reinterpret_cast<uint8_t*>(out + size_t(y) * outStride);
    for (int x = from; x < width; ++x) {
      uint32_t v[4];
      for (int c = 0; c < 4; ++c) v[c] = std::min(boxAverage(sums[4 * x + c], inv), 255u);
      for (int c = 0; c < 4; ++c) o[4 * x + c] = uint8_t(std::min(v[c], v[3]));
    }
    const uint8_t* add = y + r + 1 < rows ? bytes(in + size_t(y + r + 1) * inStride) : nullptr;
    const uint8_t* sub = y - r >= 0 ? bytes(in + size_t(y - r) * inStride) : nullptr;
    for (int k = 4 * from; k < 4 * width; ++k) sums[k] += (add ? add[k] : 0) - (sub ? sub[k] : 0);
  }
}

// The same, two pixels (eight lanes) a step in the wide registers; the
// narrow loop takes the columns left over.
__attribute__((target("avx2"))) void boxDownWide(const uint32_t* in, int inStride, uint32_t* out, int outStride,
                                                 int width, int rows, int r, uint32_t* sums) {
  const int pairs = width / 2;
  const uint64_t inv = (uint64_t(1) << 32) / uint64_t(2 * r + 1);
  const __m256i invv = _mm256_set1_epi64x(int64_t(inv)), half = _mm256_set1_epi64x(int64_t(1) << 31);
  const __m256i k255 = _mm256_set1_epi32(255);
  for (int y = 0; y < rows; ++y) {
    const uint32_t* add = y + r + 1 < rows ? in + size_t(y + r + 1) * inStride : nullptr;
    const uint32_t* sub = y - r >= 0 ? in + size_t(y - r) * inStride : nullptr;
    uint32_t* o = out + size_t(y) * outStride;
    for (int i = 0; i < pairs; ++i) {
      __m256i* at = reinterpret_cast<__m256i*>(sums + 8 * i);
      __m256i sv = _mm256_loadu_si256(at);
      const __m256i even = _mm256_srli_epi64(_mm256_add_epi64(_mm256_mul_epu32(sv, invv), half), 32);
      const __m256i odd = _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(sv, 32), invv), half);
      __m256i avg = _mm256_min_epu32(_mm256_blend_epi32(even, odd, 0xAA), k255);
      avg = _mm256_min_epu32(avg, _mm256_shuffle_epi32(avg, 0xFF));
      const __m256i packed = _mm256_packus_epi16(_mm256_packus_epi32(avg, avg), _mm256_setzero_si256());
      o[2 * i] = uint32_t(_mm256_cvtsi256_si32(packed));
      o[2 * i + 1] = uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(packed, 1)));
      if (add)
        sv = _mm256_add_epi32(sv, _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(add + 2 * i))));
      if (sub)
        sv = _mm256_sub_epi32(sv, _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(sub + 2 * i))));
      _mm256_storeu_si256(at, sv);
    }
  }
  if (2 * pairs < width) boxDownNarrow(in, inStride, out, outStride, width, rows, r, sums, 2 * pairs);
}

// A pass of radius r down the columns of `in` into `out` (both width x rows).
void boxDown(const uint32_t* in, int inStride, uint32_t* out, int outStride, int width, int rows, int r,
             std::vector<uint32_t>& sums) {
  sums.assign(size_t(width) * 4, 0);
  for (int y = 0; y <= r && y < rows; ++y) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(in + size_t(y) * inStride);
    for (int k = 0; k < 4 * width; ++k) sums[size_t(k)] += b[k];
  }
  if (hasWideRegisters()) boxDownWide(in, inStride, out, outStride, width, rows, r, sums.data());
  else boxDownNarrow(in, inStride, out, outStride, width, rows, r, sums.data(), 0);
}

// A pass of radius 0 leaves the line as it is, so it is skipped.
bool blursAtAll(const int boxes[3]) { return boxes[0] > 1 || boxes[1] > 1 || boxes[2] > 1; }

// boxLine over two lines at once, one in each half of the wide registers:
// the same sums and rounding lane by lane, so the same bytes, with the
// running sums' chain of adds shared by both.
__attribute__((target("avx2"))) void boxLinePair(const uint32_t* in0, const uint32_t* in1, uint32_t* out0,
                                                 uint32_t* out1, int n, int r) {
  const uint64_t inv = (uint64_t(1) << 32) / uint64_t(2 * r + 1);
  const __m256i invv = _mm256_set1_epi64x(int64_t(inv)), half = _mm256_set1_epi64x(int64_t(1) << 31);
  const __m256i k255 = _mm256_set1_epi32(255);
  const auto lanes = [in0, in1](int i) {
    return _mm_set_epi32(0, 0, int(in1[i]), int(in0[i]));  // widened by the caller
  };
  __m256i sums = _mm256_setzero_si256();
  for (int i = 0; i <= r && i < n; ++i) sums = _mm256_add_epi32(sums, _mm256_cvtepu8_epi32(lanes(i)));
  for (int i = 0; i < n; ++i) {
    const __m256i even = _mm256_srli_epi64(_mm256_add_epi64(_mm256_mul_epu32(sums, invv), half), 32);
    const __m256i odd = _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(sums, 32), invv), half);
    __m256i avg = _mm256_min_epu32(_mm256_blend_epi32(even, odd, 0xAA), k255);
    avg = _mm256_min_epu32(avg, _mm256_shuffle_epi32(avg, 0xFF));
    const __m256i packed = _mm256_packus_epi16(_mm256_packus_epi32(avg, avg), _mm256_setzero_si256());
    out0[i] = uint32_t(_mm256_cvtsi256_si32(packed));
    out1[i] = uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(packed, 1)));
    const int addIdx = i + r + 1, subIdx = i - r;
    if (addIdx < n) sums = _mm256_add_epi32(sums, _mm256_cvtepu8_epi32(lanes(addIdx)));
    if (subIdx >= 0) sums = _mm256_sub_epi32(sums, _mm256_cvtepu8_epi32(lanes(subIdx)));
  }
  _mm256_zeroupper();
}

// blurLine over lines a and b together; `tmp` holds 2n pixels.
void blurLinePair(uint32_t* a, uint32_t* b, uint32_t* tmp, int n, const int boxes[3]) {
  uint32_t *inA = a, *inB = b, *outA = tmp, *outB = tmp + n;
  for (int i = 0; i < 3; ++i) {
    const int r = (boxes[i] - 1) / 2;
    if (r <= 0) continue;
    boxLinePair(inA, inB, outA, outB, n, r);
    std::swap(inA, outA);
    std::swap(inB, outB);
  }
  if (inA != a) std::copy(inA, inA + n, a), std::copy(inB, inB + n, b);
}

void blurLine(uint32_t* line, uint32_t* tmp, int n, const int boxes[3]) {
  uint32_t* in = line;
  uint32_t* out = tmp;
  for (int i = 0; i < 3; ++i) {
    const int r = (boxes[i] - 1) / 2;
    if (r <= 0) continue;
    boxLine(in, out, n, r);
    std::swap(in, out);
  }
  if (in != line) std::copy(in, in + n, line);
}

}  // namespace

void gaussianBlur(uint32_t* px, int width, int height, int stride, double sigmaX, double sigmaY) {
  if (width <= 0 || height <= 0) return;
  // Past a few thousand pixels every blur looks the same; keeps box sizes in range.
  sigmaX = std::isfinite(sigmaX) ? std::min(sigmaX, 2000.0) : 0;
  sigmaY = std::isfinite(sigmaY) ? std::min(sigmaY, 2000.0) : 0;
  // Scratch lines are reused across calls: one blur allocates nothing per pixel.
  static thread_local std::vector<uint32_t> tmp;
  if (tmp.size() < 2 * size_t(width)) tmp.resize(2 * size_t(width));
  if (sigmaX > 0.2) {
    int boxes[3];
    boxesForGauss(sigmaX, boxes);
    if (blursAtAll(boxes)) {
      int y = 0;
      if (hasWideRegisters())
        for (; y + 2 <= height; y += 2)
          blurLinePair(px + size_t(y) * stride, px + size_t(y + 1) * stride, tmp.data(), width, boxes);
      for (; y < height; ++y) blurLine(px + size_t(y) * stride, tmp.data(), width, boxes);
    }
  }
  if (sigmaY > 0.2) {
    int boxes[3];
    boxesForGauss(sigmaY, boxes);
    // Down the columns a row at a time, through a copy of the picture.
    static thread_local std::vector<uint32_t> copy, sums;
    if (copy.size() < size_t(width) * size_t(height)) copy.resize(size_t(width) * size_t(height));
    bool inCopy = false;
    for (int i = 0; i < 3; ++i) {
      const int r = (boxes[i] - 1) / 2;
      if (r <= 0) continue;
      if (inCopy) boxDown(copy.data(), width, px, stride, width, height, r, sums);
      else boxDown(px, stride, copy.data(), width, width, height, r, sums);
      inCopy = !inCopy;
    }
    if (inCopy)
      for (int y = 0; y < height; ++y)
        std::copy(copy.data() + size_t(y) * width, copy.data() + size_t(y + 1) * width, px + size_t(y) * stride);
  }
}

namespace {
// Column sums of one block row: the bytes of a frame row added lane by lane.
__attribute__((target_clones("arch=x86-64-v3", "default"))) void addBytes(uint16_t* sums, const uint8_t* bytes,
                                                                           int n) {
  for (int k = 0; k < n; ++k) sums[k] = uint16_t(sums[k] + bytes[k]);
}

// A filter that takes each channel of an opaque pixel through a curve of
// that channel alone (a bright pass) as whole-number steps a byte lane
// (blue, green, red, alpha): the byte less `floor`, saturating, held at
// `cap`, times `gain` plus `add`, in 256ths. The float rows cost most of a
// block's sums; this gives their very bytes.
struct ByteRamp {
  std::array<uint16_t, 4> floor, cap, gain, add;
  uint8_t of(uint8_t v, int lane) const {
    const int d = std::min<int>(std::max(int(v) - floor[size_t(lane)], 0), cap[size_t(lane)]);
    return uint8_t((d * gain[size_t(lane)] + add[size_t(lane)]) >> 8);
  }
};

// Lane `lane` of the ramp that gives `t` (a channel's 256 results); false
// where none does.
bool rampLane(const std::array<uint8_t, 256>& t, ByteRamp& ramp, size_t lane) {
  for (int v = 1; v < 256; ++v)
    if (t[size_t(v)] < t[size_t(v - 1)]) return false;
  int floor = 0;
  if (t[0] == 0)
    while (floor < 255 && t[size_t(floor + 1)] == 0) ++floor;
  const int top = 255 - floor;
  int cap = top;
  for (int d = 0; d < top; ++d)
    if (t[size_t(floor + d)] == 255) {
      cap = d;
      break;
    }
  const int slope = cap > 0 ? int(std::lround((t[size_t(floor + cap)] - t[size_t(floor)]) * 256.0 / cap)) : 0;
  for (int step = 0; step <= 64; ++step) {
    const int64_t a = slope + (step % 2 ? (step + 1) / 2 : -(step / 2));
    if (a < 0 || a * cap > 65535) continue;
    int64_t lo = 0, hi = 65535 - a * cap;
    for (int d = 0; d <= cap && lo <= hi; ++d) {
      const int64_t want = t[size_t(floor + d)];
      lo = std::max(lo, want * 256 - a * d);
      if (want < 255) hi = std::min(hi, want * 256 + 255 - a * d);
    }
    if (lo > hi) continue;
    ramp.floor[lane] = uint16_t(floor), ramp.cap[lane] = uint16_t(cap);
    ramp.gain[lane] = uint16_t(a), ramp.add[lane] = uint16_t(lo);
    return true;
  }
  return false;
}

// The ramp of a filter, from its own results on every grey of an opaque
// row (a channel that depends on another's value gives none).
std::optional<ByteRamp> rampOf(const ColorFilter& f) {
  if (f.kind != ColorFilter::Kind::matrix) return std::nullopt;
  const auto& m = f.m;
  if (m[1] != 0 || m[2] != 0 || m[5] != 0 || m[7] != 0 || m[10] != 0 || m[11] != 0) return std::nullopt;
  std::array<uint32_t, 256> greys{}, out{};
  for (uint32_t v = 0; v < 256; ++v) greys[v] = 0xFF000000u | v * 0x010101u;
  if (!colorFilterOpaqueRowInto(greys.data(), out.data(), 256, f)) return std::nullopt;
  ByteRamp ramp{};
  for (size_t lane = 0; lane < 3; ++lane) {
    std::array<uint8_t, 256> t{};
    for (size_t v = 0; v < 256; ++v) t[v] = uint8_t(out[v] >> (8 * lane));
    if (!rampLane(t, ramp, lane)) return std::nullopt;
  }
  ramp.floor[3] = 0, ramp.cap[3] = 255, ramp.gain[3] = 256, ramp.add[3] = 0;  // alpha kept: 255 in, 255 out
  for (uint32_t v = 0; v < 256; ++v)
    for (int lane = 0; lane < 4; ++lane)
      if (ramp.of(uint8_t(greys[v] >> (8 * lane)), lane) != uint8_t(out[v] >> (8 * lane))) return std::nullopt;
  return ramp;
}

// The ramp of the last filter asked: a picture's rows come under one.
const std::optional<ByteRamp>& rampFor(const ColorFilter& f) {
  thread_local ColorFilter last;
  thread_local std::optional<ByteRamp> ramp;
  thread_local bool known = false;
  if (!known || !(last == f)) {
    last = f;
    ramp = rampOf(f);
    known = true;
  }
  return ramp;
}

// The column sums of an opaque row through the ramp, added.
void addRampRow(uint16_t* sums, const uint8_t* bytes, int n, const ByteRamp& r, int from = 0) {
  for (int k = from; k < n; ++k) sums[k] = uint16_t(sums[k] + r.of(bytes[k], k & 3));
}

__attribute__((target("avx2"))) inline __m256i rampLanes16(const std::array<uint16_t, 4>& v) {
  return _mm256_set1_epi64x(
      int64_t(uint64_t(v[0]) | uint64_t(v[1]) << 16 | uint64_t(v[2]) << 32 | uint64_t(v[3]) << 48));
}

// Sixteen bytes (above their floors) through the rest of the ramp.
__attribute__((target("avx2"))) inline __m256i rampThrough(__m128i d, __m256i cap, __m256i gain, __m256i add) {
  const __m256i w = _mm256_min_epu16(_mm256_cvtepu8_epi16(d), cap);
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(w, gain), add), 8);
}

__attribute__((target("avx2"))) void addRampRowWide(uint16_t* sums, const uint8_t* bytes, int n, const ByteRamp& r) {
  const __m256i floor = _mm256_set1_epi32(
      int(uint32_t(r.floor[0]) | uint32_t(r.floor[1]) << 8 | uint32_t(r.floor[2]) << 16 | uint32_t(r.floor[3]) << 24));
  const __m256i cap = rampLanes16(r.cap), gain = rampLanes16(r.gain), add = rampLanes16(r.add);
  int k = 0;
  for (; k + 32 <= n; k += 32) {
    const __m256i d = _mm256_subs_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + k)), floor);
    __m256i* lo = reinterpret_cast<__m256i*>(sums + k);
    __m256i* hi = reinterpret_cast<__m256i*>(sums + k + 16);
    const __m256i a = rampThrough(_mm256_castsi256_si128(d), cap, gain, add);
    const __m256i b = rampThrough(_mm256_extracti128_si256(d, 1), cap, gain, add);
    _mm256_storeu_si256(lo, _mm256_add_epi16(_mm256_loadu_si256(lo), a));
    _mm256_storeu_si256(hi, _mm256_add_epi16(_mm256_loadu_si256(hi), b));
  }
  _mm256_zeroupper();
  addRampRow(sums, bytes, n, r, k);
}

// Each block's sum across its columns (16-bit lanes hold a whole block's:
// at most 16 x 16 x 255), rounded to its average.
// The rounded average is floor((sum + area / 2) / area), taken in floats
// as floor((sum + area / 2 + 1/2) x (1 / area)): the quotient's distance
// from the next whole number (at least 1 / 2area) dwarfs the product's
// error, so it is exact for every sum below 2^16 and every block to 16.
void averageBlocks(const uint16_t* sums, int width, int f, int dw, uint32_t* out) {
  const int area = f * f;
  const __m128 bias = _mm_set1_ps(float(area / 2) + 0.5f), scale = _mm_set1_ps(1.0f / float(area));
  const __m128i zero = _mm_setzero_si128();
  for (int x = 0; x < dw; ++x) {
    const int end = std::min(width, (x + 1) * f);
    __m128i acc = _mm_setzero_si128();
    int i = x * f;
    for (; i + 2 <= end; i += 2)
      acc = _mm_add_epi16(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 4 * i)));
    acc = _mm_add_epi16(acc, _mm_srli_si128(acc, 8));
    if (i < end) acc = _mm_add_epi16(acc, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(sums + 4 * i)));
    const __m128 v = _mm_mul_ps(_mm_add_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(acc, zero)), bias), scale);
    const __m128i avg = _mm_cvttps_epi32(v);
    out[x] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(avg, zero), zero)));
  }
}
}  // namespace

bool summedInSteps(const ColorFilter& before) { return rampFor(before).has_value(); }

namespace {
// Four chains of ANDs a step, so that the loads are not held up by one.
__attribute__((target("avx2"))) bool rowOpaqueWide(const uint32_t* row, int width) {
  __m256i a = _mm256_set1_epi32(-1), b = a, c = a, d = a;
  int x = 0;
  const auto at = [row](int i) { return reinterpret_cast<const __m256i*>(row + i); };
  for (; x + 32 <= width; x += 32) {
    a = _mm256_and_si256(a, _mm256_loadu_si256(at(x)));
    b = _mm256_and_si256(b, _mm256_loadu_si256(at(x + 8)));
    c = _mm256_and_si256(c, _mm256_loadu_si256(at(x + 16)));
    d = _mm256_and_si256(d, _mm256_loadu_si256(at(x + 24)));
  }
  const __m256i all = _mm256_and_si256(_mm256_and_si256(a, b), _mm256_and_si256(c, d));
  const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
  const bool opaque = _mm256_testc_si256(all, alpha);
  _mm256_zeroupper();
  return opaque && color_matrix_detail::rowOpaque(row + x, width - x);
}
}  // namespace

bool rowIsOpaque(const uint32_t* row, int width) {
  return hasWideRegisters() ? rowOpaqueWide(row, width) : color_matrix_detail::rowOpaque(row, width);
}

namespace {
// The glow layer's rows are clear for long runs on both sides of their
// glows: sixteen pixels a test from either end.
__attribute__((target("avx2"))) inline bool clearRun(const uint32_t* p) {
  const __m256i any = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8)));
  return _mm256_testz_si256(any, any) != 0;
}

__attribute__((target("avx2"))) std::pair<int, int> inkedSpanWide(const uint32_t* row, int w) {
  int first = 0;
  while (first + 16 <= w && clearRun(row + first)) first += 16;
  while (first < w && row[first] == 0) ++first;
  if (first == w) return {w, 0};
  int last = w;
  while (last - 16 >= first && clearRun(row + last - 16)) last -= 16;
  while (last > first && row[last - 1] == 0) --last;
  return {first, last};
}

std::pair<int, int> inkedSpanNarrow(const uint32_t* row, int w) {
  int first = 0;
  for (; first + 4 <= w; first += 4) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + first));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(px, _mm_setzero_si128())) != 0xFFFF) break;
  }
  while (first < w && row[first] == 0) ++first;
  if (first == w) return {w, 0};
  int last = w;
  while (last > first && row[last - 1] == 0) --last;
  return {first, last};
}
}  // namespace

std::pair<int, int> inkedSpan(const uint32_t* row, int w) {
  return hasWideRegisters() ? inkedSpanWide(row, w) : inkedSpanNarrow(row, w);
}

void downsample(const uint32_t* src, int width, int height, int srcStride, int f, uint32_t* dst, int dstStride,
                const ColorFilter* before, std::pair<int, int>* inked) {
  const int dw = (width + f - 1) / f, dh = (height + f - 1) / f;
  // A block row's columns summed first (16-bit lanes: f is at most 16),
  // then each block across; a block past the edge counts its missing
  // pixels as transparent.
  static thread_local std::vector<uint16_t> sums;
  static thread_local std::vector<uint32_t> row;
  sums.resize(size_t(width) * 4);
  if (before) row.resize(size_t(width));
  const std::optional<ByteRamp>* kept = before ? &rampFor(*before) : nullptr;
  const ByteRamp* ramp = kept && *kept ? &**kept : nullptr;
  const bool wide = hasWideRegisters();
  // A sparse layer's rows sum their inked spans alone; the sums are kept
  // clear outside what the last block row touched.
  if (inked && before) inked = nullptr;  // a filter may ink the clear pixels
  if (inked) std::fill(sums.begin(), sums.end(), uint16_t(0));
  for (int y = 0; y < dh; ++y) {
    if (inked) {
      int lo = width, hi = 0;
      for (int j = 0; j < f && y * f + j < height; ++j) {
        const uint32_t* in = src + size_t(y * f + j) * srcStride;
        const std::pair<int, int> span = inkedSpan(in, width);
        inked[y * f + j] = span;
        if (span.first >= span.second) continue;
        addBytes(sums.data() + 4 * span.first, reinterpret_cast<const uint8_t*>(in + span.first),
                 (span.second - span.first) * 4);
        lo = std::min(lo, span.first), hi = std::max(hi, span.second);
      }
      // Only the blocks the spans touch hold anything.
      uint32_t* out = dst + size_t(y) * dstStride;
      std::fill(out, out + dw, 0u);
      if (lo >= hi) continue;
      const int b0 = lo / f, b1 = (hi - 1) / f + 1;
      averageBlocks(sums.data() + 4 * b0 * f, std::min(width, b1 * f) - b0 * f, f, b1 - b0, out + b0);
      std::fill(sums.begin() + 4 * lo, sums.begin() + 4 * hi, uint16_t(0));
      continue;
    }
    std::fill(sums.begin(), sums.end(), uint16_t(0));
    for (int j = 0; j < f && y * f + j < height; ++j) {
      const uint32_t* in = src + size_t(y * f + j) * srcStride;
      if (ramp && rowIsOpaque(in, width)) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(in);
        if (wide) addRampRowWide(sums.data(), bytes, width * 4, *ramp);
        else addRampRow(sums.data(), bytes, width * 4, *ramp);
        continue;
      }
      if (before) {
        if (!colorFilterOpaqueRowInto(in, row.data(), width, *before)) {
          std::copy(in, in + width, row.data());
          applyColorFilter(row.data(), width, 1, width, *before);
        }
        in = row.data();
      }
      addBytes(sums.data(), reinterpret_cast<const uint8_t*>(in), width * 4);
    }
    averageBlocks(sums.data(), width, f, dw, dst + size_t(y) * dstStride);
  }
}

}  // namespace engine::gfx::detail
