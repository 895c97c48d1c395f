// The raster state behind Canvas: scratch surfaces, layers, the transform,
// clips (kept as pixel regions where they can be) and saves.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/detail/image_data.h"
#include "platform/gfx/detail/pixels.h"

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

namespace {

struct SpareImpls {
  std::vector<std::unique_ptr<Canvas::Impl>> free;
  bool alive = true;
  ~SpareImpls() { alive = false; }
};
SpareImpls& spareImpls() {
  static thread_local SpareImpls s;
  return s;
}
constexpr size_t kSpareImpls = 16;

}  // namespace

std::unique_ptr<Canvas::Impl> Canvas::Impl::take() {
  SpareImpls& s = spareImpls();
  if (!s.alive || s.free.empty()) return std::make_unique<Impl>();
  std::unique_ptr<Impl> impl = std::move(s.free.back());
  s.free.pop_back();
  return impl;
}

void Canvas::Impl::give(std::unique_ptr<Impl> impl) {
  if (!impl) return;
  SpareImpls& s = spareImpls();
  if (!s.alive || s.free.size() >= kSpareImpls || impl->recording || impl->digest) return;
  impl->finish();
  std::vector<Layer> keptLayers = std::move(impl->layers);
  std::vector<State> keptStates = std::move(impl->states);
  keptLayers.clear();
  keptStates.clear();
  // Made anew in place: every other member as a new canvas has it (the
  // image let go first, so that the second finish does not count a change).
  impl->image = Image();
  Impl* raw = impl.get();
  raw->~Impl();
  new (raw) Impl();
  raw->layers = std::move(keptLayers);
  raw->states = std::move(keptStates);
  if (s.free.capacity() == 0) s.free.reserve(kSpareImpls);
  s.free.push_back(std::move(impl));
}

void Canvas::Impl::initRaster(cairo_surface_t* root, bool owned) {
  Layer l;
  l.surface = root;
  l.owned = owned;
  l.cr = cairo_create(root);
  l.rect = {0, 0, cairo_image_surface_get_width(root), cairo_image_surface_get_height(root)};
  l.content = l.rect;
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
  RegionRef oldRegion = std::move(s.region);
  s.region = nullptr;
  const bool wasBoxed = s.boxed;
  s.boxed = false;
  Rect dev = s.m.mapRect(p.getBounds());
  if (!finiteRect(dev)) dev = {};  // a broken clip shows nothing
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
    RegionRef kept = RegionRef::fresh();
    std::vector<DevRect>* region = &kept.edit();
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
    s.region = std::move(kept);
  }
  if (!exact) {
    s.clipSimple = false;
    // A union of snapped rectangles keeps an exact description of its own.
    static thread_local std::vector<DevRect> rects;
    if ((wasSimple || oldRegion) && deviceRectsOf(p, s.m, aa, rects)) {
      RegionRef kept = RegionRef::fresh();
      std::vector<DevRect>* region = &kept.edit();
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
        s.region = std::move(kept);
      }
    }
    // An anti-aliased rectangle on the axes (a scroll view or a column at a
    // fraction of a pixel) cuts only the pixels its edges cross: inside, the
    // exact clip before it still holds, which keeps kept shapes usable.
    if (!s.region && fromRect && aa && p.fillType == PathFillType::nonZero && s.m.b == 0 && s.m.c == 0 &&
        (wasSimple || oldRegion || wasBoxed)) {
      const DevRect inner{int(std::ceil(dev.left)), int(std::ceil(dev.top)), int(std::floor(dev.right)),
                          int(std::floor(dev.bottom))};
      if (wasSimple) {
        s.boxInner = oldClip.intersect(inner);
        s.boxBase = nullptr;
      } else if (oldRegion) {
        DevRect box{0, 0, 0, 0};
        for (const DevRect& r : *oldRegion)
          box = box.empty() ? r : DevRect{std::min(box.x0, r.x0), std::min(box.y0, r.y0), std::max(box.x1, r.x1),
                                          std::max(box.y1, r.y1)};
        s.boxInner = box.intersect(inner);
        s.boxBase = oldRegion;
      } else {
        s.boxInner = s.boxInner.intersect(inner);
      }
      s.boxed = true;
    }
  }
  // A whole-pixel rectangle inside such a clip keeps it one.
  if (exact && wasBoxed && !wasSimple && !oldRegion) {
    s.boxInner = s.boxInner.intersect(d);
    s.boxed = true;
  }
  if (!s.boxed) s.boxBase = nullptr;
  s.clips = makeClip(p, s.m, aa, std::move(s.clips));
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

