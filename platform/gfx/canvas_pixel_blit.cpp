// Whole-pixel draws written straight into the layer's rows: pixel-art
// images sampled nearest (scaled-up sprites keep their sampled rows), and
// solid rectangles on whole device pixels, both with Cairo's rounding.
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/runtime/lru_cache.h"
#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/detail/image_data.h"
#include "platform/gfx/detail/pixels.h"
#include "platform/gfx/detail/solid_runs.h"
#include "platform/gfx/detail/transformed_image_switch.h"

namespace engine::gfx {

using namespace detail;

namespace {

// d = s over d for sampled pixels s = srow[col[x]] scaled by `alpha`
// (0..256, as scaleFast), with Cairo's rounding (overRow).
// With `Sampled` the sources are already sampled, s[x] for srow[col[x]]
// (`col` unused): rows that repeat when scaling up are gathered once.
template <bool Sampled = false>
__attribute__((always_inline)) inline void blendRowOver(uint32_t* d, const uint32_t* srow, const int* col, int n,
                                                       uint32_t alpha) {
  const __m128i k16 = _mm_set1_epi16(short(alpha));
  auto at = [&](int x) { return Sampled ? srow[x] : srow[col[x]]; };
  overRow<false>(
      d, n,
      [&](int x) {
        return Sampled ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(srow + x))
                       : _mm_set_epi32(int(at(x + 3)), int(at(x + 2)), int(at(x + 1)), int(at(x)));
      },
      [&](__m128i p) { return alpha != 256 ? scaleQuadFast(p, k16) : p; },
      [&](int x) { return alpha != 256 ? scaleFast(at(x), alpha) : at(x); });
}

// A solid premultiplied colour added over a row with saturation, four
// pixels a step.
void plusRow(uint32_t* row, int n, uint32_t px) {
  const __m128i add = _mm_set1_epi32(int(px));
  int x = 0;
  for (; x + 4 <= n; x += 4) {
    __m128i* at = reinterpret_cast<__m128i*>(row + x);
    _mm_storeu_si128(at, _mm_adds_epu8(_mm_loadu_si128(at), add));
  }
  for (; x < n; ++x) row[x] = plusFast(px, row[x]);
}

// The same eight a step, where the processor has the wide registers.
__attribute__((target("avx2"))) void plusRowWide(uint32_t* row, int n, uint32_t px) {
  const __m256i add = _mm256_set1_epi32(int(px));
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    __m256i* at = reinterpret_cast<__m256i*>(row + x);
    _mm256_storeu_si256(at, _mm256_adds_epu8(_mm256_loadu_si256(at), add));
  }
  _mm256_zeroupper();  // the tail call leaves the upper halves dirty otherwise
  plusRow(row + x, n - x, px);
}

// Whether each column samples the source pixel after the one before.
bool sideBySideColumns(const std::vector<int>& cols) {
  for (size_t i = 1; i < cols.size(); ++i)
    if (cols[i] != cols[i - 1] + 1) return false;
  return true;
}

// Columns of a draw scaled up (or one to one) left to right: each the one
// before or the next, so any eight side by side lie within eight source
// pixels.
bool upscaledColumns(const std::vector<int>& cols) {
  for (size_t i = 1; i < cols.size(); ++i)
    if (unsigned(cols[i] - cols[i - 1]) > 1u) return false;
  return true;
}

// d[x] = srow[col[x]] for x < n, upscaled columns eight a step: one load of
// the eight source pixels they lie in, shuffled into place. `width` is the
// source row's: no load reads past it.
__attribute__((target("avx2"))) void gatherUpscaledWide(uint32_t* d, const uint32_t* srow, const int* col, int n,
                                                        int width) {
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    const int base = col[x];
    if (base + 8 > width) break;
    const __m256i at =
        _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(col + x)), _mm256_set1_epi32(base));
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(srow + base));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), _mm256_permutevar8x32_epi32(px, at));
  }
  for (; x < n; ++x) d[x] = srow[col[x]];
}

