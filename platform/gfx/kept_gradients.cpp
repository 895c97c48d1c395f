// A large box filled through a gradient (a basin's glowing floor, a card's
// sheen) costs Pixman a colour sum per pixel, and a panel opened again
// draws the same one at the same place. What Cairo makes of such a fill
// over clear pixels is the gradient through the shape's coverage; its fill
// over any pixels is that laid over them (the colour times the coverage,
// then over, each rounded as Pixman rounds). So the fill, made once by
// Cairo on a clear surface of the layer's size and place under the same
// transform and clips, is kept and laid over the pixels by the one-to-one
// compositor: the same pixels, without the gradient's sums. The pixels a
// clip's edge cuts Cairo lays otherwise (the colour through the coverage
// of the shape under the clip); those are kept as colour and coverage.
#include <cairo.h>

#include <bit>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/gfx/detail/cairo_grid.h"
#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/detail/image_data.h"
#include "platform/gfx/detail/kept_shapes.h"
#include "platform/gfx/detail/pixels.h"
#include "platform/runtime/lru_cache.h"

namespace engine::gfx {

using namespace detail;

// Named apart: the unity build puts the other kept draws beside these.
namespace kept_gradients_detail {

// A few panels' floors; one entry at most a quarter of that.
constexpr size_t kMaxFillBytes = size_t(8) << 20;
constexpr size_t kMaxFillEntryBytes = size_t(2) << 20;
// Below this many pixels the gradient costs less than keeping it.
constexpr int kMinArea = 4096;

// Every input of the fill, to the bit.
struct GradientKey {
  std::vector<uint64_t> words;
  bool operator==(const GradientKey&) const = default;
  void put(uint64_t v) { words.push_back(v); }
  void put(double d) { words.push_back(std::bit_cast<uint64_t>(d)); }
};

struct GradientKeyHash {
  size_t operator()(const GradientKey& k) const {
    uint64_t h = 1469598103934665603ull;
    for (uint64_t w : k.words) h = (h ^ w) * 1099511628211ull;
    return size_t(h);
  }
};

// The fill's pixels over clear ones, the box's rows (clear where a clip's
// edge cuts), and each cut pixel's colour and coverage.
struct KeptFill {
  cairo_surface_t* surface = nullptr;
  struct Cut {
    int x, y;
    uint32_t colour, cover;
  };
  std::vector<Cut> cuts;
  KeptFill() = default;
  explicit KeptFill(cairo_surface_t* s) : surface(s) {}
  KeptFill(KeptFill&& o) noexcept : surface(std::exchange(o.surface, nullptr)), cuts(std::move(o.cuts)) {}
  KeptFill& operator=(KeptFill&& o) noexcept {
    std::swap(surface, o.surface);
    std::swap(cuts, o.cuts);
    return *this;
  }
  ~KeptFill() {
    if (surface) cairo_surface_destroy(surface);
  }
};

using KeptFills = engine::LruCache<GradientKey, KeptFill, GradientKeyHash>;
KeptFills& keptFills() {
  static thread_local KeptFills k{kMaxFillBytes};
  return k;
}

// Fills seen once and not kept: one that changes every frame (a pulse's
// colours) is drawn by Cairo alone.
using SeenFills = engine::LruCache<size_t, bool>;
SeenFills& seenFills() {
  static thread_local SeenFills k{1024};
  return k;
}

bool keyOf(const Shader& s, GradientKey& key) {
  if (s.kind != Shader::Kind::linear && s.kind != Shader::Kind::radial) return false;
  key.put(uint64_t(s.kind));
  for (double d : {s.p0.x, s.p0.y, s.p1.x, s.p1.y, s.radius}) key.put(d);
  key.put(uint64_t(s.colors.size()));
  for (const Color& c : s.colors) key.put(uint64_t(c.value));
  key.put(uint64_t(s.stops.size()));
  for (double t : s.stops) key.put(t);
  key.put(uint64_t(s.tileX));
  for (double d : {s.matrix.a, s.matrix.b, s.matrix.c, s.matrix.d, s.matrix.e, s.matrix.f}) key.put(d);
  return true;
}

// A clip of rectangles on the axes only, as Cairo cuts a fill by boxes: a
// clip path of another shape cuts it through a mask, kept by no copy here.
bool rectangular(const Path& p) {
  using V = Path::Verb;
  const auto& v = p.verbs();
  const auto& pt = p.points();
  size_t i = 0, at = 0;
  while (i < v.size()) {
    if (v[i] != V::move || i + 3 >= v.size() || at + 4 > pt.size()) return false;
    for (size_t k = 1; k <= 3; ++k)
      if (v[i + k] != V::line) return false;
    const Offset a = pt[at], b = pt[at + 1], c = pt[at + 2], d = pt[at + 3];
    if (!((a.y == b.y && b.x == c.x && c.y == d.y && d.x == a.x) ||
          (a.x == b.x && b.y == c.y && c.x == d.x && d.y == a.y)))
      return false;
    i += 4;
    at += 4;
    // Back to the first corner, then closed, or closed alone.
    if (i < v.size() && v[i] == V::line) {
      if (at >= pt.size() || !(pt[at] == a)) return false;
      ++i;
      ++at;
    }
    if (i < v.size() && v[i] == V::close) ++i;
  }
  return !v.empty();
}

// The device pixels a clip entry of rectangles keeps whole, into `inner`;
// false when the entry may cut a pixel of `box` in a way this cannot tell.
bool keepsWhole(const Canvas::Impl::ClipEntry& e, const DevRect& box, DevRect& inner) {
  const auto& pt = e.path.points();
  const bool one = pt.size() <= 5;
  if (!one && e.aa) return false;
  auto rectAt = [&](size_t i) {
    Rect r{pt[i].x, pt[i].y, pt[i].x, pt[i].y};
    for (size_t k = 1; k < 4; ++k)
      r = Rect{std::min(r.left, pt[i + k].x), std::min(r.top, pt[i + k].y), std::max(r.right, pt[i + k].x),
               std::max(r.bottom, pt[i + k].y)};
    return e.m.mapRect(r);
  };
  auto whole = [](double v) { return v == std::floor(v); };
  if (one) {
    const Rect d = rectAt(0);
    if (!e.aa && !(whole(d.left) && whole(d.top) && whole(d.right) && whole(d.bottom))) return false;
    inner = inner.intersect(DevRect{int(std::ceil(d.left)), int(std::ceil(d.top)), int(std::floor(d.right)),
                                    int(std::floor(d.bottom))});
    return true;
  }
  // A region of whole-pixel boxes (a frame's damage): the box must lie in one.
  for (size_t i = 0; i + 4 <= pt.size();) {
    const Rect d = rectAt(i);
    if (whole(d.left) && whole(d.top) && whole(d.right) && whole(d.bottom) &&
        inside(box, DevRect{int(d.left), int(d.top), int(d.right), int(d.bottom)}))
      return true;
    i += (i + 4 < pt.size() && pt[i + 4] == pt[i]) ? 5 : 4;
  }
  return false;
}

// The key of a gradient fill: the gradient, the layer's place, the
// transform, the shape and the clips in force (oldest first). False for a
// gradient no key can hold.
bool fillKeyOf(GradientKey& key, const Paint& p, const Geometry& g, const Canvas::Impl::Layer& layer,
               const cairo_matrix_t& cm, double tolerance, const Canvas::Impl::ClipEntry* const* chain, int clips) {
  key.words.reserve(40 + 2 * g.shape->points().size());
  if (!keyOf(*p.shader, key)) return false;
  for (int v : {layer.rect.x0, layer.rect.y0, layer.rect.x1, layer.rect.y1, layer.content.x0, layer.content.y0,
                layer.content.x1, layer.content.y1})
    key.put(uint64_t(uint32_t(v)));
  for (double d : {cm.xx, cm.yx, cm.xy, cm.yy, cm.x0, cm.y0, tolerance}) key.put(d);
  key.put(uint64_t(p.antiAlias) | uint64_t(g.evenOdd) << 1);
  for (auto v : g.shape->verbs()) key.put(uint64_t(v));
  for (const Offset& u : g.shape->points()) {
    key.put(u.x);
    key.put(u.y);
  }
  for (int i = 0; i < clips; ++i) {
    const Canvas::Impl::ClipEntry& e = *chain[i];
    for (double d : {e.m.a, e.m.d, e.m.e, e.m.f}) key.put(d);
    key.put(uint64_t(e.aa) | uint64_t(e.path.fillType == PathFillType::evenOdd) << 1);
    for (const Offset& u : e.path.points()) {
      key.put(u.x);
      key.put(u.y);
    }
  }
  return true;
}

// The pixels of `box` out of a surface of the layer's (`layer` its place),
// on a surface of their own; none when Cairo could not make it.
cairo_surface_t* copyOfBox(cairo_surface_t* clipped, const DevRect& box, const DevRect& layer) {
  cairo_surface_t* rows = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.width(), box.height());
  if (cairo_surface_status(rows) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(rows);
    return nullptr;
  }
  const uint8_t* from = cairo_image_surface_get_data(clipped);
  const int fs = cairo_image_surface_get_stride(clipped);
  uint8_t* to = cairo_image_surface_get_data(rows);
  const int ts = cairo_image_surface_get_stride(rows);
  for (int y = 0; y < box.height(); ++y)
    std::memcpy(to + size_t(y) * ts, from + size_t(y + box.y0 - layer.y0) * fs + size_t(box.x0 - layer.x0) * 4,
                size_t(box.width()) * 4);
  cairo_surface_mark_dirty(rows);
  return rows;
}

// The pixels of `box` outside `inner`, where a clip's edge cuts the fill:
// each keeps the gradient's colour (from `all`) and the shape's coverage
// under the clips (from `cover`) apart, and is cleared in `rows`.
void keepCutPixels(KeptFill& made, cairo_surface_t* cover, cairo_surface_t* all, cairo_surface_t* rows,
                   const DevRect& box, const DevRect& inner, const DevRect& layer) {
  const uint8_t* cd = cairo_image_surface_get_data(cover);
  const int cs = cairo_image_surface_get_stride(cover);
  const uint8_t* ad = cairo_image_surface_get_data(all);
  const int as = cairo_image_surface_get_stride(all);
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x) {
      if (x >= inner.x0 && x < inner.x1 && y >= inner.y0 && y < inner.y1) continue;
      const uint32_t k = cd[size_t(y - layer.y0) * cs + size_t(x - layer.x0)];
      uint32_t colour;
      std::memcpy(&colour, ad + size_t(y - layer.y0) * as + size_t(x - layer.x0) * 4, 4);
      if (k) made.cuts.push_back({x, y, colour, k});
      std::memset(cairo_image_surface_get_data(rows) + size_t(y - box.y0) * cairo_image_surface_get_stride(rows) +
                      size_t(x - box.x0) * 4,
                  0, 4);
    }
}

