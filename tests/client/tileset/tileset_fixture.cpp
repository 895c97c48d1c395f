/*
 * Writes PNG sheets that carry their own origin in their pixels, and reads that mark back from a
 * sprite or from PNG bytes. writeSheet and markAt are the two halves of one pixel format, so a
 * change to the layout has to be made in both. writeFullBundle fills one master folder per
 * process, freshBundle hands out copies of it, and resetAll points the image assets at such a
 * copy. The item catalogue goes in through loadItems, which has to come after resetAll because
 * resetAll empties ItemImport.
 */
#include "tileset_fixture.h"

#include <unistd.h>

#include <fstream>
#include <set>

#include "assets/coin_animations.h"
#include "assets/image_assets.h"
#include "assets/sprites.h"
#include "assets/tile_animation.h"
#include "assets/tile_set.h"
#include "assets/tile_set_sources.h"
#include "components/ui/enhance_frames.h"
#include "components/ui/item_icons.h"
#include "components/catalogs/item_import.h"
#include "platform/gfx/codec.h"

namespace tileset_fixture {

using engine::gfx::Color;
using engine::gfx::Image;

Color colourOf(const std::string& path) {
  uint32_t h = 2166136261u;
  // This is FNV-1a; the loop variable is unsigned so that bytes above 127 are not sign-extended
  // into the upper bits of the hash.
  for (unsigned char c : path) h = (h ^ c) * 16777619u;
  // Full alpha replaces the top byte of the hash, and the OR keeps red, green and blue at 16 or
  // more. That leaves 21 bits of hash, so two paths could share a colour, though it is unlikely.
  return Color(0xFF000000u | (h & 0xFFFFFFu) | 0x00101010u);
}

// Takes the top left pixel of a cell. The index is stored low byte first: cell 300 has red 44 and
// green 1, and 44 + 256 gives 300 again.
static std::optional<CellMark> markAt(const Image& img, int x, int y) {
  // Two columns are needed, not one, because the index sits in the pixel to the right of the
  // colour.
  if (!img || img.width() < x + 2 || img.height() < y + 1) return std::nullopt;
  Color c = img.pixel(x, y);
  Color idx = img.pixel(x + 1, y);
  return CellMark{c, int64_t(idx.red()) | (int64_t(idx.green()) << 8)};
}

// The sprite's source rectangle must begin on a cell corner. From another start the second pixel
// is plain fill, and its red and green would be taken for an index.
std::optional<CellMark> markOf(const engine::e2d::Sprite& sprite) {
  if (!sprite.valid()) return std::nullopt;
  return markAt(sprite.image(), int(sprite.src().left), int(sprite.src().top));
}

// Bytes that do not decode give no mark instead of an exception, so a test can compare the result
// directly.
std::optional<CellMark> markOfPng(const std::vector<uint8_t>& png) {
  try {
    return markAt(engine::gfx::decodeImage(png), 0, 0);
  } catch (...) {
    return std::nullopt;
  }
}

void writeSheet(const fs::path& root, const std::string& rel, int columns, int rows) {
  const int w = columns * 16, h = rows * 16;
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  Color c = colourOf(rel);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
      // Cells count row by row: in an 11 x 5 sheet, column 3 of row 2 is 2 * 11 + 3 = 25.
      int index = (y / 16) * columns + (x / 16);
      if (x % 16 == 1 && y % 16 == 0) {
        p[0] = uint8_t(index & 0xFF);
        p[1] = uint8_t(index >> 8);
        // markAt does not read this value; being below 16, it keeps an index pixel from ever
        // equalling a fill colour.
        p[2] = 7;
      } else {
        p[0] = uint8_t(c.red());
        p[1] = uint8_t(c.green());
        p[2] = uint8_t(c.blue());
      }
      p[3] = 255;
    }
  }
  fs::path file = root / "assets/images" / rel;
  fs::create_directories(file.parent_path());
  Image::fromRgba(rgba, w, h).writePng(file.string());
}

