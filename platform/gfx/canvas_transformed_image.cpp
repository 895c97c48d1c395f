// Images drawn under a turn or a mirror (a held weapon, a figure facing
// left): the general path resamples them through the drawing library on every
// draw. The same image pixels under the very same transform onto the same
// layer come out the same, so the second time such a draw is seen its device
// pixels are kept, and from then on it is copied in runs. Also images added
// (plus) one to one on whole pixels, which the library composites per call.
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/detail/image_data.h"
#include "platform/gfx/detail/pixels.h"
#include "platform/gfx/detail/transformed_image_switch.h"
#include "platform/gfx/image_pixels.h"
#include "platform/runtime/lru_cache.h"

namespace engine::gfx {

namespace {

// The draw up to whole device pixels of translation: the image and its
// pixels' generation, source and destination rects, the linear part of the
// transform and the fractions of its translation, bit for bit.
struct TurnedKey {
  uint64_t image = 0, generation = 0;
  std::array<uint64_t, 14> exact{};
  std::array<int, 4> layer{};  // the device rect of the layer drawn into
  bool operator==(const TurnedKey&) const = default;
};
struct TurnedKeyHash {
  size_t operator()(const TurnedKey& k) const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(k.image);
    mix(k.generation);
    for (int v : k.layer) mix(uint64_t(uint32_t(v)));
    for (uint64_t v : k.exact) mix(v);
    return size_t(h ^ (h >> 31));
  }
};

struct TurnedRun {
  int x0 = 0, x1 = 0;
  bool opaque = false;
};
struct TurnedImage {
  DevRect box;  // device pixels, from the whole part of the translation
  std::vector<uint32_t> pixels;  // premultiplied, box-sized
  std::vector<TurnedRun> runs;   // visible spans, row by row
  std::vector<int> runStart;     // per row, into runs; one past the end too
  size_t bytes = 0;
};

// Least recently used goes once the bytes pass the bound; per thread, as the
// canvases are. Keys seen once are noted by their hash in a fixed table: a
// draw that moves by a fraction every frame (a walking figure) never pays for
// a copy it would not use again, nor for the note. Two keys sharing a slot at
// worst keep a copy one sight early; a copy is found by its whole key.
class TurnedImageCache {
 public:
  static constexpr size_t kMaxBytes = size_t(8) << 20;
  static constexpr size_t kSeenSlots = 1024;

  const TurnedImage* find(const TurnedKey& k) { return _kept.find(k); }
  // True the first time a key is seen.
  bool firstSight(const TurnedKey& k) {
    const size_t h = TurnedKeyHash()(k) | 1;  // 0 marks an empty slot
    size_t& slot = _seen[h % kSeenSlots];
    if (slot == h) return false;
    slot = h;
    return true;
  }
  // Keeps `e` under `k`, which find has just missed.
  const TurnedImage& add(const TurnedKey& k, TurnedImage e) {
    _seen[(TurnedKeyHash()(k) | 1) % kSeenSlots] = 0;
    const size_t bytes = e.bytes;
    return _kept.insert(k, std::move(e), bytes);
  }
  void clear() {
    _kept.clear();
    _seen.fill(0);
  }
  size_t size() const { return _kept.size(); }

 private:
  LruCache<TurnedKey, TurnedImage, TurnedKeyHash> _kept{kMaxBytes};
  std::array<size_t, kSeenSlots> _seen{};
};

TurnedImageCache& turnedImageCache() {
  static thread_local TurnedImageCache c;
  return c;
}

// A surface as large as the layer and placed as it is, kept for the next miss.
cairo_surface_t* turnedScratch(const DevRect& rect) {
  struct Held {
    cairo_surface_t* s = nullptr;
    ~Held() {
      if (s) cairo_surface_destroy(s);
    }
  };
  static thread_local Held held;
  if (held.s && (cairo_image_surface_get_width(held.s) != rect.width() ||
                 cairo_image_surface_get_height(held.s) != rect.height())) {
    cairo_surface_destroy(held.s);
    held.s = nullptr;
  }
  if (!held.s) {
    held.s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, rect.width(), rect.height());
    if (cairo_surface_status(held.s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(held.s);
      held.s = nullptr;
      return nullptr;
    }
  }
  cairo_surface_set_device_offset(held.s, -rect.x0, -rect.y0);
  return held.s;
}

bool& turnedBuilding() {
  static thread_local bool b = false;
  return b;
}

void findRuns(TurnedImage& t) {
  const int w = t.box.width(), h = t.box.height();
  t.runStart.assign(size_t(h) + 1, 0);
  for (int y = 0; y < h; ++y) {
    t.runStart[size_t(y)] = int(t.runs.size());
    const uint32_t* row = &t.pixels[size_t(y) * size_t(w)];
    int x = 0;
    while (x < w) {
      const uint32_t a = row[x] >> 24;
      if (a == 0) {
        ++x;
        continue;
      }
      const bool opaque = a == 255;
      int e = x + 1;
      while (e < w && (row[e] >> 24) != 0 && ((row[e] >> 24) == 255) == opaque) ++e;
      t.runs.push_back({x, e, opaque});
      x = e;
    }
  }
  t.runStart[size_t(h)] = int(t.runs.size());
}

}  // namespace