// The source pixel a destination pixel centre takes: `offset` is the centre's
// distance from the destination's edge, `k` source pixels per device pixel.
// A centre on a source pixel boundary takes the pixel after it, as exact
// arithmetic does; without the nudge, rounding in the mapped edges made one
// draw take the pixel before it and the same draw shifted elsewhere (a kept
// raster, a layer) the one after, a column apart.
// It runs for every column and row of a draw: clamped first, the floor of a
// place at or past `lo` (never negative) is its truncation, which spares
// the floor's rounding sequence and gives the same index.
inline int nearestSource(double start, double offset, double k, int lo, int hi, double nudge = 1e-9) {
  const double v = start + offset * k + nudge;
  if (!(v >= double(lo))) return lo;
  if (v >= double(hi - 1)) return hi - 1;
  return int(v);
}

// How a source pixel blends over (no paint alpha): replacing what is below,
// leaving it, or mixing with it.
struct BlendRun {
  enum class Kind : uint8_t { opaque, clear, mixed };
  int x0, x1;  // destination columns [x0, x1)
  Kind kind;
};
inline BlendRun::Kind blendKindOf(uint32_t p) {
  const uint32_t a = p >> 24;
  return a == 255 ? BlendRun::Kind::opaque : a == 0 ? BlendRun::Kind::clear : BlendRun::Kind::mixed;
}

// A pixel-art image scaled up from whole device pixels, sampled once: each
// distinct source row's pixels at the destination's width, and its runs. A
// sprite drawn frame after frame at one size (wings, body sheets) is then
// copied and skipped in runs; only mixed pixels blend. Sampling from a whole
// pixel depends on the offset from the destination's corner alone, so the
// pixels are exactly those the per-draw sampling takes, wherever it is drawn.
struct ScaledKey {
  uint64_t image, generation;
  double sl, st, sr, sb, kx, ky;
  int w, h;
  bool operator==(const ScaledKey&) const = default;
};
struct ScaledKeyHash {
  size_t operator()(const ScaledKey& k) const {
    uint64_t h = k.image * 0x9E3779B97F4A7C15ull ^ k.generation;
    for (double v : {k.sl, k.st, k.sr, k.sb, k.kx, k.ky}) {
      uint64_t b;
      std::memcpy(&b, &v, 8);
      h = (h ^ b) * 0x100000001B3ull;
    }
    for (int v : {k.w, k.h}) h = (h ^ uint64_t(uint32_t(v))) * 0x100000001B3ull;
    return size_t(h ^ (h >> 29));
  }
};
struct ScaledSprite {
  // Rows with holes (more than one visible run) are where the per-draw loop
  // loses time; sprites with few of them draw as fast without the kept rows.
  bool worthwhile = false;
  std::vector<int> rowOf;      // per destination row: its distinct row
  std::vector<uint32_t> rows;  // per distinct row, w sampled pixels
  std::vector<int> runStart;   // per distinct row, its first run; one more at the end
  std::vector<BlendRun> runs;  // destination columns from the corner
  size_t bytes() const { return rows.size() * 4 + runs.size() * sizeof(BlendRun) + rowOf.size() * 8; }
};

class ScaledSpriteCache {
 public:
  // The sprite for `k`, built on its second request; null until then. Draws
  // seen once are only noted in a small table, without allocating: images
  // redrawn every frame (glow overlays, light layers) never get this far.
  const ScaledSprite* get(const ScaledKey& k, const uint32_t* sp, int ss, int ix0, int ix1, int iy0, int iy1) {
    if (const ScaledSprite* kept = _kept.find(k)) return kept;
    const size_t h = ScaledKeyHash()(k);
    size_t& seen = _seen[h % _seen.size()];
    if (seen != h) {
      seen = h;
      return nullptr;
    }
    ScaledSprite s;
    build(s, k, sp, ss, ix0, ix1, iy0, iy1);
    const size_t bytes = s.bytes();
    return &_kept.insert(k, std::move(s), bytes);
  }

