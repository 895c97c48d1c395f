// The drawn bundle: every image path the game's tables and catalogues name
// exists under the built assets/images/, decodes with the game's codec and has
// the geometry its loader cuts it by. Paths come from the code tables (and the
// generator's fixed tables where the client table does not exist yet), never
// from a list kept beside this test.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../../../tools/assetgen/fixed_tables.h"
#include "assets/coin_animations.h"
#include "assets/sprites.h"
#include "assets/tile_animation.h"
#include "assets/tile_set.h"
#include "assets/tile_set_sources.h"
#include "components/game/appearance/outfit_colorizer.h"
#include "components/game/creatures/player_corpse.h"
#include "dungeon/tile_ids.h"
#include "components/catalogs/creature_import.h"
#include "components/catalogs/item_import.h"
#include "imports/item_services.h"
#include "platform/gfx/codec.h"
#include "sim/items/pets.h"

namespace fs = std::filesystem;
namespace fixed_art = assetgen::fixed;
using namespace vorthune;

namespace {

const fs::path kImages = fs::path(VORTHUNE_BUILD_DIR) / "assets" / "images";
const fs::path kImport = fs::path(VORTHUNE_TEST_FIXTURES) / ".." / ".." / "assets" / "import";

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A decoded bundle image as straight RGBA, or why it is not there.
struct Pic {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  std::string error;
  uint32_t at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * w + x) * 4;
    return (uint32_t(rgba[i + 3]) << 24) | (uint32_t(rgba[i]) << 16) | (uint32_t(rgba[i + 1]) << 8) | rgba[i + 2];
  }
  uint8_t alpha(int x, int y) const { return rgba[(static_cast<size_t>(y) * w + x) * 4 + 3]; }
  bool cellHasInk(int x0, int y0, int cw, int ch) const {
    for (int y = y0; y < y0 + ch && y < h; ++y)
      for (int x = x0; x < x0 + cw && x < w; ++x)
        if (alpha(x, y)) return true;
    return false;
  }
};

const Pic& load(const std::string& path) {
  static std::map<std::string, Pic> cache;
  auto it = cache.find(path);
  if (it != cache.end()) return it->second;
  Pic pic;
  const std::string text = readText(kImages / path);
  if (text.empty()) {
    pic.error = "missing";
  } else {
    try {
      auto img = engine::gfx::decodeImage(
          std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
      pic.w = img.width(), pic.h = img.height(), pic.rgba = img.toRgba();
    } catch (const std::exception& e) {
      pic.error = std::string("does not decode: ") + e.what();
    }
  }
  return cache.emplace(path, std::move(pic)).first->second;
}

// Geometry rules, one per way a loader cuts an image.
struct Want {
  int w = 0, h = 0;           // exact size (0: not fixed)
  int frameW = 0, frameH = 0;  // a row of whole frames of this size
  int minFrames = 1, maxFrames = 1 << 20;
};
Want exact(int w, int h) { return {w, h}; }
Want frames(int fw, int fh, int lo = 1, int hi = 1 << 20) { return {0, 0, fw, fh, lo, hi}; }

void expectImage(const std::string& path, const Want& want) {
  SCOPED_TRACE(path);
  const Pic& p = load(path);
  ASSERT_TRUE(p.error.empty()) << path << " " << p.error;
  if (want.w) {
    EXPECT_EQ(p.w, want.w) << path;
    EXPECT_EQ(p.h, want.h) << path;
  }
  if (want.frameW) {
    EXPECT_EQ(p.h, want.frameH) << path;
    EXPECT_EQ(p.w % want.frameW, 0) << path << " is " << p.w << " wide";
    const int n = p.w / want.frameW;
    EXPECT_GE(n, want.minFrames) << path;
    EXPECT_LE(n, want.maxFrames) << path;
  }
  EXPECT_TRUE(p.cellHasInk(0, 0, p.w, p.h)) << path << " is blank";
}

const Want kTile = exact(16, 16);
const Want kBlob = exact(176, 80);
const Want kStrip = exact(208, 16);

std::vector<boost::json::object> catalogueRows(const std::string& file, const char* key) {
  std::vector<boost::json::object> rows;
  auto doc = boost::json::parse(readText(kImport / file));
  for (const auto& r : doc.as_object().at(key).as_array()) rows.push_back(r.as_object());
  return rows;
}

}  // namespace

