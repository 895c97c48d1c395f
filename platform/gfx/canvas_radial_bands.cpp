// Concentric bands of solid colour about one centre (auras, rings, halos)
// in one pass over their pixels: the zones between edges as runs of one
// colour, and the pixels near an edge from their distance to the centre.
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/detail/oval_cover.h"
#include "platform/gfx/detail/pixels.h"
#include "platform/gfx/detail/solid_runs.h"

namespace engine::gfx {

using namespace detail;

namespace {

// Past half a pixel's diagonal from an edge a pixel's centre lies wholly in
// or out: its cover of the half-plane there is 0 or 1.
constexpr double kEdgeReach = 0.7072;

// The pixels of a device row whose centres lie within reach of a circle:
// those any of it covers [t0, t1), and those it covers whole [f0, f1)
// (none: f0 = f1).
struct EdgeRow {
  int t0 = 0, t1 = 0, f0 = 0, f1 = 0;
};

// Bands about one centre, in device pixels, for the pixels of a row near
// their edges: every edge's coverage of each pixel, then the bands laid
// over each other, then the result over the pixel.
struct BandPass {
  static constexpr int kMaxBands = 8, kMaxEdges = 16;
  int edges = 0;
  float radius[kMaxEdges] = {};  // ascending
  int bands = 0;
  int outerEdge[kMaxBands] = {}, innerEdge[kMaxBands] = {};  // a disc's inner: -1
  float colour[kMaxBands][4] = {};  // premultiplied a, r, g, b, 0..255
  double cx = 0, cy = 0;
  // Each edge's reach of partial coverage, squared: out and in (in -1
  // where the edge is too small to cover a pixel whole).
  alignas(32) float out2[kMaxEdges] = {}, in2[kMaxEdges] = {};
  void setReach() {
    for (int k = 0; k < kMaxEdges; ++k) {
      const double ro = k < edges ? radius[k] + kEdgeReach : 0, ri = k < edges ? radius[k] - kEdgeReach : 0;
      out2[k] = float(ro * ro);
      in2[k] = ri > 0 ? float(ri * ri) : -1.f;
    }
  }
};

// Every edge's half widths at a row (dy2 the row centre's squared offset):
// out of reach, and of whole cover (0 where none).
__attribute__((target("avx2"))) void edgeWidthsWide(const BandPass& p, float dy2, float* wo, float* wi) {
  const __m256 d = _mm256_set1_ps(dy2), zero = _mm256_setzero_ps();
  for (int k = 0; k < p.edges; k += 8) {
    _mm256_storeu_ps(wo + k, _mm256_sqrt_ps(_mm256_max_ps(_mm256_sub_ps(_mm256_load_ps(p.out2 + k), d), zero)));
    _mm256_storeu_ps(wi + k, _mm256_sqrt_ps(_mm256_max_ps(_mm256_sub_ps(_mm256_load_ps(p.in2 + k), d), zero)));
  }
}

// The runs of device row y of the edges it meets (rows[k] from the
// returned k up; the edge count where it meets none). Rows meet the outer
// edges first: concentric.
int edgeRows(const BandPass& p, int y, EdgeRow* rows, bool wide) {
  auto floorX = [](double v) { return int(v + 65536.0) - 65536; };
  const double dy = y + 0.5 - p.cy;
  const float dy2 = float(dy * dy);
  alignas(32) float wo[BandPass::kMaxEdges], wi[BandPass::kMaxEdges];
  if (wide) {
    edgeWidthsWide(p, dy2, wo, wi);
  } else {
    for (int k = 0; k < p.edges; ++k) {
      wo[k] = std::sqrt(std::max(p.out2[k] - dy2, 0.f));
      wi[k] = std::sqrt(std::max(p.in2[k] - dy2, 0.f));
    }
  }
  int k = p.edges - 1;
  for (; k >= 0; --k) {
    if (!(p.out2[k] > dy2)) break;
    EdgeRow& row = rows[k];
    row.t0 = floorX(p.cx - wo[k] - 0.5) + 1;
    row.t1 = -floorX(-(p.cx + wo[k] - 0.5));
    if (!(row.t0 < row.t1)) break;
    row.f0 = row.f1 = row.t0;
    if (p.in2[k] > dy2) {
      const int f0 = -floorX(-(p.cx - wi[k] - 0.5)), f1 = floorX(p.cx + wi[k] - 0.5) + 1;
      if (f0 < f1) row.f0 = f0, row.f1 = f1;
    }
  }
  return k + 1;
}

// A listed pixel's distance from the centre, and the normal of the edges
// about it there (any, at the centre itself): each edge covers it as the
// half-plane at its distance (halfPlaneCover).
struct EdgePoint {
  float d, nx, ny;
};
inline EdgePoint edgePoint(const BandPass& p, int x, float dy) {
  const float dx = float(x + 0.5 - p.cx);
  const float d = std::sqrt(dx * dx + dy * dy);
  return d > 0 ? EdgePoint{d, dx / d, dy / d} : EdgePoint{0, 1, 0};
}

// Pixels xs[0 .. n) of row y (px[x] is pixel x).
void bandPixelsPortable(const BandPass& p, uint32_t* px, int y, const int* xs, int n) {
  const float dy = float(y + 0.5 - p.cy);
  for (int q = 0; q < n; ++q) {
    const int x = xs[q];
    const EdgePoint e = edgePoint(p, x, dy);
    float cov[BandPass::kMaxEdges];
    for (int k = 0; k < p.edges; ++k) cov[k] = halfPlaneCover(e.d - p.radius[k], e.nx, e.ny);
    float acc[4] = {0, 0, 0, 0};
    for (int i = 0; i < p.bands; ++i) {
      const float c = cov[p.outerEdge[i]] - (p.innerEdge[i] >= 0 ? cov[p.innerEdge[i]] : 0.f);
      if (!(c > 0)) continue;
      const float keep = 1 - p.colour[i][0] * (1.f / 255) * c;
      for (int ch = 0; ch < 4; ++ch) acc[ch] = p.colour[i][ch] * c + acc[ch] * keep;
    }
    if (!(acc[0] > 0)) continue;
    const uint32_t dst = px[x];
    const float keep = 1 - acc[0] * (1.f / 255);
    uint32_t out = 0;
    for (int ch = 0; ch < 4; ++ch) {
      const int shift = 24 - 8 * ch;
      const float v = acc[ch] + float((dst >> shift) & 255) * keep;
      out |= uint32_t(std::min(int(v + 0.5f), 255)) << shift;
    }
    px[x] = out;
  }
}

// Eight listed pixels' distances from the centre and the terms of their
// cover of an edge there (halfPlaneCover's, taken once for all the edges),
// a lane each. Square roots and quotients are the exact ones: the
// processor's estimates differ from one make of processor to another, and
// an edge 50 pixels out moved by their error by up to ten levels.
struct WideEdgeTerms {
  __m256 d, B, hb, A, t0;
};
__attribute__((target("avx2"), always_inline)) inline WideEdgeTerms wideEdgeTerms(__m256i xv, __m256 shiftX,
                                                                                  __m256 dy, __m256 dy2) {
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.f), sign = _mm256_set1_ps(-0.f);
  const __m256 dx = _mm256_add_ps(_mm256_cvtepi32_ps(xv), shiftX);
  const __m256 d2 = _mm256_max_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), dy2), _mm256_set1_ps(1e-30f));
  const __m256 d = _mm256_sqrt_ps(d2);
  __m256 nx = _mm256_div_ps(_mm256_andnot_ps(sign, dx), d), ny = _mm256_div_ps(_mm256_andnot_ps(sign, dy), d);
  const __m256 centre = _mm256_cmp_ps(d2, _mm256_set1_ps(1e-20f), _CMP_LE_OQ);
  nx = _mm256_blendv_ps(nx, one, centre);
  ny = _mm256_blendv_ps(ny, zero, centre);
  WideEdgeTerms t;
  t.d = d;
  t.A = _mm256_max_ps(nx, ny);
  t.B = _mm256_max_ps(_mm256_min_ps(nx, ny), _mm256_set1_ps(1e-6f));
  t.hb = _mm256_div_ps(_mm256_set1_ps(0.5f), t.B);
  t.t0 = _mm256_mul_ps(_mm256_set1_ps(0.5f), _mm256_add_ps(t.A, t.B));
  return t;
}
__attribute__((target("avx2"), always_inline)) inline __m256 wideRamp(__m256 v, __m256 b, __m256 hb) {
  const __m256 c = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), b);
  return _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(c, c), hb), _mm256_max_ps(_mm256_sub_ps(v, b), _mm256_setzero_ps()));
}
// The cover of the edge of `radius`, a lane each.
__attribute__((target("avx2"), always_inline)) inline __m256 wideEdgeCover(const WideEdgeTerms& t, __m256 radius) {
  const __m256 v = _mm256_sub_ps(t.t0, _mm256_sub_ps(t.d, radius));
  const __m256 g = _mm256_sub_ps(wideRamp(v, t.B, t.hb), wideRamp(_mm256_sub_ps(v, t.A), t.B, t.hb));
  return _mm256_min_ps(_mm256_max_ps(_mm256_div_ps(g, t.A), _mm256_setzero_ps()), _mm256_set1_ps(1.f));
}
// Eight listed values from v (`left` of them there), the spare lanes of a
// last step repeating the first: those lanes are never written.
__attribute__((target("avx2"), always_inline)) inline __m256i wideListed(const int* v, int left, __m256i mask) {
  const __m256i got =
      left >= 8 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v)) : _mm256_maskload_epi32(v, mask);
  return _mm256_blendv_epi8(_mm256_set1_epi32(v[0]), got, mask);
}

