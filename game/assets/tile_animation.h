#pragma once
// Looping sprite-strip animations of tiles and coins, and the animated world
// tiles (wall torches and the animated land tiles) the map renderer draws.
// `TileAnimation` is the least the animation effects need of it here: a strip
// and its mirrored twin, each with its own ticker.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine2d/sprite.h"
#include "platform/runtime/future.h"

namespace vorthune {

class TileAnimation {
 public:
  TileAnimation(std::shared_ptr<const engine::e2d::SpriteAnimation> strip,
                std::shared_ptr<const engine::e2d::SpriteAnimation> mirrored);

  // The image (relative to "assets/images/") cut into frames along its first
  // row through the image cache; a load failure passes on.
  static engine::Future<std::shared_ptr<TileAnimation>> fromPng(const std::string& path, int frameWidth,
                                                                int frameHeight, double stepTime = 0.12);
  // The same frames with fresh tickers, so each user animates on its own.
  std::shared_ptr<TileAnimation> clone() const;

  bool mirroredFacing = false;
  engine::e2d::SpriteAnimationTicker& current() { return mirroredFacing ? _mirroredTicker : _ticker; }
  const engine::e2d::SpriteAnimationTicker& current() const { return mirroredFacing ? _mirroredTicker : _ticker; }
  void update(double dt) { current().update(dt); }
  const engine::e2d::Sprite* currentSprite() const { return current().getSprite(); }
  size_t frameCount() const { return _strip ? _strip->frames.size() : 0; }

 private:
  std::shared_ptr<const engine::e2d::SpriteAnimation> _strip, _mirrored;
  engine::e2d::SpriteAnimationTicker _ticker, _mirroredTicker;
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