TEST(BundleImages, TileSetSourcesHaveTheirGeometry) {
  // Dungeon sheet: whole 16-px cells covering the player strips and the potion cells.
  const Pic& sheet = load(std::string(fixed_art::kDungeonSheet));
  ASSERT_TRUE(sheet.error.empty()) << sheet.error;
  EXPECT_EQ(sheet.w % 16, 0);
  EXPECT_EQ(sheet.h % 16, 0);
  const int cols = sheet.w / 16;
  EXPECT_GE(cols, 17);
  EXPECT_GE(sheet.h / 16, 23);
  // Stair ids start at 2001: the sheet's ids must stay below them.
  EXPECT_LT(cols * (sheet.h / 16), 2001);
  for (const auto& c : fixed_art::kPotionCells) EXPECT_TRUE(sheet.cellHasInk(c.col * 16, c.row * 16, 16, 16)) << c.id;
  for (int64_t id : {DungeonTiles::kDefaultFloor, DungeonTiles::kDefaultAccentFloor, DungeonTiles::kDefaultWall}) {
    const int64_t i = id - 1;
    const int col = static_cast<int>(i % cols), row = static_cast<int>(i / cols);
    EXPECT_TRUE(sheet.cellHasInk(col * 16, row * 16, 16, 16)) << "tile " << id;
  }
  // Player bodies: sprite 46 on rows 0-1 and 45 on rows 2-3, nine 16x32 frames from column 8.
  for (int body = 0; body < 2; ++body)
    for (int f = 0; f < 9; ++f) EXPECT_TRUE(sheet.cellHasInk((8 + f) * 16, body * 32, 16, 32)) << body << "/" << f;

  // Every step of the tile set's five fixed sources, cut as that step cuts it.
  std::vector<TileSourceStep> steps;
  for (auto part : {TileSetSources::stairSteps(), TileSetSources::underwaterSteps(), TileSetSources::biomeSteps(),
                    TileSetSources::editorAutotileSteps(), TileSetSources::outdoorSteps()})
    steps.insert(steps.end(), part.begin(), part.end());
  EXPECT_GT(steps.size(), 600u);
  for (const auto& step : steps) {
    switch (step.kind) {
      case TileSourceStep::Kind::image: expectImage(step.path, kTile); break;
      case TileSourceStep::Kind::blob: expectImage(step.path, kBlob); break;
      case TileSourceStep::Kind::strip: expectImage(step.path, kStrip); break;
      case TileSourceStep::Kind::waterFrames:
        for (int f = 1; f <= 3; ++f) expectImage(TileSetSources::waterFramePath(f), kBlob);
        break;
      case TileSourceStep::Kind::sheet:
        expectImage(step.path, exact(static_cast<int>(step.columns) * 16,
                                     static_cast<int>(step.rows + step.sourceRowOffset) * 16));
        break;
    }
  }
  // The generator's own copy of the outdoor table agrees with the client's.
  for (const auto& row : fixed_art::kOutdoorSources) {
    bool found = false;
    for (const auto& step : steps) found = found || (step.path == row.path && step.id == row.id);
    EXPECT_TRUE(found) << row.path;
  }
  for (const auto& a : WorldTileAnimations::table()) expectImage(a.path, frames(16, 16, 2));
  // World tiles take the first 16x16 frame of whatever they load.
  for (const auto& w : TileSet::worldTiles()) {
    const Pic& p = load(std::string(w.path));
    ASSERT_TRUE(p.error.empty()) << w.path << " " << p.error;
    EXPECT_GE(p.w, 16);
    EXPECT_EQ(p.h, 16) << w.path;
  }
}