 private:
  static constexpr size_t kMaxBytes = 16u << 20, kMaxEntries = 4096;
  std::array<size_t, 1024> _seen{};
  static void build(ScaledSprite& s, const ScaledKey& k, const uint32_t* sp, int ss, int ix0, int ix1, int iy0,
                    int iy1) {
    std::vector<int> cols(size_t(k.w));
    // As the per-draw sampling, with the destination's corner on a whole pixel.
    for (int u = 0; u < k.w; ++u) cols[size_t(u)] = nearestSource(k.sl, u + 0.5, k.kx, ix0, ix1);
    int lastSy = -1, distinct = 0, holed = 0;
    s.rowOf.resize(size_t(k.h));
    for (int v = 0; v < k.h; ++v) {
      const int sy = nearestSource(k.st, v + 0.5, k.ky, iy0, iy1);
      if (sy != lastSy) {
        lastSy = sy;
        const uint32_t* srow = sp + size_t(sy) * ss;
        const size_t at = s.rows.size();
        s.rows.resize(at + size_t(k.w));
        for (int u = 0; u < k.w; ++u) s.rows[at + size_t(u)] = srow[cols[size_t(u)]];
        s.runStart.push_back(int(s.runs.size()));
        const uint32_t* row = &s.rows[at];
        const size_t first = s.runs.size();
        ++distinct;
        int lo = k.w, hi = 0;
        for (int u = 0; u < k.w;) {
          const BlendRun::Kind kind = blendKindOf(row[u]);
          int e = u + 1;
          while (e < k.w && blendKindOf(row[e]) == kind) ++e;
          if (kind != BlendRun::Kind::clear) {
            s.runs.push_back({u, e, kind});
            lo = std::min(lo, u);
            hi = e;
          }
          u = e;
        }
        holed += s.runs.size() - first > 1;
        // Many short runs cost more in calls than they save: one blend over
        // the visible span does the same (opaque pixels replace, clear leave).
        if ((s.runs.size() - first) * 4 > size_t(std::max(hi - lo, 0))) {
          s.runs.resize(first);
          s.runs.push_back({lo, hi, BlendRun::Kind::mixed});
        }
      }
      s.rowOf[size_t(v)] = int(s.runStart.size()) - 1;
    }
    s.runStart.push_back(int(s.runs.size()));
    s.worthwhile = holed * 4 >= distinct && holed > 0;
  }
  engine::LruCache<ScaledKey, ScaledSprite, ScaledKeyHash> _kept{kMaxBytes, kMaxEntries};
};

ScaledSpriteCache& scaledSpriteCache() {
  // Per thread, as the blit's scratch rows: canvases may draw on several.
  static thread_local ScaledSpriteCache c;
  return c;
}

}  // namespace

