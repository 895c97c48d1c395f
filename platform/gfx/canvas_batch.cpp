// Batched atlas sprites. Axis-aligned sprites are blitted from cached
// pre-scaled copies at whole-pixel positions with our own premultiplied
// loops; turned ones are sampled straight from the atlas
// (canvas_turned_sprites.cpp). Vertex meshes are canvas_vertices.cpp, the
// row kernels sprite_rows.cpp.
#include <cmath>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/runtime/lru_cache.h"
#include "platform/gfx/detail/canvas_digest.h"
#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/detail/image_data.h"
#include "platform/gfx/detail/pixels.h"
#include "platform/gfx/detail/sprite_rows.h"
#include "platform/gfx/detail/transformed_image_switch.h"
#include "platform/gfx/detail/turned_sprites.h"

namespace engine::gfx {

using namespace detail;

namespace {

struct SpriteKey {
  uint64_t image, generation;
  int sx, sy, sw, sh, dw, dh;
  bool smooth;
  bool operator==(const SpriteKey&) const = default;
};

struct SpriteKeyHash {
  size_t operator()(const SpriteKey& k) const {
    uint64_t h = k.image * 0x9E3779B97F4A7C15ull ^ k.generation;
    for (int v : {k.sx, k.sy, k.sw, k.sh, k.dw, k.dh, int(k.smooth)})
      h = (h ^ uint64_t(uint32_t(v))) * 0x100000001B3ull;
    return size_t(h);
  }
};

// The columns of one row of a kept cell that hold anything, in at most two
// runs [x0, x1) and [x2, x3) (a ring's hollow middle between them); a clear
// row is all zeros.
struct RowInk {
  uint16_t x0, x1, x2, x3;
};

// Pre-scaled sprite cells, least recently used first out, bounded in bytes.
class SpriteCache {
 public:
  struct Cell {
    std::unique_ptr<uint32_t[]> pixels;  // dw x dh, rows side by side
    size_t count = 0;
    // Every row's inked runs: a soft cell's corners and a ring's middle are
    // clear, and a modulated or uncoloured pass leaves the layer there as
    // it is, so the rows walk only these.
    std::unique_ptr<RowInk[]> ink;
    // A white cell (every pixel white at some alpha, as the glows' cells
    // are) also keeps its alphas, a byte a pixel: the added glows read
    // these, a quarter of the words, where the large cells' rows come from
    // far caches. None for other cells.
    std::unique_ptr<uint8_t[]> alphas;
    bool isWhite() const { return alphas != nullptr; }
  };
  // A cell is surveyed when it is asked for again: a swelling glow's cell,
  // scaled anew each step, is drawn once and never walked for its ink.
  // A draw that tints by whether the cell is white has it surveyed at once
  // (`asksWhite`): the tint of a white cell is not the general one.
  const Cell& get(const SpriteKey& k, cairo_surface_t* src, bool asksWhite) {
    if (Cell* kept = _kept.find(k)) {
      if (!kept->ink) survey(*kept, k.dw, k.dh);
      return *kept;
    }
    Cell cell;
    cell.pixels = scale(k, src);
    cell.count = size_t(k.dw) * size_t(k.dh);
    if (asksWhite) survey(cell, k.dw, k.dh);
    return _kept.insert(k, std::move(cell), bytesOf(k));
  }
  // A cell's bytes, with the alphas and runs a survey keeps. The cells a
  // draw has asked for since it began stay kept while their bytes together
  // stay within kMaxBytes: only the least recently used go.
  static size_t bytesOf(const SpriteKey& k) { return size_t(k.dw) * size_t(k.dh) * 5 + size_t(k.dh) * sizeof(RowInk); }
  static constexpr size_t kMaxBytes = 32u << 20;
  void clear() { _kept.clear(); }