// The pixels Cairo can touch drawing `path` under `cm`: its grid points'
// bounds and one more; none past the grid's reach.
std::optional<DevRect> pixelsCairoTouches(const Path& path, const cairo_matrix_t& cm) {
  int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
  for (const Offset& u : path.points()) {
    const double x = (cm.xx * u.x + cm.xy * u.y) + cm.x0, y = (cm.yx * u.x + cm.yy * u.y) + cm.y0;
    if (!(std::abs(x) < double(1 << 22)) || !(std::abs(y) < double(1 << 22))) return std::nullopt;
    minX = std::min(minX, cairoFixed(x));
    minY = std::min(minY, cairoFixed(y));
    maxX = std::max(maxX, cairoFixed(x));
    maxY = std::max(maxY, cairoFixed(y));
  }
  return DevRect{(minX >> 8) - 1, (minY >> 8) - 1, ((maxX + 255) >> 8) + 1, ((maxY + 255) >> 8) + 1};
}

// The cut pixels of a kept fill, each its colour through its coverage over
// the pixel of the layer (`target`, placed at `layer`).
void layCutPixels(const KeptFill& fill, cairo_surface_t* target, const DevRect& box, const DevRect& layer) {
  cairo_surface_flush(target);
  const PixelView v{pixelsOf(target), strideWordsOf(target), layer.x0, layer.y0};
  for (const KeptFill::Cut& k : fill.cuts) {
    uint32_t* px = v.row(k.y, k.x);
    *px = srcOverPixel(scalePixel(k.colour, k.cover), *px);
  }
  cairo_surface_mark_dirty_rectangle(target, box.x0 - layer.x0, box.y0 - layer.y0, box.width(), box.height());
}

