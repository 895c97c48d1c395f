// The raster machinery behind Canvas: layers, clips, the draw pipeline with
// offscreen groups for filters, and compositing of modes Cairo lacks.
#include <algorithm>
#include <array>
#include <bit>
#include <numbers>
#include <cmath>
#include <cstring>
#include <utility>
#include <unordered_map>
#include <new>

#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/detail/image_data.h"
#include "platform/gfx/detail/pixels.h"
#include "platform/runtime/lru_cache.h"

namespace engine::gfx {

using namespace detail;

DevRect DevRect::roundOut(const Rect& r) {
  if (!std::isfinite(r.left) || !std::isfinite(r.top) || !std::isfinite(r.right) || !std::isfinite(r.bottom)) {
    // Infinite edges stay as wide as we go; anything NaN covers nothing.
    if (std::isnan(r.left + r.top + r.right + r.bottom)) return {};
  }
  auto lo = [](double v) { return int(std::clamp(std::floor(v + 1e-9), -1e8, 1e8)); };
  auto hi = [](double v) { return int(std::clamp(std::ceil(v - 1e-9), -1e8, 1e8)); };
  return {lo(r.left), lo(r.top), hi(r.right), hi(r.bottom)};
}

namespace {
// Filters spread at most this far (device pixels): a huge sigma must not
// allocate a huge layer.
constexpr int kMaxFilterMargin = 256;

bool finite(const Rect& r) { return std::isfinite(r.left + r.top + r.right + r.bottom); }
}  // namespace

namespace {
// Big scratch surfaces (full-view layers) come back every frame: keep a few
// instead of paying for fresh pages each time.
struct SurfacePool {
  std::vector<cairo_surface_t*> free;
  ~SurfacePool() {
    for (auto* s : free) cairo_surface_destroy(s);
  }
};
SurfacePool& pool() {
  static thread_local SurfacePool p;
  return p;
}
constexpr int kPoolMinPixels = 256 * 256;
constexpr size_t kPoolSize = 4;
}  // namespace

cairo_surface_t* newSurface(int w, int h) {
  w = std::max(w, 1);
  h = std::max(h, 1);
  if (w * h >= kPoolMinPixels) {
    auto& f = pool().free;
    for (size_t i = 0; i < f.size(); ++i) {
      cairo_surface_t* s = f[i];
      if (cairo_image_surface_get_width(s) == w && cairo_image_surface_get_height(s) == h) {
        f.erase(f.begin() + long(i));
        cairo_surface_flush(s);
        std::memset(cairo_image_surface_get_data(s), 0, size_t(cairo_image_surface_get_stride(s)) * h);
        cairo_surface_mark_dirty(s);
        cairo_surface_set_device_offset(s, 0, 0);
        return s;
      }
    }
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    throw std::bad_alloc();
  }
  return s;
}

void releaseSurface(cairo_surface_t* s) {
  if (!s) return;
  const bool big = cairo_image_surface_get_width(s) * cairo_image_surface_get_height(s) >= kPoolMinPixels;
  if (big && cairo_surface_get_reference_count(s) == 1 && cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32) {
    auto& f = pool().free;
    if (f.size() >= kPoolSize) {
      cairo_surface_destroy(f.front());
      f.erase(f.begin());
    }
    f.push_back(s);
    return;
  }
  cairo_surface_destroy(s);
}

Canvas::Impl::~Impl() { finish(); }

void Canvas::Impl::initRaster(cairo_surface_t* root, bool owned) {
  Layer l;
  l.surface = root;
  l.owned = owned;
  l.cr = cairo_create(root);
  l.rect = {0, 0, cairo_image_surface_get_width(root), cairo_image_surface_get_height(root)};
  layers.push_back(l);
  State s;
  s.clip = l.rect;
  // Room for the usual nesting of saves, so a frame's saves grow nothing.
  states.reserve(32);
  states.push_back(s);
}

void Canvas::Impl::finish() {
  if (recording) return;
  while (states.size() > 1) restore();
  for (auto& l : layers) {
    if (l.cr) cairo_destroy(l.cr);
    cairo_surface_flush(l.surface);
    if (l.owned) cairo_surface_destroy(l.surface);
  }
  layers.clear();
  states.clear();
  if (image.data()) image.data()->generation++;
}

double Canvas::Impl::deviceScale() const {
  return std::sqrt(std::abs(st().m.determinant()));
}

void Canvas::Impl::syncMatrix() {
  if (recording || layers.empty()) return;
  const Matrix& m = st().m;
  cairo_matrix_t cm{m.a, m.b, m.c, m.d, m.e, m.f};
  if (!std::isfinite(m.a + m.b + m.c + m.d + m.e + m.f) || std::abs(m.determinant()) < 1e-12) {
    // Cairo refuses singular matrices; draw nothing visible instead of failing.
    cm = {1e-9, 0, 0, 1e-9, 0, 0};
  }
  cairo_set_matrix(cr(), &cm);
}

void Canvas::Impl::concat(const Matrix& m) {
  st().m = st().m * m;
  syncMatrix();
}

void Canvas::Impl::appendPath(cairo_t* c, const Path& p) {
  const auto& pts = p.points();
  // A non-finite point would put the Cairo context in an error state for good.
  for (const auto& q : pts)
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return;
  size_t i = 0;
  double cx = 0, cy = 0;
  for (auto v : p.verbs()) {
    switch (v) {
      case Path::Verb::move: cairo_move_to(c, pts[i].x, pts[i].y); cx = pts[i].x; cy = pts[i].y; ++i; break;
      case Path::Verb::line: cairo_line_to(c, pts[i].x, pts[i].y); cx = pts[i].x; cy = pts[i].y; ++i; break;
      case Path::Verb::quad: {
        Offset q = pts[i], e = pts[i + 1];
        cairo_curve_to(c, cx + 2.0 / 3 * (q.x - cx), cy + 2.0 / 3 * (q.y - cy), e.x + 2.0 / 3 * (q.x - e.x),
                       e.y + 2.0 / 3 * (q.y - e.y), e.x, e.y);
        cx = e.x; cy = e.y;
        i += 2;
        break;
      }
      case Path::Verb::cubic:
        cairo_curve_to(c, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, pts[i + 2].x, pts[i + 2].y);
        cx = pts[i + 2].x; cy = pts[i + 2].y;
        i += 3;
        break;
      case Path::Verb::close: cairo_close_path(c); break;
    }
  }
}

namespace canvas_region_detail {
// Rewrites overlapping rectangles as disjoint horizontal bands with merged
// runs, so that per-rectangle pixel work never touches a pixel twice.
void disjointRects(std::vector<DevRect>& rs) {
  if (rs.size() < 2) return;
  // Scratch kept by the thread: a clip set every frame allocates nothing here.
  static thread_local std::vector<int> ys;
  static thread_local std::vector<DevRect> out, band, prevBand;
  static thread_local std::vector<std::pair<int, int>> runs;
  ys.clear();
  out.clear();
  prevBand.clear();
  for (const DevRect& r : rs) { ys.push_back(r.y0); ys.push_back(r.y1); }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    const int y0 = ys[k], y1 = ys[k + 1];
    runs.clear();
    for (const DevRect& r : rs)
      if (r.y0 <= y0 && r.y1 >= y1) runs.push_back({r.x0, r.x1});
    std::sort(runs.begin(), runs.end());
    band.clear();
    for (const auto& [x0, x1] : runs) {
      if (!band.empty() && x0 <= band.back().x1) band.back().x1 = std::max(band.back().x1, x1);
      else band.push_back({x0, y0, x1, y1});
    }
    // A band with the same runs as the one above extends it downward.
    bool same = prevBand.size() == band.size();
    for (size_t i = 0; same && i < band.size(); ++i)
      same = band[i].x0 == prevBand[i].x0 && band[i].x1 == prevBand[i].x1 && prevBand[i].y1 == y0;
    if (same && !band.empty()) {
      for (size_t i = 0; i < band.size(); ++i) out[out.size() - band.size() + i].y1 = y1;
      for (auto& r : prevBand) r.y1 = y1;
      continue;
    }
    for (const DevRect& r : band) out.push_back(r);
    std::swap(prevBand, band);
  }
  rs.assign(out.begin(), out.end());
}
}  // namespace canvas_region_detail

