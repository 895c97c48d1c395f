#pragma once
// The one registry that turns tile ids of maps and item ids of the catalogue
// into drawable 16 x 16 sprites, and keeps the encoded bytes of those sprites
// for UI icons. Built once per world load from every source in a fixed order;
// table sources replace, item-derived sources only fill.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/image_assets.h"
#include "assets/item_art.h"
#include "assets/sprites.h"
#include "platform/engine2d/sprite.h"
#include "platform/runtime/future.h"

namespace vorthune {

using SpriteMap = std::unordered_map<int64_t, engine::e2d::Sprite>;
using RawImageMap = std::unordered_map<int64_t, ImageBytes>;

// The process-wide id-to-bytes map the item icons read. It starts as a map of
// its own; every successful tile-set load makes it that tile set's map.
RawImageMap& staticSpriteRawImages();
std::shared_ptr<RawImageMap> staticSpriteRawImagesHandle();
void resetStaticSpriteRawImages();

// The blob sheet layout: 11 x 5 cells with these eight left out.
inline const std::set<int64_t>& blobSkipSet() {
  static const std::set<int64_t> s{10, 21, 44, 45, 46, 47, 53, 54};
  return s;
}

struct WorldTileEntry {
  int64_t id;
  const char* path;
};

class TileSet : public std::enable_shared_from_this<TileSet> {
 public:
  using AssetLoader = std::function<engine::Future<std::vector<uint8_t>>(const std::string& bundlePath)>;
  using DebugLog = std::function<void(const std::string&)>;

  // Make through std::make_shared: the load keeps the tile set alive.
  explicit TileSet(SpriteSheet sheet, AssetLoader loader = {});

  // Over SpriteUtil's dungeon sheet (which must be loaded), fully loaded,
  // with the item art of `items`.
  static engine::Future<std::shared_ptr<TileSet>> initAsync(ItemArtCatalogue items);
  engine::Future<void> loadSprites();

  std::optional<engine::e2d::Sprite> spriteForItem(int64_t spriteId) const;
  // Frame 1..3 from the water frame maps; frame 0 and anything else from the tiles.
  std::optional<engine::e2d::Sprite> waterSprite(int64_t tileId, int64_t frame) const;
  // Registers a runtime sprite from encoded bytes; the decoding finishes later.
  void ensureSpriteFromBytes(int64_t id, const ImageBytes& bytes);

  static const std::vector<WorldTileEntry>& worldTiles();
  static bool isWorldTileId(int64_t id);

  // ---- registration primitives (also used by the fixed tile sources)
  engine::Future<void> registerImageAsset(int64_t id, std::string path);
  engine::Future<void> registerSheet(std::string path, int64_t baseId, int64_t columns, int64_t rows,
                                     const std::set<int64_t>* skip = nullptr, int64_t sourceRowOffset = 0,
                                     SpriteMap* target = nullptr);
  engine::Future<void> registerBlobSheet(std::string path, int64_t baseId, SpriteMap* target = nullptr) {
    return registerSheet(std::move(path), baseId, 11, 5, &blobSkipSet(), 0, target);
  }
  engine::Future<void> registerWallStrip(std::string path, int64_t baseId) {
    return registerSheet(std::move(path), baseId, 13, 1);
  }
  engine::Future<void> registerWorldTileFirstFrame(int64_t id, std::string path);
  void registerBlankWorldTile(int64_t id);

  SpriteSheet spriteSheet;
  SpriteMap tileSprites;
  SpriteMap itemSprites;
  std::vector<SpriteMap> waterFrames;
  std::shared_ptr<RawImageMap> spriteRawImages = std::make_shared<RawImageMap>();
  std::unordered_map<int64_t, engine::Future<void>> pendingRuntimeSprites;
  AssetLoader assetLoader;
  // The item classes whose art the load registers and held items look up;
  // empty: no item art beyond the fixed tables.
  ItemArtCatalogue items;
  // Where the diagnostic lines of failed world tiles go (stderr by default).
  DebugLog debugLog;

 private:
  engine::Future<void> registerWorldTiles();
  void registerPotionFlasks();
  engine::Future<void> registerWeaponSheetItems();
  engine::Future<void> registerArmorSheetItems();
  engine::Future<void> registerItemAsset(const ItemArt& item);
  std::vector<ItemArt> itemArt() const;
  engine::Future<void> registerItemOverrides();
  void registerTilesetOnlyIcons();
  void rawBytesFromTileSprite(int64_t id);
  void log(const std::string& line) const;
};

}  // namespace vorthune