namespace {

struct ScaledBlit {
  const ScaledSprite* s;
  int dl, dt, w;
  bool wide;
};

// The kept sampled rows of a scaled sprite, laid by their runs.
void layScaledSprite(const ScaledBlit* c, const PixelView& v, const DevRect& r) {
  const int u0 = r.x0 - c->dl, u1 = r.x1 - c->dl;
  for (int y = r.y0; y < r.y1; ++y) {
    const int row = c->s->rowOf[size_t(y - c->dt)];
    const uint32_t* sampled = &c->s->rows[size_t(row) * size_t(c->w)];
    uint32_t* drow = v.row(y, c->dl);
    for (int k = c->s->runStart[size_t(row)]; k < c->s->runStart[size_t(row) + 1]; ++k) {
      const BlendRun& run = c->s->runs[size_t(k)];
      const int a = std::max(run.x0, u0), b = std::min(run.x1, u1);
      if (a >= b) continue;
      if (run.kind == BlendRun::Kind::opaque) std::memcpy(drow + a, sampled + a, size_t(b - a) * 4);
      else if (c->wide) overRowWide(drow + a, sampled + a, b - a);
      else blendRowOver<true>(drow + a, sampled + a, nullptr, b - a, 256);
    }
  }
}

struct NearestBlit {
  const uint32_t* sp;
  int ss, iy0, iy1, ax0, ay0;
  uint32_t alpha;
  const int* cols;
  const int* rows;    // per device row of the area: its source row
  uint32_t* sampled;  // null: rows do not repeat
  // One to one: the columns are side by side, and a blended row goes
  // through the wide loop without gathering.
  bool sideBySide;
  // A gathered row at full alpha goes through the wide loop too.
  bool wideSampled;
  // Columns scaled up left to right are gathered eight a step (the source
  // row `width` pixels wide).
  bool wideGather;
  int width;
};

// The source column of each device column of a nearest draw, and the
// source row of each device row. A map chunk is a picture of tiles, each
// its own draw at one scale from whole pixels: the tables hang on the
// source edge, the scale, how far the area starts from the destination's
// edge and its extent alone, so the tiles after the first take the last
// draw's tables (worked out per column and row, with a double's multiply
// each, they were a third of a tile's setup).
struct NearestTables {
  struct Key {
    double start = 0, k = 0;
    int64_t from = 0;
    int n = 0, lo = 0, hi = 0;
    bool mirror = false, whole = false;
    bool operator==(const Key&) const = default;
  };
  // Kept only where the edge sits on a whole pixel: the offsets x + 0.5 -
  // edge are then exact, the same for every draw that starts as far from it.
  static Key keyOf(double start, double k, double edge, int first, int n, int lo, int hi, bool mirror) {
    Key key{start, k, 0, n, lo, hi, mirror, false};
    if (std::abs(edge) < 1e9 && edge == std::floor(edge)) {
      key.from = mirror ? int64_t(edge) - first : int64_t(first) - int64_t(edge);
      key.whole = true;
    }
    return key;
  }
  Key colKey, rowKey;
  std::vector<int> cols, rows;
  bool sideBySide = false, upscaled = false;
};

NearestTables& nearestTables() {
  static thread_local NearestTables t;
  return t;
}

inline void gatherRow(const NearestBlit* c, uint32_t* d, const uint32_t* srow, const int* col, int n) {
  if (c->wideGather) return gatherUpscaledWide(d, srow, col, n, c->width);
  for (int x = 0; x < n; ++x) d[x] = srow[col[x]];
}

// The nearest samples of the source rows over `r`, row by row.
void layNearestRows(const NearestBlit* c, const PixelView& v, const DevRect& r) {
  const int* rowCol = c->cols + (r.x0 - c->ax0);
  const int rowN = r.width();
  // Rows of one source row repeat when scaling up. A source row that is
  // opaque over the columns taken replaces what is below it: it is sampled
  // once and copied to the rows after; a clear one leaves them as they are.
  // Clear pixels at either end of a source row leave the destination as it
  // is, so only the span between its first and last visible pixel is drawn
  // (sprites are mostly margin).
  enum class Kind { mixed, opaque, clear };
  int lastSy = -1;
  Kind kind = Kind::mixed;
  const uint32_t* copyFrom = nullptr;
  bool rowSampled = false;
  int skip = 0, n = rowN;
  for (int y = r.y0; y < r.y1; ++y) {
    const int sy = c->rows[y - c->ay0];
    const uint32_t* srow = c->sp + size_t(sy) * c->ss;
    if (sy != lastSy) {
      lastSy = sy;
      copyFrom = nullptr;
      rowSampled = false;
      // Columns run in source order, or against it when mirrored.
      int first = std::min(rowCol[0], rowCol[rowN - 1]), last = std::max(rowCol[0], rowCol[rowN - 1]);
      // The next source row is a few cache lines of another sheet row,
      // seldom cached: asked for while this one is laid.
      if (sy + 1 < c->iy1) prefetchSpan(srow + c->ss + first, last - first + 1, false);
      while (first <= last && (srow[first] >> 24) == 0) ++first;
      while (last >= first && (srow[last] >> 24) == 0) --last;
      if (first > last) {
        kind = Kind::clear;
      } else {
        uint32_t all = 0xFFFFFFFFu;
        for (int sx = first; sx <= last; ++sx) all &= srow[sx];
        // A paint alpha below one makes nothing opaque.
        kind = ((all >> 24) == 255 && c->alpha == 256) ? Kind::opaque : Kind::mixed;
        // Columns are monotonic: the visible span is one run of them.
        auto outside = [&](int sx) { return sx < first || sx > last; };
        skip = 0;
        while (skip < rowN && outside(rowCol[skip])) ++skip;
        int end = rowN;
        while (end > skip && outside(rowCol[end - 1])) --end;
        n = end - skip;
        // Scaling down can step over every visible pixel of the row.
        if (n <= 0) kind = Kind::clear;
      }
    }
    if (kind == Kind::clear) continue;
    const int* col = rowCol + skip;
    uint32_t* drow = v.row(y, r.x0) + skip;
    if (kind == Kind::opaque) {
      if (copyFrom) {
        std::memcpy(drow, copyFrom, size_t(n) * 4);
      } else {
        gatherRow(c, drow, srow, col, n);
        copyFrom = drow;
      }
      continue;
    }
    if (!c->sampled) {
      if (c->sideBySide) overRowWide(drow, srow + col[0], n);
      else blendRowOver(drow, srow, col, n, c->alpha);
      continue;
    }
    if (!rowSampled) {
      gatherRow(c, c->sampled, srow, col, n);
      rowSampled = true;
    }
    if (c->wideSampled) overRowWide(drow, c->sampled, n);
    else blendRowOver<true>(drow, c->sampled, nullptr, n, c->alpha);
  }
}

}  // namespace

