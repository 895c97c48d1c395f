/*
 * Paints a floor's tile layers into a new image by looking up each cell's gid in the tile set and
 * drawing its sprite at the cell's place.
 */
#include "components/game/floor_picture.h"

#include "platform/gfx/canvas.h"

namespace vorthune {

namespace {
constexpr int kTilePixels = 16;

void drawLayer(engine::gfx::Canvas& canvas, const TileSet& tiles, const LayerMatrix& layer,
               const engine::gfx::Paint& paint) {
  for (int64_t y = 0; y < layer.height(); ++y) {
    for (int64_t x = 0; x < layer.width(); ++x) {
      const int64_t gid = layer.cell(x, y);
      if (gid <= 0) continue;
      auto it = tiles.tileSprites.find(gid);
      if (it == tiles.tileSprites.end()) continue;
      // The cell's column and row scale to pixels, so cell (3, 2) lands at (48, 32), and the
      // sprite is asked to fill exactly one tile.
      it->second.render(canvas, {double(x * kTilePixels), double(y * kTilePixels)}, engine::e2d::Vector2{kTilePixels, kTilePixels}, &paint);
    }
  }
}
}  // namespace

engine::gfx::Image renderFloorLayers(const TileSet& tiles, const CachedFloorMap& floor,
                                     const std::vector<std::string_view>& layers) {
  auto image = engine::gfx::Image::create(static_cast<int>(floor.width() * kTilePixels),
                                          static_cast<int>(floor.height() * kTilePixels));
  engine::gfx::Canvas canvas(image);  // draws straight into the image
  const auto paint = engine::e2d::pixelArtPaint();
  // Later names paint over earlier ones, so the caller's order is the stacking order.
  for (auto name : layers)
    if (const LayerMatrix* layer = floor.layer(name)) drawLayer(canvas, tiles, *layer, paint);
  return image;
}

}  // namespace vorthune