bool& detail::transformedImagesKept() {
  static thread_local bool on = true;
  return on;
}

size_t detail::keptTransformedImages() { return turnedImageCache().size(); }
void detail::clearKeptTransformedImages() { turnedImageCache().clear(); }

bool Canvas::Impl::blitTransformedImage(const Image& img, const Rect& src, const Rect& dst, const Paint& p,
                                        Canvas& canvas) {
  if (recording || layers.empty() || turnedBuilding() || !detail::transformedImagesKept()) return false;
  const Matrix& m = st().m;
  if (m.isScaleTranslate() || p.blendMode != BlendMode::srcOver || p.color.alpha() != 255 || p.colorFilter ||
      p.imageFilter || p.maskFilter || p.antiAlias || p.filterQuality != FilterQuality::none)
    return false;
  // A shaped clip blends its edge with the draw: the general path's rounding
  // of that is its own.
  if (!st().clipSimple && !st().region) return false;
  if (!std::isfinite(m.a + m.b + m.c + m.d + m.e + m.f) || std::abs(m.e) > 1e7 || std::abs(m.f) > 1e7 ||
      !(std::abs(m.determinant()) > 1e-12))
    return false;
  Layer& l = top();
  const DevRect box = DevRect::roundOut(m.mapRect(dst)).inflate(1).intersect(l.rect);
  if (box.empty()) return true;
  if (box.width() > 512 || box.height() > 512) return false;

  TurnedKey key{img.uniqueId(), img.generation(), {}, {l.rect.x0, l.rect.y0, l.rect.x1, l.rect.y1}};
  const double exact[14] = {src.left, src.top, src.right, src.bottom, dst.left, dst.top, dst.right,
                            dst.bottom, m.a,   m.b,     m.c,       m.d,        m.e,      m.f};
  for (size_t i = 0; i < 14; ++i) key.exact[i] = std::bit_cast<uint64_t>(exact[i]);

  TurnedImageCache& cache = turnedImageCache();
  using detail::pixelsOf;
  using detail::strideWordsOf;
  const TurnedImage* t = cache.find(key);
  if (!t) {
    if (cache.firstSight(key)) return false;
    // The same draw through the general path, onto clear pixels of a surface
    // placed as the layer is: the library's sampling depends on where the
    // surface sits, so only this makes the very same pixels.
    cairo_surface_t* scratch = turnedScratch(l.rect);
    if (!scratch) return false;
    uint32_t* px = pixelsOf(scratch);
    const int stride = strideWordsOf(scratch);
    for (int y = box.y0; y < box.y1; ++y)
      std::memset(px + size_t(y - l.rect.y0) * stride + (box.x0 - l.rect.x0), 0, size_t(box.width()) * 4);
    cairo_surface_mark_dirty(scratch);
    cairo_t* c = cairo_create(scratch);
    cairo_matrix_t cm;
    cairo_get_matrix(l.cr, &cm);
    cairo_set_matrix(c, &cm);
    std::swap(l.cr, c);
    std::swap(l.surface, scratch);
    turnedBuilding() = true;
    canvas.drawImageRect(img, src, dst, p);
    turnedBuilding() = false;
    std::swap(l.surface, scratch);
    std::swap(l.cr, c);
    cairo_destroy(c);
    cairo_surface_flush(scratch);
    TurnedImage made;
    made.box = box;
    made.pixels.resize(size_t(box.width()) * size_t(box.height()));
    for (int y = box.y0; y < box.y1; ++y)
      std::memcpy(&made.pixels[size_t(y - box.y0) * size_t(box.width())],
                  px + size_t(y - l.rect.y0) * stride + (box.x0 - l.rect.x0), size_t(box.width()) * 4);
    findRuns(made);
    made.bytes = made.pixels.size() * 4 + made.runs.size() * sizeof(TurnedRun) + made.runStart.size() * 4 + 256;
    t = &cache.add(key, std::move(made));
  }
  const int ox = t->box.x0, oy = t->box.y0;
  const DevRect at = t->box;
  if (at.intersect(st().clip).empty()) return true;
  struct Ctx {
    const TurnedImage* t;
    int ox, oy;
  } ctx{t, ox, oy};
  withPixels(at, [c = &ctx](const PixelView& v, const DevRect& r) {
    const int w = c->t->box.width();
    const int u0 = r.x0 - c->ox, u1 = r.x1 - c->ox;
    for (int y = r.y0; y < r.y1; ++y) {
      const int row = y - c->oy;
      const uint32_t* s = &c->t->pixels[size_t(row) * size_t(w)];
      uint32_t* d = v.row(y, c->ox);
      for (int k = c->t->runStart[size_t(row)]; k < c->t->runStart[size_t(row) + 1]; ++k) {
        const TurnedRun& run = c->t->runs[size_t(k)];
        const int a = std::max(run.x0, u0), b = std::min(run.x1, u1);
        if (a >= b) continue;
        if (run.opaque) {
          std::memcpy(d + a, s + a, size_t(b - a) * 4);
        } else {
          for (int x = a; x < b; ++x) d[x] = detail::srcOverPixel(s[x], d[x]);
        }
      }
    }
  });
  return true;
}

