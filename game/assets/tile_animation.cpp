#include "assets/tile_animation.h"

#include "assets/image_assets.h"
#include "dungeon/land_tiles.h"

namespace vorthune {

using engine::Future;
using engine::e2d::SpriteAnimation;
using engine::e2d::Vector2;

TileAnimation::TileAnimation(std::shared_ptr<const SpriteAnimation> strip, std::shared_ptr<const SpriteAnimation> mirrored)
    : _strip(std::move(strip)), _mirrored(std::move(mirrored)), _ticker(_strip), _mirroredTicker(_mirrored) {}

Future<std::shared_ptr<TileAnimation>> TileAnimation::fromPng(const std::string& path, int frameWidth, int frameHeight,
                                                              double stepTime) {
  using R = std::shared_ptr<TileAnimation>;
  try {
    auto img = ImageAssets::loadImage(path);
    int count = frameWidth > 0 ? img.width() / frameWidth : 0;
    auto strip = SpriteAnimation::fromStrip(img, count, Vector2(frameWidth, frameHeight), stepTime);
    std::shared_ptr<const SpriteAnimation> mirrored = strip->flipped();
    return Future<R>::value(std::make_shared<TileAnimation>(strip, mirrored));
  } catch (...) {
    return Future<R>::error(std::current_exception());
  }
}

std::shared_ptr<TileAnimation> TileAnimation::clone() const {
  auto c = std::make_shared<TileAnimation>(_strip, _mirrored);
  c->mirroredFacing = mirroredFacing;
  return c;
}

std::vector<WorldTileAnimationEntry> WorldTileAnimations::table() {
  std::vector<WorldTileAnimationEntry> t{{6100, "world/wall_torch.png", 0.55},
                                         {6103, "world/wall_torch_left.png", 0.55},
                                         {6104, "world/wall_torch_right.png", 0.55}};
  for (const auto& a : LandTileSets::animatedTiles()) t.push_back({a.gid, a.assetPath, a.frameSeconds});
  return t;
}

bool& WorldTileAnimations::_loaded() {
  static bool loaded = false;
  return loaded;
}
std::unordered_map<int64_t, std::shared_ptr<TileAnimation>>& WorldTileAnimations::_animations() {
  static std::unordered_map<int64_t, std::shared_ptr<TileAnimation>> m;
  return m;
}

Future<void> WorldTileAnimations::loadAll() {
  if (_loaded()) co_return;
  for (const auto& e : table()) {
    auto anim = co_await TileAnimation::fromPng(e.path, 16, 16, e.secondsPerFrame);
    _animations()[e.tileId] = anim;
  }
  _loaded() = true;
}

void WorldTileAnimations::tick(double seconds) {
  for (auto& [id, a] : _animations()) a->update(seconds);
}

TileAnimation* WorldTileAnimations::animationFor(int64_t tileId) {
  auto it = _animations().find(tileId);
  return it == _animations().end() ? nullptr : it->second.get();
}

void WorldTileAnimations::reset() {
  _loaded() = false;
  _animations().clear();
}

}  // namespace vorthune
