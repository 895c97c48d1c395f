// Vertex meshes: triangles filled with interpolated premultiplied colours in
// our own loop, one blend per pass.
#include <cmath>
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <vector>

#include "platform/gfx/detail/canvas_digest.h"
#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/detail/pixels.h"

namespace engine::gfx {

using namespace detail;
namespace {

// Blends of a premultiplied source pixel onto a destination one, and of
// four side by side with the same rounding; a clear source keeps its
// destination.
struct PlusBlend {
  uint32_t operator()(uint32_t s, uint32_t d) const {
    return uint32_t(_mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128(int(s)), _mm_cvtsi32_si128(int(d)))));
  }
  __m128i quad(__m128i s, __m128i d) const { return _mm_adds_epu8(s, d); }
};
// Each channel of the destination times k/255 (mul255), k from the
// source's alpha lanes as `keep` makes them.
template <class Keep>
inline __m128i scaleByAlphaOf(__m128i s, __m128i d, Keep keep) {
  const __m128i zero = _mm_setzero_si128();
  const auto alpha = [](__m128i p) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, 0xFF), 0xFF); };
  const __m128i lo = mul255x8(_mm_unpacklo_epi8(d, zero), keep(alpha(_mm_unpacklo_epi8(s, zero))));
  const __m128i hi = mul255x8(_mm_unpackhi_epi8(d, zero), keep(alpha(_mm_unpackhi_epi8(s, zero))));
  return _mm_packus_epi16(lo, hi);
}
inline __m128i inverse255(__m128i a) { return _mm_sub_epi16(_mm_set1_epi16(255), a); }
struct SrcOverBlend {
  uint32_t operator()(uint32_t s, uint32_t d) const { return srcOverPixel(s, d); }
  // s + d × (255 - sa)/255: no channel passes 255 for valid pixels.
  __m128i quad(__m128i s, __m128i d) const { return _mm_add_epi8(scaleByAlphaOf(s, d, inverse255), s); }
};
struct DstOutBlend {
  uint32_t operator()(uint32_t s, uint32_t d) const { return scalePixel(d, 255 - chA(s)); }
  __m128i quad(__m128i s, __m128i d) const { return scaleByAlphaOf(s, d, inverse255); }
};
struct AnyBlend {
  BlendMode mode;
  uint32_t operator()(uint32_t s, uint32_t d) const { return blendPixel(mode, s, d); }
  __m128i quad(__m128i s, __m128i d) const {
    alignas(16) uint32_t sp[4], dp[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(sp), s);
    _mm_store_si128(reinterpret_cast<__m128i*>(dp), d);
    for (int k = 0; k < 4; ++k)
      if (sp[k] != 0) dp[k] = blendPixel(mode, sp[k], dp[k]);
    return _mm_load_si128(reinterpret_cast<const __m128i*>(dp));
  }
};

// A triangle's colour as a plane per channel, in the lanes of a pixel word
// (b, g, r, a from the lowest; the vertex colours come as a, r, g, b),
// taken from vertex 0 so that far-out meshes keep their precision. Each row
// evaluates it in doubles once and steps along it in floats, within a level
// of computing each pixel afresh; the half that rounds is added up front.
template <class Blend>
struct RowPainter {
  const PixelView& v;
  Blend blend;
  bool flat;
  uint32_t flatPx;
  double ox, oy, base[4], dx[4], dy[4];
  __m128 step;

