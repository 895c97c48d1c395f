#pragma once
// Looping sprite-strip animations of tiles and coins, and the animated world
// tiles (wall torches and the animated land tiles) the map renderer draws.
// `TileAnimation` is the looping strip of a creature, a remote player, a coin
// pile or an animated map tile: from a PNG strip (its mirrored twin made
// beside it) or from the dungeon tileset (mirrored by its owner when drawn). One loaded animation is shared per kind;
// each user takes a clone with its own frame state.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine2d/sprite.h"
#include "platform/runtime/future.h"

namespace vorthune {

class TileAnimation {
 public:
  static constexpr double kDefaultStep = 0.12;
  static constexpr const char* kTilesetPath = "tileset/dungeon_tileset.png";

  TileAnimation(std::shared_ptr<const engine::e2d::SpriteAnimation> strip,
                std::shared_ptr<const engine::e2d::SpriteAnimation> mirrored, bool mirrorWhenDrawn = false);

  // The image (relative to "assets/images/") cut into frames along its first
  // row through the image cache, with its mirrored twin; a load failure
  // passes on.
  static engine::Future<std::shared_ptr<TileAnimation>> fromPng(const std::string& path, int frameWidth,
                                                                int frameHeight, double stepTime = kDefaultStep);
  // The source rectangles of an anchored strip, in tileset pixels.
  static std::vector<engine::e2d::Rect> anchoredStripSources(int64_t footColumn, int64_t footRow, int64_t columnStride,
                                                             int64_t rowStride, int64_t frameCount, int64_t tileColumns,
                                                             int64_t tileRows);

  // Builds the mirrored twin of the base strip (each frame's pixel rows reversed).
  void createVerticalTransform();
  // Fresh tickers at their first frame on the same frames, on the base strip.
  std::shared_ptr<TileAnimation> clone() const;

  bool hasTwin() const { return static_cast<bool>(_mirrored); }
  bool mirrorWhenDrawn() const { return _mirrorWhenDrawn; }
  // Hundredths of a walk cycle, kept here for the owner's walk animation.
  int64_t walkProgress = 0;

  engine::e2d::SpriteAnimationTicker& current() { return _ticker; }
  const engine::e2d::SpriteAnimationTicker& current() const { return _ticker; }
  void update(double dt) { current().update(dt); }
  const engine::e2d::Sprite* currentSprite() const { return current().getSprite(); }
  size_t frameCount() const { return _strip ? _strip->frames.size() : 0; }
  const std::shared_ptr<const engine::e2d::SpriteAnimation>& strip() const { return _strip; }
  const std::shared_ptr<const engine::e2d::SpriteAnimation>& mirroredStrip() const { return _mirrored; }

 private:
  std::shared_ptr<const engine::e2d::SpriteAnimation> _strip, _mirrored;
  engine::e2d::SpriteAnimationTicker _ticker;
  bool _mirrorWhenDrawn = false;
};

struct WorldTileAnimationEntry {
  int64_t tileId;
  std::string path;
  double secondsPerFrame;
};

class WorldTileAnimations {
 public:
  // The three torches, then the animated land tiles in table order.
  static std::vector<WorldTileAnimationEntry> table();
  // Loads once; a failed load is repeated whole by the next call.
  static engine::Future<void> loadAll();
  static bool isLoaded() { return _loaded(); }
  static void tick(double seconds);
  static TileAnimation* animationFor(int64_t tileId);
  static void reset();

 private:
  static bool& _loaded();
  static std::unordered_map<int64_t, std::shared_ptr<TileAnimation>>& _animations();
};

}  // namespace vorthune
