#pragma once
// Draws one map tile by the tile destination rule: the tile set's sprite, a
// water frame's sprite, or, for a positive gid the tile set cannot draw, a
// visible placeholder (logged once per gid) instead of a silent gap.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/engine2d/sprite.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/paint.h"

namespace vorthune {

class TileSet;

class MapTilePainter {
 public:
  // The sprite for a gid (frame 0 = the ordinary sprite), or none.
  static std::optional<engine::e2d::Sprite> spriteFor(const TileSet& tiles, int64_t gid, int64_t waterFrame);
  // Draws gid at tile (x, y); with a colour filter, through a filtered copy
  // of the sprite made once per gid and frame (`filtered` holds them).
  // Answers false when nothing was drawn (gid <= 0).
  static bool draw(engine::gfx::Canvas& canvas, const TileSet& tiles, int64_t gid, int64_t x, int64_t y, double zoom,
                   int64_t waterFrame = 0, const std::optional<engine::gfx::ColorFilter>& filter = std::nullopt,
                   std::unordered_map<int64_t, engine::e2d::Sprite>* filtered = nullptr);
  // The sprite `draw` puts down for gid (the placeholder for one without
  // art); none for gid <= 0.
  static std::optional<engine::e2d::Sprite> drawnSprite(const TileSet& tiles, int64_t gid, int64_t waterFrame,
                                                        const std::optional<engine::gfx::ColorFilter>& filter,
                                                        std::unordered_map<int64_t, engine::e2d::Sprite>* filtered);
  static void drawSprite(engine::gfx::Canvas& canvas, const engine::e2d::Sprite& sprite, int64_t x, int64_t y,
                         double zoom);
  // The placeholder drawn for a gid without art.
  static const engine::e2d::Sprite& placeholder();
  // A copy of `sprite` with `filter` applied to its pixels.
  static engine::e2d::Sprite filteredSprite(const engine::e2d::Sprite& sprite, const engine::gfx::ColorFilter& filter);
  // A solid colour as `filter` turns it.
  static engine::gfx::Color filteredColor(engine::gfx::Color color, const std::optional<engine::gfx::ColorFilter>& f);
  // A 16 x 16 block of one colour, shared per colour (shading drawn as a blit).
  static const engine::e2d::Sprite& solidTile(engine::gfx::Color color);
  // Whether every source pixel of `sprite` is opaque: drawn as a tile, it
  // replaces every pixel of its destination.
  static bool opaque(const engine::e2d::Sprite& sprite);

  // Where the once-per-gid lines go (stderr by default); tests collect them.
  static std::function<void(const std::string&)>& logSink();
  static void resetLoggedGids();
};

}  // namespace vorthune
