/*
 * Turns the catalogue's frame measures into one-row actor sheets. The strip methods check counts
 * and sizes, list the source rectangles, let rowOf copy them side by side and wrap the result with
 * sheetAnimation. Bad input throws out of the call itself, not through the returned Async, which
 * is already complete when handed back.
 */
#include "components/game/creatures/creature_sheet_loader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "assets/image_assets.h"
#include "assets/tile_animation.h"
#include "components/game/creatures/movable.h"

namespace vorthune {

namespace {

using engine::gfx::Image;
using engine::gfx::IRect;

// Frames wider than the tile set or longer than a walk cycle are data faults.
constexpr int64_t kSheetMaxFrames = 64;
constexpr int kSheetMaxFramePixels = 512;

int sheetFrameSide(double v) {
  // NaN would slip through both comparisons, so finiteness is tested on its own. Other values
  // round to the nearest pixel: 31.5 gives 32, while 0.9 throws instead of rounding up to 1.
  if (!std::isfinite(v) || v < 1 || v > kSheetMaxFramePixels) throw std::invalid_argument("creature frame size out of range");
  return static_cast<int>(std::lround(v));
}

int64_t sheetFrameCount(int64_t frames) {
  if (frames < 1 || frames > kSheetMaxFrames) throw std::invalid_argument("creature frame count out of range");
  return frames;
}

Async<CreatureAnimationPtr> sheetAnimation(Image sheet, int frameWidth, int frameHeight, int64_t frames) {
  ActorSprite s;
  s.sheet = std::make_shared<const Image>(std::move(sheet));
  s.frameWidth = frameWidth;
  s.frameHeight = frameHeight;
  s.frameCount = frames;
  return Async<CreatureAnimationPtr>::ready(std::make_shared<const ActorSpriteAnimation>(std::move(s)));
}

}  // namespace

CreatureSheetLoader::CreatureSheetLoader(ImageSource images) : _images(std::move(images)) {
  // Calling an empty std::function throws, so the default is filled in once here and the strip
  // methods can call _images without a test.
  if (!_images) _images = [](const std::string& path) { return ImageAssets::loadImage(path); };
}

bool CreatureSheetLoader::installIfNone() {
  // A loader already set is kept, so calling this again changes nothing and returns false.
  if (CreatureImport::imageLoader()) return false;
  CreatureImport::setImageLoader(std::make_shared<CreatureSheetLoader>());
  return true;
}

Image CreatureSheetLoader::rowOf(const Image& sheet, const std::vector<IRect>& sources) {
  if (!sheet || sources.empty()) throw std::invalid_argument("creature strip has no frames");
  const int w = sources.front().width, h = sources.front().height;
  std::vector<uint8_t> row(size_t(w) * size_t(h) * 4 * sources.size(), 0);
  const size_t rowBytes = size_t(w) * 4 * sources.size();
  for (size_t i = 0; i < sources.size(); ++i) {
    const IRect& r = sources[i];
    // Tested before the crop, since a frame of another size would make the copy below run past its
    // buffers.
    if (r.width != w || r.height != h || r.left < 0 || r.top < 0 || r.left + w > sheet.width() ||
        r.top + h > sheet.height()) {
      throw std::out_of_range("creature frame outside its image");
    }
    const std::vector<uint8_t> frame = sheet.crop(r).toRgba();
    for (int y = 0; y < h; ++y) {
      std::memcpy(row.data() + size_t(y) * rowBytes + i * size_t(w) * 4, frame.data() + size_t(y) * size_t(w) * 4,
                  size_t(w) * 4);
    }
  }
  return Image::fromRgba(row, w * int(sources.size()), h);
}

Async<CreatureAnimationPtr> CreatureSheetLoader::tilesetAnchoredStrip(int64_t footCol, int64_t footRow,
                                                                      int64_t colStride, int64_t rowStride,
                                                                      int64_t frames, int64_t tileCols,
                                                                      int64_t tileRows) {
  const int64_t n = sheetFrameCount(frames);
  // Tiles are 16 pixels wide and high, so 2 columns give 32 and more than 32 columns throw.
  // Multiplying as double keeps a huge count from overflowing before the range check sees it.
  const int w = sheetFrameSide(double(tileCols) * 16), h = sheetFrameSide(double(tileRows) * 16);
  std::vector<IRect> sources;
  for (const auto& r : TileAnimation::anchoredStripSources(footCol, footRow, colStride, rowStride, n, tileCols,
                                                           tileRows)) {
    sources.push_back(IRect{int(r.left), int(r.top), w, h});
  }
  // The frame count follows the rectangles that were really built; an empty list makes rowOf
  // throw.
  return sheetAnimation(rowOf(_images(TileAnimation::kTilesetPath), sources), w, h, int64_t(sources.size()));
}

Async<CreatureAnimationPtr> CreatureSheetLoader::tilesetStrip(int64_t bodyRow, int64_t extraRowsAbove,
                                                              int64_t frames, int64_t startCol, double frameHeight,
                                                              double frameWidth) {
  const int64_t n = sheetFrameCount(frames);
  const int w = sheetFrameSide(frameWidth), h = sheetFrameSide(frameHeight);
  std::vector<IRect> sources;
  for (int64_t i = 0; i < n; ++i) {
    // Frames step one tile to the right. With startCol 3 the third frame starts at x = (3 + 2) *
    // 16 = 80, and bodyRow 5 with one extra row above starts at y = 64.
    sources.push_back(IRect{int((startCol + i) * 16), int((bodyRow - extraRowsAbove) * 16), w, h});
  }
  return sheetAnimation(rowOf(_images(TileAnimation::kTilesetPath), sources), w, h, n);
}

Async<CreatureAnimationPtr> CreatureSheetLoader::fromPng(const std::string& path, double frameWidth,
                                                         double frameHeight) {
  const int w = sheetFrameSide(frameWidth), h = sheetFrameSide(frameHeight);
  Image strip = _images(path);
  // Passing this test means that at least one whole frame fits, so n below is never 0.
  if (!strip || strip.width() < w || strip.height() < h) throw std::out_of_range("creature strip smaller than a frame");
  // Frames run along the first row; a taller image keeps only that row.
  const int64_t n = std::min<int64_t>(strip.width() / w, kSheetMaxFrames);
  std::vector<IRect> sources;
  for (int64_t i = 0; i < n; ++i) sources.push_back(IRect{int(i) * w, 0, w, h});
  // A strip that fits exactly is handed on without copying its pixels. One 100 pixels wide with 32
  // pixel frames gives 3 frames, and rowOf leaves out the last 4 columns.
  if (n * w == strip.width() && h == strip.height()) return sheetAnimation(std::move(strip), w, h, n);
  return sheetAnimation(rowOf(strip, sources), w, h, n);
}

}  // namespace vorthune