bool& detail::nearestTablesKept() {
  static thread_local bool on = true;
  return on;
}

bool Canvas::Impl::blitImageNearest(const Image& img, const Rect& src, const Rect& dst, const Paint& p) {
  const Matrix& m = st().m;
  if (p.filterQuality != FilterQuality::none || p.antiAlias || p.blendMode != BlendMode::srcOver || p.colorFilter ||
      p.imageFilter || p.maskFilter)
    return false;
  // A figure facing left is its sheet mirrored left to right: the same
  // sampling with the columns taken from the right, in place of the library's
  // draw, which allocates on every call.
  // Only opaque paint: the library blends a mirrored draw's paint alpha with
  // its own rounding.
  const bool mirror = m.b == 0 && m.c == 0 && m.a < 0 && m.d > 0 && p.color.alpha() == 255 &&
                      detail::transformedImagesKept();
  if (!m.isScaleTranslate() && !mirror) return false;
  const int iw = img.width(), ih = img.height();
  const int ix0 = int(std::floor(src.left + 1e-9)), iy0 = int(std::floor(src.top + 1e-9));
  const int ix1 = int(std::ceil(src.right - 1e-9)), iy1 = int(std::ceil(src.bottom - 1e-9));
  if (ix0 < 0 || iy0 < 0 || ix1 > iw || iy1 > ih || ix1 <= ix0 || iy1 <= iy0) return false;
  const Rect d = m.mapRect(dst);
  if (!std::isfinite(d.left + d.top + d.right + d.bottom)) return true;
  // Pixels whose centres fall inside the destination, as an unsmoothed fill does.
  auto first = [](double v) { return int(std::clamp(std::ceil(v - 0.5), -1e8, 1e8)); };
  DevRect area{first(d.left), first(d.top), first(d.right), first(d.bottom)};
  area = area.intersect(st().clip).intersect(top().rect);
  if (area.empty()) return true;  // off screen: nothing to do
  cairo_surface_t* s = surfaceOf(img);
  cairo_surface_flush(s);
  const uint32_t* sp = pixelsOf(s);
  const int ss = strideWordsOf(s);
  const double kx = src.width() / d.width(), ky = src.height() / d.height();
  const uint32_t alpha = alphaToScale(uint32_t(p.color.alpha()));
  // Sprite-sized draws from a whole pixel keep their sampled rows.
  const bool cornerOnPixel = d.left == std::floor(d.left) && d.top == std::floor(d.top) &&
                             std::abs(d.left) < 1e7 && std::abs(d.top) < 1e7;
  const int dl = cornerOnPixel ? int(d.left) : 0, dt = cornerOnPixel ? int(d.top) : 0;
  const int sw = first(d.right) - dl, sh = first(d.bottom) - dt;
  if (!mirror && alpha == 256 && ky < 0.75 && cornerOnPixel && sw <= 1024 && sh <= 1024) {
    const ScaledKey key{img.uniqueId(), img.generation(), src.left, src.top, src.right, src.bottom, kx, ky, sw, sh};
    const ScaledSprite* sprite = scaledSpriteCache().get(key, sp, ss, ix0, ix1, iy0, iy1);
    if (sprite && sprite->worthwhile) {
      const ScaledBlit sc{sprite, dl, dt, key.w, hasWideRegisters()};
      withPixels(area, [c = &sc](const PixelView& v, const DevRect& r) { layScaledSprite(c, v, r); });
      return true;
    }
  }
  // Sampling stays inside the source rect. Mirrored, a column centre on a
  // source pixel boundary takes the pixel before it in the source, as the
  // library's draw does; rows keep the unmirrored rule.
  NearestTables& t = nearestTables();
  const NearestTables::Key colKey =
      NearestTables::keyOf(src.left, kx, mirror ? d.right : d.left, area.x0, area.width(), ix0, ix1, mirror);
  if (!(colKey.whole && t.colKey == colKey && nearestTablesKept())) {
    t.cols.resize(size_t(area.width()));
    for (int x = area.x0; x < area.x1; ++x)
      t.cols[size_t(x - area.x0)] =
          nearestSource(src.left, mirror ? d.right - (x + 0.5) : x + 0.5 - d.left, kx, ix0, ix1, mirror ? -1e-9 : 1e-9);
    t.sideBySide = sideBySideColumns(t.cols);
    t.upscaled = upscaledColumns(t.cols);
    t.colKey = colKey;
  }
  const NearestTables::Key rowKey = NearestTables::keyOf(src.top, ky, d.top, area.y0, area.height(), iy0, iy1, false);
  if (!(rowKey.whole && t.rowKey == rowKey && nearestTablesKept())) {
    t.rows.resize(size_t(area.height()));
    for (int y = area.y0; y < area.y1; ++y)
      t.rows[size_t(y - area.y0)] = nearestSource(src.top, y + 0.5 - d.top, ky, iy0, iy1);
    t.rowKey = rowKey;
  }
  // One pointer of captures keeps the callable in std::function's own
  // storage: a tile blit allocates nothing.
  // Scaling up repeats each source row: a blended one is gathered once.
  static thread_local std::vector<uint32_t> sampled;
  const bool repeats = ky < 0.75;
  if (repeats) sampled.resize(size_t(area.width()));
  const NearestBlit ctx{sp,
                        ss,
                        iy0,
                        iy1,
                        area.x0,
                        area.y0,
                        alpha,
                        t.cols.data(),
                        t.rows.data(),
                        repeats ? sampled.data() : nullptr,
                        alpha == 256 && hasWideRegisters() && t.sideBySide,
                        alpha == 256 && hasWideRegisters(),
                        hasWideRegisters() && t.upscaled,
                        iw};
  withPixels(area, [c = &ctx](const PixelView& v, const DevRect& r) { layNearestRows(c, v, r); });
  return true;
}

