// Fills that effects make by the hundred every frame (discs, sparks, soft
// radial glows, confetti, bursts) go through our own scanline filler and are
// composited straight into the layer's premultiplied rows; strokes, filters,
// other modes and shaped clips keep the general path.
#include <algorithm>
#include <cmath>

#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/detail/coverage_raster.h"
#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/detail/pixels.h"

namespace engine::gfx {

using namespace detail;

namespace {

// A plain radial gradient, evaluated per pixel centre as the general path's
// gradient does: straight colours interpolated between stops, then
// premultiplied and rounded.
struct RadialSource {
  struct Stop { double t, a, r, g, b; };  // a in 0..255, colour in 0..1
  Stop stops[8];
  int count = 0;
  Matrix toLocal;
  Offset centre;
  double invRadius = 0;

  bool init(const Shader& s, const Matrix& m) {
    if (s.kind != Shader::Kind::radial || s.tileX != TileMode::clamp || !(s.matrix == Matrix::identity()))
      return false;
    const size_t n = s.colors.size();
    if (n == 0 || n > 8 || !std::isfinite(s.p0.x + s.p0.y + s.radius) || !(s.radius > 1e-3)) return false;
    if (!m.invert(toLocal)) return false;
    const bool useStops = s.stops.size() == n;
    double prev = 0;
    for (size_t i = 0; i < n; ++i) {
      double t = useStops ? std::clamp(s.stops[i], 0.0, 1.0) : (n == 1 ? 0.0 : double(i) / double(n - 1));
      if (!std::isfinite(t)) t = 0;
      if (i > 0 && t < prev) return false;  // unsorted stops: the general path orders them
      prev = t;
      const Color c = s.colors[i];
      stops[i] = {t, double(c.alpha()), c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0};
    }
    count = int(n);
    centre = s.p0;
    invRadius = 1 / s.radius;
    return true;
  }

  uint32_t at(int x, int y) const {
    const Offset q = toLocal.apply({x + 0.5, y + 0.5});
    const double t = std::hypot(q.x - centre.x, q.y - centre.y) * invRadius;
    const Stop* lo = &stops[0];
    const Stop* hi = lo;
    if (t >= stops[count - 1].t) {
      lo = hi = &stops[count - 1];
    } else if (t > stops[0].t) {
      int i = 1;
      while (t >= stops[i].t) ++i;
      lo = &stops[i - 1];
      hi = &stops[i];
    }
    const double f = hi->t > lo->t ? (t - lo->t) / (hi->t - lo->t) : 0;
    const double a = lo->a + (hi->a - lo->a) * f;
    auto ch = [&](double l, double h) { return uint32_t(a * (l + (h - l) * f) + 0.5); };
    return pack(uint32_t(a + 0.5), ch(lo->r, hi->r), ch(lo->g, hi->g), ch(lo->b, hi->b));
  }
};

// Source `s` (premultiplied) through coverage `k` onto `d`.
inline uint32_t coverOver(uint32_t s, uint32_t k, uint32_t d) {
  if (k != 255) s = pack(mul255(chA(s), k), mul255(chR(s), k), mul255(chG(s), k), mul255(chB(s), k));
  return srcOverPixel(s, d);
}
inline uint32_t coverPlus(uint32_t s, uint32_t k, uint32_t d) { return plusPixel(scalePixel(s, k), d); }

CoverageRaster& scratchRaster() {
  static thread_local CoverageRaster r;
  return r;
}

}  // namespace

bool& detail::fastFillsEnabled() {
  static thread_local bool on = true;
  return on;
}

long& detail::fastFillsTaken() {
  static thread_local long n = 0;
  return n;
}

bool Canvas::Impl::fastFill(const Path& path, const Paint& p) {
  if (recording || layers.empty() || !fastFillsEnabled()) return false;
  if (!p.antiAlias || p.imageFilter || p.maskFilter || (p.colorFilter && !p.colorFilter->isIdentity())) return false;
  const bool plus = p.blendMode == BlendMode::plus;
  if (p.blendMode != BlendMode::srcOver && !plus) return false;
  if (!(st().clipSimple || st().region)) return false;
  const Matrix& m = st().m;
  if (!std::isfinite(m.a + m.b + m.c + m.d + m.e + m.f) || !(std::abs(m.determinant()) > 1e-12)) return false;
  RadialSource radial;
  if (p.shader && !radial.init(*p.shader, m)) return false;
  if (layers.back().skip || st().clip.empty()) return true;
  CoverageRaster& raster = scratchRaster();
  raster.reset();
  if (!raster.addPath(path, m)) return false;
  // Rectangles on the axes are covered exactly by the general path, not by
  // sub-rows: they stay with it.
  if (!raster.curved() && raster.rectilinear()) return false;
  const DevRect shape = raster.bounds();
  ++fastFillsTaken();
  const DevRect area = shape.intersect(st().clip).intersect(top().rect);
  if (area.empty()) return true;
  const bool evenOdd = path.fillType == PathFillType::evenOdd;
  // A shader's paint opacity scales its coverage; a colour carries its own.
  const uint32_t opacity = p.shader ? uint32_t(p.color.alpha()) : 255;
  const uint32_t solid = cairoPremultiplied(p.color);
  if (!p.shader && solid == 0 && !plus) return true;
  // One pointer of captures keeps the callable in std::function's own
  // storage: a fill allocates nothing.
  struct Fill {
    CoverageRaster* raster;
    const RadialSource* radial;
    bool shader, plus, evenOdd;
    uint32_t opacity, solid;
  } fill{&raster, &radial, p.shader != nullptr, plus, evenOdd, opacity, solid};
  const Fill* f = &fill;
  withPixels(area, [f](const PixelView& v, const DevRect& r) {
    f->raster->render(r, f->evenOdd, [&v, f](int y, int x0, const uint8_t* cov, int n) {
      const bool plus = f->plus;
      const uint32_t solid = f->solid, opacity = f->opacity;
      uint32_t* row = v.row(y, x0);
      if (f->shader) {
        for (int i = 0; i < n; ++i) {
          uint32_t k = cov[i];
          if (k == 0) continue;
          if (opacity != 255) k = mul255(k, opacity);
          const uint32_t s = f->radial->at(x0 + i, y);
          row[i] = plus ? coverPlus(s, k, row[i]) : coverOver(s, k, row[i]);
        }
        return;
      }
      if (plus) {
        for (int i = 0; i < n; ++i)
          if (cov[i]) row[i] = coverPlus(solid, cov[i], row[i]);
        return;
      }
      const uint32_t ia = 255 - chA(solid);
      for (int i = 0; i < n; ++i) {
        const uint32_t k = cov[i];
        if (k == 255) {
          // Runs of whole coverage: the colour as it is over what lies below.
          int j = i;
          while (j < n && cov[j] == 255) ++j;
          if (ia == 0) {
            std::fill(row + i, row + j, solid);
          } else {
            for (int q = i; q < j; ++q) {
              const uint32_t d = row[q];
              row[q] = pack(chA(solid) + mul255(chA(d), ia), chR(solid) + mul255(chR(d), ia),
                            chG(solid) + mul255(chG(d), ia), chB(solid) + mul255(chB(d), ia));
            }
          }
          i = j - 1;
        } else if (k) {
          row[i] = coverOver(solid, k, row[i]);
        }
      }
    });
  });
  return true;
}

}  // namespace engine::gfx
