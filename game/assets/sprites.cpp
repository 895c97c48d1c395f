/*
 * Cuts sprite sheets into 16-pixel cells and keeps them as sprites or as encoded PNG bytes.
 * SpriteUtil::load() cuts the dungeon sheet whole, while weapon and armour sheets are kept
 * decoded, and a cell is cropped and encoded when first asked for, then served from a byte cache.
 * The synchronous byte lookups start no load: they give null until initAsync() of their class has
 * brought the sheet in. The state sits in function-local statics, which the reset() methods empty.
 */
#include "assets/sprites.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "platform/gfx/codec.h"

namespace vorthune {

using engine::Future;
using engine::e2d::Sprite;
using engine::gfx::Image;
using engine::gfx::IRect;
using engine::gfx::Rect;

// The test reads the member because the parameter has been moved from. A null image leaves 0 rows
// and 0 columns, so contains() refuses every cell. The division drops a partial cell at the edge:
// 250 pixels of width give 15 columns.
SpriteSheet::SpriteSheet(Image img) : image(std::move(img)) {
  if (image) {
    rows = image.height() / kCellSize;
    columns = image.width() / kCellSize;
  }
}

Sprite SpriteSheet::cell(int64_t row, int64_t column) const {
  if (!contains(row, column)) return Sprite();
  // The column sets x and the row sets y: cell(2, 3) covers 16 x 16 pixels from left 48, top 32.
  return Sprite(image, Rect::fromLTWH(double(column * kCellSize), double(row * kCellSize), kCellSize, kCellSize));
}

Image spriteToImage(const Sprite& sprite) {
  if (!sprite.valid()) return Image();
  const Rect& r = sprite.src();
  return sprite.image().crop(IRect{int(r.left), int(r.top), int(r.width()), int(r.height())});
}

// Null stands for three cases alike: an invalid sprite, an empty crop and an encoding that gave no
// bytes.
ImageBytes spritePngBytes(const Sprite& sprite) {
  Image img = spriteToImage(sprite);
  if (!img) return nullptr;
  auto png = img.encodePng();
  if (png.empty()) return nullptr;
  return makeImageBytes(std::move(png));
}

// ---------------------------------------------------------------- SpriteUtil

std::optional<SpriteSheet>& SpriteUtil::_sheet() {
  static std::optional<SpriteSheet> s;
  return s;
}
std::unordered_map<int64_t, Sprite>& SpriteUtil::_sprites() {
  static std::unordered_map<int64_t, Sprite> m;
  return m;
}

// Runs to its end before returning, so the future is already settled; a load error is carried in
// it instead of being thrown at the caller.
Future<void> SpriteUtil::load() {
  try {
    SpriteSheet sheet(ImageAssets::loadImage(kDungeonSheet));
    auto& sprites = _sprites();
    for (int64_t r = 0; r < sheet.rows; ++r)
      for (int64_t c = 0; c < sheet.columns; ++c) sprites[r * sheet.columns + c] = sheet.cell(r, c);
    // Moved last, since the loop above still cuts cells from the local sheet. In a sheet of 10
    // columns, row 2, column 3 has become id 23.
    _sheet() = std::move(sheet);
    return Future<void>::value();
  } catch (...) {
    return Future<void>::error(std::current_exception());
  }
}

std::optional<Sprite> SpriteUtil::getSprite(int64_t spriteId) {
  auto it = _sprites().find(spriteId);
  if (it == _sprites().end()) return std::nullopt;
  return it->second;
}

void SpriteUtil::reset() {
  _sheet().reset();
  _sprites().clear();
}

// ---------------------------------------------------------------- weapon sheets

namespace {
struct WeaponState {
  std::map<std::string, Image> decodedSheets;
  std::unordered_map<std::string, ImageBytes> tileBytes;
  std::optional<Future<void>> loading;
};
WeaponState& weapons() {
  static WeaponState s;
  return s;
}

// size * col + size is the cell's far edge: column 3 of 16-pixel cells needs an image at least 64
// pixels wide. A null image fits nothing.
bool cellFits(const Image& img, int64_t size, int64_t col, int64_t row) {
  // Negative cells would pass the edge test and crop a clipped piece.
  return img && col >= 0 && row >= 0 && img.width() >= size * col + size && img.height() >= size * row + size;
}

ImageBytes cropPng(const Image& img, int64_t size, int64_t col, int64_t row) {
  Image cell = img.crop(IRect{int(col * size), int(row * size), int(size), int(size)});
  if (!cell) return nullptr;
  auto png = cell.encodePng();
  if (png.empty()) return nullptr;
  return makeImageBytes(std::move(png));
}

// The path is taken by value so that the coroutine owns it across the await.
Future<void> loadWeaponSheet(std::string path) {
  auto bytes = co_await ImageAssets::assets().loadBytes(ImageAssets::bundle(path));
  Image img;
  try {
    img = engine::gfx::decodeImage(bytes);
  } catch (const engine::gfx::ImageDecodeError&) {
  }
  if (!img) throw std::runtime_error("Could not decode weapon sheet " + path);
  weapons().decodedSheets[path] = img;
}

Future<void> loadAllWeaponSheets() {
  // Sheets decoded by an earlier attempt are skipped, so a retry fetches just the missing ones.
  // The loads are started before the first is awaited, which lets them overlap.
  std::vector<Future<void>> loads;
  for (const auto& p : WeaponSheetSprites::sheetPaths())
    if (!weapons().decodedSheets.count(p)) loads.push_back(loadWeaponSheet(p));
  // Every sheet gets its chance; the first failure is the load's.
  std::exception_ptr first;
  for (auto& f : loads) {
    try {
      co_await f;
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}
}  // namespace

const std::array<std::string, 8>& WeaponSheetSprites::sheetPaths() {
  static const std::array<std::string, 8> paths{
      "weapons/sheets/wood-weapons.png",         "weapons/sheets/rust-steel-weapons.png",
      "weapons/sheets/copper-weapons.png",       "weapons/sheets/steel-weapons.png",
      "weapons/sheets/gold-weapons.png",         "weapons/sheets/royal-steel-weapons.png",
      "weapons/sheets/light-emerald-weapons.png", "weapons/sheets/emerald-weapons.png"};
  return paths;
}

const std::string& WeaponSheetSprites::sheetForTier(int64_t tier) {
  // The clamp keeps the index inside the eight paths, so tier 9 reads the sheet of tier 7.
  return sheetPaths()[size_t(weapon_upgrade::clampTier(tier))];
}

std::string WeaponSheetSprites::tileKey(int64_t column, int64_t tier, int64_t row) {
  return sheetForTier(tier) + ":" + std::to_string(row) + ":" + std::to_string(column);
}

bool WeaponSheetSprites::isReady() {
  for (const auto& p : sheetPaths())
    if (!weapons().decodedSheets.count(p)) return false;
  return true;
}

Future<void> WeaponSheetSprites::initAsync() {
  if (isReady()) return Future<void>::value();
  auto& s = weapons();
  // Callers that arrive during a load share its future, so no second set of fetches starts beside
  // it.
  if (s.loading) return *s.loading;
  Future<void> f = loadAllWeaponSheets();
  if (f.isReady()) {
    // Finished at once: nothing to remember.
    return f;
  }
  // Stored before the callback is attached, so the callback's reset cannot come first and leave a
  // finished load behind. Once it is cleared, a call after a failure starts a new attempt.
  s.loading = f;
  f.onComplete([] { weapons().loading.reset(); });
  return f;
}

ImageBytes WeaponSheetSprites::tileBytesSync(int64_t column, int64_t tier, int64_t row) {
  auto& s = weapons();
  // The key holds the sheet of the clamped tier, so tiers 7 and 9 share one entry. A null result
  // is not cached, and the same call can succeed once the sheet has arrived.
  std::string key = tileKey(column, tier, row);
  if (auto it = s.tileBytes.find(key); it != s.tileBytes.end()) return it->second;
  auto sheet = s.decodedSheets.find(sheetForTier(tier));
  if (sheet == s.decodedSheets.end() || !cellFits(sheet->second, kCellSize, column, row)) return nullptr;
  ImageBytes png = cropPng(sheet->second, kCellSize, column, row);
  if (png) s.tileBytes.emplace(std::move(key), png);
  return png;
}

size_t WeaponSheetSprites::cachedTileCount() { return weapons().tileBytes.size(); }

void WeaponSheetSprites::reset() { weapons() = WeaponState{}; }

// ---------------------------------------------------------------- armour atlases

namespace {
struct ArmorState {
  std::map<std::string, Image> decoded;
  std::unordered_map<std::string, ImageBytes> tileBytes;
  std::optional<Future<void>> loading;
};
ArmorState& armour() {
  static ArmorState s;
  return s;
}

Future<void> loadAllAtlases() {
  for (const auto& path : gear_sheet_cells::allSheetPaths()) {
    if (armour().decoded.count(path)) continue;
    try {
      auto bytes = co_await ImageAssets::assets().loadBytes(ImageAssets::bundle(path));
      Image img = engine::gfx::decodeImage(bytes);
      if (img) armour().decoded[path] = img;
    } catch (...) {
      // One missing atlas leaves its pieces without icons; the rest still serve.
    }
  }
  if (armour().decoded.empty()) {
    // Forgotten before the throw so that the next initAsync() starts afresh. If the load fails
    // before it first suspends, nothing is stored yet, and initAsync() then declines to store the
    // failed future.
    armour().loading.reset();
    throw std::runtime_error("Could not decode any armor sheet");
  }
}
}  // namespace

// Unlike the weapon load, a successful future stays stored and answers later calls. An atlas that
// failed while another decoded is therefore not tried again until reset().
Future<void> ArmorSheetSprites::initAsync() {
  auto& s = armour();
  if (!s.loading) {
    Future<void> f = loadAllAtlases();
    // A load that failed at once has already forgotten itself.
    if (!f.hasError()) s.loading = f;
    return f;
  }
  return *s.loading;
}

bool ArmorSheetSprites::isDecoded(const std::string& sheet) { return armour().decoded.count(sheet) != 0; }

ImageBytes ArmorSheetSprites::spriteBytesSync(const ArmorCell& cell) {
  auto& s = armour();
  std::string key = cell.sheet + ":" + std::to_string(cell.row) + ":" + std::to_string(cell.col);
  if (auto it = s.tileBytes.find(key); it != s.tileBytes.end()) return it->second;
  auto atlas = s.decoded.find(cell.sheet);
  // The size must be positive because a size of 0 would pass the edge test with nothing to crop.
  if (atlas == s.decoded.end() || cell.size <= 0 || !cellFits(atlas->second, cell.size, cell.col, cell.row))
    return nullptr;
  ImageBytes png = cropPng(atlas->second, cell.size, cell.col, cell.row);
  if (png) s.tileBytes.emplace(std::move(key), png);
  return png;
}

ImageBytes ArmorSheetSprites::itemTileBytes(const std::optional<GearSprite>& sprite) {
  if (!sprite) return nullptr;
  return spriteBytesSync(ArmorCell::of(*sprite));
}

void ArmorSheetSprites::reset() { armour() = ArmorState{}; }

}  // namespace vorthune
