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

// Fills one triangle (pixel centres, top-left rule) with interpolated
// premultiplied colours. Each row walks only its span: the edges give its
// ends, checked pixel by pixel with the exact inside test, so coverage is
// that of testing every pixel of the bounding box; colours step along the
// row (within a level of computing each pixel afresh).
template <class Blend>
void fillTriangle(const PixelView& v, const DevRect& clip, const Offset p[3], const float col[3][4], Blend blend) {
  double minX = std::min({p[0].x, p[1].x, p[2].x}), maxX = std::max({p[0].x, p[1].x, p[2].x});
  double minY = std::min({p[0].y, p[1].y, p[2].y}), maxY = std::max({p[0].y, p[1].y, p[2].y});
  int x0 = std::max(clip.x0, int(std::floor(minX))), x1 = std::min(clip.x1, int(std::ceil(maxX)) + 1);
  int y0 = std::max(clip.y0, int(std::floor(minY))), y1 = std::min(clip.y1, int(std::ceil(maxY)) + 1);
  if (x0 >= x1 || y0 >= y1) return;
  double area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
  if (std::abs(area) < 1e-12) return;
  Offset q[3] = {p[0], p[1], p[2]};
  int ci[3] = {0, 1, 2};
  if (area < 0) { std::swap(q[1], q[2]); std::swap(ci[1], ci[2]); area = -area; }
  // Edge i is opposite vertex i; weight_i = edge_i(pt) / area.
  struct Edge { double a, b, c; bool topLeft; };
  Edge e[3];
  for (int i = 0; i < 3; ++i) {
    Offset u = q[(i + 1) % 3], w = q[(i + 2) % 3];
    e[i].a = u.y - w.y;
    e[i].b = w.x - u.x;
    e[i].c = u.x * w.y - u.y * w.x;
    e[i].topLeft = (e[i].a > 0) || (e[i].a == 0 && e[i].b < 0);
  }
  const bool flat = std::equal(col[0], col[0] + 4, col[1]) && std::equal(col[0], col[0] + 4, col[2]);
  auto packc = [](float a, float r, float g, float b) {
    auto cl = [](float x) { return x <= 0 ? 0u : x >= 255 ? 255u : uint32_t(x + 0.5f); };
    uint32_t A = cl(a);
    return pack(A, std::min(cl(r), A), std::min(cl(g), A), std::min(cl(b), A));
  };
  const uint32_t flatPx = packc(col[0][0], col[0][1], col[0][2], col[0][3]);
  const double inv = 1.0 / area;
  const auto inside = [&](double px, double py) {
    for (int i = 0; i < 3; ++i) {
      const double w = e[i].a * px + e[i].b * py + e[i].c;
      if (w < 0 || (w == 0 && !e[i].topLeft)) return false;
    }
    return true;
  };
  // Colour per unit of x along a row, in the lanes of a pixel word (b, g,
  // r, a from the lowest); the vertex colours come as a, r, g, b.
  float dc[4];
  for (int k = 0; k < 4; ++k)
    dc[k] = float((e[0].a * col[ci[0]][k] + e[1].a * col[ci[1]][k] + e[2].a * col[ci[2]][k]) * inv);
  const __m128 step = _mm_setr_ps(dc[3], dc[2], dc[1], dc[0]), half = _mm_set1_ps(0.5f);
  double negInvA[3];
  for (int i = 0; i < 3; ++i) negInvA[i] = e[i].a != 0 ? -1 / e[i].a : 0;
  for (int y = y0; y < y1; ++y) {
    const double py = y + 0.5;
    // The span where every edge function is at least 0, from the edges.
    double lo = x0, hi = x1 - 1;
    bool none = false;
    for (int i = 0; i < 3 && !none; ++i) {
      const double k = e[i].b * py + e[i].c;  // w = a * px + k
      if (e[i].a > 0) lo = std::max(lo, std::floor(k * negInvA[i] - 0.5));
      else if (e[i].a < 0) hi = std::min(hi, std::ceil(k * negInvA[i] - 0.5));
      else if (k < 0) none = true;
    }
    // Both ends are rounded outwards, so an empty range is an empty span.
    if (none || lo > hi) continue;
    int xs = std::max(x0, int(lo)), xe = std::min(x1 - 1, int(hi));
    while (xs <= xe && !inside(xs + 0.5, py)) ++xs;
    while (xe >= xs && !inside(xe + 0.5, py)) --xe;
    if (xs > xe) continue;
    uint32_t* row = v.row(y, xs);
    if (flat) {
      if (flatPx == 0) continue;
      for (int x = xs; x <= xe; ++x) row[x - xs] = blend(flatPx, row[x - xs]);
      continue;
    }
    const double px = xs + 0.5;
    float c[4];
    for (int k = 0; k < 4; ++k) {
      double s = 0;
      for (int i = 0; i < 3; ++i) s += (e[i].a * px + e[i].b * py + e[i].c) * col[ci[i]][k];
      c[k] = float(s * inv);
    }
    // Rounded as packc: halves up, clamped to 0..255, colour at most alpha.
    __m128 cv = _mm_setr_ps(c[3], c[2], c[1], c[0]);
    for (int x = xs; x <= xe; ++x, cv = _mm_add_ps(cv, step)) {
      const __m128i q = _mm_packs_epi32(_mm_cvttps_epi32(_mm_add_ps(cv, half)), _mm_setzero_si128());
      const __m128i capped = _mm_min_epi16(q, _mm_shufflelo_epi16(q, 0xFF));
      const uint32_t s = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(capped, _mm_setzero_si128())));
      if (s != 0) row[x - xs] = blend(s, row[x - xs]);
    }
  }
}

}  // namespace

void Canvas::drawVertices(const Vertices& vx, BlendMode colorMode, const Paint& p) {
  if (_impl->muted) return;
  const size_t nv = vx.positions.size() / 2;
  if (nv < 3) return;
  if (_impl->digest) {
    detail::foldAll(*_impl->digest, detail::DigestOp::vertices, vx, colorMode, p, _impl->st().m);
    return;
  }
  if (_impl->recording) {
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
  std::vector<Offset> dev(nv);
  Rect bounds{1e300, 1e300, -1e300, -1e300};
  for (size_t i = 0; i < nv; ++i) {
    dev[i] = m.apply({vx.positions[2 * i], vx.positions[2 * i + 1]});
    if (!std::isfinite(dev[i].x) || !std::isfinite(dev[i].y)) dev[i] = {0, 0};
    bounds = bounds.expandToInclude({dev[i].x, dev[i].y, dev[i].x, dev[i].y});
  }
  const uint32_t paintPm = p.color.premultiplied();
  const bool perVertex = vx.colors.size() >= nv;
  const uint32_t alpha = colorMode == BlendMode::dst ? 255u : uint32_t(p.color.alpha());
  std::vector<std::array<float, 4>> cols(nv);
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
        case BlendMode::plus:
          fillTriangle(v, r, pts, col, [](uint32_t s, uint32_t d) {
            return uint32_t(_mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128(int(s)), _mm_cvtsi32_si128(int(d)))));
          });
          break;
        case BlendMode::srcOver:
          fillTriangle(v, r, pts, col, [](uint32_t s, uint32_t d) { return srcOverPixel(s, d); });
          break;
        case BlendMode::dstOut:
          fillTriangle(v, r, pts, col, [](uint32_t s, uint32_t d) { return scalePixel(d, 255 - chA(s)); });
          break;
        default:
          fillTriangle(v, r, pts, col, [pass](uint32_t s, uint32_t d) { return blendPixel(pass, s, d); });
      }
    }
  });
}

}  // namespace engine::gfx