// The listed pixels themselves, and back: loaded one by one (gathers are
// slow on some processors), spare lanes repeating the last.
__attribute__((target("avx2"), always_inline)) inline __m256i wideListedPixels(const uint32_t* px, const int* xs,
                                                                               int left) {
  const int last = xs[std::min(left, 8) - 1];
  auto at = [&](int l) { return int(px[l < left ? xs[l] : last]); };
  return _mm256_setr_epi32(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7));
}
__attribute__((target("avx2"), always_inline)) inline void wideStoreListed(uint32_t* px, const int* xs, int left,
                                                                           __m256i v) {
  alignas(32) uint32_t o[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(o), v);
  const int m = std::min(left, 8);
  for (int l = 0; l < m; ++l) px[xs[l]] = o[l];
}

// The same, eight of the pixels a step: the pixels near edges lie in short
// runs a row, so a step takes them from any run.
__attribute__((target("avx2"))) void bandPixelsWide(const BandPass& p, uint32_t* px, int y, const int* xs, int n) {
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.f), half = _mm256_set1_ps(0.5f);
  const __m256 inv255 = _mm256_set1_ps(1.f / 255);
  const __m256 dy = _mm256_set1_ps(float(y + 0.5 - p.cy)), dy2 = _mm256_mul_ps(dy, dy);
  const __m256 shiftX = _mm256_set1_ps(float(0.5 - p.cx));
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), byte = _mm256_set1_epi32(255);
  for (int q = 0; q < n; q += 8) {
    const int left = n - q;
    const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(left), lanes);
    const __m256i xv = wideListed(xs + q, left, mask);
    const WideEdgeTerms t = wideEdgeTerms(xv, shiftX, dy, dy2);
    __m256 cov[BandPass::kMaxEdges];
    for (int k = 0; k < p.edges; ++k) cov[k] = wideEdgeCover(t, _mm256_set1_ps(p.radius[k]));
    __m256 acc[4] = {zero, zero, zero, zero};
    for (int i = 0; i < p.bands; ++i) {
      __m256 c = cov[p.outerEdge[i]];
      if (p.innerEdge[i] >= 0) c = _mm256_max_ps(_mm256_sub_ps(c, cov[p.innerEdge[i]]), zero);
      const __m256 keep = _mm256_sub_ps(one, _mm256_mul_ps(_mm256_set1_ps(p.colour[i][0] * (1.f / 255)), c));
      for (int ch = 0; ch < 4; ++ch)
        acc[ch] = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(p.colour[i][ch]), c), _mm256_mul_ps(acc[ch], keep));
    }
    const __m256i dst = wideListedPixels(px, xs + q, left);
    const __m256 keep = _mm256_sub_ps(one, _mm256_mul_ps(acc[0], inv255));
    __m256i out = _mm256_setzero_si256();
    for (int ch = 0; ch < 4; ++ch) {
      const int shift = 24 - 8 * ch;
      const __m256 dc = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(dst, shift), byte));
      const __m256 v = _mm256_add_ps(acc[ch], _mm256_mul_ps(dc, keep));
      const __m256i qv = _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_add_ps(v, half)), byte);
      out = _mm256_or_si256(out, _mm256_slli_epi32(qv, shift));
    }
    wideStoreListed(px, xs + q, left, out);
  }
}

