#pragma once
// The looks of catalogue creatures, cut into the one-row sheets their actors
// draw: a strip of the dungeon tile set, a foot-anchored walk across it, or a
// PNG strip of its own. A frame that falls outside its image, or an image
// that cannot be read, throws; the catalogue then keeps the creature without
// a look.
#include <functional>
#include <string>
#include <vector>

#include "components/catalogs/creature_import.h"
#include "platform/gfx/image.h"

namespace vorthune {

class CreatureSheetLoader final : public CreatureImageLoader {
 public:
  // Decodes an image given relative to "assets/images/"; throws when it cannot.
  using ImageSource = std::function<engine::gfx::Image(const std::string& relativePath)>;

  // None: the bundle's images through the shared cache.
  explicit CreatureSheetLoader(ImageSource images = {});

  // Makes the bundle's loader the catalogue's unless another is set; true
  // when it did. Whoever loads the creature catalogue calls this first, or
  // every creature is read without a look and draws as a placeholder.
  static bool installIfNone();

  Async<CreatureAnimationPtr> tilesetAnchoredStrip(int64_t footCol, int64_t footRow, int64_t colStride,
                                                   int64_t rowStride, int64_t frames, int64_t tileCols,
                                                   int64_t tileRows) override;
  Async<CreatureAnimationPtr> tilesetStrip(int64_t bodyRow, int64_t extraRowsAbove, int64_t frames, int64_t startCol,
                                           double frameHeight, double frameWidth) override;
  Async<CreatureAnimationPtr> fromPng(const std::string& path, double frameWidth, double frameHeight) override;

  // The parts of `sheet` at `sources` (all one size) side by side in one row.
  static engine::gfx::Image rowOf(const engine::gfx::Image& sheet, const std::vector<engine::gfx::IRect>& sources);

 private:
  ImageSource _images;
};

}  // namespace vorthune