 private:
  engine::LruCache<SpriteKey, Cell, SpriteKeyHash> _kept{kMaxBytes};
  // Scaled straight into the cell's own pixels, left unset first: the paint
  // replaces every one of them (a glow that swells comes at a new size each
  // step, so this runs every frame for the fields and blasts, and clearing
  // a surface and copying it out were two of its three passes).
  static std::unique_ptr<uint32_t[]> scale(const SpriteKey& k, cairo_surface_t* src) {
    std::unique_ptr<uint32_t[]> out(new uint32_t[size_t(k.dw) * size_t(k.dh)]);
    cairo_surface_t* dst = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(out.get()),
                                                               CAIRO_FORMAT_ARGB32, k.dw, k.dh, k.dw * 4);
    cairo_surface_t* sub = cairo_surface_create_for_rectangle(src, k.sx, k.sy, k.sw, k.sh);
    cairo_t* c = cairo_create(dst);
    cairo_scale(c, double(k.dw) / k.sw, double(k.dh) / k.sh);
    cairo_set_source_surface(c, sub, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(c), k.smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(cairo_get_source(c), CAIRO_EXTEND_PAD);
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    cairo_paint(c);
    cairo_destroy(c);
    cairo_surface_destroy(sub);
    cairo_surface_flush(dst);
    cairo_surface_destroy(dst);
    return out;
  }
  // One walk of a kept cell for its rows' inked runs, whether it is white
  // and, if so, its alphas. A row's ink is split round a clear run through
  // its middle of at least a wide step (a ring's hollow).
  static void survey(Cell& cell, int w, int h) {
    cell.ink.reset(new RowInk[size_t(h)]);
    std::unique_ptr<uint8_t[]> alphas(new uint8_t[cell.count]);
    bool white = true;
    for (int y = 0; y < h; ++y) {
      const uint32_t* row = cell.pixels.get() + size_t(y) * size_t(w);
      uint8_t* a = alphas.get() + size_t(y) * size_t(w);
      const auto [first, last] = inkedSpan(row, w);
      if (first >= last) {
        cell.ink[size_t(y)] = {0, 0, 0, 0};
        std::memset(a, 0, size_t(w));
        continue;
      }
      if (white) white = whiteAlphas(row, a, w);
      int gap0 = w / 2, gap1 = w / 2;
      while (gap0 > first && row[gap0 - 1] == 0) --gap0;
      while (gap1 < last && row[gap1] == 0) ++gap1;
      const bool split = gap1 - gap0 >= 16;
      cell.ink[size_t(y)] = {uint16_t(first), uint16_t(split ? gap0 : last), uint16_t(split ? gap1 : last),
                             uint16_t(last)};
    }
    if (white) cell.alphas = std::move(alphas);
  }
};

SpriteCache& spriteCache() {
  static SpriteCache c;
  return c;
}

}  // namespace

void Canvas::dropKeptSprites() { spriteCache().clear(); }

namespace {

struct PlusOp {
  uint32_t operator()(uint32_t s, uint32_t d) const { return plusFast(s, d); }
};
struct SrcOverOp {
  uint32_t operator()(uint32_t s, uint32_t d) const { return srcOverFast(s, d); }
};
struct MultiplyOp {
  uint32_t operator()(uint32_t s, uint32_t d) const { return multiplyPixel(s, d); }
};
struct AnyOp {
  BlendMode mode;
  uint32_t operator()(uint32_t s, uint32_t d) const { return blendPixel(mode, s, d); }
};

// One row of a sprite. `color` already carries the paint's alpha.
template <class Blend>
void blitRow(uint32_t* d, const uint32_t* s, int n, uint32_t color, BlendMode colorMode, bool hasColor, bool white,
             uint32_t alpha, Blend blend) {
  if (hasColor && colorMode == BlendMode::modulate && white) {
    // colour x white sprite = the colour scaled by the sprite's alpha
    for (int x = 0; x < n; ++x) {
      uint32_t a = s[x] >> 24;
      if (a == 0) continue;
      d[x] = blend(scaleFast(color, alphaToScale(a)), d[x]);
    }
    return;
  }
  const uint32_t k = alphaToScale(alpha);
  for (int x = 0; x < n; ++x) {
    uint32_t px = s[x];
    if (hasColor) px = colorMode == BlendMode::modulate ? modulatePixel(color, px) : blendPixel(colorMode, color, px);
    else px = scaleFast(px, k);
    if (px == 0) continue;
    d[x] = blend(px, d[x]);
  }
}

struct FastSprite {
  int x0, y0;
  SpriteKey key;
  uint32_t color;
};

// One run of a sprite's row through the kernel its pass and colour take.
struct SpriteRowBlit {
  BlendMode pass, colorMode;
  bool hasColor, white, grey, wide, wider;
  uint32_t color, alpha;
  // Whether a white cell's rows are added from its alphas sixteen a step,
  // modulated by addedBy().
  bool addsAlphasWider() const {
    return pass == BlendMode::plus && (!hasColor || colorMode == BlendMode::modulate) && wider;
  }
  uint32_t addedBy() const { return hasColor ? color : pack(alpha, alpha, alpha, alpha); }
  void operator()(uint32_t* d, const uint32_t* sp, const uint8_t* ap, int n) const {
    switch (pass) {
      case BlendMode::plus:
        if (!hasColor || colorMode == BlendMode::modulate) {
          const uint32_t by = addedBy();
          if (ap && wider) modulatePlusAlphaRowWider(d, ap, n, by);
          else if (ap && wide) modulatePlusAlphaRowWide(d, ap, n, by);
          else if (wide) modulatePlusRowWide(d, sp, n, by);
          else modulatePlusRow(d, sp, n, by);
        } else {
          blitRow(d, sp, n, color, colorMode, hasColor, white, alpha, PlusOp{});
        }
        break;
      case BlendMode::srcOver:
        // No colour, or a grey one modulating (white at some alpha: a
        // sprite faded on its own), is the sprite times one level over.
        if (!hasColor || (colorMode == BlendMode::modulate && grey)) {
          const uint32_t level = hasColor ? chA(color) : alpha;
          if (wide) overRowAlphaWide(d, sp, n, level);
          else overRowAlpha(d, sp, n, level);
        } else if (colorMode == BlendMode::modulate) {
          if (wide) tintedSpriteRowWide(pass, d, sp, n, color, white);
          else tintedSpriteRow(pass, d, sp, n, color, white);
        } else {
          blitRow(d, sp, n, color, colorMode, hasColor, white, alpha, SrcOverOp{});
        }
        break;
      case BlendMode::dstOut:
        // Light cut out of a dark layer by tinted sprites.
        if (hasColor && colorMode == BlendMode::modulate) {
          if (wide) tintedSpriteRowWide(pass, d, sp, n, color, white);
          else tintedSpriteRow(pass, d, sp, n, color, white);
        } else {
          blitRow(d, sp, n, color, colorMode, hasColor, white, alpha, AnyOp{pass});
        }
        break;
      case BlendMode::multiply:
        // The dark glows: tinted sprites multiplied in.
        if (hasColor && colorMode == BlendMode::modulate) {
          // Rows shorter than a wide step gain nothing from the alphas.
          if (ap && wider && n >= 16) multipliedAlphaRowWider(d, ap, sp, n, color);
          else if (wide) multipliedSpriteRowWide(d, sp, n, color, white);
          else multipliedSpriteRow(d, sp, n, color, white);
        } else {
          blitRow(d, sp, n, color, colorMode, hasColor, white, alpha, MultiplyOp{});
        }
        break;
      default: blitRow(d, sp, n, color, colorMode, hasColor, white, alpha, AnyOp{pass});
    }
  }
};

}  // namespace

bool& detail::spriteInkKept() {
  static thread_local bool kept = true;
  return kept;
}

namespace {

// What every sprite of one blitted run is drawn with.
struct SpriteRun {
  const std::vector<FastSprite>* run;
  cairo_surface_t* src;
  const uint32_t* atlasPixels;
  size_t atlasStride;
  bool hasColor;
  BlendMode colorMode, pass;
  uint32_t alpha;
};

// A sprite of the run within the part drawn, its cell and kernel found.
struct PlacedSprite {
  int x0, y0, dw;
  DevRect sr;  // what is drawn of it
  const SpriteCache::Cell* kept;
  const uint32_t* pixels;
  size_t stride;
  const RowInk* ink;
  const uint8_t* alphas;
  SpriteRowBlit rowBlit;
};

constexpr int kInkedRunsFrom = 64;

bool placeSprite(const SpriteRun& b, const FastSprite& s, const DevRect& r, PlacedSprite& p) {
  p.sr = DevRect{s.x0, s.y0, s.x0 + s.key.dw, s.y0 + s.key.dh}.intersect(r);
  if (p.sr.empty()) return false;
  const bool hasColor = b.hasColor;
  const BlendMode colorMode = b.colorMode, pass = b.pass;
  const bool wide = hasWideRegisters(), wider = wide && hasWiderRegisters();
  // A sprite at its own size is read from the atlas as it is: no copy
  // to keep, and none to make again when the atlas changes.
  const bool direct = s.key.dw == s.key.sw && s.key.dh == s.key.sh;
  // The paint's alpha folds into the colour once per sprite.
  const uint32_t color = hasColor ? scalePixel(s.color, b.alpha) : 0;
  const bool grey = color == pack(chA(color), chA(color), chA(color), chA(color));
  // Whether the sprite is white at every pixel matters only to a
  // modulating colour that the rows below tint by.
  const bool asksWhite =
      hasColor && colorMode == BlendMode::modulate && pass != BlendMode::plus && !(pass == BlendMode::srcOver && grey);
  p.kept = direct ? nullptr : &spriteCache().get(s.key, b.src, asksWhite);
  const SpriteCache::Cell* kept = p.kept;
  p.pixels = direct ? b.atlasPixels + size_t(s.key.sy) * b.atlasStride + size_t(s.key.sx) : kept->pixels.get();
  p.stride = direct ? b.atlasStride : size_t(s.key.dw);
  bool white = false;
  if (asksWhite)
    white = direct ? cellWhite(
                         {s.key.image, s.key.generation, s.key.sx, s.key.sy, s.key.sx + s.key.sw, s.key.sy + s.key.sh},
                         b.atlasPixels, b.atlasStride)
                   : kept->isWhite();
  // A kept cell's rows walk only their inked runs where a clear pixel
  // leaves the layer as it is: with no colour, or a modulating one.
  // Only large cells: a small one's rows are a step or two, and its corners
  // save less than the runs cost.
  const bool inkKept = kept && spriteInkKept();
  p.ink = inkKept && s.key.dw >= kInkedRunsFrom && (!hasColor || colorMode == BlendMode::modulate) ? kept->ink.get()
                                                                                                   : nullptr;
  p.alphas = inkKept ? kept->alphas.get() : nullptr;
  p.rowBlit = {pass, colorMode, hasColor, white, grey, wide, wider, color, b.alpha};
  p.x0 = s.x0;
  p.y0 = s.y0;
  p.dw = s.key.dw;
  return true;
}

void blitPlacedRows(const PixelView& v, const PlacedSprite& p, int ya, int yb) {
  const int cx0 = p.sr.x0 - p.x0, cx1 = p.sr.x1 - p.x0;
  const auto run = [&](int y, size_t cy, int x0, int x1) {
    const uint8_t* ap = p.alphas ? p.alphas + cy * size_t(p.dw) + size_t(x0) : nullptr;
    p.rowBlit(v.row(y, p.x0 + x0), p.pixels + cy * p.stride + size_t(x0), ap, x1 - x0);
  };
  if (!p.ink) {
    // The glows' own case called straight: a small glow's rows are a step
    // each, and the kernel's choice cost as much.
    if (p.alphas && p.rowBlit.addsAlphasWider()) {
      const uint32_t by = p.rowBlit.addedBy();
      for (int y = ya; y < yb; ++y)
        modulatePlusAlphaRowWider(v.row(y, p.x0 + cx0), p.alphas + size_t(y - p.y0) * size_t(p.dw) + size_t(cx0),
                                  cx1 - cx0, by);
      return;
    }
    for (int y = ya; y < yb; ++y) run(y, size_t(y - p.y0), cx0, cx1);
    return;
  }
  for (int y = ya; y < yb; ++y) {
    const size_t cy = size_t(y - p.y0);
    const RowInk& row = p.ink[cy];
    int x0 = std::max(cx0, int(row.x0)), x1 = std::min(cx1, int(row.x1));
    if (x0 < x1) run(y, cy, x0, x1);
    if (row.x2 == row.x3) continue;
    x0 = std::max(cx0, int(row.x2));
    x1 = std::min(cx1, int(row.x3));
    if (x0 < x1) run(y, cy, x0, x1);
  }
}

// The placed sprites' rows band by band: a band of the layer stays in the
// nearer caches while the sprites over it (seven deep in a fight) are
// added, and each pixel still takes its sprites in the batch's order.
// Each band's sprites are listed once: most sprites lie in one band, and a
// walk of them all for every band cost more than a small sprite's rows.
void blitPlacedInBands(const PixelView& v, const DevRect& r, const std::vector<PlacedSprite>& placed) {
  static thread_local std::vector<uint32_t> starts, order;
  constexpr int kBand = 32;
  const size_t bands = size_t((r.height() + kBand - 1) / kBand);
  const auto bandOf = [&](int y) { return size_t((y - r.y0) / kBand); };
  starts.assign(bands + 1, 0);
  for (const PlacedSprite& p : placed)
    for (size_t k = bandOf(p.sr.y0); k <= bandOf(p.sr.y1 - 1); ++k) ++starts[k + 1];
  for (size_t k = 0; k < bands; ++k) starts[k + 1] += starts[k];
  order.resize(starts[bands]);
  for (uint32_t i = 0; i < uint32_t(placed.size()); ++i)
    for (size_t k = bandOf(placed[i].sr.y0); k <= bandOf(placed[i].sr.y1 - 1); ++k) order[starts[k]++] = i;
  // starts[k] now ends band k: its sprites are order[starts[k - 1], starts[k]).
  for (size_t k = 0; k < bands; ++k) {
    const int y0 = r.y0 + int(k) * kBand, y1 = std::min(r.y1, y0 + kBand);
    for (uint32_t j = k ? starts[k - 1] : 0; j < starts[k]; ++j) {
      const PlacedSprite& p = placed[order[j]];
      blitPlacedRows(v, p, std::max(y0, p.sr.y0), std::min(y1, p.sr.y1));
    }
  }
}

}  // namespace

static void blitSprites(Canvas::Impl& im, cairo_surface_t* src, const std::vector<FastSprite>& run, bool hasColor,
                        BlendMode colorMode, BlendMode pass, uint32_t alpha) {
  if (run.empty()) return;
  DevRect area{run[0].x0, run[0].y0, run[0].x0, run[0].y0};
  for (auto& s : run) {
    area.x0 = std::min(area.x0, s.x0); area.y0 = std::min(area.y0, s.y0);
    area.x1 = std::max(area.x1, s.x0 + s.key.dw); area.y1 = std::max(area.y1, s.y0 + s.key.dh);
  }
  // One pointer of captures keeps the callable in std::function's own
  // storage: a batch allocates nothing.
  const SpriteRun batch{&run, src, pixelsOf(src), size_t(strideWordsOf(src)), hasColor, colorMode, pass, alpha};
  const SpriteRun* b = &batch;
  im.withPixels(area, [b](const PixelView& v, const DevRect& r) {
    // Every sprite's cell and kernel first, then the rows band by band.
    static thread_local std::vector<PlacedSprite> placed;
    placed.clear();
    // The cells asked for are held by pointer: past the cache's bound in
    // bytes a later cell could push an earlier one out, so the sprites
    // placed so far are drawn first.
    size_t held = 0;
    for (auto& s : *b->run) {
      const size_t bytes = s.key.dw == s.key.sw && s.key.dh == s.key.sh ? 0 : SpriteCache::bytesOf(s.key);
      if (held + bytes > SpriteCache::kMaxBytes && !placed.empty()) {
        blitPlacedInBands(v, r, placed);
        placed.clear();
        held = 0;
      }
      held += bytes;
      PlacedSprite p;
      if (placeSprite(*b, s, r, p)) placed.push_back(p);
    }
    blitPlacedInBands(v, r, placed);
    placed.clear();
  });
}

namespace {

// What every cell of one atlas batch is drawn with.
struct AtlasBatch {
  Canvas::Impl& im;
  const Image& atlas;
  cairo_surface_t* src;
  const uint32_t* atlasPixels;
  size_t atlasStride;
  bool hasColor;
  BlendMode colorMode, blendMode;
  uint32_t alpha;
  bool smooth;
};

// A cell of the atlas that is not blitted whole: its source, the atlas
// pixels it covers (cx0..cx1, cy0..cy1, clamped to the atlas) and its
// premultiplied colour.
struct AtlasCell {
  const Rect& s;
  int cx0, cy0, cx1, cy1;
  uint32_t color;
};

// A turned cell sampled in our own loop, its reach cut to the cell's
// content; a transform that cannot be inverted, or lands too far or too
// large, draws nothing.
void drawSampledTurnedCell(const AtlasBatch& b, const AtlasCell& cell, const Matrix& t) {
  const Rect& s = cell.s;
  const int cx0 = cell.cx0, cy0 = cell.cy0, cx1 = cell.cx1, cy1 = cell.cy1;
  TurnedSprite ts;
  const Matrix dev = t * Matrix::translation(-s.left, -s.top);
  const double sxLen = std::hypot(dev.a, dev.b), syLen = std::hypot(dev.c, dev.d);
  if (!dev.invert(ts.toCell) || !std::isfinite(dev.a + dev.b + dev.c + dev.d + dev.e + dev.f) || !(sxLen > 1e-6) ||
      !(syLen > 1e-6) || !(std::abs(dev.e) < 1e7) || !(std::abs(dev.f) < 1e7) || !(sxLen * s.width() < 4096) ||
      !(syLen * s.height() < 4096)) {
    return;
  }
  ts.corners[0] = dev.apply({s.left, s.top});
  ts.corners[1] = dev.apply({s.right, s.top});
  ts.corners[2] = dev.apply({s.left, s.bottom});
  ts.corners[3] = dev.apply({s.right, s.bottom});
  ts.cx0 = cx0;
  ts.cy0 = cy0;
  ts.cx1 = cx1;
  ts.cy1 = cy1;
  ts.left = s.left;
  ts.top = s.top;
  ts.right = s.right;
  ts.bottom = s.bottom;
  ts.sx = 1 / sxLen;
  ts.sy = 1 / syLen;
  ts.color = scalePixel(b.hasColor ? cell.color : 0xFFFFFFFFu, b.alpha);
  ts.hasColor = b.hasColor;
  ts.smooth = b.smooth;
  ts.plus = b.blendMode == BlendMode::plus;
  const DevRect content =
      cellContent({b.atlas.uniqueId(), b.atlas.generation(), cx0, cy0, cx1, cy1}, b.atlasPixels, b.atlasStride);
  if (content.empty()) return;
  const double edge[4] = {s.left - 0.5 * ts.sx, s.top - 0.5 * ts.sy, s.right + 0.5 * ts.sx, s.bottom + 0.5 * ts.sy};
  ts.reach[0] = content.x0 > cx0 ? std::max(edge[0], content.x0 - 1.0) : edge[0];
  ts.reach[1] = content.y0 > cy0 ? std::max(edge[1], content.y0 - 1.0) : edge[1];
  ts.reach[2] = content.x1 < cx1 ? std::min(edge[2], content.x1 + 1.0) : edge[2];
  ts.reach[3] = content.y1 < cy1 ? std::min(edge[3], content.y1 + 1.0) : edge[3];
  drawTurnedSprite(b.im, b.atlasPixels, b.atlasStride, ts, dev);
}

// A rotated, mirrored or fractional cell the library draws: a copy of the
// cell (tinted by its colour) painted through its transform.
void drawCairoCell(const AtlasBatch& b, const AtlasCell& cell, const RSTransform& transform) {
  const Rect& s = cell.s;
  const int cx0 = cell.cx0, cy0 = cell.cy0, cx1 = cell.cx1, cy1 = cell.cy1;
  cairo_surface_t* copy = newSurface(cx1 - cx0, cy1 - cy0);
  {
    uint32_t* cp = pixelsOf(copy);
    int cs = strideWordsOf(copy);
    const uint32_t* sp = pixelsOf(b.src);
    int ss = strideWordsOf(b.src);
    for (int y = cy0; y < cy1; ++y) {
      for (int x = cx0; x < cx1; ++x) {
        uint32_t px = sp[size_t(y) * ss + x];
        if (b.hasColor) px = blendPixel(b.colorMode, cell.color, px);
        cp[size_t(y - cy0) * cs + (x - cx0)] = px;
      }
    }
    cairo_surface_mark_dirty(copy);
  }
  cairo_t* c = b.im.cr();
  cairo_save(c);
  Matrix rs = transform.toMatrix();
  cairo_matrix_t cm{rs.a, rs.b, rs.c, rs.d, rs.e, rs.f};
  cairo_transform(c, &cm);
  cairo_translate(c, -s.left, -s.top);
  cairo_set_source_surface(c, copy, cx0, cy0);
  cairo_pattern_set_filter(cairo_get_source(c), b.smooth ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
  cairo_pattern_set_extend(cairo_get_source(c), CAIRO_EXTEND_PAD);
  cairo_rectangle(c, s.left, s.top, s.width(), s.height());
  cairo_clip(c);
  bool native;
  cairo_set_operator(c, Canvas::Impl::toCairo(b.blendMode, native));
  cairo_paint_with_alpha(c, b.alpha / 255.0);
  cairo_restore(c);
  cairo_surface_destroy(copy);
}

}  // namespace

void Canvas::drawAtlas(const Image& atlas, std::span<const RSTransform> transforms, std::span<const Rect> sources,
                       std::span<const Color> colors, BlendMode colorMode, const Rect* cullRect, const Paint& p) {
  if (_impl->muted) return;
  if (!atlas) return;
  const size_t n = std::min(transforms.size(), sources.size());
  if (n == 0) return;
  const auto bounds = [&] {
    // Every sprite's corners where its transform puts them.
    Rect all{1e300, 1e300, -1e300, -1e300};
    for (size_t i = 0; i < n; ++i) {
      const RSTransform& t = transforms[i];
      const double w = sources[i].width(), h = sources[i].height();
      const std::pair<double, double> corners[] = {{0.0, 0.0}, {w, 0.0}, {0.0, h}, {w, h}};
      for (auto [u, v] : corners) {
        const double x = t.scos * u - t.ssin * v + t.tx, y = t.ssin * u + t.scos * v + t.ty;
        all = {std::min(all.left, x), std::min(all.top, y), std::max(all.right, x), std::max(all.bottom, y)};
      }
    }
    return _impl->digestShapeBounds(all, p, false);
  };
  if (_impl->digest) {
    _impl->digestAtlas(atlas, transforms.first(n), sources.first(n), colors, colorMode, cullRect, p);
    return;
  }
  if (_impl->recording) {
    _impl->noteRecordedBounds(bounds());
    std::vector<RSTransform> t(transforms.begin(), transforms.begin() + n);
    std::vector<Rect> s(sources.begin(), sources.begin() + n);
    std::vector<Color> c(colors.begin(), colors.end());
    std::optional<Rect> cull = cullRect ? std::optional<Rect>(*cullRect) : std::nullopt;
    _impl->recording->push_back([=](Canvas& cv) {
      cv.drawAtlas(atlas, t, s, c, colorMode, cull ? &*cull : nullptr, p);
    });
    _impl->noteImage(atlas);
    _impl->noteImagesOf(p);
    return;
  }
  Impl& im = *_impl;
  if (im.layers.back().skip || im.st().clip.empty()) return;
  if (cullRect) {
    DevRect cr = DevRect::roundOut(im.st().m.mapRect(*cullRect));
    if (cr.intersect(im.st().clip).empty()) return;
  }
  bool native;
  Impl::toCairo(p.blendMode, native);
  if (!native || p.colorFilter || p.imageFilter || p.maskFilter) {
    // Filters and modes of our own apply to the batch as a whole.
    saveLayer(cullRect ? std::optional<Rect>(*cullRect) : std::nullopt, p);
    Paint inner;
    inner.filterQuality = p.filterQuality;
    drawAtlas(atlas, transforms.subspan(0, n), sources.subspan(0, n), colors, colorMode, nullptr, inner);
    restore();
    return;
  }
  cairo_surface_t* src = surfaceOf(atlas);
  cairo_surface_flush(src);
  const bool hasColor = colors.size() >= n && colorMode != BlendMode::dst;
  const uint32_t alpha = uint32_t(p.color.alpha());
  const bool smooth = p.filterQuality != FilterQuality::none;
  const int aw = atlas.width(), ah = atlas.height();
  const Matrix ctm = im.st().m;
  // Kept with its room: a batch drawn every frame allocates nothing.
  static thread_local std::vector<FastSprite> run;
  run.clear();
  // Turned cells are sampled in our own loop where the pass adds or lays
  // over and a colour, if any, modulates; other modes keep the library's.
  const bool sampleTurned = detail::turnedSpritesSampled() && (im.st().clipSimple || im.st().region) &&
                            (p.blendMode == BlendMode::plus || p.blendMode == BlendMode::srcOver) &&
                            (!hasColor || colorMode == BlendMode::modulate);
  const uint32_t* atlasPixels = pixelsOf(src);
  const size_t atlasStride = size_t(strideWordsOf(src));
  const AtlasBatch batch{im, atlas, src, atlasPixels, atlasStride, hasColor, colorMode, p.blendMode, alpha, smooth};
  for (size_t i = 0; i < n; ++i) {
    const Rect& s = sources[i];
    uint32_t color = hasColor ? colors[i].premultiplied() : 0;
    if (hasColor && colors[i].alpha() == 0 && colorMode == BlendMode::modulate) continue;
    Matrix t = ctm * transforms[i].toMatrix();
    int sx = int(std::lround(s.left)), sy = int(std::lround(s.top));
    int sw = int(std::lround(s.width())), sh = int(std::lround(s.height()));
    bool intSrc = std::abs(s.left - sx) < 1e-6 && std::abs(s.top - sy) < 1e-6 && std::abs(s.width() - sw) < 1e-6 &&
                  std::abs(s.height() - sh) < 1e-6 && sx >= 0 && sy >= 0 && sw > 0 && sh > 0 && sx + sw <= aw &&
                  sy + sh <= ah;
    if (!intSrc && (s.isEmpty() || !std::isfinite(s.left + s.top + s.right + s.bottom))) continue;
    if (intSrc && std::abs(t.b) < 1e-9 && std::abs(t.c) < 1e-9 && t.a > 0 && t.d > 0) {
      double w = t.a * sw, h = t.d * sh;
      if (!(w >= 0.25 && h >= 0.25) || !std::isfinite(t.e + t.f + w + h) || w > 8192 || h > 8192) continue;
      FastSprite fs;
      fs.key = {atlas.uniqueId(), atlas.generation(), sx, sy, sw, sh, std::max(1, int(std::lround(w))),
                std::max(1, int(std::lround(h))), smooth};
      double x0 = std::floor(t.e + 0.5), y0 = std::floor(t.f + 0.5);
      if (std::abs(x0) > 1e8 || std::abs(y0) > 1e8) continue;
      fs.x0 = int(x0);
      fs.y0 = int(y0);
      fs.color = color;
      run.push_back(fs);
      continue;
    }
    blitSprites(im, src, run, hasColor, colorMode, p.blendMode, alpha);
    run.clear();
    // Rotated, mirrored or fractional cells: one Cairo draw each.
    int cx0 = std::clamp(int(std::floor(s.left)), 0, aw), cy0 = std::clamp(int(std::floor(s.top)), 0, ah);
    int cx1 = std::clamp(int(std::ceil(s.right)), 0, aw), cy1 = std::clamp(int(std::ceil(s.bottom)), 0, ah);
    if (cx1 <= cx0 || cy1 <= cy0) continue;
    const AtlasCell cell{s, cx0, cy0, cx1, cy1, color};
    if (sampleTurned && intSrc) {
      drawSampledTurnedCell(batch, cell, t);
    } else {
      drawCairoCell(batch, cell, transforms[i]);
    }
  }
  blitSprites(im, src, run, hasColor, colorMode, p.blendMode, alpha);
}

}  // namespace engine::gfx
