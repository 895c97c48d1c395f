/*
 * Builds looping animations from image strips and keeps one for each animated world tile.
 * loadAll() walks table(), cuts every strip into 16 x 16 frames and files the result under its
 * tile id; tick() then advances them together, and animationFor() hands out the shared object, so
 * equal tiles show the same frame. Users that need their own timing take a clone().
 */
#include "assets/tile_animation.h"

#include "assets/image_assets.h"
#include "dungeon/land_tiles.h"

#include <algorithm>

namespace vorthune {

using engine::Future;
using engine::e2d::SpriteAnimation;
using engine::e2d::Vector2;

// The ticker is built from the member _strip, which is declared, and so initialised, before it;
// the parameter has been moved from by then.
TileAnimation::TileAnimation(std::shared_ptr<const SpriteAnimation> strip,
                             std::shared_ptr<const SpriteAnimation> mirrored, bool mirrorWhenDrawn)
    : _strip(std::move(strip)), _mirrored(std::move(mirrored)), _ticker(_strip), _mirrorWhenDrawn(mirrorWhenDrawn) {}

Future<std::shared_ptr<TileAnimation>> TileAnimation::fromPng(const std::string& path, int frameWidth, int frameHeight,
                                                              double stepTime) {
  using R = std::shared_ptr<TileAnimation>;
  try {
    auto img = ImageAssets::loadImage(path);
    // Only whole frames count: a 70-pixel strip of 16-pixel frames gives 4. A width of zero or
    // less gives 0 frames instead of a division by zero.
    int count = frameWidth > 0 ? img.width() / frameWidth : 0;
    auto strip = SpriteAnimation::fromStrip(img, count, Vector2(frameWidth, frameHeight), stepTime);
    auto anim = std::make_shared<TileAnimation>(strip, nullptr, false);
    anim->createVerticalTransform();
    return Future<R>::value(anim);
  } catch (...) {
    return Future<R>::error(std::current_exception());
  }
}

namespace {
int64_t tileAnimCount(int64_t n) { return std::clamp<int64_t>(n, 0, 256); }
}  // namespace

// The foot tile is the bottom right tile of each frame. With foot column 5, foot row 9 and a size
// of 2 x 3 tiles, frame 0 starts at left 64, top 112 and measures 32 x 48 pixels; a column stride
// of 2 puts frame 1 at left 96. A negative frame count gives an empty list.
std::vector<engine::e2d::Rect> TileAnimation::anchoredStripSources(int64_t footColumn, int64_t footRow,
                                                                   int64_t columnStride, int64_t rowStride,
                                                                   int64_t frameCount, int64_t tileColumns,
                                                                   int64_t tileRows) {
  std::vector<engine::e2d::Rect> src;
  for (int64_t i = 0; i < tileAnimCount(frameCount); ++i) {
    const int64_t col = footColumn + columnStride * i, row = footRow + rowStride * i;
    src.push_back(engine::e2d::Rect::fromLTWH(double((col - tileColumns + 1) * 16), double((row - tileRows + 1) * 16),
                                              double(tileColumns * 16), double(tileRows * 16)));
  }
  return src;
}

void TileAnimation::createVerticalTransform() {
  if (!_strip) return;
  _mirrored = _strip->flipped();
}

// Both strips are shared, not copied; the ticker is new and walkProgress starts again at 0.
std::shared_ptr<TileAnimation> TileAnimation::clone() const {
  return std::make_shared<TileAnimation>(_strip, _mirrored, _mirrorWhenDrawn);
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
  // Set only after the last entry, so a load that throws midway leaves it false and the next call
  // goes through the whole table again, replacing entries already made.
  _loaded() = true;
}

void WorldTileAnimations::tick(double seconds) {
  for (auto& [id, a] : _animations()) a->update(seconds);
}

// The map keeps ownership: the pointer must not be held past reset() or a repeated load. Null
// means the tile has no loaded animation.
TileAnimation* WorldTileAnimations::animationFor(int64_t tileId) {
  auto it = _animations().find(tileId);
  return it == _animations().end() ? nullptr : it->second.get();
}

void WorldTileAnimations::reset() {
  _loaded() = false;
  _animations().clear();
}

}  // namespace vorthune
