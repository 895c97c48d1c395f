/*
 * Collects the sprites and PNG bytes that tiles and items are drawn from, keyed by id. initAsync()
 * makes a set from the loaded dungeon sheet and runs loadSprites(), which waits for the weapon and
 * armour sheets, runs the tile and item sources, then applies items with an image of their own and
 * last fills in missing icon bytes. tileSprites and itemSprites are separate maps because an item
 * id may equal a tile id. The finished byte map is published as the process-wide one at the end,
 * so that order matters.
 */
#include "assets/tile_set.h"

#include <iostream>
#include <stdexcept>
#include <unordered_set>

#include "assets/tile_set_sources.h"
#include "platform/gfx/codec.h"
#include "core/error_text.h"
#include "core/game_ids.h"

namespace vorthune {

using engine::Future;
using engine::e2d::Sprite;
using engine::gfx::Image;
using engine::gfx::IRect;
using engine::gfx::Rect;

namespace {
std::shared_ptr<RawImageMap>& staticHandle() {
  static std::shared_ptr<RawImageMap> h = std::make_shared<RawImageMap>();
  return h;
}

}  // namespace

RawImageMap& staticSpriteRawImages() { return *staticHandle(); }
std::shared_ptr<RawImageMap> staticSpriteRawImagesHandle() { return staticHandle(); }
// Puts a new map in place instead of clearing the old one, so a tile set that still holds the old
// handle keeps its bytes.
void resetStaticSpriteRawImages() { staticHandle() = std::make_shared<RawImageMap>(); }

const std::vector<WorldTileEntry>& TileSet::worldTiles() {
  static const std::vector<WorldTileEntry> t{
      {6100, "world/wall_torch.png"},
      {6103, "world/wall_torch_left.png"},
      {6104, "world/wall_torch_right.png"},
      {door_ids::kClosed, "world/doors_closed.png"},
      {door_ids::kOpen, "world/doors_open.png"},
      {door_ids::kClosed2, "world/doors_closed.png"},
      {door_ids::kOpen2, "world/doors_open.png"},
      {6105, "world/wooden_sign_front.png"},
      {6106, "world/wooden_sign_back.png"},
      {6107, "world/wooden_sign_left.png"},
      {6108, "world/wooden_sign_right.png"},
      {6109, "world/stash.png"},
      {6114, "world/offer_altair.png"},
      {6115, "world/summon_altair.png"},
      {6116, "world/vine_wand.png"},
      {6110, "world/non_pvp_ground.png"},
      {6111, "tileset/outdoors/bridge/wooden_bridge_rope_barrier_horizontal.png"},
  };
  return t;
}

bool TileSet::isWorldTileId(int64_t id) {
  for (const auto& e : worldTiles())
    if (e.id == id) return true;
  return false;
}

TileSet::TileSet(SpriteSheet sheet, AssetLoader loader) : spriteSheet(std::move(sheet)), assetLoader(std::move(loader)) {
  if (!assetLoader)
    assetLoader = [](const std::string& key) { return ImageAssets::assets().loadBytes(key); };
  // Tile ids here start at 1, one above the ids of SpriteUtil: with 10 columns, row 2, column 3 is
  // tile 24.
  for (int64_t r = 0; r < spriteSheet.rows; ++r)
    for (int64_t c = 0; c < spriteSheet.columns; ++c)
      tileSprites[r * spriteSheet.columns + c + 1] = spriteSheet.cell(r, c);
}

void TileSet::log(const std::string& line) const {
  if (debugLog) debugLog(line); else std::cerr << line << "\n";
}

Future<std::shared_ptr<TileSet>> TileSet::initAsync(ItemArtCatalogue items) {
  const auto& sheet = SpriteUtil::spriteSheet();
  // SpriteUtil::load() must have succeeded first. As this is a coroutine, the error reaches the
  // caller through the future.
  if (!sheet) throw std::logic_error("The dungeon sprite sheet is not loaded");
  auto set = std::make_shared<TileSet>(*sheet);
  set->items = std::move(items);
  co_await set->loadSprites();
  co_return set;
}

// ---------------------------------------------------------------- primitives

Future<void> TileSet::registerImageAsset(int64_t id, std::string path) {
  ImageBytes bytes;
  Image img = ImageAssets::loadImage(path, &bytes);
  tileSprites[id] = Sprite(img);
  (*spriteRawImages)[id] = bytes;
  co_return;
}

// Ids count from the first registered row, while sourceRowOffset moves only the place read in the
// image. With 8 columns and an offset of 4, row 2, column 3 becomes baseId + 19 and is read from
// left 48, top 96. The skip set holds such indices (19), not full ids. Without a target the cells
// go to tileSprites.
Future<void> TileSet::registerSheet(std::string path, int64_t baseId, int64_t columns, int64_t rows,
                                    const std::set<int64_t>* skip, int64_t sourceRowOffset, SpriteMap* target) {
  Image img = ImageAssets::loadImage(path);
  SpriteMap& into = target ? *target : tileSprites;
  for (int64_t r = 0; r < rows; ++r) {
    for (int64_t c = 0; c < columns; ++c) {
      int64_t i = r * columns + c;
      if (skip && skip->count(i)) continue;
      Sprite s(img, Rect::fromLTWH(double(c * kCellSize), double((sourceRowOffset + r) * kCellSize), kCellSize,
                                   kCellSize));
      // A cell past the image's edge has nothing to draw.
      if (s.valid()) into[baseId + i] = s;
    }
  }
  co_return;
}

Future<void> TileSet::registerWorldTileFirstFrame(int64_t id, std::string path) {
  auto raw = co_await assetLoader(ImageAssets::bundle(path));
  Image img;
  try {
    img = engine::gfx::decodeImage(raw);
  } catch (const engine::gfx::ImageDecodeError&) {
  }
  if (!img) throw std::runtime_error("Failed to decode world tile " + path);
  // The image may be a strip of frames; the top left cell is the still picture. The stored bytes
  // are encoded from that crop, so they match the sprite and not the whole strip.
  Image cell = img.crop(IRect{0, 0, kCellSize, kCellSize});
  if (!cell) throw std::runtime_error("Failed to decode world tile " + path);
  auto png = cell.encodePng();
  Image sprite = engine::gfx::decodeImage(png);
  tileSprites[id] = Sprite(sprite);
  (*spriteRawImages)[id] = makeImageBytes(std::move(png));
}

// A fully transparent 16 x 16 tile, 1024 zero bytes of RGBA, so an id whose image failed still has
// a sprite and bytes.
void TileSet::registerBlankWorldTile(int64_t id) {
  std::vector<uint8_t> zero(size_t(kCellSize) * kCellSize * 4, 0);
  Image blank = Image::fromRgba(zero, kCellSize, kCellSize);
  auto png = blank.encodePng();
  tileSprites[id] = Sprite(engine::gfx::decodeImage(png));
  (*spriteRawImages)[id] = makeImageBytes(std::move(png));
}

// The bytes are there at once, the sprite possibly later. New bytes replace old ones, but an id
// that has a tile sprite or a decoding under way starts no second decoding.
void TileSet::ensureSpriteFromBytes(int64_t id, const ImageBytes& bytes) {
  if (!hasBytes(bytes)) return;
  (*spriteRawImages)[id] = bytes;
  staticSpriteRawImages()[id] = bytes;
  if (tileSprites.count(id) || pendingRuntimeSprites.count(id)) return;
  // The lambda captures nothing and takes its values as parameters, because those are copied into
  // the coroutine and outlive the lambda object. The weak pointer lets the set be destroyed during
  // a decoding, whose result is then dropped.
  auto decode = [](std::weak_ptr<TileSet> weak, int64_t id, ImageBytes bytes) -> Future<void> {
    Image img = co_await engine::gfx::decodeImageAsync(*bytes);
    auto self = weak.lock();
    if (!self) co_return;
    Sprite s(img);
    // try_emplace lets a sprite registered while the decoding ran win over this one.
    self->itemSprites.try_emplace(id, s);
    self->tileSprites.try_emplace(id, s);
  };
  Future<void> f = decode(weak_from_this(), id, bytes);
  // A decoding that failed is dropped here: its bytes stay, no sprite comes.
  if (f.isReady()) return;
  // Entered before the callback is attached, so the callback finds the entry it has to erase.
  pendingRuntimeSprites.emplace(id, f);
  std::weak_ptr<TileSet> weak = weak_from_this();
  f.onComplete([weak, id] {
    if (auto self = weak.lock()) self->pendingRuntimeSprites.erase(id);
  });
}

// Bytes already present win, so this can run after the other sources without undoing them.
void TileSet::rawBytesFromTileSprite(int64_t id) {
  if (spriteRawImages->count(id)) return;
  auto it = tileSprites.find(id);
  if (it == tileSprites.end()) return;
  if (auto png = spritePngBytes(it->second)) (*spriteRawImages)[id] = png;
}

// ---------------------------------------------------------------- sources

Future<void> TileSet::registerWorldTiles() {
  for (const auto& e : worldTiles()) {
    // The failure is carried out of the handler, and the blank tile is put in place after it. One
    // broken image is logged and the loop goes on with the next tile.
    std::exception_ptr failure;
    try {
      co_await registerWorldTileFirstFrame(e.id, e.path);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      log(std::string("World tile ") + e.path + " failed to load: " + errorText(failure));
      registerBlankWorldTile(e.id);
    }
  }
}

void TileSet::registerPotionFlasks() {
  struct Flask {
    int64_t item, col, row;
  };
  static constexpr Flask flasks[] = {{288, 18, 22}, {289, 19, 22}, {290, 18, 21}, {291, 19, 21}};
  for (const auto& f : flasks) {
    Sprite cell = spriteSheet.cell(f.row, f.col);
    if (!cell.valid()) continue;  // a sheet too small for the flask cells
    // Goes to itemSprites alone: the dungeon sheet may use the same number for a tile, and
    // spriteForItem() looks here first. Flask 288 is cut from left 288, top 352.
    itemSprites[f.item] = cell;
    if (auto png = spritePngBytes(cell)) (*spriteRawImages)[f.item] = png;
  }
}

// Needs the weapon sheets decoded, which loadSprites() waits for; an item whose cell gives no
// bytes is passed over. Icons use tier 0.
Future<void> TileSet::registerWeaponSheetItems() {
  int produced = 0;
  for (const auto& it : itemArt()) {
    if (!it.weaponSheetCol || !it.weaponSheetRow) continue;
    ImageBytes bytes = WeaponSheetSprites::tileBytesSync(*it.weaponSheetCol, 0, *it.weaponSheetRow);
    if (!bytes) continue;
    ensureSpriteFromBytes(it.id, bytes);
    if (it.spriteId != it.id) ensureSpriteFromBytes(it.spriteId, bytes);
    // Gives the frame loop a turn after every twelfth item that produced bytes, so a long
    // catalogue does not hold up drawing; skipped items do not count.
    if (++produced % 12 == 0) co_await yieldToFrameLoop();
  }
}

Future<void> TileSet::registerArmorSheetItems() {
  int produced = 0;
  for (const auto& it : itemArt()) {
    if (!it.armour) continue;
    ImageBytes bytes = ArmorSheetSprites::spriteBytesSync(ArmorCell::of(*it.armour));
    if (!bytes) continue;
    ensureSpriteFromBytes(it.id, bytes);
    if (it.spriteId != it.id) ensureSpriteFromBytes(it.spriteId, bytes);
    if (++produced % 12 == 0) co_await yieldToFrameLoop();
  }
}

std::vector<ItemArt> TileSet::itemArt() const { return items.all ? items.all() : std::vector<ItemArt>{}; }

// The caller has checked that spriteAsset is set. The item sprite and bytes replace what earlier
// sources left under both ids, but a tile sprite already there stays, so the map keeps its tile.
Future<void> TileSet::registerItemAsset(const ItemArt& item) {
  ImageBytes bytes;
  Image img = ImageAssets::loadImage(*item.spriteAsset, &bytes);
  Sprite s(img);
  for (int64_t key : {item.spriteId, item.id}) {
    itemSprites[key] = s;
    (*spriteRawImages)[key] = bytes;
    staticSpriteRawImages()[key] = bytes;
    tileSprites.try_emplace(key, s);
  }
  co_return;
}

Future<void> TileSet::registerItemOverrides() {
  std::vector<Future<void>> all;
  for (const auto& d : itemArt()) {
    if (!d.spriteAsset || d.spriteAsset->empty() || d.gold) continue;
    // World tiles and the four flasks keep the pictures their own sources gave them, even if the
    // catalogue names an image.
    if (isWorldTileId(d.id) || (d.id >= 288 && d.id <= 291)) continue;
    all.push_back(registerItemAsset(d));
  }
  return engine::waitAll(std::move(all));
}

// Ids are gathered without repeats, since several item classes may share a sprite id. Only items
// without an image of their own are considered.
void TileSet::registerTilesetOnlyIcons() {
  std::vector<int64_t> ids;
  std::unordered_set<int64_t> seen;
  for (const auto& d : itemArt()) {
    if (d.spriteAsset && !d.spriteAsset->empty()) continue;
    for (int64_t k : {d.spriteId, d.id})
      if (seen.insert(k).second) ids.push_back(k);
  }
  for (int64_t id : ids) rawBytesFromTileSprite(id);
}

Future<void> TileSet::loadSprites() {
  // Holds the set alive across the awaits below. It must already be owned by a shared_ptr, or
  // shared_from_this() throws.
  auto self = shared_from_this();
  co_await WeaponSheetSprites::initAsync();
  co_await ArmorSheetSprites::initAsync();
  registerPotionFlasks();
  std::vector<Future<void>> sources{
      TileSetSources::registerStairSprites(self),
      TileSetSources::registerUnderwaterDecor(self),
      TileSetSources::registerBiomeTiles(self),
      TileSetSources::registerEditorAutotiles(self),
      TileSetSources::registerOutdoorAndLandSheets(self),
      registerWorldTiles(),
      registerWeaponSheetItems(),
      registerArmorSheetItems(),
  };
  co_await engine::waitAll(std::move(sources));
  // Comes after the sources above have finished, so an item's own image replaces an icon cut from
  // a sheet.
  co_await registerItemOverrides();
  registerTilesetOnlyIcons();
  // Publishes this set's own map, not a copy: later writes through either name are seen by both.
  staticHandle() = spriteRawImages;
}

// ---------------------------------------------------------------- lookups

std::optional<Sprite> TileSet::spriteForItem(int64_t spriteId) const {
  if (auto it = itemSprites.find(spriteId); it != itemSprites.end()) return it->second;
  if (auto it = tileSprites.find(spriteId); it != tileSprites.end()) return it->second;
  return std::nullopt;
}

// Frames count from 1, so frame 3 reads waterFrames[2]. Frame 0, a frame past the end or a tile
// missing from that frame falls back to the still tile sprite.
std::optional<Sprite> TileSet::waterSprite(int64_t tileId, int64_t frame) const {
  if (frame >= 1 && frame <= int64_t(waterFrames.size())) {
    const auto& m = waterFrames[size_t(frame - 1)];
    if (auto it = m.find(tileId); it != m.end()) return it->second;
  }
  if (auto it = tileSprites.find(tileId); it != tileSprites.end()) return it->second;
  return std::nullopt;
}

}  // namespace vorthune