TEST(BundleImages, GeneratorTablesMatchTheClientTables) {
  // The generator draws from its own copies; they must name what the client loads.
  std::vector<std::pair<int64_t, std::string>> world, copy;
  for (const auto& w : TileSet::worldTiles()) world.emplace_back(w.id, w.path);
  for (const auto& w : fixed_art::kWorldTiles) copy.emplace_back(w.id, std::string(w.path));
  EXPECT_EQ(copy, world);
  for (int tier = 0; tier < 8; ++tier) EXPECT_EQ(fixed_art::kWeaponSheets[tier], WeaponSheetSprites::sheetForTier(tier));
  EXPECT_EQ(fixed_art::kCurrencyStrips[0].path, CurrencyAnimations::stripPath(CurrencyMetal::gold));
  EXPECT_EQ(fixed_art::kCurrencyStrips[1].path, CurrencyAnimations::stripPath(CurrencyMetal::platinum));
  EXPECT_EQ(fixed_art::kCurrencyStrips[2].path, CurrencyAnimations::stripPath(CurrencyMetal::crystal));
  EXPECT_EQ(fixed_art::kCurrencyStrips[3].path, std::string(CurrencyAnimations::kVyreCoinPath));
  const auto anims = WorldTileAnimations::table();
  ASSERT_GE(anims.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(fixed_art::kTorchStrips[i], anims[static_cast<size_t>(i)].path);
  EXPECT_EQ(fixed_art::kDungeonSheet, std::string(SpriteUtil::kDungeonSheet));
  EXPECT_EQ(fixed_art::kPlayerCorpse, std::string(PlayerCorpse::kAsset));
}

TEST(BundleImages, TheFallenPlayerIsOneTileWithABodyInItsBlood) {
  expectImage(PlayerCorpse::kAsset, kTile);
  const Pic& p = load(PlayerCorpse::kAsset);
  ASSERT_TRUE(p.error.empty());
  // A body lying across the tile (wider than tall) over a red pool.
  int left = p.w, right = -1, top = p.h, bottom = -1, red = 0;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      if (!p.alpha(x, y)) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      const uint32_t c = p.at(x, y);
      red += ((c >> 16) & 255) > ((c >> 8) & 255) + 40;
    }
  EXPECT_GT(right - left, bottom - top);
  EXPECT_GT(red, 10);
}

TEST(BundleImages, AutotilePiecesFollowTheNeighbourLayout) {
  // The map generator places the plain interior at offset 12 and the lone
  // tile at offset 36: the interior fills its cell, the lone water or wall
  // piece leaves its corners open to what lies under it.
  auto cell = [](const Pic& p, int offset, int x, int y) { return p.alpha((offset % 11) * 16 + x, (offset / 11) * 16 + y); };
  for (std::string path : {"tileset/outdoors/water/WaterTile.png", "tileset/outdoors/walls/RockWall.png",
                           "tileset/outdoors/grass/GrassTile.png"}) {
    SCOPED_TRACE(path);
    const Pic& p = load(path);
    ASSERT_TRUE(p.error.empty()) << p.error;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) ASSERT_EQ(cell(p, 12, x, y), 255) << x << "," << y;
    const bool layered = path.find("Tile.png") == std::string::npos || path.find("Water") != std::string::npos;
    if (layered) {
      EXPECT_EQ(cell(p, 36, 0, 0), 0);
    }
    // The 47 used cells all hold art.
    for (int i = 0; i < 55; ++i) {
      if (i == 10 || i == 21 || (i >= 44 && i <= 47) || i == 53 || i == 54) continue;
      EXPECT_TRUE(p.cellHasInk((i % 11) * 16, (i / 11) * 16, 16, 16)) << "cell " << i;
    }
  }
}

