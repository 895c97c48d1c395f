/*
 * Builds the list of every output picture and table, each as a path with a deferred painter or a
 * ready text, and renders one job to bytes on request. buildPlan() registers fixed assets first,
 * then characters, catalogue rows and finally the manifest. Plan keeps the first job for a path
 * and ignores later ones, so the order of registration is the order of priority: moving a block
 * can change which painter draws a shared path. Painters run only in render(), long after the
 * loops here have ended, so each closure owns copies of what it needs.
 */
#include "plan.h"

#include <boost/json.hpp>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "dungeon/biome_tiles.h"
#include "dungeon/editor_autotile_categories.h"
#include "dungeon/land_tiles.h"
#include "dungeon/tile_ids.h"
#include "fixed_tables.h"
#include "imports/creature_balance.h"
#include "imports/gear_sheet_cells.h"
#include "imports/item_balance.h"
#include "imports/item_services.h"
#include "painters.h"
#include "sim/items/pets.h"
#include "sim/protocol/character_piece_catalog.h"
#include "imports/stairs.h"

namespace assetgen {

// Drops empty paths, paths already planned and paths the skip callback claims. Callers can
// therefore register the same path freely; the first painter stays.
void Plan::image(std::string path, std::function<Pixmap()> paint) {
  if (path.empty() || _index.count(path) || (_skip && _skip(path))) return;
  // Must come before the push: the current size is the new job's index, and `path` is moved away
  // on the next line.
  _index[path] = _jobs.size();
  _jobs.push_back({std::move(path), std::move(paint), {}});
}

void Plan::text(std::string path, std::string body) {
  if (_index.count(path) || (_skip && _skip(path))) return;
  _index[path] = _jobs.size();
  // The painter stays empty, which is how render() tells a text job from a picture.
  _jobs.push_back({std::move(path), {}, std::move(body)});
}

// A text job returns its body byte for byte. For pictures the path's ending picks the format:
// ".webp" gives WebP and anything else PNG. Exceptions from the painter or the encoder pass
// through to the caller.
std::vector<uint8_t> render(const Job& job) {
  if (!job.paint) return {job.text.begin(), job.text.end()};
  Pixmap p = job.paint();
  const bool webp = job.path.size() > 5 && job.path.compare(job.path.size() - 5, 5, ".webp") == 0;
  return webp ? encodeWebp(p) : encodePng(p);
}

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file, so callers cannot
// tell the two apart.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Rows of a catalogue document ({"items": [...]}, {"creatures": [...]}).
std::vector<boost::json::object> catalogueRows(const std::string& file, std::initializer_list<const char*> keys) {
  std::vector<boost::json::object> rows;
  const std::string text = readFile(file);
  if (text.empty()) return rows;
  boost::system::error_code ec;
  boost::json::value doc = boost::json::parse(text, ec);
  if (ec || !doc.is_object()) throw std::runtime_error("unreadable catalogue " + file);
  for (const char* key : keys)
    if (const auto* list = doc.as_object().if_contains(key); list && list->is_array())
      for (const auto& row : list->as_array())
        if (row.is_object()) rows.push_back(row.as_object());
  return rows;
}

// A known layer name decides outright. Otherwise the file's stem is searched, with wall and cliff
// tested before water, so a stem holding both "cliff" and "water" is drawn as a wall. Everything
// else is ground.
BlobStyle styleForBlob(std::string_view path, std::string_view layer = {}) {
  if (layer == "obstacles") return BlobStyle::wall;
  if (layer == "water") return BlobStyle::water;
  if (layer == "ground") return BlobStyle::ground;
  const std::string stem = stemOf(path);
  if (stem.find("wall") != std::string::npos || stem.find("cliff") != std::string::npos) return BlobStyle::wall;
  if (stem.find("water") != std::string::npos) return BlobStyle::water;
  return BlobStyle::ground;
}

void addTile(Plan& plan, const std::string& path) {
  plan.image(path, [path] { return paintTile(path); });
}

// `phase` is handed to the sheet painter; the water frames pass 1 to 3 and other sheets keep 0.
void addBlob(Plan& plan, const std::string& path, BlobStyle style, int phase = 0) {
  plan.image(path, [path, style, phase] { return paintBlobSheet(path, style, phase); });
}

// Registers the character sheets in stages: whole outfits, ragdoll variants, separate body layers,
// armour layers, then chest templates. The two JSON tables are filled in the same loops that
// register their sheets, so file names and tiers in a table match the planned pictures.
void addCharacters(Plan& plan) {
  using namespace fixed;
  using vorthune::CharacterPieceCatalog;
  using vorthune::RagdollLooks;
  auto regionsOf = [](const std::string& sheet) {
    // Needs a path ending in "_outfit_animation.png", since it cuts by length without checking:
    // "a/b_outfit_animation.png" becomes "a/b_outfit_regions.png".
    return sheet.substr(0, sheet.size() - std::string_view("_outfit_animation.png").size()) + "_outfit_regions.png";
  };
  for (const auto sets : {CharacterPieceCatalog::all(), CharacterPieceCatalog::ragdolls()})
    for (const auto& set : sets) {
      const auto sheet = set.outfitAsset();
      // A set without an outfit sheet gets neither a sheet nor a regions picture from this loop.
      if (!sheet) continue;
      const std::string id(set.id);
      // The sheet and its regions come from the same paintCharacter call with the same arguments,
      // made once in each job, so keep the arguments of the two closures equal or the regions will
      // not fit the sheet.
      plan.image(*sheet, [id] { return paintCharacter(id, kCharFrames).sheet; });
      if (CharacterPieceCatalog::isColorizable(set.id))
        plan.image(regionsOf(*sheet), [id] { return paintCharacter(id, kCharFrames).regions; });
    }
  for (const auto& doll : CharacterPieceCatalog::ragdolls())
    for (int h = 0; h < int(RagdollLooks::hairs(doll.id).size()); ++h)
      for (int f = 0; f < int(RagdollLooks::faces(doll.id).size()); ++f) {
        // Dereferenced without a check, so the look table must have an asset for every hair and
        // face index within its own counts.
        const std::string sheet = *RagdollLooks::asset(doll.id, h, f);
        const std::string id(doll.id);
        plan.image(sheet, [id, h, f] { return paintCharacter(id, kCharFrames, PieceLayer::all, h, f).sheet; });
        plan.image(regionsOf(sheet),
                   [id, h, f] { return paintCharacter(id, kCharFrames, PieceLayer::all, h, f).regions; });
      }
  for (const auto& set : CharacterPieceCatalog::all()) {
    if (set.isRegular()) continue;
    const std::string id(set.id);
    // Non-regular sets are also split into four sheets, each painted with just one layer selected
    // but with the same frame count, so the frames correspond when stacked.
    const std::pair<std::string, PieceLayer> layers[] = {{set.bodyAsset(), PieceLayer::body},
                                                         {set.faceAsset(), PieceLayer::face},
                                                         {set.hairBackAsset(), PieceLayer::hairBack},
                                                         {set.hairFrontAsset(), PieceLayer::hairFront}};
    for (const auto& [path, layer] : layers)
      plan.image(path, [id, layer] { return paintCharacter(id, kCharFrames, layer).sheet; });
  }

  // Armour layers: one sheet per slot, weight class and tier, the table beside them.
  boost::json::object pieces;
  // Four slots, three weights and eight tiers make 96 sheets, named like "chest_heavy_t3.png".
  for (std::string_view slot : {"legs", "chest", "boots", "helmet"}) {
    boost::json::object byWeight;
    for (std::string_view weight : {"light", "armor", "heavy"}) {
      boost::json::array files;
      for (int tier = 0; tier < 8; ++tier) {
        const std::string file = std::string(slot) + "_" + std::string(weight) + "_t" + std::to_string(tier) + ".png";
        // The position in this array is the tier, so the files must be added in tier order. Only
        // the bare name is stored; the directory is added for the job's path alone.
        files.emplace_back(file);
        const std::string s(slot), w(weight);
        plan.image(std::string(kArmorLayerDir) + file,
                   [s, w, tier] { return paintArmorLayer(s, w, tier, kCharFrames); });
      }
      byWeight[weight] =
          boost::json::object{{"item", 0}, {"name", std::string(weight) + " " + std::string(slot)}, {"layers", files}};
    }
    pieces[slot] = byWeight;
  }
  plan.text(
      std::string(kArmorLayerTable),
      boost::json::serialize(boost::json::object{{"frameWidth", 16}, {"frameHeight", 32}, {"pieces", pieces}}) + "\n");

  // Chest templates in the tier-0 colours; each palette lists the same ramp steps per tier.
  boost::json::object templates, palettes, anchors;
  for (std::string_view t : {"jerkin", "cuirass", "plate"}) {
    const std::string name(t);
    plan.image(std::string(kChestLayerDir) + name + ".png", [name] { return paintChestTemplate(name, kCharFrames); });
    templates[t] = boost::json::object{{"sheet", name + ".png"}, {"palette", name}};
    boost::json::array tiers;
    for (int tier = 0; tier < 8; ++tier) {
      boost::json::array colours;
      for (int k = 0; k < 4; ++k) {
        // Jerkins keep their leather and take the tier on the highlight only.
        Argb c = tierRamp(tier)[k];
        // For tier 3 a jerkin keeps three dirt steps and ends with steel's highlight, written as
        // [242, 250, 255]. Tier 0 is left out of the swap, so its highlight stays dirt's own.
        if (t == "jerkin") c = k == 3 && tier > 0 ? tierRamp(tier).high() : ramp::dirt[k];
        // Alpha is dropped: the table holds red, green and blue as numbers from 0 to 255.
        colours.push_back(boost::json::array{(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF});
      }
      tiers.push_back(colours);
    }
    palettes[t] = tiers;
  }
  for (const auto& set : CharacterPieceCatalog::all()) {
    if (!CharacterPieceCatalog::isColorizable(set.id)) continue;
    boost::json::array offsets;
    // One [0, 0] offset per frame, so the array's length has to follow kCharFrames.
    for (int f = 0; f < kCharFrames; ++f) offsets.push_back(boost::json::array{0, 0});
    anchors[set.id] = offsets;
  }
  plan.text(std::string(kChestLayerTable),
            boost::json::serialize(boost::json::object{{"frameWidth", 16},
                                                       {"frameHeight", 32},
                                                       {"templates", templates},
                                                       {"palettes", palettes},
                                                       {"anchors", anchors}}) +
                "\n");
}

// A path a catalogue or the manifest names, drawn by where it lives.
void addByPath(Plan& plan, const std::string& path) {
  if (path.rfind("animations/", 0) == 0 && path.find("_animation.png") != std::string::npos) {
    const std::string stem = stemOf(path);
    // Needs a stem that ends in "_animation"; the cut goes by length.
    const std::string name = stem.substr(0, stem.size() - std::string("_animation").size());
    plan.image(path,
               [name] { return paintCreatureStrip(name, static_cast<int64_t>(seedFor(name) % 1000), 16, 16, 4); });
  } else if (path.rfind("items/", 0) == 0 || path.rfind("weapons/icons/", 0) == 0) {
    plan.image(path, [path] { return paintItemIcon(path); });
  } else if (path.rfind("spells/", 0) == 0 || path.rfind("runes/", 0) == 0) {
    plan.image(path, [path] { return paintSpellIcon(path); });
  } else if (path.find("Tile.png") != std::string::npos || path.find("Wall.png") != std::string::npos) {
    addBlob(plan, path, styleForBlob(path));
  } else if (path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0) {
    // The catch-all for PNG files; a path with another extension is ignored unless an earlier
    // branch took it.
    addTile(plan, path);
  }
}

}  // namespace

// Collects all jobs without painting anything. `handMade` is given to the plan to filter paths. An
// unreadable catalogue or an atlas without a row count throws, and then no plan is returned at
// all.
Plan buildPlan(const std::string& importDir, const std::function<bool(const std::string&)>& handMade) {
  using namespace vorthune;
  Plan plan(handMade);
  plan.image(std::string(fixed::kDungeonSheet), [] { return paintDungeonSheet(); });

  // Stairs of every facing and the instance portal.
  for (auto v : StairFacing::kAll) {
    StairFacing f(v);
    addTile(plan, std::string(f.upPicture()));
    addTile(plan, std::string(f.downPicture()));
  }
  addTile(plan, std::string(fixed::kPortal));
  plan.image(std::string(fixed::kPlayerCorpse), [] { return paintPlayerCorpse(); });
  addResidencyAreas(plan, importDir);

  // The tile id is not needed: several ids may name one picture, and the plan keeps a single job
  // for it.
  for (const auto& [gid, path] : NorthSeaTiles::assetPaths()) addTile(plan, path);
  for (const auto& [gid, path] : BiomeTiles::allAssetPaths()) addTile(plan, path);
  for (const auto& cat : EditorAutotileCategories::_buildAll()) {
    const std::string fill = EditorAutotileCategories::fillAssetFor(cat.id);
    // Lowered because the ramp words are lower case; a name without a known word falls back to the
    // leaf ramp.
    plan.image(fill, [fill] { return paintGroundFill(fill, rampForWords(lowerText(fill), ramp::leaf)); });
    addBlob(plan, EditorAutotileCategories::tileAssetFor(cat.id), BlobStyle::ground);
    addBlob(plan, EditorAutotileCategories::wallAssetFor(cat.id), BlobStyle::wall);
  }

  // Each row's kind picks the painter; sheets also carry their column count, row count and row
  // offset into the closure.
  for (const auto& row : fixed::kOutdoorSources) {
    const std::string path(row.path);
    switch (row.kind) {
      case fixed::Source::image: addTile(plan, path); break;
      case fixed::Source::blob: addBlob(plan, path, styleForBlob(path)); break;
      case fixed::Source::strip: plan.image(path, [path] { return paintWallStrip(path); }); break;
      case fixed::Source::sheet: {
        const int cols = row.cols, rows = row.rows, off = row.rowOffset;
        plan.image(path, [path, cols, rows, off] { return paintDecorSheet(path, cols, rows, off); });
        break;
      }
    }
  }
  // Phases run from 1 to 3, so none of these frames repeats the default phase 0 of other blob
  // sheets.
  for (int f = 0; f < 3; ++f) addBlob(plan, std::string(fixed::kWaterFrames[f]), BlobStyle::water, f + 1);

  // Animated strips before the still land tiles, in case a path is both.
  for (auto torch : fixed::kTorchStrips) {
    const std::string path(torch);
    plan.image(path, [path] { return paintAnimatedStrip(path, 4); });
  }
  for (const auto& a : LandTileSets::animatedTiles()) {
    const std::string path = a.assetPath;
    plan.image(path, [path] { return paintAnimatedStrip(path, 4); });
  }
  for (const auto& t : LandTileSets::tiles()) addTile(plan, t.assetPath);
  // The layer is passed along because it overrides whatever the file name suggests.
  for (const auto& b : LandTileSets::blobSheets()) addBlob(plan, b.assetPath, styleForBlob(b.assetPath, b.layer));
  for (const auto& w : LandTileSets::buildingWalls()) {
    const std::string path = w.assetPath;
    plan.image(path, [path] { return paintWallStrip(path); });
  }
  for (const auto& w : fixed::kWorldTiles) addTile(plan, std::string(w.path));

  for (int tier = 0; tier < 8; ++tier)
    plan.image(std::string(fixed::kWeaponSheets[tier]), [tier] { return paintWeaponSheet(tier); });
  for (const auto& path : gear_sheet_cells::allSheetPaths()) {
    int rows = 0;
    for (const auto& a : fixed::kAtlases)
      if (a.path == path) rows = a.rows;
    // A new atlas path must also be listed in fixed::kAtlases with a non-zero row count. Failing
    // here is early and names the path, before any picture is painted.
    if (rows == 0) throw std::runtime_error("no row count for atlas " + path);
    plan.image(path, [path, rows] { return paintArmorAtlas(path, rows); });
  }
  for (const auto& s : fixed::kCurrencyStrips) {
    const std::string path(s.path);
    const int frames = s.frames;
    plan.image(path, [path, frames] { return paintCoinStrip(path, frames); });
  }

  plan.image(std::string(fixed::kTitleSky.path), [] { return paintTitleSky(); });
  plan.image(std::string(fixed::kTitleClouds.path), [] { return paintTitleClouds(); });
  plan.image(std::string(fixed::kTitleRidge.path), [] { return paintTitleRidge(); });
  plan.image(std::string(fixed::kTitleDragon.path), [] { return paintTitleDragon(); });
  plan.image(std::string(fixed::kTitleCinders.path), [] { return paintTitleCinders(); });
  plan.image(std::string(fixed::kTitleStill.path), [] { return paintTitleStill(); });

  // Comes before the catalogues and the manifest, so a character path named there as well keeps
  // its character painter.
  addCharacters(plan);
  for (auto wing : fixed::kWings) {
    const std::string path(wing);
    plan.image(path, [path] { return paintWings(path); });
  }
  for (const auto& pet : items::PetCatalog::all()) {
    const std::string path(pet.spriteAsset);
    const int fw = static_cast<int>(pet.frameWidth), fh = static_cast<int>(pet.frameHeight);
    plan.image(path, [path, fw, fh] { return paintPetStrip(path, fw, fh, fixed::kPetFrames); });
  }
  for (const auto& s : fixed::kCritters) {
    const std::string path(s.path);
    const int fw = s.frameW, fh = s.frameH, n = s.frames, rows = s.rows;
    plan.image(path, [path, fw, fh, n, rows] { return paintCritterSheet(path, fw, fh, n, rows); });
  }
  for (auto icon : fixed::kSpellIcons) {
    const std::string path(icon);
    plan.image(path, [path] { return paintSpellIcon(path); });
  }
  for (const auto& s : fixed::kSpellStrips) {
    const std::string path(s.path);
    const int fw = s.frameW, fh = s.frameH, n = s.frames;
    plan.image(path, [path, fw, fh, n] { return paintSpellStrip(path, fw, fh, n); });
  }
  for (auto icon : fixed::kWeaponIcons) {
    const std::string path(icon);
    plan.image(path, [path] { return paintItemIcon(path); });
  }

  // The catalogues, read through the game's own row readers.
  for (const char* file : {"items.json", "armor_items.json"})
    for (const auto& row : catalogueRows(importDir + "/" + file, {"items", "looks", "data"})) {
      ItemBalanceEntry item = ItemBalanceEntry::fromJson(row, false, catalog::RowReader::client);
      // Rows without a sprite path have no picture to plan.
      if (!item.spriteAsset || item.spriteAsset->empty()) continue;
      // A pet's item shows the pet itself (its strip's first frame), not
      // the sack every other unknown item gets: the store sells several.
      if (const items::PetSpec* pet = items::PetCatalog::forItem(item.id)) {
        const std::string strip(pet->spriteAsset);
        const int fw = static_cast<int>(pet->frameWidth), fh = static_cast<int>(pet->frameHeight);
        plan.image(*item.spriteAsset, [strip, fw, fh] { return paintPetIcon(strip, fw, fh, fixed::kPetFrames); });
        continue;
      }
      addByPath(plan, *item.spriteAsset);
    }
  // Runs before the manifest so that a creature listed in both is drawn with its real id and frame
  // size, not with the derived id and the fixed 16 by 16 frame of addByPath.
  for (const auto& row : catalogueRows(importDir + "/creatures.json", {"creatures"})) {
    CreatureBalanceEntry c = CreatureBalanceEntry::fromJson(row, catalog::RowReader::client);
    // Without animation metadata there is no frame size to paint with, so the row is left out
    // here.
    if (!c.animationMetadata) continue;
    const auto& m = *c.animationMetadata;
    if (m.sheet) continue;  // cut from the dungeon sheet
    // Without an explicit asset, class name "Wolf" gives "animations/Wolf_animation.png".
    const std::string path = m.asset.value_or("animations/" + c.className + "_animation.png");
    // Keeps frame sizes from the catalogue between 1 and 256: a width of 0 becomes 1 and 1000
    // becomes 256.
    const int fw = std::clamp(static_cast<int>(m.width), 1, 256), fh = std::clamp(static_cast<int>(m.height), 1, 256);
    const std::string name = c.className;
    const int64_t id = c.id;
    plan.image(path, [name, id, fw, fh] { return paintCreatureStrip(name, id, fw, fh, 4); });
  }
  // Whatever else the content names (maps included) is listed in the manifest.
  std::istringstream manifest(readFile(importDir + "/image_manifest.txt"));
  for (std::string line; std::getline(manifest, line);)
    if (!line.empty()) addByPath(plan, line);
  return plan;
}

}  // namespace assetgen