// Pixels xs[0 .. n) of row y each near one edge only, es[] its index:
// between the zone inside that edge and the zone outside it (zone[e] and
// zone[e + 1]) by its coverage.
void edgePixelsPortable(const BandPass& p, const uint32_t* zone, uint32_t* px, int y, const int* xs, const int* es,
                        int n) {
  const float dy = float(y + 0.5 - p.cy);
  for (int q = 0; q < n; ++q) {
    const int x = xs[q], e = es[q];
    const EdgePoint at = edgePoint(p, x, dy);
    const float c = halfPlaneCover(at.d - p.radius[e], at.nx, at.ny);
    const uint32_t in = zone[e], out = zone[e + 1], dst = px[x];
    float src[4];
    for (int ch = 0; ch < 4; ++ch) {
      const int shift = 24 - 8 * ch;
      const float o = float((out >> shift) & 255);
      src[ch] = o + c * (float((in >> shift) & 255) - o);
    }
    const float keep = 1 - src[0] * (1.f / 255);
    uint32_t res = 0;
    for (int ch = 0; ch < 4; ++ch) {
      const int shift = 24 - 8 * ch;
      res |= uint32_t(std::min(int(src[ch] + float((dst >> shift) & 255) * keep + 0.5f), 255)) << shift;
    }
    px[x] = res;
  }
}