bool Canvas::Impl::blitImageAdded(const Image& img, const Rect& src, const Rect& dst, const Paint& p) {
  if (recording || layers.empty() || !detail::transformedImagesKept()) return false;
  const Matrix& m = st().m;
  if (p.blendMode != BlendMode::plus || p.color.alpha() != 255 || p.colorFilter || p.imageFilter || p.maskFilter ||
      p.antiAlias || p.filterQuality != FilterQuality::none || !st().clipSimple)
    return false;
  // Whole pixels onto whole pixels, one to one: no sampling, no cover.
  auto whole = [](double v) { return v == std::floor(v) && std::abs(v) < 1e7; };
  if (m.a != 1 || m.b != 0 || m.c != 0 || m.d != 1 || !whole(m.e) || !whole(m.f)) return false;
  if (!whole(src.left) || !whole(src.top) || !whole(dst.left) || !whole(dst.top) ||
      src.width() != dst.width() || src.height() != dst.height() || !whole(src.width()) || !whole(src.height()))
    return false;
  if (src.left < 0 || src.top < 0 || src.right > img.width() || src.bottom > img.height()) return false;
  const int ox = int(m.e + dst.left), oy = int(m.f + dst.top);
  const DevRect at{ox, oy, ox + int(src.width()), oy + int(src.height())};
  if (at.intersect(st().clip).intersect(top().rect).empty()) return true;
  cairo_surface_t* s = detail::surfaceOf(img);
  cairo_surface_flush(s);
  struct Ctx {
    const uint32_t* px;
    int stride, sx, sy, ox, oy;
  } ctx{detail::pixelsOf(s), detail::strideWordsOf(s), int(src.left), int(src.top), ox, oy};
  withPixels(at, [c = &ctx](const PixelView& v, const DevRect& r) {
    for (int y = r.y0; y < r.y1; ++y) {
      const uint32_t* from = c->px + size_t(y - c->oy + c->sy) * size_t(c->stride) + (r.x0 - c->ox + c->sx);
      uint32_t* to = v.row(y, r.x0);
      const int n = r.width();
      int x = 0;
      // Saturating adds, as the library adds; clear stretches leave the pixels.
      for (; x + 4 <= n; x += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) == 0xFFFF) continue;
        __m128i* d = reinterpret_cast<__m128i*>(to + x);
        _mm_storeu_si128(d, _mm_adds_epu8(a, _mm_loadu_si128(d)));
      }
      for (; x < n; ++x)
        if (from[x]) to[x] = detail::plusPixel(from[x], to[x]);
    }
  });
  return true;
}

}  // namespace engine::gfx