bool Canvas::Impl::fillSolidRect(const Rect& rect, const Paint& p) {
  const Matrix& m = st().m;
  const bool plus = p.blendMode == BlendMode::plus;
  if (p.style != PaintingStyle::fill || (p.blendMode != BlendMode::srcOver && !plus) || p.shader || p.colorFilter ||
      p.imageFilter || p.maskFilter || !(st().clipSimple || st().region))
    return false;
  // Scale and translate, mirrored or not: a mirror covers the same pixels.
  if (m.b != 0 || m.c != 0 || m.a == 0 || m.d == 0) return false;
  const Rect d = m.mapRect(rect);
  if (!std::isfinite(d.left + d.top + d.right + d.bottom)) return false;
  // Edges on whole pixels cover them fully, smoothed or not.
  auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
  if (!(whole(d.left) && whole(d.top) && whole(d.right) && whole(d.bottom))) return false;
  if (layers.back().skip || st().clip.empty()) return true;
  auto edge = [](double v) { return int(std::clamp(std::round(v), -1e8, 1e8)); };
  DevRect area{edge(d.left), edge(d.top), edge(d.right), edge(d.bottom)};
  area = area.intersect(st().clip).intersect(top().rect);
  if (area.empty()) return true;
  if (plus) {
    // Additive dots (sparkles, glints): a saturating add of the colour.
    const uint32_t px = cairoPremultiplied(p.color);
    if (px == 0) return true;
    // Flashes add over the whole view: eight or four pixels a step, the
    // same saturating sums.
    const bool wide = hasWideRegisters();
    withPixels(area, [px, wide](const PixelView& v, const DevRect& r) {
      for (int y = r.y0; y < r.y1; ++y) {
        if (wide) plusRowWide(v.row(y, r.x0), r.width(), px);
        else plusRow(v.row(y, r.x0), r.width(), px);
      }
    });
    return true;
  }
  if (p.color.alpha() == 255) {
    const uint32_t px = p.color.value;  // opaque: premultiplied as it is
    withPixels(area, [px](const PixelView& v, const DevRect& r) {
      for (int y = r.y0; y < r.y1; ++y) std::fill_n(v.row(y, r.x0), r.width(), px);
    });
    return true;
  }
  // A translucent fill (veils and shading bands over map tiles, a modal's
  // backdrop over the whole screen) blends in place with Cairo's rounding:
  // no path, no pattern, no allocation.
  const uint32_t px = cairoPremultiplied(p.color);
  if (px >> 24 == 0) return true;  // a clear source leaves every pixel
  withPixels(area, [px](const PixelView& v, const DevRect& r) {
    for (int y = r.y0; y < r.y1; ++y) solidRun(v.row(y, r.x0), r.width(), px, 255, false);
  });
  return true;
}

}  // namespace engine::gfx