  RowPainter(const PixelView& view, const Offset p[3], const float col[3][4], double area, Blend b)
      : v(view), blend(b), ox(p[0].x), oy(p[0].y) {
    flat = std::equal(col[0], col[0] + 4, col[1]) && std::equal(col[0], col[0] + 4, col[2]);
    const auto cl = [](float x) { return x <= 0 ? 0u : x >= 255 ? 255u : uint32_t(x + 0.5f); };
    const uint32_t A = cl(col[0][0]);
    flatPx = pack(A, std::min(cl(col[0][1]), A), std::min(cl(col[0][2]), A), std::min(cl(col[0][3]), A));
    const double ux = p[1].x - ox, uy = p[1].y - oy, wx = p[2].x - ox, wy = p[2].y - oy, inv = 1 / area;
    for (int lane = 0; lane < 4; ++lane) {
      const int k = 3 - lane;
      const double c0 = col[0][k], du = col[1][k] - c0, dw = col[2][k] - c0;
      base[lane] = c0 + 0.5;
      dx[lane] = (du * wy - dw * uy) * inv;
      dy[lane] = (dw * ux - du * wx) * inv;
    }
    step = _mm_setr_ps(float(dx[0]), float(dx[1]), float(dx[2]), float(dx[3]));
  }

  void operator()(int y, int xs, int xe) const {
    uint32_t* row = v.row(y, xs);
    const int n = xe - xs + 1;
    if (flat) {
      if (flatPx == 0) return;
      const __m128i src = _mm_set1_epi32(int(flatPx));
      int i = 0;
      for (; i + 4 <= n; i += 4) {
        __m128i* at = reinterpret_cast<__m128i*>(row + i);
        _mm_storeu_si128(at, blend.quad(src, _mm_loadu_si128(at)));
      }
      for (; i < n; ++i) row[i] = blend(flatPx, row[i]);
      return;
    }
    const __m128d px = _mm_set1_pd(xs + 0.5 - ox), py = _mm_set1_pd(y + 0.5 - oy);
    const __m128d lo = _mm_add_pd(_mm_loadu_pd(base), _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(dx), px),
                                                                 _mm_mul_pd(_mm_loadu_pd(dy), py)));
    const __m128d hi = _mm_add_pd(_mm_loadu_pd(base + 2), _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(dx + 2), px),
                                                                     _mm_mul_pd(_mm_loadu_pd(dy + 2), py)));
    __m128 cv = _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
    // Rounded as the flat colour: halves up, clamped to 0..255, colour at
    // most alpha; four pixels a step, their colours stepped one after the
    // other as the single pixels' are.
    int i = 0;
    for (; i + 4 <= n; i += 4) {
      const __m128 c1 = _mm_add_ps(cv, step), c2 = _mm_add_ps(c1, step), c3 = _mm_add_ps(c2, step);
      __m128i q01 = _mm_packs_epi32(_mm_cvttps_epi32(cv), _mm_cvttps_epi32(c1));
      __m128i q23 = _mm_packs_epi32(_mm_cvttps_epi32(c2), _mm_cvttps_epi32(c3));
      q01 = _mm_min_epi16(q01, _mm_shufflehi_epi16(_mm_shufflelo_epi16(q01, 0xFF), 0xFF));
      q23 = _mm_min_epi16(q23, _mm_shufflehi_epi16(_mm_shufflelo_epi16(q23, 0xFF), 0xFF));
      cv = _mm_add_ps(c3, step);
      const __m128i src = _mm_packus_epi16(q01, q23);
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(src, _mm_setzero_si128())) == 0xFFFF) continue;
      __m128i* at = reinterpret_cast<__m128i*>(row + i);
      _mm_storeu_si128(at, blend.quad(src, _mm_loadu_si128(at)));
    }
    for (; i < n; ++i, cv = _mm_add_ps(cv, step)) {
      const __m128i q = _mm_packs_epi32(_mm_cvttps_epi32(cv), _mm_setzero_si128());
      const __m128i capped = _mm_min_epi16(q, _mm_shufflelo_epi16(q, 0xFF));
      const uint32_t s = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(capped, _mm_setzero_si128())));
      if (s != 0) row[i] = blend(s, row[i]);
    }
  }
};

// Subpixel steps of the snapped vertices; vertices within this many pixels
// of the origin keep every edge product inside 64 bits.
constexpr int64_t kSub = 256;
constexpr double kFixedLimit = 1 << 20;

// n = q d + r with 0 <= r < d (d > 0).
struct FloorDiv {
  int64_t q, r;
  FloorDiv(int64_t n, int64_t d) : q(n / d), r(n % d) {
    if (r < 0) r += d, --q;
  }
};