// Stores the bytes as given, with no image encoding, and replaces a file that is already there.
// Binary mode keeps line ends unchanged.
void writeBytes(const fs::path& root, const std::string& rel, const std::string& bytes) {
  fs::path file = root / "assets/images" / rel;
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

void writeFullBundle(const fs::path& root) {
  using vorthune::TileSourceStep;
  std::set<std::string> done;
  auto sheet = [&](const std::string& rel, int c, int r) {
    // The first request for a path fixes its size and later ones are skipped, so the order of the
    // calls below matters. A path asked for as 3 x 1 and then as 1 x 1 keeps its three cells.
    if (done.insert(rel).second) writeSheet(root, rel, c, r);
  };
  for (auto* steps : {&vorthune::TileSetSources::stairSteps, &vorthune::TileSetSources::underwaterSteps,
                      &vorthune::TileSetSources::biomeSteps, &vorthune::TileSetSources::editorAutotileSteps,
                      &vorthune::TileSetSources::outdoorSteps}) {
    for (const auto& s : (*steps)()) {
      switch (s.kind) {
        case TileSourceStep::Kind::image: sheet(s.path, 1, 1); break;
        case TileSourceStep::Kind::blob: sheet(s.path, 11, 5); break;
        case TileSourceStep::Kind::strip: sheet(s.path, 13, 1); break;
        // The rows skipped by the offset must exist in the image too: 2 rows at offset 3 need a
        // sheet 5 rows high.
        case TileSourceStep::Kind::sheet: sheet(s.path, int(s.columns), int(s.rows + s.sourceRowOffset)); break;
        case TileSourceStep::Kind::waterFrames:
          // These paths come from the frame number, not from the step, so several such steps ask
          // for the same three files and write them once.
          for (int f = 1; f <= 3; ++f) sheet(vorthune::TileSetSources::waterFramePath(f), 11, 5);
          break;
      }
    }
  }
  // Animated strips first: the torches are both world tiles and strips.
  for (const auto& a : vorthune::WorldTileAnimations::table()) sheet(a.path, 3, 1);
  for (const auto& w : vorthune::TileSet::worldTiles()) sheet(w.path, 1, 1);
  sheet(vorthune::SpriteUtil::kDungeonSheet, kDungeonColumns, kDungeonRows);
  for (const auto& p : vorthune::WeaponSheetSprites::sheetPaths()) sheet(p, kWeaponColumns, kWeaponRows);
  for (const auto& p : vorthune::gear_sheet_cells::allSheetPaths()) sheet(p, 8, 8);
  for (auto m : {vorthune::CurrencyMetal::gold, vorthune::CurrencyMetal::platinum, vorthune::CurrencyMetal::crystal})
    sheet(vorthune::CurrencyAnimations::stripPath(m), 4, 1);
  sheet(vorthune::CurrencyAnimations::kVyreCoinPath, 4, 1);
  for (const char* p : {"items/test/blade.png", "items/test/collide.png", "items/test/potion.png",
                        "items/test/coin.png", "items/test/door.png", "items/test/ring.png"})
    sheet(p, 1, 1);
  sheet("items/test/wide.png", 2, 1);
}

// An earlier folder of the same name is deleted first, so changes made to it are lost. The name
// must not be "master", the folder the copies are taken from.
fs::path freshBundle(const std::string& name) {
  // One master bundle per process, removed when the process ends (a test
  // run leaves nothing of it in the temporary folder).
  struct Base {
    // The process id keeps test processes that run at the same time out of each other's folders.
    fs::path path = fs::temp_directory_path() / ("vorthune-tileset-" + std::to_string(::getpid()));
    Base() {
      fs::remove_all(path);
      writeFullBundle(path / "master");
    }
    ~Base() {
      std::error_code ignored;
      // The error code overload is used because an exception leaving a destructor would terminate
      // the process.
      fs::remove_all(path, ignored);
    }
  };
  static const Base kBase;
  const fs::path& base = kBase.path;
  fs::path dir = base / name;
  fs::remove_all(dir);
  fs::copy(base / "master", dir, fs::copy_options::recursive);
  return dir;
}

// The entries mix the ways to name a picture: an image, a spriteId, both, a sheet cell, a cell
// with an image, or nothing. The images named here are among those writeFullBundle writes, so a
// new one has to be added there as well.
const char* kItemsJson = R"({"items": [
  {"id": 288, "name": "Small Health Potion", "kind": "healing", "spriteAsset": "items/test/potion.png"},
  {"id": 289, "name": "Health Potion", "kind": "healing"},
  {"id": 290, "name": "Small Mana Potion", "kind": "healing"},
  {"id": 291, "name": "Mana Potion", "kind": "healing"},
  {"id": 2151, "name": "Gold Coin Pile", "kind": "gold", "spriteAsset": "items/test/coin.png"},
  {"id": 2152, "name": "Platinum Coin", "kind": "gold"},
  {"id": 6101, "name": "Door Key", "kind": "generic", "spriteAsset": "items/test/door.png"},
  {"id": 100, "name": "Odd Blade", "kind": "generic", "spriteId": 101, "spriteAsset": "items/test/blade.png"},
  {"id": 3900, "name": "Dirt Clod", "kind": "generic", "spriteAsset": "items/test/collide.png"},
  {"id": 5, "name": "Bone", "kind": "generic"},
  {"id": 7, "name": "Rag", "kind": "generic", "spriteAsset": "", "spriteId": 9},
  {"id": 8700, "name": "Wooden Sword", "kind": "weapon"},
  {"id": 8702, "name": "Gilded Sword", "kind": "weapon", "group": 7},
  {"id": 8725, "name": "Wooden Axe", "kind": "weapon", "spriteId": 8799},
  {"id": 1200, "name": "Lantern", "kind": "generic", "spriteId": 1201, "spriteAsset": "items/test/ring.png"},
  {"id": 300, "name": "Ring of Focus", "kind": "ring", "unique": true, "spriteAsset": "items/test/ring.png"},
  {"id": 400, "name": "Iron Plate", "kind": "armor", "armorSheetRow": 1, "armorSheetCol": 2},
  {"id": 401, "name": "Ruby Blade", "kind": "weapon", "weaponSheetRow": 3, "weaponSheetCol": 5,
   "spriteAsset": "items/test/blade.png"}
]})";

