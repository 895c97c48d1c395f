#pragma once
// The encoded picture of an item class, without drawing it: from the tile
// set's byte map, the coin icons, the weapon sheets, the armour atlases or
// the item's own image. The items take their art from here; the icon element
// the panels show (ui/item_icons.h) draws it.
#include <cstdint>
#include <optional>
#include <string>

#include "assets/image_assets.h"
#include "platform/gfx/image.h"
#include "platform/runtime/future.h"

namespace vorthune {

class ItemSpriteBytes {
 public:
  static ImageBytes bytesFor(int64_t classId);
  static engine::Future<ImageBytes> loadBytesAsync(int64_t classId);
  static engine::Future<std::optional<engine::gfx::Image>> loadImageAsync(int64_t classId);
  static ImageBytes sheetBytesFor(int64_t classId, int64_t materialTier);
  static ImageBytes catalogBytesFor(int64_t classId);
  // "assets/images/" + the item's own image, or none.
  static std::optional<std::string> assetPathFor(int64_t classId);
  static bool isUniqueClassId(int64_t classId);

  static size_t bundleCacheSize();
  static void resetCache();
};

}  // namespace vorthune
