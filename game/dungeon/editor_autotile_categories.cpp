/*
 * Builds the list of outdoor autotile categories and the image paths that belong to a category id.
 * A category's index is its position in the list, and its gids follow from that index, so list
 * order is part of the map format. Path building is plain string work and does not check that an
 * id is in the list.
 */
#include "dungeon/editor_autotile_categories.h"

#include <cctype>
#include <stdexcept>

#include "dungeon/biome_tiles.h"
#include "dungeon/tile_ids.h"

namespace vorthune {
namespace {

// The gid blocks of the maps hang on this order: never reorder it.
constexpr std::string_view kThemeOrder[] = {
    "cave",          "coilvine_jungle",   "crystal",          "dark_citadel",     "dragon_wasteland",
    "egyptian_ruins", "elvish_forest",    "vyreperch_crater", "gearhall_depths",  "gilded_throne_vault",
    "graveyard",     "ice",               "lava",             "moonshadow_glen",  "petalsfall_shrine",
    "rustroot_mines", "scalefen_bog",     "snow",             "starlit_sanctum",  "sunforge_caldera",
    "thornwild_glade", "thunderhead_cliffs", "underworld_necromancer", "voidglass_chasm", "whispering_pines"};

template <class Paths>
bool hasImage(const Paths& paths, int64_t gid) {
  for (const auto& [g, path] : paths)
    if (g == gid) return true;
  return false;
}

}  // namespace

// The 25 themes take indices 0 to 24 and north_sea takes 25, so its fill gid is 9600 + 128 * 25 =
// 12800. A new theme placed before north_sea would move that block.
std::vector<EditorAutotileCategory> EditorAutotileCategories::_buildAll() {
  std::vector<EditorAutotileCategory> list;
  for (std::string_view id : kThemeOrder) {
    const BiomeTileTheme* t = BiomeTiles::theme(id);
    if (!t || !hasImage(t->assetPaths, t->floorGid) || !hasImage(t->assetPaths, t->wallGid))
      throw std::logic_error("autotile theme without floor and wall images: " + std::string(id));
    // The size is read before the push, so the first entry gets index 0.
    list.push_back({std::string(id), static_cast<int64_t>(list.size())});
  }
  if (!hasImage(NorthSeaTiles::assetPaths(), NorthSeaTiles::kFloor) ||
      !hasImage(NorthSeaTiles::assetPaths(), NorthSeaTiles::kWall))
    throw std::logic_error("autotile north sea without floor and wall images");
  list.push_back({"north_sea", static_cast<int64_t>(list.size())});
  return list;
}

std::string EditorAutotileCategories::assetDir(std::string_view id) { return "tileset/outdoors/" + std::string(id); }

// Underscores vanish and the character after each is upper-cased: "dark_citadel" becomes
// "DarkCitadel". Digits pass through unchanged.
std::string EditorAutotileCategories::pascalCaseId(std::string_view id) {
  std::string out;
  bool start = true;
  for (char c : id) {
    if (c == '_') {
      start = true;
      continue;
    }
    out += start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    start = false;
  }
  return out;
}

// The folder keeps the raw id while the file name uses the converted one:
// "tileset/outdoors/ice/IceFill.png".
std::string EditorAutotileCategories::fillAssetFor(std::string_view id) {
  return assetDir(id) + "/" + pascalCaseId(id) + "Fill.png";
}
std::string EditorAutotileCategories::tileAssetFor(std::string_view id) {
  return assetDir(id) + "/" + pascalCaseId(id) + "Tile.png";
}
std::string EditorAutotileCategories::wallAssetFor(std::string_view id) {
  return assetDir(id) + "/" + pascalCaseId(id) + "Wall.png";
}

}  // namespace vorthune