bool Canvas::Impl::deviceRectsOf(const Path& p, const Matrix& m, bool aa, std::vector<DevRect>& out) {
  out.clear();
  if (p.fillType != PathFillType::nonZero || !m.isScaleTranslate()) return false;
  const auto& verbs = p.verbs();
  const auto& pts = p.points();
  if (verbs.empty()) return false;
  // Non-AA coverage takes the pixels whose centres lie inside, as the
  // rasteriser samples them; AA coverage is exact only on whole pixels.
  auto snap = [&](double v, bool& ok) {
    if (!std::isfinite(v)) { ok = false; return 0; }
    double r = std::round(v);
    if (aa) {
      if (std::abs(v - r) > 1e-6) ok = false;
      return int(std::clamp(r, -1e8, 1e8));
    }
    return int(std::clamp(std::ceil(v - 0.5), -1e8, 1e8));
  };
  size_t vi = 0, pi = 0;
  while (vi < verbs.size()) {
    // moveTo, three or four lineTo, close: one axis-aligned rectangle.
    if (verbs[vi] != Path::Verb::move) return false;
    size_t start = pi;
    ++vi; ++pi;
    int lines = 0;
    while (vi < verbs.size() && verbs[vi] == Path::Verb::line) { ++vi; ++pi; ++lines; }
    if (vi >= verbs.size() || verbs[vi] != Path::Verb::close) return false;
    ++vi;
    if (lines != 3 && lines != 4) return false;
    Offset a = pts[start], b = pts[start + 1], c = pts[start + 2], d = pts[start + 3];
    if (lines == 4 && !(pts[start + 4] == a)) return false;
    bool axis = (a.y == b.y && b.x == c.x && c.y == d.y && d.x == a.x) ||
                (a.x == b.x && b.y == c.y && c.x == d.x && d.y == a.y);
    if (!axis) return false;
    Rect r = m.mapRect(Rect{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)});
    bool ok = true;
    DevRect dr{snap(r.left, ok), snap(r.top, ok), snap(r.right, ok), snap(r.bottom, ok)};
    if (!ok) return false;
    if (!dr.empty()) out.push_back(dr);
  }
  return true;
}