// One edge's bound on a row's pixels, walked down the rows: the least x of
// a left edge or the greatest of a right edge (as a quotient and remainder
// of the edge function), or, along a row, whether the row is inside at all.
struct EdgeWalk {
  enum Kind { left, right, level } kind;
  int64_t q = 0, r = 0, d = 1, dq = 0, dr = 0;  // left and right
  int64_t k = 0, dk = 0;                        // level: the edge function
  int64_t bound() const { return kind == left ? q + (r != 0) : q; }
  void next() {
    if (kind == level) {
      k += dk;
      return;
    }
    q += dq, r += dr;
    if (r >= d) r -= d, ++q;
  }
};

// Coverage by integer edge functions (see fillTriangle).
template <class Row>
void walkFixed(const Offset p[3], int x0, int x1, int y0, int y1, const Row& paint) {
  int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) X[i] = std::llround(p[i].x * kSub), Y[i] = std::llround(p[i].y * kSub);
  const int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
  if (area == 0) return;  // no wider than a subpixel step
  if (area < 0) std::swap(X[1], X[2]), std::swap(Y[1], Y[2]);
  EdgeWalk w[3];
  const int64_t cy = int64_t(y0) * kSub + kSub / 2;
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3, l = (i + 2) % 3;
    const int64_t a = Y[j] - Y[l], b = X[l] - X[j], c = X[j] * Y[l] - Y[j] * X[l];
    // A pixel centre is inside where every edge function is positive, or
    // zero on a top or left edge.
    const int64_t t = (a > 0 || (a == 0 && b < 0)) ? 0 : 1;
    const int64_t k = a * (kSub / 2) + b * cy + c;  // at x 0 of row y0; a * kSub per pixel
    EdgeWalk& e = w[i];
    if (a == 0) {
      e.kind = EdgeWalk::level;
      e.k = k - t;
      e.dk = b * kSub;
      continue;
    }
    e.kind = a > 0 ? EdgeWalk::left : EdgeWalk::right;
    e.d = (a > 0 ? a : -a) * kSub;
    const FloorDiv start(a > 0 ? t - k : k - t, e.d), per(a > 0 ? -b * kSub : b * kSub, e.d);
    e.q = start.q, e.r = start.r, e.dq = per.q, e.dr = per.r;
  }
  for (int y = y0; y < y1; ++y) {
    int64_t lo = x0, hi = x1 - 1;
    bool none = false;
    for (EdgeWalk& e : w) {
      if (e.kind == EdgeWalk::level) none |= e.k < 0;
      else if (e.kind == EdgeWalk::left) lo = std::max(lo, e.bound());
      else hi = std::min(hi, e.bound());
      e.next();
    }
    if (!none && lo <= hi) paint(y, int(lo), int(hi));
  }
}

// Coverage by the edge functions in doubles, each span's ends checked with
// the exact inside test: for vertices beyond the fixed-point range.
template <class Row>
void walkExact(const Offset p[3], double area, int x0, int x1, int y0, int y1, const Row& paint) {
  Offset q[3] = {p[0], p[1], p[2]};
  if (area < 0) std::swap(q[1], q[2]);
  struct Edge { double a, b, c; bool topLeft; };
  Edge e[3];
  for (int i = 0; i < 3; ++i) {
    Offset u = q[(i + 1) % 3], w = q[(i + 2) % 3];
    e[i].a = u.y - w.y;
    e[i].b = w.x - u.x;
    e[i].c = u.x * w.y - u.y * w.x;
    e[i].topLeft = (e[i].a > 0) || (e[i].a == 0 && e[i].b < 0);
  }
  const auto inside = [&](double px, double py) {
    for (int i = 0; i < 3; ++i) {
      const double w = e[i].a * px + e[i].b * py + e[i].c;
      if (w < 0 || (w == 0 && !e[i].topLeft)) return false;
    }
    return true;
  };
  for (int y = y0; y < y1; ++y) {
    const double py = y + 0.5;
    // The span where every edge function is at least 0, from the edges,
    // both ends rounded outwards, so an empty range is an empty span.
    double lo = x0, hi = x1 - 1;
    bool none = false;
    for (int i = 0; i < 3 && !none; ++i) {
      const double k = e[i].b * py + e[i].c;  // w = a * px + k
      if (e[i].a > 0) lo = std::max(lo, std::floor(-k / e[i].a - 0.5));
      else if (e[i].a < 0) hi = std::min(hi, std::ceil(-k / e[i].a - 0.5));
      else if (k < 0) none = true;
    }
    if (none || lo > hi) continue;
    int xs = std::max(x0, int(lo)), xe = std::min(x1 - 1, int(hi));
    while (xs <= xe && !inside(xs + 0.5, py)) ++xs;
    while (xe >= xs && !inside(xe + 0.5, py)) --xe;
    if (xs <= xe) paint(y, xs, xe);
  }
}

