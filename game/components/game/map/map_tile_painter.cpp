/*
 * Turns a tile gid into pixels on a canvas. A draw first settles which sprite stands for the gid,
 * falling back from the tile set to a placeholder, then optionally swaps it for a colour-filtered
 * copy, and finally blits it to the rectangle MapTileDraw gives for the tile and zoom. The
 * placeholder, the solid colour tiles, the log sink and the set of gids already logged are
 * function-local statics shared by all callers. Filtered copies live in a map the caller owns.
 */
#include "components/game/map/map_tile_painter.h"

#include <iostream>
#include <unordered_set>

#include "assets/tile_set.h"
#include "components/game/map/map_layer.h"

namespace vorthune {

using engine::e2d::Sprite;
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Image;

namespace map_tile_painter_detail {
// One set serves all tile sets: a gid missing from two of them is logged once, until
// resetLoggedGids empties it.
std::unordered_set<int64_t>& loggedGids() {
  static std::unordered_set<int64_t> s;
  return s;
}
}  // namespace map_tile_painter_detail

// Returned by reference so that it can be replaced. An empty function is allowed and silences the
// lines, because drawnSprite tests the sink before calling it.
std::function<void(const std::string&)>& MapTilePainter::logSink() {
  static std::function<void(const std::string&)> sink = [](const std::string& line) { std::cerr << line << "\n"; };
  return sink;
}

void MapTilePainter::resetLoggedGids() { map_tile_painter_detail::loggedGids().clear(); }

// A non-zero frame goes straight to waterSprite and does not look at tileSprites. For frame 0, an
// entry whose sprite is not valid counts as missing, so it gets the placeholder too.
std::optional<Sprite> MapTilePainter::spriteFor(const TileSet& tiles, int64_t gid, int64_t waterFrame) {
  if (waterFrame != 0) return tiles.waterSprite(gid, waterFrame);
  auto it = tiles.tileSprites.find(gid);
  if (it == tiles.tileSprites.end() || !it->second.valid()) return std::nullopt;
  return it->second;
}

void MapTilePainter::drawSprite(Canvas& canvas, const Sprite& sprite, int64_t x, int64_t y, double zoom) {
  const auto r = MapTileDraw::mapTileDest(x, y, zoom);
  canvas.drawImageRect(sprite.image(), sprite.src(), r, MapTileDraw::mapTilePaint());
}

const Sprite& MapTilePainter::placeholder() {
  static const Sprite s = [] {
    // Magenta and black checks with a frame: nothing in the art looks like it.
    std::vector<uint8_t> px(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const bool edge = x == 0 || y == 0 || x == 15 || y == 15;
        // Checks are 4 pixels wide: x=5, y=2 gives 1 + 0 = 1, odd, so dark; x=5, y=6 gives 1 + 1 =
        // 2, so magenta.
        const bool check = ((x / 4) + (y / 4)) % 2 == 0;
        uint8_t* p = &px[size_t(y * 16 + x) * 4];
        const bool magenta = edge || check;
        p[0] = magenta ? 255 : 16;
        p[1] = magenta ? 0 : 16;
        p[2] = magenta ? 220 : 16;
        p[3] = 255;
      }
    return Sprite(Image::fromRgba(px, 16, 16));
  }();
  return s;
}

Sprite MapTilePainter::filteredSprite(const Sprite& sprite, const engine::gfx::ColorFilter& filter) {
  // Fractions are cut off, so a source 16.5 wide makes a 16 wide copy; the floor of 1 keeps a
  // source under one pixel from asking for an empty image.
  const int w = std::max(1, int(sprite.src().width())), h = std::max(1, int(sprite.src().height()));
  Image img = Image::create(w, h);
  {
    Canvas c(img);
    engine::gfx::Paint layer;
    layer.colorFilter = filter;
    // The filter sits on the layer, so it takes effect when restore puts the finished layer on the
    // image.
    c.saveLayer(std::nullopt, layer);
    c.drawImageRect(sprite.image(), sprite.src(), engine::gfx::Rect::fromLTWH(0, 0, w, h),
                    MapTileDraw::mapTilePaint());
    c.restore();
  }
  return Sprite(img);
}

// Sends the colour through the same layer and restore as filteredSprite, on a single pixel, so
// flat colours and filtered tiles change alike.
Color MapTilePainter::filteredColor(Color color, const std::optional<engine::gfx::ColorFilter>& f) {
  if (!f) return color;
  Image img = Image::create(1, 1);
  {
    Canvas c(img);
    engine::gfx::Paint layer;
    layer.colorFilter = *f;
    c.saveLayer(std::nullopt, layer);
    c.drawColor(color, engine::gfx::BlendMode::src);
    c.restore();
  }
  return img.pixel(0, 0);
}

// Keeps one image per distinct colour and drops none. The returned reference stays good as the
// cache grows, since an unordered_map does not move its elements on a rehash.
const Sprite& MapTilePainter::solidTile(Color color) {
  static std::unordered_map<uint32_t, Sprite> cache;
  auto it = cache.find(color.value);
  if (it != cache.end()) return it->second;
  std::vector<uint8_t> px(16 * 16 * 4);
  for (size_t i = 0; i < 256; ++i) {
    px[i * 4 + 0] = uint8_t(color.red());
    px[i * 4 + 1] = uint8_t(color.green());
    px[i * 4 + 2] = uint8_t(color.blue());
    px[i * 4 + 3] = uint8_t(color.alpha());
  }
  return cache.emplace(color.value, Sprite(Image::fromRgba(px, 16, 16))).first->second;
}

std::optional<Sprite> MapTilePainter::drawnSprite(const TileSet& tiles, int64_t gid, int64_t waterFrame,
                                                  const std::optional<engine::gfx::ColorFilter>& filter,
                                                  std::unordered_map<int64_t, Sprite>* filtered) {
  if (gid <= 0) return std::nullopt;
  auto sprite = spriteFor(tiles, gid, waterFrame);
  if (!sprite) {
    // The gid is recorded even when the sink is empty, so setting a sink later does not bring its
    // line back.
    if (map_tile_painter_detail::loggedGids().insert(gid).second && logSink())
      logSink()("Map tile " + std::to_string(gid) + " has no sprite; drawing a placeholder");
    sprite = placeholder();
  }
  if (filter && filtered) {
    // Frames 0 to 3 get their own slots: gid 5 frame 2 is 22, and gid 6 frame 0 is 24. The filter
    // is not in the key, so one map must serve one filter and one tile set.
    const int64_t key = gid * 4 + (waterFrame & 3);
    auto it = filtered->find(key);
    if (it == filtered->end()) it = filtered->emplace(key, filteredSprite(*sprite, *filter)).first;
    return it->second;
  }
  return sprite;
}

bool MapTilePainter::draw(Canvas& canvas, const TileSet& tiles, int64_t gid, int64_t x, int64_t y, double zoom,
                          int64_t waterFrame, const std::optional<engine::gfx::ColorFilter>& filter,
                          std::unordered_map<int64_t, Sprite>* filtered) {
  const std::optional<Sprite> sprite = drawnSprite(tiles, gid, waterFrame, filter, filtered);
  if (!sprite) return false;
  drawSprite(canvas, *sprite, x, y, zoom);
  return true;
}

// Stops at the first pixel with alpha below 255. An invalid sprite, or a source with fractional or
// outside edges, answers false without a scan.
bool MapTilePainter::opaque(const Sprite& sprite) {
  if (!sprite.valid()) return false;
  const engine::gfx::Rect& s = sprite.src();
  const int x0 = int(s.left), y0 = int(s.top), x1 = int(s.right), y1 = int(s.bottom);
  // A fractional source samples pixels at its edges that it does not name.
  if (x0 != s.left || y0 != s.top || x1 != s.right || y1 != s.bottom) return false;
  const Image& img = sprite.image();
  if (x0 < 0 || y0 < 0 || x1 > img.width() || y1 > img.height()) return false;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if ((img.premultipliedPixel(x, y) >> 24) != 255) return false;
  return true;
}

}  // namespace vorthune