TEST(BundleImages, WeaponSheetsAtlasesAndCoinsCoverEveryCell) {
  for (const auto& sheet : WeaponSheetSprites::sheetPaths()) {
    const std::string path(sheet);
    expectImage(path, exact(384, 320));
    const Pic& p = load(path);
    if (!p.error.empty()) continue;
    // Every cell the weapon class ids derive (rows 0-19, columns 0-23) holds a weapon.
    for (int row = 0; row < 20; ++row)
      for (int col = 0; col < 24; ++col) EXPECT_TRUE(p.cellHasInk(col * 16, row * 16, 16, 16)) << path << " " << row << ":" << col;
  }
  // Same cells, different material: tier sheets are recoloured, not copies.
  EXPECT_NE(load(WeaponSheetSprites::sheetForTier(0)).rgba, load(WeaponSheetSprites::sheetForTier(7)).rgba);

  const auto atlasPaths = gear_sheet_cells::allSheetPaths();
  ASSERT_EQ(atlasPaths.size(), 4u);
  for (const auto& path : atlasPaths) {
    int rows = 0;
    for (const auto& a : fixed_art::kAtlases)
      if (a.path == path) rows = a.rows;
    ASSERT_GT(rows, 0) << path;
    expectImage(path, exact(480, rows * 16));
    const Pic& p = load(path);
    if (!p.error.empty()) continue;
    for (int row = 0; row < rows; ++row)
      for (int col = 0; col < 30; ++col) EXPECT_TRUE(p.cellHasInk(col * 16, row * 16, 16, 16)) << path << " " << row << ":" << col;
  }
  // Every catalogue armour piece finds a drawn cell at every tier.
  for (const auto& row : catalogueRows("armor_items.json", "items")) {
    ItemData item = ItemData::fromJson(row);
    for (int tier = 0; tier < 8; ++tier) {
      auto cell = item.armorSpriteAt(tier);
      if (!cell) continue;
      const Pic& p = load(cell->atlas);
      ASSERT_TRUE(p.error.empty()) << cell->atlas;
      EXPECT_TRUE(p.cellHasInk(static_cast<int>(cell->cell.col) * 16, static_cast<int>(cell->cell.row) * 16, 16, 16)) << item.row.id;
    }
  }

  for (auto m : {CurrencyMetal::gold, CurrencyMetal::platinum, CurrencyMetal::crystal})
    expectImage(CurrencyAnimations::stripPath(m), frames(16, 16, 1));
  expectImage(CurrencyAnimations::kVyreCoinPath, exact(64, 16));
  for (auto p : fixed_art::kSpellIcons) expectImage(std::string(p), kTile);
  for (auto p : fixed_art::kWeaponIcons) expectImage(std::string(p), kTile);
  for (const auto& s : fixed_art::kSpellStrips) expectImage(std::string(s.path), exact(s.frameW * s.frames, s.frameH));
}