// Fills one triangle (pixel centres, top-left rule) with interpolated
// premultiplied colours.
//
// Coverage comes from integer edge functions on vertices snapped to 1/256 of
// a pixel: each row's span ends are walked down the edges as a quotient and
// remainder, so a row costs a few additions, and two triangles sharing an
// edge share its snapped ends, which keeps a mesh free of seams and of
// pixels drawn twice whatever the positions.
template <class Blend>
void fillTriangle(const PixelView& v, const DevRect& clip, const Offset p[3], const float col[3][4], Blend blend) {
  double minX = std::min({p[0].x, p[1].x, p[2].x}), maxX = std::max({p[0].x, p[1].x, p[2].x});
  double minY = std::min({p[0].y, p[1].y, p[2].y}), maxY = std::max({p[0].y, p[1].y, p[2].y});
  // Clamped before the casts: a vertex far off the canvas must not overflow.
  const auto whole = [](double d) { return int(std::clamp(d, -1e9, 1e9)); };
  const int x0 = std::max(clip.x0, whole(std::floor(minX))), x1 = std::min(clip.x1, whole(std::ceil(maxX)) + 1);
  const int y0 = std::max(clip.y0, whole(std::floor(minY))), y1 = std::min(clip.y1, whole(std::ceil(maxY)) + 1);
  if (x0 >= x1 || y0 >= y1) return;
  const double area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
  if (!(std::abs(area) >= 1e-12) || !std::isfinite(area)) return;
  const RowPainter<Blend> paint(v, p, col, area, blend);
  if (std::max({-minX, -minY, maxX, maxY}) < kFixedLimit) walkFixed(p, x0, x1, y0, y1, paint);
  else walkExact(p, area, x0, x1, y0, y1, paint);
}

}  // namespace