// A filter spreads what lies up to `margin` outside the clip into it, so
// the layer draws that too: its rectangular clips (a window's damage among
// them) are widened by the margin and the composite is clipped as before.
// Otherwise a frame painted in parts would blur less near each part's edge
// than the frame painted whole. Shaped clips stay as they are.
void Canvas::Impl::widenFilteredClip(State& ns, const std::optional<Rect>& bounds, int margin, DevRect& content) {
  static thread_local std::vector<const ClipEntry*> chain;
  chain.clear();
  for (const ClipNode* n = ns.clips.get(); n; n = n->prev.get()) chain.push_back(&n->entry);
  static thread_local std::vector<DevRect> rects;
  ClipRef widened;
  DevRect area{-(1 << 28), -(1 << 28), 1 << 28, 1 << 28};
  bool allRects = true;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const ClipEntry& e = **it;
    if (!deviceRectsOf(e.path, e.m, e.aa, rects) || rects.empty()) {
      allRects = false;
      widened = makeClip(e.path, e.m, e.aa, std::move(widened));
      continue;
    }
    DevRect box = rects.front();
    for (const DevRect& r : rects)
      box = {std::min(box.x0, r.x0), std::min(box.y0, r.y0), std::max(box.x1, r.x1), std::max(box.y1, r.y1)};
    box = box.inflate(margin);
    area = area.intersect(box);
    static thread_local Path clipPath;
    clipPath.reset();
    clipPath.addRect(Rect{double(box.x0), double(box.y0), double(box.x1), double(box.y1)});
    widened = makeClip(clipPath, Matrix::identity(), false, std::move(widened));
  }
  DevRect wide = ns.clip.inflate(margin);
  if (allRects) wide = wide.intersect(area);
  if (bounds && finiteRect(*bounds)) wide = wide.intersect(DevRect::roundOut(ns.m.mapRect(*bounds)));
  if (wide.empty()) return;
  content = wide;
  ns.clips = std::move(widened);
  ns.clipSimple = allRects;
  ns.region = nullptr;
}

// A wide blur runs on blocks of 2 or 4 pixels laid from the layer's
// corner. The corner goes on a grid of 4 pixels from the corner of the
// layer's bounds, so a layer clipped to a part of them (a frame painted in
// parts) blocks its pixels as the whole layer does; two blocks more on each
// side keep the edge blocks, which the clip cuts differently, beyond what
// the shown pixels read.
DevRect Canvas::Impl::filterGrid(const DevRect& rect, const Rect& bounds, const Matrix& m, int margin) {
  constexpr int kGrid = 4;
  const DevRect b = DevRect::roundOut(m.mapRect(bounds));
  const auto floorDiv = [](int v) { return v >= 0 ? v / kGrid : -((-v + kGrid - 1) / kGrid); };
  const int ax = b.x0 - margin, ay = b.y0 - margin;
  const int x0 = ax + kGrid * floorDiv(rect.x0 - 2 * kGrid - ax), y0 = ay + kGrid * floorDiv(rect.y0 - 2 * kGrid - ay);
  const int x1 = x0 + kGrid * -floorDiv(-(rect.x1 + 2 * kGrid - x0));
  const int y1 = y0 + kGrid * -floorDiv(-(rect.y1 + 2 * kGrid - y0));
  return {x0, y0, x1, y1};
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
  if (bounds && finiteRect(*bounds)) content = content.intersect(DevRect::roundOut(ns.m.mapRect(*bounds)));
  double spread = p.imageFilter ? p.imageFilter->outset() * scale : 0;
  int margin = std::isfinite(spread) ? int(std::ceil(std::clamp(spread, 0.0, double(kMaxFilterMargin)))) : 0;
  if (margin > 0 && !content.empty()) widenFilteredClip(ns, bounds, margin, content);
  Layer l;
  l.paint = p;
  l.scale = scale;
  l.skip = content.empty();
  l.rect = l.skip ? DevRect{0, 0, 1, 1} : content.inflate(margin);
  if (!l.skip && margin > 0 && bounds && finiteRect(*bounds)) l.rect = filterGrid(l.rect, *bounds, ns.m, margin);
  l.content = l.skip ? DevRect{} : content;
  l.surface = newSurface(l.rect.width(), l.rect.height());
  cairo_surface_set_device_offset(l.surface, -l.rect.x0, -l.rect.y0);
  l.cr = cairo_create(l.surface);
  // The clip carries into the layer, oldest first; the layer's own bounds
  // clip its content.
  static thread_local std::vector<const ClipEntry*> chain;
  chain.clear();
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

}  // namespace engine::gfx