void loadItems(const std::string& json) {
  // Without the reset, items of an earlier catalogue could remain beside the new ones.
  vorthune::ItemImport::reset();
  vorthune::ItemImport::ingestJsonString(json, false);
}

namespace {

// Every process-wide cache of what was decoded from the images.
void forgetDecodedImages() {
  // Bytes and images read by earlier tests of the process are cached by
  // path: another bundle must be read afresh.
  vorthune::ImageAssets::cache().clearCache();
  vorthune::SpriteUtil::reset();
  vorthune::WeaponSheetSprites::reset();
  vorthune::ArmorSheetSprites::reset();
  vorthune::WorldTileAnimations::reset();
  vorthune::CurrencyAnimations::reset();
  vorthune::VyreCoinAnimationCache::reset();
  vorthune::resetStaticSpriteRawImages();
  vorthune::ItemSprites::resetCache();
  vorthune::IconImages::clear();
  vorthune::EnhanceIconFrames::instance().clear();
  // This takes away a stamp source set by a test, which would otherwise stay in the shared
  // instance.
  vorthune::EnhanceIconFrames::instance().setStampSource({});
  vorthune::EnhanceGlowAnimations::instance().reset();
}

}  // namespace

void resetAll(const fs::path& bundle) {
  vorthune::ImageAssets::useBundle(bundle);
  forgetDecodedImages();
  vorthune::ItemImport::reset();
}

// Unlike resetAll, this makes no ItemImport reset, so it puts back images and not the catalogue.
void restoreProgramBundle() {
  vorthune::ImageAssets::useProgramBundle();
  forgetDecodedImages();
}

}  // namespace tileset_fixture
