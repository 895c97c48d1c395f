/*
 * Answers questions about gids and about the cells that hold them. The layer scans walk a matrix
 * row by row and return cells in that order, while the tap resolvers test one or two cells through
 * a lookup supplied by the caller. The gid rules themselves are mostly the range checks in the
 * header, with animated tiles looked up in the land tile sets. Nothing here changes its input, and
 * the image path list is the one table kept between calls.
 */
#include "dungeon/tile_ids.h"

#include <algorithm>
#include <set>

#include "dungeon/land_tiles.h"

namespace vorthune {

// Bounds are inclusive and the ranges touch: 13184 is forest, 13185 water, 13239 still water and
// 13240 grass. The returned views point at string literals, so they stay valid after the call.
std::optional<std::string_view> HallowmereTiles::footstep(int64_t g) {
  auto in = [g](int64_t lo, int64_t hi) { return OutdoorTiles::inRange(g, lo, hi); };
  if (in(13000, 13003) || in(13240, 13294)) return "grass";
  if (in(13004, 13005)) return "sand";
  if (in(13006, 13009) || in(13130, 13184)) return "forest";
  if (g == 13010 || g == 13011 || g == 13013) return "stone";
  if (g == 13012 || g == 13014) return "wood";
  if (g == 13015 || in(14000, 14054)) return "crunchy";
  if (in(13185, 13239)) return "water";
  return std::nullopt;
}

}  // namespace vorthune

namespace vorthune {

std::vector<TileXY> OutdoorTiles::lavaLightCells(const LayerMatrix* rows, int64_t xEnd, int64_t yEnd, int64_t xStart,
                                                 int64_t yStart) {
  std::vector<TileXY> cells;
  if (!rows || rows->empty() || xStart >= xEnd || yStart >= yEnd) return cells;
  // The end bounds are exclusive. Clipping the starts to 0 also keeps the block division below
  // free of negative coordinates.
  const int64_t y0 = std::max<int64_t>(yStart, 0), y1 = std::min(yEnd, rows->height());
  const int64_t x0 = std::max<int64_t>(xStart, 0), x1 = std::min(rows->width(), xEnd);
  // Blocks already lit, keyed by block column and row.
  std::set<std::pair<int64_t, int64_t>> lit;
  for (int64_t y = y0; y < y1; ++y)
    for (int64_t x = x0; x < x1; ++x) {
      const int64_t g = rows->cell(x, y);
      if (g != 3907 && !isLavaTileGid(g)) continue;
      // The first lava cell met in a block stands for it. Cells (5, 2) and (6, 3) both fall in
      // block (1, 0), so just (5, 2) is kept. Blocks are aligned to the map origin, not to the
      // requested window.
      if (lit.insert({x / 4, y / 4}).second) cells.push_back({x, y});
    }
  if (cells.size() <= kMaxLavaLights) return cells;
  std::vector<TileXY> spread;
  spread.reserve(kMaxLavaLights);
  const size_t n = cells.size();
  // Multiplying before dividing spreads the picks: 96 cells give indexes 0, 2, 4 up to 94. With
  // more than 48 cells the indexes are distinct and stay below n.
  for (size_t i = 0; i < kMaxLavaLights; ++i) spread.push_back(cells[n * i / kMaxLavaLights]);
  return spread;
}

bool WorldTiles::isOverlayDecor(int64_t g) { return isLightDecorGid(g) || LandTileSets::animatedTileFor(g) != nullptr; }

std::vector<TileXY> WorldTiles::overlayLightCells(const LayerMatrix* overlay) {
  std::vector<TileXY> cells;
  if (!overlay) return cells;
  for (int64_t y = 0; y < overlay->height(); ++y)
    for (int64_t x = 0; x < overlay->width(); ++x) {
      const int64_t g = overlay->cell(x, y);
      if (g == 0) continue;
      // An animated tile needs both a colour and a radius to count here, so a cell can be overlay
      // decor and still give no light.
      const LandAnimatedTile* a = isLightDecorGid(g) ? nullptr : LandTileSets::animatedTileFor(g);
      if (isLightDecorGid(g) || (a && a->emitsLight())) cells.push_back({x, y});
    }
  return cells;
}

namespace {
// An empty lookup gives no tile; calling an empty std::function would throw. The matcher is a
// plain function pointer, so the lambdas passed in cannot capture anything.
std::optional<TileXY> resolveAt(const WorldTiles::GidLookup& gidAt, int64_t x, int64_t y, bool (*match)(int64_t)) {
  if (gidAt && match(gidAt(x, y))) return TileXY{x, y};
  return std::nullopt;
}
bool isStash(int64_t g) { return g == WorldTiles::kStash; }
}  // namespace

std::optional<TileXY> WorldTiles::resolveInteractSummonAltarTile(const GidLookup& gidAt, int64_t x, int64_t y) {
  return resolveAt(gidAt, x, y, [](int64_t g) { return isSummonAltarGid(g); });
}
std::optional<TileXY> WorldTiles::resolveInteractOfferAltarTile(const GidLookup& gidAt, int64_t x, int64_t y) {
  return resolveAt(gidAt, x, y, [](int64_t g) { return isOfferAltarGid(g); });
}
std::optional<TileXY> WorldTiles::resolveInteractStashTile(const GidLookup& gidAt, int64_t x, int64_t y) {
  return resolveAt(gidAt, x, y, isStash);
}
// Tapping (4, 5) tests (4, 5) and then (4, 6). The lookup must therefore cope with a row one past
// the map's last.
std::optional<TileXY> WorldTiles::resolveInteractDoorTile(const GidLookup& gidAt, int64_t x, int64_t y) {
  auto door = [](int64_t g) { return isDoorGid(g); };
  if (auto hit = resolveAt(gidAt, x, y, door)) return hit;
  return resolveAt(gidAt, x, y + 1, door);
}

const std::vector<std::pair<int64_t, std::string>>& NorthSeaTiles::assetPaths() {
  // Built on the first call and kept for the program's life, so the returned reference stays
  // valid. Gid 3210 maps to "tileset/underwater/seaweed_kelp.png".
  static const std::vector<std::pair<int64_t, std::string>> paths = [] {
    const std::pair<int64_t, const char*> names[] = {
        {3200, "beach_sand"},   {3201, "boulder_wall_c"},   {3210, "seaweed_kelp"}, {3211, "seaweed_kelp_2"},
        {3212, "seaweed_wavy"}, {3213, "seaweed_cluster"},  {3214, "sea_grass"},    {3215, "anemone"},
        {3220, "coral_fan"},    {3221, "coral_fan_purple"}, {3222, "coral_brain"},  {3223, "coral_staghorn"},
        {3224, "coral_tube"},   {3225, "coral_table"},      {3226, "coral_pillar"}, {3227, "coral_rubble"}};
    std::vector<std::pair<int64_t, std::string>> v;
    for (const auto& [gid, name] : names) v.emplace_back(gid, std::string("tileset/underwater/") + name + ".png");
    return v;
  }();
  return paths;
}

}  // namespace vorthune