TEST(BundleImages, CharacterSheetsAndTheirExactRegionMasks) {
  const std::set<uint32_t> keys = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
  auto checkMask = [&](const std::string& sheetPath) {
    const std::string maskPath = *OutfitColorizer::maskPathFor(sheetPath);
    SCOPED_TRACE(maskPath);
    const Pic& s = load(sheetPath);
    const Pic& m = load(maskPath);
    ASSERT_TRUE(m.error.empty()) << m.error;
    ASSERT_EQ(m.w, s.w);
    ASSERT_EQ(m.h, s.h);
    std::set<uint32_t> seen;
    for (int y = 0; y < m.h; ++y)
      for (int x = 0; x < m.w; ++x) {
        if (!m.alpha(x, y)) continue;
        const uint32_t k = m.at(x, y);
        ASSERT_TRUE(keys.count(k)) << std::hex << k << " at " << std::dec << x << "," << y;
        // A region pixel is a pixel of the figure.
        ASSERT_NE(s.alpha(x, y), 0) << x << "," << y;
        seen.insert(k);
      }
    // Skin, robe, shoes and eyes are always there to recolour.
    for (uint32_t k : {0xFF00FF00u, 0xFFFFFF00u, 0xFFFF00FFu, 0xFF00FFFFu}) EXPECT_TRUE(seen.count(k)) << std::hex << k;
  };
  int ragdollSheets = 0;
  for (const auto sets : {CharacterPieceCatalog::all(), CharacterPieceCatalog::ragdolls()})
    for (const auto& set : sets) {
      if (!set.outfitAsset()) continue;
      const std::string path = *set.outfitAsset();
      expectImage(path, frames(16, 32, 1, 32));
      if (CharacterPieceCatalog::isColorizable(set.id)) checkMask(path);
    }
  for (const auto& doll : CharacterPieceCatalog::ragdolls())
    for (int h = 0; h < int(RagdollLooks::hairs(doll.id).size()); ++h)
      for (int f = 0; f < int(RagdollLooks::faces(doll.id).size()); ++f) {
        const std::string path = *RagdollLooks::asset(doll.id, h, f);
        expectImage(path, frames(16, 32, 1, 32));
        checkMask(path);
        ++ragdollSheets;
      }
  EXPECT_EQ(ragdollSheets, 60);
  // Styles differ: the hair and face variants are not one sheet repeated.
  EXPECT_NE(load(*RagdollLooks::asset("ragdoll", 0, 0)).rgba, load(*RagdollLooks::asset("ragdoll", 2, 0)).rgba);
  EXPECT_NE(load(*RagdollLooks::asset("ragdoll", 0, 0)).rgba, load(*RagdollLooks::asset("ragdoll", 0, 1)).rgba);
  for (const auto& set : CharacterPieceCatalog::all()) {
    if (set.isRegular()) continue;
    int count = -1;
    for (const std::string& path : {set.bodyAsset(), set.faceAsset(), set.hairBackAsset(), set.hairFrontAsset()}) {
      const Pic& p = load(path);
      ASSERT_TRUE(p.error.empty()) << path << " " << p.error;
      EXPECT_EQ(p.h, 32) << path;
      EXPECT_EQ(p.w % 16, 0) << path;
      // The four pieces of a set stack frame for frame.
      if (count < 0) count = p.w / 16;
      EXPECT_EQ(p.w / 16, count) << path;
    }
  }
}

TEST(BundleImages, ArmourAndChestLayerTablesNameSheetsOfTheBodySize) {
  const Pic& body = load(*RagdollLooks::asset("ragdoll", 0, 0));
  ASSERT_TRUE(body.error.empty());
  auto items = boost::json::parse(readText(kImages / fixed_art::kArmorLayerTable)).as_object();
  EXPECT_EQ(items.at("frameWidth").to_number<int>(), 16);
  EXPECT_TRUE(items.at("frameHeight").is_number());
  int layers = 0;
  for (std::string_view slot : {"legs", "chest", "boots", "helmet"})
    for (std::string_view weight : {"light", "armor", "heavy"}) {
      const auto& piece = items.at("pieces").as_object().at(slot).as_object().at(weight).as_object();
      EXPECT_TRUE(piece.at("item").is_number());
      EXPECT_TRUE(piece.at("name").is_string());
      const auto& files = piece.at("layers").as_array();
      EXPECT_EQ(files.size(), 8u);
      for (const auto& f : files) {
        expectImage(std::string(fixed_art::kArmorLayerDir) + std::string(f.as_string()), exact(body.w, body.h));
        ++layers;
      }
    }
  EXPECT_EQ(layers, 96);

  auto chest = boost::json::parse(readText(kImages / fixed_art::kChestLayerTable)).as_object();
  const auto& anchors = chest.at("anchors").as_object();
  for (std::string_view t : {"jerkin", "cuirass", "plate"}) {
    const auto& entry = chest.at("templates").as_object().at(t).as_object();
    const std::string sheet = std::string(fixed_art::kChestLayerDir) + std::string(entry.at("sheet").as_string());
    const Pic& p = load(sheet);
    ASSERT_TRUE(p.error.empty()) << sheet;
    // A template is drawn in its palette's tier-0 colours, so the swap reaches every pixel of its ramp.
    const auto& tiers = chest.at("palettes").as_object().at(entry.at("palette").as_string()).as_array();
    ASSERT_EQ(tiers.size(), 8u);
    std::set<uint32_t> tier0;
    for (const auto& c : tiers[0].as_array()) {
      const auto& rgb = c.as_array();
      tier0.insert(0xFF000000u | (rgb[0].to_number<uint32_t>() << 16) | (rgb[1].to_number<uint32_t>() << 8) | rgb[2].to_number<uint32_t>());
    }
    for (const auto& tier : tiers) EXPECT_EQ(tier.as_array().size(), tier0.size());
    size_t swapped = 0;
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) swapped += p.alpha(x, y) && tier0.count(p.at(x, y));
    EXPECT_GT(swapped, 50u) << sheet;
    // Only outfits of the template's size wear it.
    for (const auto& a : anchors) {
      std::string outfit;
      if (const auto sheet = CharacterPieceCatalog::byId(std::string_view(a.key())).outfitAsset();
          sheet && CharacterPieceCatalog::byId(std::string_view(a.key())).id == std::string_view(a.key()))
        outfit = *sheet;
      ASSERT_FALSE(outfit.empty()) << a.key();
      const Pic& o = load(outfit);
      EXPECT_EQ(o.w, p.w) << outfit;
      EXPECT_EQ(o.h, p.h) << outfit;
    }
  }
}

