/*
 * Draws the water finishes onto a canvas and works out where each belongs. Sea tiles fill the part
 * of the view outside the map with one gid chosen from the map's border. Reflections mirror bodies
 * below their foot line, clipped to water cells. The wobble takes two calls that share a static
 * list: collect finds the shifted bands and their bounds, then draw blits them from an image of
 * that area. The shimmer turns highlights from the header's templates into one batch of
 * rectangles.
 */
#include "components/game/map/water_effects.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "assets/tile_set.h"
#include "components/game/map/map_tile_painter.h"
#include "dungeon/tile_ids.h"
#include "dungeon/water_depth.h"

namespace vorthune {

using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

// ---- off-map sea -----------------------------------------------------------

int64_t OffMapWater::interiorGid(int64_t gid) {
  // Each range holds 55 gids, and every member maps to the one 12 past the start: 5800 and 5854
  // both give 5812. Other gids come back unchanged.
  if (gid >= 5800 && gid <= 5854) return 5812;
  if (gid >= 6960 && gid <= 7014) return 6972;
  if (gid >= 13185 && gid <= 13239) return 13197;
  return gid;
}

// Picks the commonest positive gid on the map's outer ring of cells. Raw gids are counted and
// interiorGid is applied only to the winner, so variants of one range compete separately.
std::optional<int64_t> OffMapWater::seaGid(const LayerMatrix* water, int64_t width, int64_t height) {
  if (!water || width <= 0 || height <= 0) return std::nullopt;
  std::map<int64_t, int64_t> counts;  // ordered: on equal counts the smaller gid wins
  auto count = [&](int64_t x, int64_t y) {
    if (!water->contains(x, y)) return;
    const int64_t g = water->cell(x, y);
    if (g > 0) ++counts[g];
  };
  for (int64_t x = 0; x < width; ++x) count(x, 0);
  if (height > 1)
    for (int64_t x = 0; x < width; ++x) count(x, height - 1);
  // The columns skip the first and last rows, already counted above, so a corner has one vote. A 3
  // by 3 map gives 3 + 3 + 2 = 8 votes.
  for (int64_t y = 1; y < height - 1; ++y) {
    count(0, y);
    if (width > 1) count(width - 1, y);
  }
  if (counts.empty()) return std::nullopt;
  int64_t best = 0, bestCount = -1;
  for (const auto& [g, c] : counts)
    if (c > bestCount) {
      best = g;
      bestCount = c;
    }
  return interiorGid(best);
}

int64_t OffMapWater::render(Canvas& canvas, int64_t seaGid, int64_t width, int64_t height, int64_t x0, int64_t y0,
                            int64_t x1, int64_t y1, double zoom, const TileSet& tiles, int64_t waterFrame) {
  if (x0 >= 0 && y0 >= 0 && x1 <= width && y1 <= height) return 0;
  const bool animated = WaterAnimation::isAnimated(seaGid);
  auto sprite = MapTilePainter::spriteFor(tiles, seaGid, animated ? waterFrame : 0);
  if (!sprite) return 0;
  int64_t drawn = 0;
  for (int64_t y = y0; y < y1; ++y)
    for (int64_t x = x0; x < x1; ++x) {
      if (x >= 0 && y >= 0 && x < width && y < height) {
        // The loop's own ++x then lands just past the map: with width 100, x jumps from 0 to 99
        // and goes on at 100.
        x = std::max(x, width - 1);  // jump over the map's own cells of this row
        continue;
      }
      MapTilePainter::drawSprite(canvas, *sprite, x, y, zoom);
      ++drawn;
    }
  if (animated) {
    // Deep water darkening beyond the edge, as the depth shading inside.
    Paint deep;
    deep.antiAlias = false;
    deep.color = Color(0x42000000);  // black at 0.26
    auto fill = [&](double l, double t, double r, double b) {
      if (r > l && b > t) canvas.drawRect(Rect::fromLTRB(l, t, r, b), deep);
    };
    if (y0 < 0) fill(double(x0) * 16, double(y0) * 16, double(x1) * 16, 0);
    if (height < y1) fill(double(x0) * 16, double(height) * 16, double(x1) * 16, double(y1) * 16);
    // The side strips cover only the map's own rows, because the strips above and below span the
    // full view width; an overlap would darken the corners twice.
    const int64_t ry0 = std::max<int64_t>(y0, 0), ry1 = std::min(y1, height);
    if (ry1 > ry0) {
      if (x0 < 0) fill(double(x0) * 16, double(ry0) * 16, 0, double(ry1) * 16);
      if (width < x1) fill(double(width) * 16, double(ry0) * 16, double(x1) * 16, double(ry1) * 16);
    }
  }
  return drawn;
}

// ---- reflections -----------------------------------------------------------

bool WaterReflections::waterCellsFor(const ReflectableBody& body, const LayerMatrix& water, engine::gfx::Path& clip,
                                     Rect& reflection) {
  const double bw = body.bodyWidth(), bh = body.bodyHeight();
  if (!(bw > 0) || !(bh > 0)) return false;
  const auto pos = body.bodyPosition();
  const auto size = body.bodySize();
  // A body drawn wider than its component reaches out to the left: with pos.x 32, bw 24 and size
  // 16, left is 24.
  const double left = pos.x - std::max(0.0, bw - size.width);
  const double span = std::max(bw, size.width);
  const double m = pos.y + size.height;
  // The range includes a margin for the cells around the body. With left and pos.x 32, span 16, m
  // 48 and bh 16 it covers columns 1 to 3 and rows 3 to 4, matching the reflection rectangle
  // 16..64 by 48..80.
  const int64_t cx0 = int64_t(std::floor((left - 16) / 16)), cx1 = int64_t(std::floor((pos.x + span + 15) / 16));
  const int64_t cy0 = int64_t(std::floor(m / 16)), cy1 = int64_t(std::floor((m + bh + 15) / 16));
  clip.reset();
  bool any = false;
  // One rectangle per run of water cells in a row: the same area, and a
  // clip of few boxes for the rasteriser.
  for (int64_t y = cy0; y <= cy1; ++y)
    for (int64_t x = cx0; x <= cx1;) {
      if (!(water.contains(x, y) && water.cell(x, y) > 0)) {
        ++x;
        continue;
      }
      int64_t end = x + 1;
      while (end <= cx1 && water.contains(end, y) && water.cell(end, y) > 0) ++end;
      clip.addRect(Rect::fromLTWH(double(x) * 16, double(y) * 16, double(end - x) * 16, 16));
      any = true;
      x = end;
    }
  if (!any) return false;
  reflection = Rect::fromLTRB(left - 16, m, pos.x + span + 16, m + bh + 16);
  return true;
}

int64_t WaterReflections::render(Canvas& canvas, const std::vector<const ReflectableBody*>& bodies,
                                 const LayerMatrix* water) {
  if (!water) return 0;
  static engine::gfx::Path clip;  // reset per body
  static const Paint layerPaint = [] {
    Paint p;
    // Rows of five numbers give red, green, blue and alpha; alpha drops to 0.55. The filter acts
    // on the finished layer at its restore, not on each draw.
    p.colorFilter = engine::gfx::ColorFilter::matrix(
        {0.34f, 0, 0, 0, 8, 0, 0.4f, 0, 0, 16, 0, 0, 0.5f, 0, 30, 0, 0, 0, 0.55f, 0});
    return p;
  }();
  int64_t drawn = 0;
  for (const ReflectableBody* body : bodies) {
    Rect r;
    if (!body || !waterCellsFor(*body, *water, clip, r)) continue;
    const auto pos = body->bodyPosition();
    const double m = pos.y + body->bodySize().height;
    canvas.save();
    canvas.clipPath(clip, false);
    canvas.saveLayer(r, layerPaint);
    canvas.save();
    // Mirrors about the foot line: a local y lands at 2 * m - pos.y - y. With pos.y 32 and height
    // 16, m is 48, so the feet stay at 48 and the top goes to 64.
    canvas.translate(pos.x, 2 * m - pos.y);
    canvas.scale(1, -1);
    body->renderBody(canvas);
    canvas.restore();
    // The reflection fades out downwards. Taken out with dstOut (bounded: it
    // touches only what it covers) rather than kept with dstIn, whose
    // unbounded clip-and-paint under the water's clip broke the rasteriser.
    Paint fade;
    // The gradient removes nothing at the foot line and everything at the bottom edge. It must
    // come after the flip is undone, as r is in world coordinates, and before the layer's restore,
    // or it would erase the water itself.
    fade.blendMode = engine::gfx::BlendMode::dstOut;
    fade.shader = engine::gfx::Shader::linearGradient({r.left, r.top}, {r.left, r.bottom},
                                                      {Color(0x00FFFFFF), Color(0xFFFFFFFF)}, {});
    canvas.drawRect(r, fade);
    canvas.restore();
    canvas.restore();
    ++drawn;
  }
  return drawn;
}

// ---- wobble ----------------------------------------------------------------

namespace water_effects_detail {
// Shared by collect and draw, and reused between frames. Only the first count bands are valid; the
// vector only grows and may hold stale entries beyond them.
struct WobbleScratch {
  std::vector<float> bands;  // x, y, shift per band
  size_t count = 0;
};
WobbleScratch& wobble() {
  static WobbleScratch s;
  return s;
}
}  // namespace water_effects_detail

int64_t WaterWobble::shiftAt(int64_t x, int64_t y, int64_t band, double t) {
  const double s1 = std::sin(0.7 * double(x) + 0.31 * t), s2 = std::sin(0.9 * double(y) - 0.23 * t);
  if (s1 * s2 < 0.35) return 0;
  // band + 8 * y numbers the bands on through the rows, so the phase runs unbroken from band 7 of
  // row 2 (23) to band 0 of row 3 (24).
  const double s3 = std::sin((double(band) + 8.0 * double(y)) * 0.85 + 1.6 * t + 1.4 * std::sin(0.5 * double(x)));
  if (s3 > 0.55) return 1;
  if (s3 < -0.55) return -1;
  return 0;
}

// Must run before draw, as it rebuilds the shared list. count is reset ahead of the null check, so
// without a water layer draw finds nothing to do.
std::optional<Rect> WaterWobble::collect(const TileBounds& b, const LayerMatrix* water, double t) {
  water_effects_detail::WobbleScratch& s = water_effects_detail::wobble();
  s.count = 0;
  if (!water) return std::nullopt;
  double l = 1e300, tp = 1e300, r = -1e300, bt = -1e300;
  const int64_t y1 = std::min(b.maxY, water->height()), x1 = std::min(b.maxX, water->width());
  for (int64_t y = std::max<int64_t>(b.minY, 0); y < y1; ++y)
    for (int64_t x = std::max<int64_t>(b.minX, 0); x < x1; ++x) {
      if (water->cell(x, y) <= 0) continue;
      for (int64_t band = 0; band < 8; ++band) {
        const int64_t shift = shiftAt(x, y, band, t);
        if (shift == 0) continue;
        if (s.bands.size() < (s.count + 1) * 3) s.bands.resize(std::max<size_t>(2 * (s.count + 1), 64) * 3);
        float* e = &s.bands[s.count * 3];
        e[0] = float(x * 16);
        e[1] = float(y * 16 + 2 * band);
        e[2] = float(shift);
        ++s.count;
        // The extra pixel on both sides is room for the source of a shifted band: for x 3 the
        // bounds run from 47 to 65.
        l = std::min(l, double(x * 16 - 1));
        r = std::max(r, double(x * 16 + 17));
        tp = std::min(tp, double(y * 16 + 2 * band));
        bt = std::max(bt, double(y * 16 + 2 * band + 2));
      }
    }
  if (s.count == 0) return std::nullopt;
  return Rect::fromLTRB(l, tp, r, bt);
}

// image must show the area r at scale image pixels per world pixel, with r the rectangle collect
// returned for the bands now in the list.
int64_t WaterWobble::draw(Canvas& canvas, const engine::gfx::Image& image, const Rect& r, double scale) {
  water_effects_detail::WobbleScratch& s = water_effects_detail::wobble();
  if (!image || s.count == 0) return 0;
  // One nearest blit per band: the image is new every frame, so an atlas
  // draw would scale and cache every band afresh; a blit copies it directly.
  for (size_t i = 0; i < s.count; ++i) {
    const double bx = s.bands[i * 3], by = s.bands[i * 3 + 1], shift = s.bands[i * 3 + 2];
    canvas.drawImageRect(image, Rect::fromLTWH((bx - shift - r.left) * scale, (by - r.top) * scale, 16 * scale, 2 * scale),
                         Rect::fromLTWH(bx, by, 16, 2), MapTileDraw::mapTilePaint());
  }
  return int64_t(s.count);
}

// ---- shimmer ---------------------------------------------------------------

std::optional<int64_t> WaterShimmer::cellFor(int64_t gid) {
  if (gid >= 5800 && gid <= 5854) return gid - 5800;
  if (gid >= 6960 && gid <= 7014) return gid - 6960;
  if (gid >= 13185 && gid <= 13239) return gid - 13185;
  return std::nullopt;
}

// Lists the pixels a highlight may start on, packed as row * 16 + column: 136 is row 8, column 8.
// A cell outside 0 to 54 gets the empty list.
const std::vector<int64_t>& WaterShimmer::cellPixels(int64_t cell) {
  static const std::vector<std::vector<int64_t>> lists = [] {
    std::vector<std::vector<int64_t>> l(55);
    l[0] = {136, 137, 152, 153, 167, 168, 169, 183, 184, 185, 198, 199, 200, 201, 215, 216, 217, 231, 232, 233};
    l[2] = {97,  98,  99,  113, 114, 115, 129, 130, 131, 132, 145, 146, 147, 148, 161, 162, 163, 164,
            177, 178, 179, 180, 193, 194, 195, 196, 209, 210, 211, 212, 213, 225, 226, 227, 228, 229};
    // The other cells follow our water art: open water in the tile's middle,
    // on every other pixel so that strokes do not crowd.
    for (int64_t c = 0; c < 55; ++c) {
      if (c == 0 || c == 2) continue;
      // Columns end at 10 so that the longest glint, 5 pixels begun one to the right, still ends
      // at column 15. For c 1, row 3 keeps columns 4, 6, 8 and 10.
      for (int64_t py = 3; py <= 12; ++py)
        for (int64_t px = 3; px <= 10; ++px)
          if ((px + py + c) % 2 == 0) l[size_t(c)].push_back(py * 16 + px);
    }
    return l;
  }();
  static const std::vector<int64_t> empty;
  return cell >= 0 && cell < 55 ? lists[size_t(cell)] : empty;
}

// Gathers the highlights of the visible tiles and flushes them together. The result counts
// highlights, so a sparkle adds one although it is three rectangles.
int64_t WaterShimmer::render(Canvas& canvas, const TileBounds& b, const LayerMatrix* water, double daylight,
                             double t) {
  if (!water) return 0;
  static RectBatch batch;
  static const Paint paint;
  batch.clear();
  auto alphaByte = [](double a) { return uint32_t(std::lround(std::clamp(a, 0.0, 1.0) * 255)); };
  int64_t records = 0;
  const int64_t y1 = std::min(b.maxY, water->height()), x1 = std::min(b.maxX, water->width());
  for (int64_t y = std::max<int64_t>(b.minY, 0); y < y1; ++y)
    for (int64_t x = std::max<int64_t>(b.minX, 0); x < x1; ++x) {
      const int64_t g = water->cell(x, y);
      if (g <= 0) continue;
      forEachGlint(g, x, y, t, [&](const Glint& gl) {
        const uint32_t rgb = gl.warm ? 0xFFD69A : (gl.soft ? 0x96C4CC : 0xF4FBFF);
        batch.add((alphaByte(gl.alpha) << 24) | rgb, double(x * 16 + gl.px), double(y * 16 + gl.py),
                  double(gl.length), 1);
        ++records;
      });
      if (daylight > 0.02)
        forEachSparkle(g, x, y, daylight, t, [&](const Sparkle& sp) {
          const uint32_t side = alphaByte(sp.alpha * 0.4) << 24 | 0xFAFDFF;
          const double px = double(x * 16 + sp.px), py = double(y * 16 + sp.py);
          batch.add(side, px - 1, py, 1, 1);
          batch.add(side, px + 1, py, 1, 1);
          batch.add(alphaByte(sp.alpha) << 24 | 0xFAFDFF, px, py, 1, 1);
          ++records;
        });
    }
  batch.flush(canvas, paint);
  return records;
}

}  // namespace vorthune