void Canvas::Impl::clip(const Path& p, bool aa, bool fromRect) {
  State& s = st();
  const bool wasSimple = s.clipSimple;
  const DevRect oldClip = s.clip;
  std::shared_ptr<const std::vector<DevRect>> oldRegion = std::move(s.region);
  s.region = nullptr;
  Rect dev = s.m.mapRect(p.getBounds());
  if (!finite(dev)) dev = {};  // a broken clip shows nothing
  if (p.fillType == PathFillType::evenOdd && fromRect) dev = Rect::largest();  // a difference clip
  DevRect d = DevRect::roundOut(dev);
  s.clip = s.clip.intersect(d);
  bool exact = fromRect && p.fillType == PathFillType::nonZero && s.m.b == 0 && s.m.c == 0;
  if (exact) {
    auto isInt = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    exact = isInt(dev.left) && isInt(dev.top) && isInt(dev.right) && isInt(dev.bottom);
  }
  if (exact && oldRegion) {
    // A whole-pixel rectangle inside a region (a window's damage, then a
    // box's bounds) is a region still: dropping it left a shaped clip that
    // sent every later draw down Cairo's general paths.
    auto region = std::make_shared<std::vector<DevRect>>();
    region->reserve(oldRegion->size());
    for (const DevRect& o : *oldRegion) {
      DevRect q = o.intersect(d);
      if (!q.empty()) region->push_back(q);
    }
    DevRect box{0, 0, 0, 0};
    for (const DevRect& r : *region)
      box = box.empty() ? r
                        : DevRect{std::min(box.x0, r.x0), std::min(box.y0, r.y0), std::max(box.x1, r.x1),
                                  std::max(box.y1, r.y1)};
    s.clip = s.clip.intersect(box);
    s.region = std::move(region);
  }
  if (!exact) {
    s.clipSimple = false;
    // A union of snapped rectangles keeps an exact description of its own.
    static thread_local std::vector<DevRect> rects;
    if ((wasSimple || oldRegion) && deviceRectsOf(p, s.m, aa, rects)) {
      auto region = std::make_shared<std::vector<DevRect>>();
      constexpr size_t kMaxRegionRects = 4096;
      region->reserve(std::min(kMaxRegionRects + 1, wasSimple ? rects.size() : rects.size() * oldRegion->size()));
      bool fits = true;
      for (const DevRect& r : rects) {
        if (wasSimple) {
          DevRect q = r.intersect(oldClip);
          if (!q.empty()) region->push_back(q);
        } else {
          for (const DevRect& o : *oldRegion) {
            DevRect q = r.intersect(o);
            if (!q.empty()) region->push_back(q);
          }
        }
        if (region->size() > kMaxRegionRects) { fits = false; break; }
      }
      if (fits) {
        canvas_region_detail::disjointRects(*region);
        DevRect box{0, 0, 0, 0};
        for (const DevRect& r : *region)
          box = box.empty() ? r : DevRect{std::min(box.x0, r.x0), std::min(box.y0, r.y0), std::max(box.x1, r.x1),
                                          std::max(box.y1, r.y1)};
        s.clip = s.clip.intersect(box);
        s.region = std::move(region);
      }
    }
  }
  s.clips = std::make_shared<const ClipNode>(ClipNode{{p, s.m, aa}, s.clips});
  if (recording) return;
  cairo_t* c = cr();
  cairo_new_path(c);
  appendPath(c, p);
  cairo_set_fill_rule(c, p.fillType == PathFillType::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_set_antialias(c, aa ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  cairo_clip(c);
  cairo_set_antialias(c, CAIRO_ANTIALIAS_DEFAULT);
}

void Canvas::Impl::save() {
  states.push_back(st());
  states.back().layer = false;
  states.back().mutedLayer = false;
  if (!recording) cairo_save(cr());
}

void Canvas::Impl::saveLayer(const std::optional<Rect>& bounds, const Paint& p) {
  State ns = st();
  ns.layer = true;
  if (recording) {
    states.push_back(ns);
    return;
  }
  double scale = deviceScale();
  DevRect content = ns.clip;
  if (bounds && finite(*bounds)) content = content.intersect(DevRect::roundOut(ns.m.mapRect(*bounds)));
  double spread = p.imageFilter ? p.imageFilter->outset() * scale : 0;
  int margin = std::isfinite(spread) ? int(std::ceil(std::clamp(spread, 0.0, double(kMaxFilterMargin)))) : 0;
  Layer l;
  l.paint = p;
  l.scale = scale;
  l.skip = content.empty();
  l.rect = l.skip ? DevRect{0, 0, 1, 1} : content.inflate(margin);
  l.surface = newSurface(l.rect.width(), l.rect.height());
  cairo_surface_set_device_offset(l.surface, -l.rect.x0, -l.rect.y0);
  l.cr = cairo_create(l.surface);
  // The clip carries into the layer, oldest first; the layer's own bounds
  // clip its content.
  std::vector<const ClipEntry*> chain;
  for (const ClipNode* n = ns.clips.get(); n; n = n->prev.get()) chain.push_back(&n->entry);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const ClipEntry& e = **it;
    cairo_matrix_t cm{e.m.a, e.m.b, e.m.c, e.m.d, e.m.e, e.m.f};
    cairo_set_matrix(l.cr, &cm);
    appendPath(l.cr, e.path);
    cairo_set_fill_rule(l.cr, e.path.fillType == PathFillType::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                       : CAIRO_FILL_RULE_WINDING);
    cairo_set_antialias(l.cr, e.aa ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_clip(l.cr);
  }
  cairo_identity_matrix(l.cr);
  cairo_set_antialias(l.cr, CAIRO_ANTIALIAS_DEFAULT);
  if (!l.skip) {
    cairo_rectangle(l.cr, content.x0, content.y0, content.width(), content.height());
    cairo_clip(l.cr);
  }
  ns.clip = l.skip ? DevRect{} : content;
  layers.push_back(l);
  states.push_back(ns);
  syncMatrix();
}

void Canvas::Impl::restore() {
  if (states.size() <= 1) return;  // more restores than saves: ignored
  State s = std::move(states.back());
  states.pop_back();
  if (recording) return;
  if (!s.layer) {
    cairo_restore(cr());
    return;
  }
  Layer l = layers.back();
  layers.pop_back();
  cairo_destroy(l.cr);
  cairo_surface_flush(l.surface);
  cairo_surface_set_device_offset(l.surface, 0, 0);
  if (!l.skip) {
    cairo_surface_t* surf = l.surface;
    bool owned = false;
    int factor = 1;
    if (l.paint.imageFilter) applyImageFilter(*l.paint.imageFilter, surf, owned, l.rect, factor, l.scale);
    if (l.paint.colorFilter && !l.paint.colorFilter->isIdentity()) {
      applyColorFilter(pixelsOf(surf), cairo_image_surface_get_width(surf), cairo_image_surface_get_height(surf),
                       strideWordsOf(surf), *l.paint.colorFilter);
      cairo_surface_mark_dirty(surf);
    }
    composite(surf, l.rect, factor, l.paint.blendMode, l.paint.color.opacity());
    if (owned) releaseSurface(surf);
  }
  releaseSurface(l.surface);
  syncMatrix();
}

void Canvas::Impl::applyImageFilter(const ImageFilter& f, cairo_surface_t*& s, bool& owned, const DevRect& rect,
                                    int& factor, double scale) {
  switch (f.kind) {
    case ImageFilter::Kind::compose:
      if (f.inner) applyImageFilter(*f.inner, s, owned, rect, factor, scale);
      if (f.outer) applyImageFilter(*f.outer, s, owned, rect, factor, scale);
      return;
    case ImageFilter::Kind::color:
      cairo_surface_flush(s);
      applyColorFilter(pixelsOf(s), cairo_image_surface_get_width(s), cairo_image_surface_get_height(s),
                       strideWordsOf(s), f.color);
      cairo_surface_mark_dirty(s);
      return;
    case ImageFilter::Kind::blur: {
      double sx = f.sigmaX * scale, sy = f.sigmaY * scale;
      if (sx <= 0.2 && sy <= 0.2) return;
      cairo_surface_flush(s);
      // Wide blurs run at half or quarter resolution and are scaled back up
      // when composited: the result is indistinguishable and far cheaper.
      if (factor == 1) {
        double smin = std::min(sx > 0.2 ? sx : 1e9, sy > 0.2 ? sy : 1e9);
        int want = smin >= 8 ? 4 : smin >= 4 ? 2 : 1;
        if (want > 1) {
          int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
          cairo_surface_t* low = newSurface((w + want - 1) / want, (h + want - 1) / want);
          downsample(pixelsOf(s), w, h, strideWordsOf(s), want, pixelsOf(low), strideWordsOf(low));
          if (owned) releaseSurface(s);
          s = low;
          owned = true;
          factor = want;
        }
      }
      gaussianBlur(pixelsOf(s), cairo_image_surface_get_width(s), cairo_image_surface_get_height(s),
                   strideWordsOf(s), sx / factor, sy / factor);
      cairo_surface_mark_dirty(s);
      (void)rect;
      return;
    }
  }
}

cairo_operator_t Canvas::Impl::toCairo(BlendMode m, bool& native) {
  native = true;
  switch (m) {
    case BlendMode::clear: return CAIRO_OPERATOR_CLEAR;
    case BlendMode::src: return CAIRO_OPERATOR_SOURCE;
    case BlendMode::dst: return CAIRO_OPERATOR_DEST;
    case BlendMode::srcOver: return CAIRO_OPERATOR_OVER;
    case BlendMode::dstOver: return CAIRO_OPERATOR_DEST_OVER;
    case BlendMode::srcIn: return CAIRO_OPERATOR_IN;
    case BlendMode::dstIn: return CAIRO_OPERATOR_DEST_IN;
    case BlendMode::srcOut: return CAIRO_OPERATOR_OUT;
    case BlendMode::dstOut: return CAIRO_OPERATOR_DEST_OUT;
    case BlendMode::srcATop: return CAIRO_OPERATOR_ATOP;
    case BlendMode::dstATop: return CAIRO_OPERATOR_DEST_ATOP;
    case BlendMode::xor_: return CAIRO_OPERATOR_XOR;
    case BlendMode::plus: return CAIRO_OPERATOR_ADD;
    case BlendMode::screen: return CAIRO_OPERATOR_SCREEN;
    case BlendMode::overlay: return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::darken: return CAIRO_OPERATOR_DARKEN;
    case BlendMode::lighten: return CAIRO_OPERATOR_LIGHTEN;
    case BlendMode::colorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
    case BlendMode::colorBurn: return CAIRO_OPERATOR_COLOR_BURN;
    case BlendMode::hardLight: return CAIRO_OPERATOR_HARD_LIGHT;
    case BlendMode::softLight: return CAIRO_OPERATOR_SOFT_LIGHT;
    case BlendMode::difference: return CAIRO_OPERATOR_DIFFERENCE;
    case BlendMode::exclusion: return CAIRO_OPERATOR_EXCLUSION;
    case BlendMode::multiply: return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::modulate: break;
  }
  native = false;
  return CAIRO_OPERATOR_OVER;
}

bool Canvas::Impl::isUnbounded(BlendMode m) {
  switch (m) {
    case BlendMode::clear: case BlendMode::src: case BlendMode::srcIn: case BlendMode::dstIn:
    case BlendMode::srcOut: case BlendMode::dstATop: case BlendMode::modulate:
      return true;
    default:
      return false;
  }
}

cairo_filter_t Canvas::Impl::toCairo(FilterQuality q) {
  switch (q) {
    case FilterQuality::none: return CAIRO_FILTER_NEAREST;
    case FilterQuality::low: return CAIRO_FILTER_BILINEAR;
    default: return CAIRO_FILTER_GOOD;
  }
}

static cairo_extend_t extendOf(TileMode t) {
  switch (t) {
    case TileMode::clamp: return CAIRO_EXTEND_PAD;
    case TileMode::repeated: return CAIRO_EXTEND_REPEAT;
    case TileMode::mirror: return CAIRO_EXTEND_REFLECT;
    case TileMode::decal: return CAIRO_EXTEND_NONE;
  }
  return CAIRO_EXTEND_PAD;
}

namespace {

// The gradient's colour at t in 0..1, straight alpha.
std::array<double, 4> sweepColorAt(const Shader& s, double t) {
  const size_t n = s.colors.size();
  const bool useStops = s.stops.size() == n;
  auto stopAt = [&](size_t i) {
    double v = useStops ? std::clamp(s.stops[i], 0.0, 1.0) : (n == 1 ? 0.0 : double(i) / double(n - 1));
    return std::isfinite(v) ? v : 0.0;
  };
  auto rgba = [](Color c) {
    return std::array<double, 4>{c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity()};
  };
  if (t <= stopAt(0)) return rgba(s.colors[0]);
  for (size_t i = 1; i < n; ++i) {
    const double a = stopAt(i - 1), b = stopAt(i);
    if (t <= b) {
      const double f = b > a ? (t - a) / (b - a) : 1.0;
      auto c0 = rgba(s.colors[i - 1]), c1 = rgba(s.colors[i]);
      return {c0[0] + (c1[0] - c0[0]) * f, c0[1] + (c1[1] - c0[1]) * f, c0[2] + (c1[2] - c0[2]) * f,
              c0[3] + (c1[3] - c0[3]) * f};
    }
  }
  return rgba(s.colors[n - 1]);
}

}  // namespace

// Cairo has no angular gradient: a fan of mesh patches around the centre,
// each a thin wedge whose two edges carry the colours at their angles. The
// fan reaches `reach` from the centre (in the shader's space): past what is
// drawn, and no further, as the rasteriser's work grows with the patches.
cairo_pattern_t* Canvas::Impl::makeSweepPattern(const Shader& s, double reach) {
  const double span = s.endAngle - s.startAngle;
  if (s.colors.empty() || !std::isfinite(s.p0.x + s.p0.y + s.startAngle + s.endAngle) || !(std::fabs(span) > 1e-9))
    return cairo_pattern_create_rgba(0, 0, 0, 0);
  const double kReach = std::isfinite(reach) && reach > 0 ? std::min(reach, 1e5) : 1e5;
  constexpr int kWedges = 128;
  const double full = 2 * std::numbers::pi;
  cairo_pattern_t* pat = cairo_pattern_create_mesh();
  for (int i = 0; i < kWedges; ++i) {
    const double a0 = full * i / kWedges, a1 = full * (i + 1) / kWedges;
    // Where around the sweep each edge lies, as 0..1 of the gradient.
    auto fraction = [&](double a) {
      double t = (a - s.startAngle) / span;
      if (s.tileX == TileMode::repeated) t -= std::floor(t);
      else if (s.tileX == TileMode::mirror) { t = std::fmod(std::fabs(t), 2.0); if (t > 1) t = 2 - t; }
      else if (t < 0 || t > 1) {
        if (s.tileX == TileMode::decal) return -1.0;
        t = std::clamp(t, 0.0, 1.0);
      }
      return t;
    };
    double t0 = fraction(a0), t1 = fraction(a1);
    // A wedge across the wrap-around seam takes the colour of its start.
    if (t0 >= 0 && t1 >= 0 && std::fabs(t1 - t0) > 0.5) t1 = t0;
    auto c0 = t0 < 0 ? std::array<double, 4>{0, 0, 0, 0} : sweepColorAt(s, t0);
    auto c1 = t1 < 0 ? std::array<double, 4>{0, 0, 0, 0} : sweepColorAt(s, t1);
    cairo_mesh_pattern_begin_patch(pat);
    cairo_mesh_pattern_move_to(pat, s.p0.x, s.p0.y);
    cairo_mesh_pattern_line_to(pat, s.p0.x + kReach * std::cos(a0), s.p0.y + kReach * std::sin(a0));
    cairo_mesh_pattern_line_to(pat, s.p0.x + kReach * std::cos(a1), s.p0.y + kReach * std::sin(a1));
    cairo_mesh_pattern_line_to(pat, s.p0.x, s.p0.y);
    cairo_mesh_pattern_set_corner_color_rgba(pat, 0, c0[0], c0[1], c0[2], c0[3]);
    cairo_mesh_pattern_set_corner_color_rgba(pat, 1, c0[0], c0[1], c0[2], c0[3]);
    cairo_mesh_pattern_set_corner_color_rgba(pat, 2, c1[0], c1[1], c1[2], c1[3]);
    cairo_mesh_pattern_set_corner_color_rgba(pat, 3, c1[0], c1[1], c1[2], c1[3]);
    cairo_mesh_pattern_end_patch(pat);
  }
  return pat;
}

cairo_pattern_t* Canvas::Impl::makePattern(const Shader& s, double sweepReach) {
  cairo_pattern_t* pat = nullptr;
  if (s.kind == Shader::Kind::image) {
    cairo_surface_t* surf = surfaceOf(s.image);
    if (!surf) return cairo_pattern_create_rgba(0, 0, 0, 0);
    pat = cairo_pattern_create_for_surface(surf);
    cairo_pattern_set_filter(pat, toCairo(s.quality));
    cairo_pattern_set_extend(pat, extendOf(s.tileX));
  } else if (s.kind == Shader::Kind::sweep) {
    pat = makeSweepPattern(s, sweepReach);
  } else {
    const bool ok = std::isfinite(s.p0.x + s.p0.y + s.p1.x + s.p1.y + s.radius);
    if (s.colors.empty() || !ok) return cairo_pattern_create_rgba(0, 0, 0, 0);
    if (s.kind == Shader::Kind::linear) pat = cairo_pattern_create_linear(s.p0.x, s.p0.y, s.p1.x, s.p1.y);
    else pat = cairo_pattern_create_radial(s.p0.x, s.p0.y, 0, s.p0.x, s.p0.y, std::max(s.radius, 1e-6));
    size_t n = s.colors.size();
    bool useStops = s.stops.size() == n;
    for (size_t i = 0; i < n; ++i) {
      double t = useStops ? std::clamp(s.stops[i], 0.0, 1.0) : (n == 1 ? 0.0 : double(i) / double(n - 1));
      if (!std::isfinite(t)) t = 0;
      Color c = s.colors[i];
      cairo_pattern_add_color_stop_rgba(pat, t, c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity());
    }
    cairo_pattern_set_extend(pat, extendOf(s.tileX));
  }
  Matrix inv;
  if (!(s.matrix == Matrix::identity()) && s.matrix.invert(inv)) {
    cairo_matrix_t cm{inv.a, inv.b, inv.c, inv.d, inv.e, inv.f};
    cairo_pattern_set_matrix(pat, &cm);
  }
  return pat;
}

void Canvas::Impl::setSource(cairo_t* c, const Paint& p) {
  if (p.shader) {
    double reach = 1e5;
    if (p.shader->kind == Shader::Kind::sweep) {
      // The clip, in user space, bounds whatever this source paints; its
      // corners in the shader's own space bound how far the fan must reach.
      double x0, y0, x1, y1;
      cairo_clip_extents(c, &x0, &y0, &x1, &y1);
      Matrix toShader;
      const bool plain = p.shader->matrix == Matrix::identity();
      if (plain || p.shader->matrix.invert(toShader)) {
        reach = 0;
        for (const Offset q : {Offset{x0, y0}, Offset{x1, y0}, Offset{x0, y1}, Offset{x1, y1}}) {
          const Offset at = plain ? q : toShader.apply(q);
          reach = std::max(reach, std::hypot(at.x - p.shader->p0.x, at.y - p.shader->p0.y));
        }
        reach = reach * 1.05 + 2;
      }
    }
    cairo_pattern_t* pat = makePattern(*p.shader, reach);
    cairo_set_source(c, pat);
    cairo_pattern_destroy(pat);
  } else {
    Color col = p.color;
    cairo_set_source_rgba(c, col.red() / 255.0, col.green() / 255.0, col.blue() / 255.0, col.opacity());
  }
}

void Canvas::Impl::applyStroke(cairo_t* c, const Paint& p) {
  double w = p.strokeWidth;
  if (!(w > 0)) {
    double dx = 1, dy = 0;
    cairo_device_to_user_distance(c, &dx, &dy);
    w = std::hypot(dx, dy);  // hairline: one device pixel
  }
  cairo_set_line_width(c, w);
  cairo_set_line_cap(c, p.strokeCap == StrokeCap::round    ? CAIRO_LINE_CAP_ROUND
                        : p.strokeCap == StrokeCap::square ? CAIRO_LINE_CAP_SQUARE
                                                           : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(c, p.strokeJoin == StrokeJoin::round   ? CAIRO_LINE_JOIN_ROUND
                         : p.strokeJoin == StrokeJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                             : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(c, std::max(1.0, p.strokeMiterLimit));
  bool dashOk = !p.dashes.empty();
  double sum = 0;
  for (double d : p.dashes) {
    if (!(d >= 0) || !std::isfinite(d)) dashOk = false;
    sum += d;
  }
  if (dashOk && sum > 0) cairo_set_dash(c, p.dashes.data(), int(p.dashes.size()), p.dashOffset);
  else cairo_set_dash(c, nullptr, 0, 0);
}

DevRect Canvas::Impl::deviceBounds(const Geometry& g, const Paint& p, int outset) const {
  DevRect clip = st().clip.inflate(outset);
  if (g.boundsAreClip) return st().clip;
  Rect lb = g.localBounds;
  if (g.kind == Geometry::Kind::stroke) {
    double hw = p.strokeWidth > 0 ? p.strokeWidth / 2 : 1 / std::max(deviceScale(), 1e-9);
    if (p.strokeJoin == StrokeJoin::miter) hw *= std::max(1.0, p.strokeMiterLimit);
    if (p.strokeCap == StrokeCap::square) hw *= 1.5;
    lb = lb.inflate(hw);
  }
  if (!std::isfinite(lb.left + lb.top + lb.right + lb.bottom)) return clip;
  DevRect d = DevRect::roundOut(st().m.mapRect(lb)).inflate(1 + outset);
  return d.intersect(clip);
}

void Canvas::Impl::withPixels(const DevRect& area, const std::function<void(const PixelView&, const DevRect&)>& fn) {
  Layer& l = top();
  DevRect r = area.intersect(st().clip).intersect(l.rect);
  if (r.empty()) return;
  cairo_surface_flush(l.surface);
  if (st().clipSimple) {
    PixelView v{pixelsOf(l.surface), strideWordsOf(l.surface), l.rect.x0, l.rect.y0};
    fn(v, r);
    cairo_surface_mark_dirty_rectangle(l.surface, r.x0 - l.rect.x0, r.y0 - l.rect.y0, r.width(), r.height());
    return;
  }
  if (st().region) {
    // The rectangles are disjoint (made so when the clip was set).
    PixelView v{pixelsOf(l.surface), strideWordsOf(l.surface), l.rect.x0, l.rect.y0};
    for (const DevRect& rr : *st().region) {
      DevRect q = rr.intersect(r);
      if (q.empty()) continue;
      fn(v, q);
      cairo_surface_mark_dirty_rectangle(l.surface, q.x0 - l.rect.x0, q.y0 - l.rect.y0, q.width(), q.height());
    }
    return;
  }
  // A shaped clip: work on a copy, then let Cairo write it back through the clip.
  cairo_surface_t* tmp = newSurface(r.width(), r.height());
  uint32_t* tp = pixelsOf(tmp);
  int ts = strideWordsOf(tmp);
  PixelView src{pixelsOf(l.surface), strideWordsOf(l.surface), l.rect.x0, l.rect.y0};
  for (int y = r.y0; y < r.y1; ++y) std::memcpy(tp + size_t(y - r.y0) * ts, src.row(y, r.x0), size_t(r.width()) * 4);
  fn(PixelView{tp, ts, r.x0, r.y0}, r);
  cairo_surface_mark_dirty(tmp);
  cairo_t* c = cr();
  cairo_save(c);
  cairo_identity_matrix(c);
  cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(c, tmp, r.x0, r.y0);
  cairo_rectangle(c, r.x0, r.y0, r.width(), r.height());
  cairo_fill(c);
  cairo_restore(c);
  releaseSurface(tmp);
}

void Canvas::Impl::composite(cairo_surface_t* src, DevRect at, int factor, BlendMode mode, double alpha,
                             cairo_surface_t* coverage) {
  bool native;
  cairo_operator_t op = toCairo(mode, native);
  if (native) {
    cairo_t* c = cr();
    cairo_save(c);
    cairo_identity_matrix(c);
    cairo_pattern_t* pat = cairo_pattern_create_for_surface(src);
    cairo_matrix_t pm;
    cairo_matrix_init_scale(&pm, 1.0 / factor, 1.0 / factor);
    cairo_matrix_translate(&pm, -at.x0, -at.y0);
    cairo_pattern_set_matrix(pat, &pm);
    cairo_pattern_set_filter(pat, factor > 1 ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    cairo_set_source(c, pat);
    cairo_pattern_destroy(pat);
    cairo_set_operator(c, op);
    cairo_rectangle(c, at.x0, at.y0, at.width(), at.height());
    cairo_clip(c);
    if (alpha >= 1) cairo_paint(c);
    else cairo_paint_with_alpha(c, std::max(0.0, alpha));
    cairo_restore(c);
    return;
  }
  // Modulate: d' = d * (1 - coverage) + s * d.
  cairo_surface_t* full = src;
  if (factor > 1) {
    full = newSurface(at.width(), at.height());
    cairo_t* c = cairo_create(full);
    cairo_scale(c, factor, factor);
    cairo_set_source_surface(c, src, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_BILINEAR);
    cairo_paint(c);
    cairo_destroy(c);
    cairo_surface_flush(full);
  }
  cairo_surface_flush(full);
  const uint32_t* sp = pixelsOf(full);
  const int ss = strideWordsOf(full);
  const uint8_t* cp = coverage ? cairo_image_surface_get_data(coverage) : nullptr;
  const int cs = coverage ? cairo_image_surface_get_stride(coverage) : 0;
  if (coverage) cairo_surface_flush(coverage);
  const uint32_t k = uint32_t(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
  withPixels(at, [&](const PixelView& v, const DevRect& r) {
    for (int y = r.y0; y < r.y1; ++y) {
      uint32_t* d = v.row(y, r.x0);
      const uint32_t* s = sp + size_t(y - at.y0) * ss + (r.x0 - at.x0);
      const uint8_t* m = cp ? cp + size_t(y - at.y0) * cs + (r.x0 - at.x0) : nullptr;
      for (int x = 0; x < r.width(); ++x) {
        uint32_t cov = m ? mul255(m[x], k) : k;
        uint32_t mod = modulatePixel(scalePixel(s[x], k), d[x]);
        d[x] = cov >= 255 ? mod : plusPixel(scalePixel(d[x], 255 - cov), mod);
      }
    }
  });
  if (full != src) releaseSurface(full);
}

// Fills or strokes the current path with the paint's opacity; fills with
// unbounded operators only touch the shape (clip, then paint).
static void paintShape(cairo_t* c, bool stroke, bool unbounded, double alpha) {
  if (!stroke && (unbounded || alpha < 1)) {
    cairo_clip(c);
    cairo_paint_with_alpha(c, alpha);
    return;
  }
  if (alpha >= 1) {
    stroke ? cairo_stroke(c) : cairo_fill(c);
    return;
  }
  cairo_push_group(c);
  cairo_set_operator(c, CAIRO_OPERATOR_OVER);
  stroke ? cairo_stroke(c) : cairo_fill(c);
  cairo_pop_group_to_source(c);
  cairo_paint_with_alpha(c, alpha);
}

static void runGeometry(cairo_t* c, const Geometry& g, const Paint& p, bool unbounded, double alpha,
                        Canvas::Impl& impl) {
  switch (g.kind) {
    case Geometry::Kind::fill:
    case Geometry::Kind::stroke: {
      const bool stroke = g.kind == Geometry::Kind::stroke;
      cairo_new_path(c);
      if (stroke) impl.applyStroke(c, p);
      g.path(c);
      cairo_set_fill_rule(c, g.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
      paintShape(c, stroke, unbounded, alpha);
      break;
    }
    case Geometry::Kind::paint:
      cairo_paint_with_alpha(c, alpha);
      break;
    case Geometry::Kind::custom:
      g.custom(c);
      break;
  }
}

// A context on a scratch surface placed at `area`, under the current transform.
static cairo_t* scratchContext(cairo_surface_t* s, const DevRect& area, const Matrix& m, cairo_antialias_t aa) {
  cairo_surface_set_device_offset(s, -area.x0, -area.y0);
  cairo_t* c = cairo_create(s);
  cairo_matrix_t cm{m.a, m.b, m.c, m.d, m.e, m.f};
  cairo_set_matrix(c, &cm);
  cairo_set_antialias(c, aa);
  return c;
}

namespace {
// Blurred shadows of the cache below, in device units quantised to 1/256 px
// (far below what a blur can show), so the same box one whole pixel further
// on hits the same entry.
struct ShadowKey {
  int w = 0, h = 0;  // the blurred surface's device size
  int64_t x = 0, y = 0, rw = 0, rh = 0;  // the box inside it
  std::array<int64_t, 8> radii{};
  int64_t sigma = 0;
  uint32_t color = 0;
  bool aa = true;
  // A kept blurred picture (see Geometry::pictureId): its id, offset, the
  // exact transform and device area it was drawn under; 0 for a box.
  uint64_t picture = 0;
  std::array<uint64_t, 8> exact{};
  bool operator==(const ShadowKey&) const = default;
};
struct ShadowKeyHash {
  size_t operator()(const ShadowKey& k) const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(uint64_t(k.w) << 32 | uint32_t(k.h));
    mix(uint64_t(k.x)); mix(uint64_t(k.y)); mix(uint64_t(k.rw)); mix(uint64_t(k.rh));
    for (int64_t r : k.radii) mix(uint64_t(r));
    mix(uint64_t(k.sigma)); mix(k.color); mix(k.aa);
    mix(k.picture);
    for (uint64_t v : k.exact) mix(v);
    return size_t(h);
  }
};
// Holds one reference to its surface and gives it back when the cache drops it.
struct ShadowEntry {
  cairo_surface_t* surface = nullptr;
  int factor = 1;
  ShadowEntry(cairo_surface_t* s, int f) : surface(cairo_surface_reference(s)), factor(f) {}
  ShadowEntry(ShadowEntry&& o) noexcept : surface(std::exchange(o.surface, nullptr)), factor(o.factor) {}
  ShadowEntry& operator=(ShadowEntry&& o) noexcept {
    std::swap(surface, o.surface);
    factor = o.factor;
    return *this;
  }
  ShadowEntry(const ShadowEntry&) = delete;
  ShadowEntry& operator=(const ShadowEntry&) = delete;
  ~ShadowEntry() {
    if (surface) cairo_surface_destroy(surface);
  }
};
// Least recently used goes first once the bytes pass the bound. Per thread,
// as the canvases are.
class ShadowCache {
 public:
  static constexpr size_t kMaxBytes = size_t(24) << 20;
  static constexpr size_t kMaxEntryBytes = size_t(4) << 20;
  const ShadowEntry* find(const ShadowKey& k) { return _kept.find(k); }
  // Keeps `s` under `k`, which find has just missed.
  const ShadowEntry* add(const ShadowKey& k, cairo_surface_t* s, int factor) {
    const size_t bytes = size_t(cairo_image_surface_get_stride(s)) * size_t(cairo_image_surface_get_height(s));
    return &_kept.insert(k, ShadowEntry(s, factor), bytes);
  }

 private:
  engine::LruCache<ShadowKey, ShadowEntry, ShadowKeyHash> _kept{kMaxBytes};
};
ShadowCache& shadowCache() {
  static thread_local ShadowCache c;
  return c;
}
int64_t quantisePx(double v) { return int64_t(std::llround(v * 256.0)); }
}  // namespace

bool Canvas::Impl::drawCachedBlurredRRect(const RRect& r, const Paint& p) {
  if (layers.empty() || layers.back().skip || st().clip.empty()) return false;
  if (!p.maskFilter || !(p.maskFilter->sigma > 0) || p.shader || p.imageFilter || p.style != PaintingStyle::fill)
    return false;
  if (p.colorFilter && !p.colorFilter->isIdentity()) return false;
  bool native;
  toCairo(p.blendMode, native);
  if (!native || isUnbounded(p.blendMode)) return false;
  const Matrix& m = st().m;
  if (m.b != 0 || m.c != 0 || !(m.a > 0) || !(m.d > 0)) return false;
  if (!finite(r.rect) || !std::isfinite(m.e + m.f + m.a + m.d)) return false;
  const double sigma = p.maskFilter->sigma * std::sqrt(m.a * m.d);
  const double spread = 3 * sigma;
  if (!std::isfinite(spread) || spread > kMaxFilterMargin) return false;
  const int outset = int(std::ceil(spread));
  const Rect dr = m.mapRect(r.rect);
  if (!(dr.width() > 0) || !(dr.height() > 0)) return false;
  // The whole blurred box, not only what the clip shows: the entry then
  // serves any clip, and a clipped shadow keeps its soft edge.
  const DevRect area = DevRect::roundOut(dr).inflate(1 + outset);
  if (double(area.width()) * area.height() * 4 > double(ShadowCache::kMaxEntryBytes)) return false;
  if (area.intersect(st().clip).empty()) return true;

  ShadowKey k;
  k.w = area.width();
  k.h = area.height();
  k.x = quantisePx(dr.left - area.x0);
  k.y = quantisePx(dr.top - area.y0);
  k.rw = quantisePx(dr.width());
  k.rh = quantisePx(dr.height());
  const Radius corners[4] = {r.topLeft, r.topRight, r.bottomRight, r.bottomLeft};
  for (int i = 0; i < 4; ++i) {
    k.radii[size_t(2 * i)] = quantisePx(std::max(0.0, corners[i].x) * m.a);
    k.radii[size_t(2 * i + 1)] = quantisePx(std::max(0.0, corners[i].y) * m.d);
  }
  k.sigma = quantisePx(sigma);
  k.color = p.color.value;
  k.aa = p.antiAlias;

  ShadowCache& cache = shadowCache();
  const ShadowEntry* e = cache.find(k);
  if (!e) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, k.w, k.h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      return false;
    }
    {
      auto q = [](int64_t v) { return double(v) / 256.0; };
      RRect local;
      local.rect = Rect{q(k.x), q(k.y), q(k.x) + q(k.rw), q(k.y) + q(k.rh)};
      local.topLeft = {q(k.radii[0]), q(k.radii[1])};
      local.topRight = {q(k.radii[2]), q(k.radii[3])};
      local.bottomRight = {q(k.radii[4]), q(k.radii[5])};
      local.bottomLeft = {q(k.radii[6]), q(k.radii[7])};
      Path path;
      path.addRRect(local);
      cairo_t* c = cairo_create(s);
      cairo_set_antialias(c, p.antiAlias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
      setSource(c, p);
      appendPath(c, path);
      cairo_fill(c);
      cairo_destroy(c);
    }
    cairo_surface_flush(s);
    cairo_surface_t* surf = s;
    bool owned = false;
    int factor = 1;
    const double qs = double(k.sigma) / 256.0;
    auto blur = ImageFilter::blur(qs, qs);
    applyImageFilter(*blur, surf, owned, area, factor, 1.0);
    e = cache.add(k, surf, factor);
    if (owned) cairo_surface_destroy(surf);
    cairo_surface_destroy(s);
  }
  composite(e->surface, area, e->factor, p.blendMode, 1.0);
  return true;
}

namespace {
thread_local bool tightFilterAreas = true;
}  // namespace

void Canvas::setTightFilterAreas(bool on) { tightFilterAreas = on; }

void Canvas::Impl::draw(const Paint& p, const Geometry& g) {
  if (layers.back().skip || st().clip.empty()) return;
  if (!g.boundsAreClip && !finite(g.localBounds)) return;
  const bool shaderAlpha = p.shader != nullptr;
  const double alpha = shaderAlpha ? p.color.opacity() : 1.0;
  const double scale = deviceScale();
  const bool hasMask = p.maskFilter && p.maskFilter->sigma > 0;
  const bool hasColor = p.colorFilter && !p.colorFilter->isIdentity();
  bool native;
  cairo_operator_t op = toCairo(p.blendMode, native);
  const bool group = hasMask || hasColor || p.imageFilter || !native;
  cairo_antialias_t aa = p.antiAlias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE;

  if (!group) {
    cairo_t* c = cr();
    cairo_save(c);
    cairo_set_operator(c, op);
    cairo_set_antialias(c, aa);
    setSource(c, p);
    runGeometry(c, g, p, isUnbounded(p.blendMode), alpha, *this);
    cairo_restore(c);
    return;
  }

  double outsetLocal = (hasMask ? 3 * p.maskFilter->sigma : 0) + (p.imageFilter ? p.imageFilter->outset() : 0);
  double spread = outsetLocal * scale;
  int outset = std::isfinite(spread) ? int(std::ceil(std::clamp(spread, 0.0, double(kMaxFilterMargin)))) : 0;
  DevRect area = deviceBounds(g, p, outset);
  if (area.empty()) return;
  // Only a full-resolution mask blur shrinks: a downsampled one spreads past
  // the tight box when scaled back up.
  const bool fullResBlur = hasMask && !p.imageFilter && p.maskFilter->sigma * scale < 4;
  if (tightFilterAreas && fullResBlur && g.tightBounds && !g.boundsAreClip && finite(*g.tightBounds)) {
    Geometry tight;
    tight.kind = g.kind;
    tight.localBounds = *g.tightBounds;
    const DevRect t = deviceBounds(tight, p, outset);
    if (t.empty()) return;
    constexpr int kGrid = 4;
    if (t.x0 > area.x0) area.x0 += (t.x0 - area.x0) / kGrid * kGrid;
    if (t.y0 > area.y0) area.y0 += (t.y0 - area.y0) / kGrid * kGrid;
    area.x1 = std::max(area.x0, std::min(area.x1, t.x1));
    area.y1 = std::max(area.y0, std::min(area.y1, t.y1));
    if (area.empty()) return;
  }
  // A blurred picture drawn again under the same transform onto the same
  // device area comes out the same: its blurred pixels are kept. The key is
  // the exact inputs, so a hit composites what this draw would make.
  const bool keep = g.pictureId != 0 && g.kind == Geometry::Kind::custom && hasMask && !hasColor && !p.imageFilter &&
                    !p.shader && native;
  ShadowKey key;
  if (keep) {
    const Matrix& m = st().m;
    key.picture = g.pictureId;
    key.w = area.width();
    key.h = area.height();
    key.x = area.x0;
    key.y = area.y0;
    key.sigma = int64_t(std::bit_cast<uint64_t>(p.maskFilter->sigma));
    key.color = p.color.value;
    key.aa = p.antiAlias;
    key.exact = {std::bit_cast<uint64_t>(m.a), std::bit_cast<uint64_t>(m.b), std::bit_cast<uint64_t>(m.c),
                 std::bit_cast<uint64_t>(m.d), std::bit_cast<uint64_t>(m.e), std::bit_cast<uint64_t>(m.f),
                 std::bit_cast<uint64_t>(g.pictureAt.x), std::bit_cast<uint64_t>(g.pictureAt.y)};
    if (const ShadowEntry* e = shadowCache().find(key)) {
      composite(e->surface, area, e->factor, p.blendMode, 1.0);
      return;
    }
  }
  cairo_surface_t* s = newSurface(area.width(), area.height());
  {
    cairo_t* c = scratchContext(s, area, st().m, aa);
    setSource(c, p);
    runGeometry(c, g, p, false, alpha, *this);
    cairo_destroy(c);
  }
  cairo_surface_t* coverage = nullptr;
  if (!native && g.kind != Geometry::Kind::custom && !hasMask && !p.imageFilter) {
    coverage = cairo_image_surface_create(CAIRO_FORMAT_A8, area.width(), area.height());
    cairo_t* c = scratchContext(coverage, area, st().m, aa);
    cairo_set_source_rgba(c, 1, 1, 1, 1);
    Paint white = p;
    white.shader = nullptr;
    runGeometry(c, g, white, false, 1.0, *this);
    cairo_destroy(c);
    cairo_surface_set_device_offset(coverage, 0, 0);
  }
  cairo_surface_flush(s);
  cairo_surface_set_device_offset(s, 0, 0);
  cairo_surface_t* surf = s;
  bool owned = false;
  int factor = 1;
  if (hasMask) {
    auto blur = ImageFilter::blur(p.maskFilter->sigma, p.maskFilter->sigma);
    applyImageFilter(*blur, surf, owned, area, factor, scale);
  }
  if (p.imageFilter) applyImageFilter(*p.imageFilter, surf, owned, area, factor, scale);
  if (hasColor) {
    cairo_surface_flush(surf);
    applyColorFilter(pixelsOf(surf), cairo_image_surface_get_width(surf), cairo_image_surface_get_height(surf),
                     strideWordsOf(surf), *p.colorFilter);
    cairo_surface_mark_dirty(surf);
  }
  composite(surf, area, factor, p.blendMode, 1.0, coverage);
  if (keep && size_t(cairo_image_surface_get_stride(surf)) * size_t(cairo_image_surface_get_height(surf)) <=
                  ShadowCache::kMaxEntryBytes)
    shadowCache().add(key, surf, factor);
  if (owned) releaseSurface(surf);
  releaseSurface(s);
  if (coverage) cairo_surface_destroy(coverage);
}

}  // namespace engine::gfx