TEST(BundleImages, WingsPetsCrittersAndTitleLayers) {
  for (auto w : fixed_art::kWings) expectImage(std::string(w), exact(fixed_art::kWingFrameW * fixed_art::kWingFrames, fixed_art::kWingFrameH));
  ASSERT_EQ(items::PetCatalog::all().size(), 13u);
  for (const auto& p : items::PetCatalog::all())
    expectImage(p.spriteAsset, frames(static_cast<int>(p.frameWidth), static_cast<int>(p.frameHeight), 1));
  for (const auto& c : fixed_art::kCritters) expectImage(std::string(c.path), exact(c.frameW * c.frames, c.frameH * c.rows));
  // Title layers in the 1280x720 design space: the sky and the still picture
  // cover it, the clouds wrap at 1280 over their 336-unit band, the ridge
  // reaches the bottom from y 160, the dragon fills its 118x106 area.
  auto size = [](const fixed_art::Picture& t) {
    const Pic& p = load(std::string(t.path));
    EXPECT_TRUE(p.error.empty()) << t.path << " " << p.error;
    return std::pair{p.w, p.h};
  };
  EXPECT_EQ(size(fixed_art::kTitleSky), (std::pair{1280, 720}));
  EXPECT_EQ(size(fixed_art::kTitleStill).first * 720, size(fixed_art::kTitleStill).second * 1280);
  EXPECT_EQ(size(fixed_art::kTitleClouds).first, 1280);
  EXPECT_GE(size(fixed_art::kTitleClouds).second, 336);
  EXPECT_EQ(size(fixed_art::kTitleRidge).first, 1280);
  EXPECT_GE(size(fixed_art::kTitleRidge).second, 560);
  EXPECT_EQ(size(fixed_art::kTitleDragon), (std::pair{118, 106}));
  // The sky and the still landscape cover the whole design space.
  for (const auto* t : {&fixed_art::kTitleSky, &fixed_art::kTitleStill}) {
    const Pic& p = load(std::string(t->path));
    for (int y = 0; y < p.h; y += 37)
      for (int x = 0; x < p.w; x += 41) ASSERT_EQ(p.alpha(x, y), 255) << t->path;
  }
  // The dragon stands off what is behind it: its body against the sky and
  // ridge at the same points differs clearly in brightness.
  {
    const Pic& d = load(std::string(fixed_art::kTitleDragon.path));
    const Pic& sky = load(std::string(fixed_art::kTitleSky.path));
    const Pic& ridge = load(std::string(fixed_art::kTitleRidge.path));
    auto lum = [](uint32_t c) { return 0.299 * ((c >> 16) & 255) + 0.587 * ((c >> 8) & 255) + 0.114 * (c & 255); };
    double body = 0, behind = 0;
    int n = 0;
    for (int y = 0; y < d.h; ++y)
      for (int x = 0; x < d.w; ++x) {
        if (d.alpha(x, y) != 255) continue;
        const int sx = 872 + x, sy = 268 + y;
        body += lum(d.at(x, y));
        behind += ridge.alpha(sx, sy - 160) == 255 ? lum(ridge.at(sx, sy - 160)) : lum(sky.at(sx, sy));
        ++n;
      }
    ASSERT_GT(n, 1000);
    EXPECT_GT(std::abs(body - behind) / n, 40) << "the dragon melts into the scene behind it";
  }
  // The cinder picture holds three separate masks, one per colour channel.
  const Pic& c = load(std::string(fixed_art::kTitleCinders.path));
  int red = 0, green = 0, blue = 0, same = 0;
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      const uint32_t v = c.at(x, y);
      const int r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
      red += r > 0, green += g > 0, blue += b > 0;
      same += r > 0 && g > 0 && b > 0;
    }
  EXPECT_GT(red, 20);
  EXPECT_GT(green, 20);
  EXPECT_GT(blue, 20);
  EXPECT_LT(same, red);
}