__attribute__((target("avx2"))) void edgePixelsWide(const BandPass& p, const uint32_t* zone, uint32_t* px, int y,
                                                    const int* xs, const int* es, int n) {
  const __m256 half = _mm256_set1_ps(0.5f);
  const __m256 dy = _mm256_set1_ps(float(y + 0.5 - p.cy)), dy2 = _mm256_mul_ps(dy, dy);
  const __m256 shiftX = _mm256_set1_ps(float(0.5 - p.cx));
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i oneI = _mm256_set1_epi32(1);
  for (int q = 0; q < n; q += 8) {
    const int left = n - q;
    const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(left), lanes);
    const __m256i xv = wideListed(xs + q, left, mask), ev = wideListed(es + q, left, mask);
    const WideEdgeTerms t = wideEdgeTerms(xv, shiftX, dy, dy2);
    // Lookups by edge: a permute of one register where the tables fit in
    // one (gathers are slow on some processors), else gathers.
    const bool small = p.edges < 8;
    const __m256 radius = small ? _mm256_permutevar8x32_ps(_mm256_loadu_ps(p.radius), ev)
                                : _mm256_i32gather_ps(p.radius, ev, 4);
    const __m256 c = wideEdgeCover(t, radius);
    const __m256i zones = small ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(zone)) : _mm256_setzero_si256();
    const __m256i in = small ? _mm256_permutevar8x32_epi32(zones, ev)
                             : _mm256_i32gather_epi32(reinterpret_cast<const int*>(zone), ev, 4);
    const __m256i out = small
                            ? _mm256_permutevar8x32_epi32(zones, _mm256_add_epi32(ev, oneI))
                            : _mm256_i32gather_epi32(reinterpret_cast<const int*>(zone), _mm256_add_epi32(ev, oneI), 4);
    const __m256i dst = wideListedPixels(px, xs + q, left);
    // Between the two zones by the coverage level, then over the pixel,
    // in 16-bit lanes with the fills' rounding.
    const __m256i k32 = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(c, _mm256_set1_ps(255.f)), half));
    const __m256i spreadLo = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1, 0, -1, 0, -1, 0,
                                              -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1);
    const __m256i spreadHi = _mm256_setr_epi8(8, -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1, 8, -1, 8, -1,
                                              8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1);
    const __m256i z8 = _mm256_setzero_si256(), k255 = _mm256_set1_epi16(255);
    const __m256i klo = _mm256_shuffle_epi8(k32, spreadLo), khi = _mm256_shuffle_epi8(k32, spreadHi);
    const __m256i slo = _mm256_add_epi16(mul255x16(_mm256_unpacklo_epi8(in, z8), klo),
                                         mul255x16(_mm256_unpacklo_epi8(out, z8), _mm256_sub_epi16(k255, klo)));
    const __m256i shi = _mm256_add_epi16(mul255x16(_mm256_unpackhi_epi8(in, z8), khi),
                                         mul255x16(_mm256_unpackhi_epi8(out, z8), _mm256_sub_epi16(k255, khi)));
    const __m256i dlo =
        _mm256_add_epi16(slo, mul255x16(_mm256_unpacklo_epi8(dst, z8), _mm256_sub_epi16(k255, alphaLanesWide(slo))));
    const __m256i dhi =
        _mm256_add_epi16(shi, mul255x16(_mm256_unpackhi_epi8(dst, z8), _mm256_sub_epi16(k255, alphaLanesWide(shi))));
    wideStoreListed(px, xs + q, left, _mm256_packus_epi16(dlo, dhi));
  }
}