void Canvas::drawVertices(const Vertices& vx, BlendMode colorMode, const Paint& p) {
  if (_impl->muted) return;
  const size_t nv = vx.positions.size() / 2;
  if (nv < 3) return;
  const auto inkBounds = [&] {
    float x0 = vx.positions[0], y0 = vx.positions[1], x1 = x0, y1 = y0;
    for (size_t i = 0; i + 1 < vx.positions.size(); i += 2) {
      x0 = std::min(x0, vx.positions[i]);
      x1 = std::max(x1, vx.positions[i]);
      y0 = std::min(y0, vx.positions[i + 1]);
      y1 = std::max(y1, vx.positions[i + 1]);
    }
    return _impl->digestShapeBounds(Rect{x0, y0, x1, y1}, p, false);
  };
  if (_impl->digest) {
    _impl->digestCall(
        [&](FrameDigest& d) { detail::foldAll(d, detail::DigestOp::vertices, vx, colorMode, p, _impl->st().m); },
        inkBounds);
    return;
  }
  if (_impl->recording) {
    _impl->noteRecordedBounds(inkBounds());
    _impl->recording->push_back([=](Canvas& c) { c.drawVertices(vx, colorMode, p); });
    _impl->noteImagesOf(p);
    return;
  }
  Impl& im = *_impl;
  if (im.layers.back().skip || im.st().clip.empty()) return;
  if (p.colorFilter || p.imageFilter || p.maskFilter || p.blendMode == BlendMode::modulate) {
    saveLayer(std::nullopt, p);
    Paint inner = p;
    inner.colorFilter.reset();
    inner.imageFilter.reset();
    inner.maskFilter.reset();
    inner.blendMode = BlendMode::srcOver;
    inner.color = p.color.withAlpha(255);
    drawVertices(vx, colorMode, inner);
    restore();
    return;
  }
  const Matrix m = im.st().m;
  // Kept with their room: a mesh drawn every frame allocates nothing.
  static thread_local std::vector<Offset> dev;
  static thread_local std::vector<std::array<float, 4>> cols;
  dev.resize(nv);
  cols.resize(nv);
  Rect bounds{1e300, 1e300, -1e300, -1e300};
  for (size_t i = 0; i < nv; ++i) {
    dev[i] = m.apply({vx.positions[2 * i], vx.positions[2 * i + 1]});
    if (!std::isfinite(dev[i].x) || !std::isfinite(dev[i].y)) dev[i] = {0, 0};
    bounds = bounds.expandToInclude({dev[i].x, dev[i].y, dev[i].x, dev[i].y});
  }
  const uint32_t paintPm = p.color.premultiplied();
  const bool perVertex = vx.colors.size() >= nv;
  const uint32_t alpha = colorMode == BlendMode::dst ? 255u : uint32_t(p.color.alpha());
  for (size_t i = 0; i < nv; ++i) {
    uint32_t c = perVertex ? Color(vx.colors[i]).premultiplied() : paintPm;
    if (perVertex) {
      if (colorMode == BlendMode::modulate) c = modulatePixel(paintPm, c);
      else if (colorMode != BlendMode::dst) c = blendPixel(colorMode, paintPm, c);
    }
    c = scalePixel(c, alpha);
    cols[i] = {float(chA(c)), float(chR(c)), float(chG(c)), float(chB(c))};
  }
  const size_t ntri = vx.indices.empty() ? nv / 3 : vx.indices.size() / 3;
  const BlendMode pass = p.blendMode;
  // Modes where a clear source leaves the pixel as it is: a triangle clear
  // at every corner is clear throughout and draws nothing (most of a light
  // mesh lies in the dark).
  const bool clearKeeps = pass == BlendMode::plus || pass == BlendMode::srcOver || pass == BlendMode::dstOut ||
                          pass == BlendMode::screen || pass == BlendMode::srcATop || pass == BlendMode::dstOver;
  im.withPixels(DevRect::roundOut(bounds).inflate(1), [&](const PixelView& v, const DevRect& r) {
    for (size_t t = 0; t < ntri; ++t) {
      size_t idx[3];
      bool ok = true;
      for (int k = 0; k < 3; ++k) {
        idx[k] = vx.indices.empty() ? t * 3 + k : vx.indices[t * 3 + k];
        if (idx[k] >= nv) ok = false;
      }
      if (!ok) continue;  // an index beyond the vertices draws nothing
      if (clearKeeps && cols[idx[0]][0] == 0 && cols[idx[1]][0] == 0 && cols[idx[2]][0] == 0) continue;
      Offset pts[3] = {dev[idx[0]], dev[idx[1]], dev[idx[2]]};
      float col[3][4];
      for (int k = 0; k < 3; ++k) std::copy(cols[idx[k]].begin(), cols[idx[k]].end(), col[k]);
      switch (pass) {
        case BlendMode::plus: fillTriangle(v, r, pts, col, PlusBlend{}); break;
        case BlendMode::srcOver: fillTriangle(v, r, pts, col, SrcOverBlend{}); break;
        case BlendMode::dstOut: fillTriangle(v, r, pts, col, DstOutBlend{}); break;
        default: fillTriangle(v, r, pts, col, AnyBlend{pass});
      }
    }
  });
}

}  // namespace engine::gfx