TEST(BundleImages, EveryPictureTheCataloguesNameIsDrawnAtItsFrameSize) {
  for (const auto& row : catalogueRows("creatures.json", "creatures")) {
    CreatureData c = CreatureImport::recordFromJson(row);
    if (!c.row.animationMetadata || c.row.animationMetadata->sheet) continue;
    const auto& m = *c.row.animationMetadata;
    const std::string path = m.asset.value_or("animations/" + c.row.className + "_animation.png");
    expectImage(path, frames(static_cast<int>(m.width), static_cast<int>(m.height), 1));
  }
  for (const char* file : {"items.json", "armor_items.json"})
    for (const auto& row : catalogueRows(file, "items")) {
      ItemData item = ItemData::fromJson(row);
      if (item.row.spriteAsset && !item.row.spriteAsset->empty()) {
        const Pic& p = load(*item.row.spriteAsset);
        EXPECT_TRUE(p.error.empty()) << *item.row.spriteAsset << " " << p.error;
      }
    }
  // And everything the maps and catalogues name, as their owners list it.
  std::istringstream manifest(readText(kImport / "image_manifest.txt"));
  int listed = 0;
  for (std::string line; std::getline(manifest, line);) {
    if (line.empty()) continue;
    ++listed;
    const Pic& p = load(line);
    EXPECT_TRUE(p.error.empty()) << line << " " << p.error;
  }
  EXPECT_GT(listed, 0);
}

// A pet's item shows the pet: its strip's first frame centred on a square,
// so the store's pets do not all look alike.
TEST(BundleImages, APetsItemIconIsThePetItself) {
  std::map<int64_t, std::string> icons;
  for (const auto& row : catalogueRows("items.json", "items")) {
    ItemData item = ItemData::fromJson(row);
    if (item.row.spriteAsset) icons[item.row.id] = *item.row.spriteAsset;
  }
  std::set<std::vector<uint8_t>> seen;
  for (const auto& pet : items::PetCatalog::all()) {
    SCOPED_TRACE(pet.spriteAsset);
    ASSERT_TRUE(icons.count(pet.petItemId)) << "no icon for pet item " << pet.petItemId;
    const Pic& icon = load(icons[pet.petItemId]);
    const Pic& strip = load(pet.spriteAsset);
    ASSERT_TRUE(icon.error.empty() && strip.error.empty()) << icon.error << strip.error;
    const int fw = int(pet.frameWidth), fh = int(pet.frameHeight);
    EXPECT_EQ(icon.w, icon.h);
    ASSERT_GE(icon.w, std::max({16, fw, fh}));
    const int ox = (icon.w - fw) / 2, oy = (icon.h - fh) / 2;
    for (int y = 0; y < fh; ++y)
      for (int x = 0; x < fw; ++x) {
        if (strip.alpha(x, y) == 255) {
          ASSERT_EQ(icon.at(ox + x, oy + y), strip.at(x, y)) << x << "," << y;
        }
      }
    EXPECT_TRUE(seen.insert(icon.rgba).second) << "drawn like another pet";
  }
}