// Pixels [a, b) listed from xs[n] on (each with edge e in es, if any),
// four a store: a row's runs near an edge are a few pixels each. The lists
// keep room for the three past their end a last store may write.
inline int listRun(int* xs, int* es, int n, int a, int b, int e) {
  const __m128i four = _mm_set1_epi32(4), edge = _mm_set1_epi32(e);
  __m128i x = _mm_add_epi32(_mm_set1_epi32(a), _mm_setr_epi32(0, 1, 2, 3));
  for (int i = n, end = n + (b - a); i < end; i += 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(xs + i), x);
    if (es) _mm_storeu_si128(reinterpret_cast<__m128i*>(es + i), edge);
    x = _mm_add_epi32(x, four);
  }
  return n + (b - a);
}

}  // namespace

namespace {

struct BandJob {
  BandPass pass;
  const uint32_t* zone;
  bool wide;
};

// The bands over `r`, row by row: each row's runs of partial coverage by
// edge, and the zones' solid gaps between them.
void layBands(const BandJob* j, const PixelView& v, const DevRect& r) {
  const BandPass& p = j->pass;
  // A row's listed pixels, near one edge (with its index) or near
  // several: at most the whole row of the outer circle each, and the
  // slack listRun writes past it.
  static thread_local std::vector<int> list;
  const size_t room = size_t(r.width()) + 8;
  if (list.size() < 3 * room) list.resize(3 * room);
  int* const xsMulti = list.data();
  int* const xsOne = xsMulti + room;
  int* const esOne = xsOne + room;
  EdgeRow rows[BandPass::kMaxEdges];
  const int K = p.edges - 1;
  const uint32_t* zone = j->zone;
  for (int y = r.y0; y < r.y1; ++y) {
    const int kmin = edgeRows(p, y, rows, j->wide);
    if (kmin > K) continue;
    const int lo = std::max(rows[K].t0, r.x0), hi = std::min(rows[K].t1, r.x1);
    if (lo >= hi) continue;
    // Pixel x of the row at px[x] (the view holds x from r.x0 on).
    uint32_t* px = v.row(y, r.x0) - r.x0;
    if (y + kPrefetchRows < r.y1) prefetchSpan(v.row(y + kPrefetchRows, lo), hi - lo);
    int nMulti = 0, nOne = 0;
    // Along the row: each edge's pixels of partial coverage (a run), and
    // between runs the pixels inside one edge and outside the next (a
    // gap, of that zone). Runs that meet are one, of several edges.
    auto gap = [&](int a, int b, int z) {
      a = std::max(a, lo);
      b = std::min(b, hi);
      if (a >= b || !zone[z]) return;
      if (b - a >= 3) {
        if (j->wide) overColourRunWide(px + a, b - a, zone[z]);
        else solidRun(px + a, b - a, zone[z], 255, false);
        return;
      }
      // A short one, as pixels just past the edge inside the zone.
      const int e = z > 0 ? z - 1 : 0;
      nOne = listRun(xsOne, esOne, nOne, a, b, e);
    };
    int ra = 0, rb = 0, redge = -1;  // the run being gathered
    bool several = false;
    auto flush = [&] {
      const int a = std::max(ra, lo), b = std::min(rb, hi);
      if (redge < 0 || a >= b) return;
      if (several) {
        nMulti = listRun(xsMulti, nullptr, nMulti, a, b, 0);
      } else {
        nOne = listRun(xsOne, esOne, nOne, a, b, redge);
      }
    };
    // The next edge's run, with the zone of the gap before it.
    auto take = [&](int a, int b, int k, int zoneBefore) {
      if (a >= b) return;
      if (redge >= 0 && a < rb) {
        ra = std::min(ra, a);
        rb = std::max(rb, b);
        several = true;
        return;
      }
      if (redge >= 0) {
        flush();
        gap(rb, a, zoneBefore);
      }
      ra = a, rb = b, redge = k, several = false;
    };
    // Left of the centre, outside in; then right, inside out.
    for (int k = K; k >= kmin; --k) {
      const EdgeRow& e = rows[k];
      take(e.t0, e.f0 < e.f1 ? e.f0 : e.t1, k, k + 1);
    }
    for (int k = kmin; k <= K; ++k) {
      const EdgeRow& e = rows[k];
      if (e.f0 < e.f1) take(e.f1, e.t1, k, k == kmin ? kmin : k);
    }
    flush();
    if (j->wide) {
      edgePixelsWide(p, zone, px, y, xsOne, esOne, nOne);
      bandPixelsWide(p, px, y, xsMulti, nMulti);
    } else {
      edgePixelsPortable(p, zone, px, y, xsOne, esOne, nOne);
      bandPixelsPortable(p, px, y, xsMulti, nMulti);
    }
  }
}

}  // namespace