// The layer's own clip and the clips in force (oldest first in `chain`),
// as the layer's context has them, then the draw's transform.
void setUnderClips(cairo_t* c, const Canvas::Impl::Layer& layer, const Canvas::Impl::ClipEntry* const* chain, int clips,
                   const cairo_matrix_t& cm, double tolerance, bool antiAlias) {
  if (!(layer.content == layer.rect)) {
    cairo_rectangle(c, layer.content.x0, layer.content.y0, layer.content.width(), layer.content.height());
    cairo_clip(c);
  }
  for (int i = clips - 1; i >= 0; --i) {
    const Canvas::Impl::ClipEntry& e = *chain[i];
    const cairo_matrix_t em{e.m.a, e.m.b, e.m.c, e.m.d, e.m.e, e.m.f};
    cairo_set_matrix(c, &em);
    Canvas::Impl::appendPath(c, e.path);
    cairo_set_fill_rule(c,
                        e.path.fillType == PathFillType::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_set_antialias(c, e.aa ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_clip(c);
  }
  cairo_set_matrix(c, &cm);
  cairo_set_tolerance(c, tolerance);
  cairo_set_antialias(c, antiAlias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

}  // namespace kept_gradients_detail

using namespace kept_gradients_detail;

long& detail::keptGradientHits() {
  static thread_local long n = 0;
  return n;
}

long& detail::keptGradientMisses() {
  static thread_local long n = 0;
  return n;
}

bool Canvas::Impl::drawKeptGradient(const Paint& p, const Geometry& g) {
  if (!keptShapesEnabled() || !g.shape || recording || layers.empty() || g.kind != Geometry::Kind::fill) return false;
  if (!p.shader || p.color.alpha() != 255 || p.blendMode != BlendMode::srcOver || p.maskFilter || p.imageFilter ||
      (p.colorFilter && !p.colorFilter->isIdentity()))
    return false;
  const State& s = st();
  // The clips in force, oldest first.
  const ClipEntry* chain[16];
  int clips = 0;
  for (const ClipNode* n = s.clips.get(); n; n = n->prev.get()) {
    if (clips == 16 || !rectangular(n->entry.path) || n->entry.m.b != 0 || n->entry.m.c != 0) return false;
    chain[clips++] = &n->entry;
  }
  Layer& layer = top();
  DevRect inner = layer.rect;
  cairo_surface_t* target = layer.surface;
  if (cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32) return false;
  cairo_matrix_t cm;
  cairo_get_matrix(cr(), &cm);
  if (!std::isfinite(cm.xx + cm.yx + cm.xy + cm.yy + cm.x0 + cm.y0)) return false;
  const Path& path = *g.shape;
  if (path.points().empty()) return false;
  const std::optional<DevRect> touched = pixelsCairoTouches(path, cm);
  if (!touched) return false;
  const DevRect box = *touched;
  if (box.empty() || int64_t(box.width()) * box.height() < kMinArea ||
      size_t(box.width()) * size_t(box.height()) * 4 > kMaxFillEntryBytes)
    return false;
  if (!inside(box, layer.rect)) return false;
  // Where a clip's edge cuts the fill, Cairo lays the gradient's colour
  // through the coverage of the shape under the clip, over the pixel: no
  // copy of the fill over clear pixels gives that, so those pixels keep
  // the colour and that coverage apart. Only a radial gradient's opaque
  // colours: a translucent one lays its cut pixels otherwise, and a
  // linear one's colour, painted whole, can differ there by a level.
  inner = inner.intersect(layer.content);
  for (int i = 0; i < clips; ++i)
    if (!keepsWhole(*chain[i], box, inner)) return false;
  if (!inside(box, inner) &&
      (p.shader->kind != Shader::Kind::radial ||
       !std::all_of(p.shader->colors.begin(), p.shader->colors.end(), [](Color c) { return c.alpha() == 255; })))
    return false;
  // A surface Cairo may still take for clear lays its first fill otherwise.
  if (!layer.written) return false;

  GradientKey key;
  if (!fillKeyOf(key, p, g, layer, cm, cairo_get_tolerance(cr()), chain, clips)) return false;
  KeptFills& cache = keptFills();
  const KeptFill* fill = cache.find(key);
  if (fill) {
    ++keptGradientHits();
  } else {
    const size_t hash = GradientKeyHash{}(key);
    if (!seenFills().find(hash)) {
      seenFills().insert(hash, true, 1);
      return false;
    }
    ++keptGradientMisses();
    // The layer's own size and place: every point and every gradient
    // position Cairo and Pixman take is the one the layer's draw takes.
    const int lw = cairo_image_surface_get_width(target), lh = cairo_image_surface_get_height(target);
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(target, &ox, &oy);
    // The layer's own clip and the clips in force, as the layer's context
    // has them, then the draw's transform.
    const double tolerance = cairo_get_tolerance(cr());
    const auto underClips = [&](cairo_t* c) { setUnderClips(c, layer, chain, clips, cm, tolerance, p.antiAlias); };
    std::vector<uint8_t> buffer;
    // What Cairo makes on a clear surface of the layer's: the fill under
    // the clips (fill), the shape's coverage under them (cover), or the
    // gradient painted whole, with no shape and no clip (colour).
    enum class Make { fill, cover, colour };
    auto make = [&](Make what) -> cairo_surface_t* {
      cairo_surface_t* out = nullptr;
      if (what == Make::fill) {
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, lw);
        buffer.assign(size_t(stride) * size_t(lh), 0);
        out = cairo_image_surface_create_for_data(buffer.data(), CAIRO_FORMAT_ARGB32, lw, lh, stride);
      } else {
        out = cairo_image_surface_create(what == Make::cover ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_ARGB32, lw, lh);
      }
      if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(out);
        return nullptr;
      }
      cairo_surface_set_device_offset(out, ox, oy);
      // Drawn over, as the layer is: Cairo lays the fill over its pixels.
      if (what == Make::fill) cairo_surface_mark_dirty(out);
      cairo_t* c = cairo_create(out);
      if (what == Make::colour) {
        cairo_set_matrix(c, &cm);
        setSource(c, p);
        cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
        cairo_paint(c);
      } else {
        underClips(c);
        Paint drawn = p;
        if (what == Make::cover) {
          drawn.shader = nullptr;
          cairo_set_source_rgba(c, 1, 1, 1, 1);
        } else {
          setSource(c, p);
        }
        runGeometry(c, g, drawn, false, 1.0, *this);
      }
      const bool ok = cairo_status(c) == CAIRO_STATUS_SUCCESS;
      cairo_destroy(c);
      cairo_surface_flush(out);
      if (!ok) {
        cairo_surface_destroy(out);
        return nullptr;
      }
      return out;
    };
    cairo_surface_t* clipped = make(Make::fill);
    if (!clipped) return false;
    cairo_surface_t* rows = copyOfBox(clipped, box, layer.rect);
    cairo_surface_destroy(clipped);
    if (!rows) return false;
    KeptFill made(rows);
    if (!inside(box, inner)) {
      cairo_surface_t* cover = make(Make::cover);
      cairo_surface_t* all = make(Make::colour);
      if (!cover || !all) {
        if (cover) cairo_surface_destroy(cover);
        if (all) cairo_surface_destroy(all);
        return false;
      }
      keepCutPixels(made, cover, all, rows, box, inner, layer.rect);
      cairo_surface_destroy(cover);
      cairo_surface_destroy(all);
      cairo_surface_mark_dirty(rows);
    }
    const size_t bytes = size_t(box.width()) * size_t(box.height()) * 4 + made.cuts.size() * sizeof(KeptFill::Cut);
    fill = &cache.insert(key, std::move(made), bytes);
  }
  composite(fill->surface, box, 1, BlendMode::srcOver, 1.0);
  // A cut pixel: its colour through the cut coverage, over it.
  if (!fill->cuts.empty()) layCutPixels(*fill, target, box, layer.rect);
  layer.written = true;
  return true;
}

}  // namespace engine::gfx