TEST(BundleImages, InteriorAutotileCellsTileWithoutASeam) {
  // A field of one terrain repeats one cell: the interior cell (offset 12) of
  // an autotile sheet, or a ground image the maps lay edge to edge (the fills,
  // the plaza, the non-PvP ground). Tiled, no edge of it may stand out: each
  // edge row and column is about as bright as the cell's middle, and the step
  // across a seam is no bigger than the steps inside the cell. A bevelled slab
  // (lit top-left, dark bottom-right) or a bordered square fails both.
  struct Field {
    std::string path;
    int x0, y0;  // the repeated cell's corner in the picture
  };
  std::vector<Field> fields;
  for (auto part : {TileSetSources::biomeSteps(), TileSetSources::editorAutotileSteps(), TileSetSources::outdoorSteps()})
    for (const auto& s : part) {
      if (s.kind == TileSourceStep::Kind::blob) fields.push_back({s.path, 16, 16});
      const bool fill = s.path.find("Fill.png") != std::string::npos || s.path.find("Plaza.png") != std::string::npos ||
                        s.path.find("DirtTile.png") != std::string::npos;
      if (s.kind == TileSourceStep::Kind::image && fill) fields.push_back({s.path, 0, 0});
    }
  for (int f = 1; f <= 3; ++f) fields.push_back({TileSetSources::waterFramePath(f), 16, 16});
  fields.push_back({"world/non_pvp_ground.png", 0, 0});
  EXPECT_GT(fields.size(), 60u);
  int checked = 0;
  for (const auto& field : fields) {
    SCOPED_TRACE(field.path);
    const Pic& p = load(field.path);
    ASSERT_TRUE(p.error.empty()) << p.error;
    ASSERT_GE(p.w, field.x0 + 16);
    ASSERT_GE(p.h, field.y0 + 16);
    auto lum = [&](int x, int y) {
      const uint32_t c = p.at(field.x0 + x, field.y0 + y);
      return 0.299 * ((c >> 16) & 255) + 0.587 * ((c >> 8) & 255) + 0.114 * (c & 255);
    };
    double middle = 0;
    for (int y = 4; y < 12; ++y)
      for (int x = 4; x < 12; ++x) middle += lum(x, y) / 64;
    const struct {
      const char* name;
      int x0, y0, dx, dy;
    } edges[] = {{"top row", 0, 0, 1, 0}, {"bottom row", 0, 15, 1, 0}, {"left column", 0, 0, 0, 1}, {"right column", 15, 0, 0, 1}};
    for (const auto& e : edges) {
      double sum = 0;
      for (int i = 0; i < 16; ++i) sum += lum(e.x0 + e.dx * i, e.y0 + e.dy * i) / 16;
      EXPECT_NEAR(sum, middle, 18) << e.name;
    }
    // Steps between neighbouring columns (and rows): inside the cell, and across the seam.
    double inCols = 0, inRows = 0, seamCols = 0, seamRows = 0;
    for (int a = 0; a < 16; ++a) {
      for (int b = 0; b < 15; ++b) {
        inCols += std::abs(lum(b, a) - lum(b + 1, a)) / (16 * 15);
        inRows += std::abs(lum(a, b) - lum(a, b + 1)) / (16 * 15);
      }
      seamCols += std::abs(lum(15, a) - lum(0, a)) / 16;
      seamRows += std::abs(lum(a, 15) - lum(a, 0)) / 16;
    }
    EXPECT_LE(seamCols, 2 * inCols + 6) << "the seam between two cells side by side";
    EXPECT_LE(seamRows, 2 * inRows + 6) << "the seam between two cells one above the other";
    ++checked;
  }
  EXPECT_EQ(checked, static_cast<int>(fields.size()));
}