bool Canvas::Impl::fastRadialBands(Offset centre, std::span<const Canvas::RadialBand> bands) {
  constexpr int kMaxBands = BandPass::kMaxBands, kMaxEdges = BandPass::kMaxEdges;
  if (recording || layers.empty() || !fastFillsEnabled() || bands.size() > size_t(kMaxBands)) return false;
  if (!(st().clipSimple || st().region)) return false;
  const Matrix& m = st().m;
  if (m.b != 0 || m.c != 0 || !(std::abs(m.a) == std::abs(m.d)) || !std::isfinite(m.a + m.d + m.e + m.f))
    return false;
  const double scale = std::abs(m.a);
  const Offset c = m.apply(centre);
  if (!(std::abs(c.x) < 32768) || !(std::abs(c.y) < 32768)) return false;
  // Each band's edges in device pixels, and every edge once, inside out.
  struct Band {
    double inner, outer;
    uint32_t solid;
  };
  Band bs[kMaxBands];
  int nb = 0;
  double edges[kMaxEdges];
  int ne = 0;
  auto addEdge = [&](double r) {
    for (int i = 0; i < ne; ++i)
      if (edges[i] == r) return;
    edges[ne++] = r;
  };
  for (const Canvas::RadialBand& b : bands) {
    if (!(b.outer > 0) || !(b.outer > b.inner) || !std::isfinite(b.outer)) continue;  // nothing to fill
    const double outer = b.outer * scale, inner = b.inner > 0 ? b.inner * scale : 0;
    if (!(outer <= kOvalCoverMaxRadius) || !(outer >= kOvalCoverMinRadius)) return false;
    if (inner > 0 && !(inner >= kOvalCoverMinRadius)) return false;
    const uint32_t solid = cairoPremultiplied(b.color);
    if (solid == 0) continue;
    bs[nb++] = {inner, outer, solid};
    addEdge(outer);
    if (inner > 0) addEdge(inner);
  }
  if (nb == 0 || layers.back().skip || st().clip.empty()) return true;
  std::sort(edges, edges + ne);
  // The colour of each zone between two edges (zone k lies inside edge k
  // and outside edge k - 1; the last is outside them all), the bands that
  // cover it laid over each other.
  uint32_t zone[kMaxEdges + 1] = {};
  for (int k = 0; k <= ne; ++k) {
    uint32_t acc = 0;
    if (k < ne) {
      const double lo = k == 0 ? 0 : edges[k - 1], hi = edges[k];
      for (int i = 0; i < nb; ++i)
        if (bs[i].inner <= lo && bs[i].outer >= hi) acc = srcOverPixel(bs[i].solid, acc);
    }
    zone[k] = acc;
  }
  // The outer edge's partial pixels reach past it.
  const double R = edges[ne - 1] + 1;
  const DevRect shape{int(std::floor(c.x - R)), int(std::floor(c.y - R)), int(std::ceil(c.x + R)),
                      int(std::ceil(c.y + R))};
  const DevRect area = shape.intersect(st().clip).intersect(top().rect);
  ++fastFillsTaken();
  ovalFillsTaken() += 1;
  if (area.empty()) return true;

  BandJob job{{}, zone, hasWideRegisters()};
  BandPass& bp = job.pass;
  bp.edges = ne;
  bp.bands = nb;
  bp.cx = c.x;
  bp.cy = c.y;
  for (int k = 0; k < ne; ++k) bp.radius[k] = float(edges[k]);
  bp.setReach();
  for (int i = 0; i < nb; ++i) {
    bp.outerEdge[i] = int(std::find(edges, edges + ne, bs[i].outer) - edges);
    bp.innerEdge[i] = bs[i].inner > 0 ? int(std::find(edges, edges + ne, bs[i].inner) - edges) : -1;
    const uint32_t v = bs[i].solid;
    for (int ch = 0; ch < 4; ++ch) bp.colour[i][ch] = float((v >> (24 - 8 * ch)) & 255);
  }
  const BandJob* j = &job;
  withPixels(area, [j](const PixelView& v, const DevRect& r) { layBands(j, v, r); });
  return true;
}

}  // namespace engine::gfx
