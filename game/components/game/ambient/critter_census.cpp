/*
 * Works out which tiles in view can host which critter kinds, and when and where new critters
 * enter. A fixed table describes the kinds; the census first drops kinds the floor rules out, then
 * tests the window's tiles against the remaining habitats and finally adds cells around creature
 * lairs. The resulting cell lists are indexed by kind. The spawn clock and the view entry are
 * separate helpers that keep their own state between calls, and their results depend on the order
 * of random draws.
 */
#include "components/game/ambient/critter_census.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "audio/sfx_sounds.h"
#include "dungeon/editor_autotile_categories.h"
#include "dungeon/tile_ids.h"

namespace vorthune {

namespace {

using engine::gfx::Offset;
using engine::gfx::Rect;

bool ccInList(std::span<const std::string_view> list, std::string_view s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// The fill gid and the 55 floor gids of the generated north-sea category;
// found once. None when the category table cannot be built.
std::optional<int64_t> ccNorthSeaFill() {
  static const std::optional<int64_t> fill = []() -> std::optional<int64_t> {
    try {
      for (const auto& c : EditorAutotileCategories::_buildAll())
        if (c.id == "north_sea") return c.fillGid();
    } catch (const std::exception&) {
    }
    return std::nullopt;
  }();
  return fill;
}

bool ccIsNorthSeaGround(int64_t g) {
  // The upper bound is inclusive because the fill gid comes before the sheet's own gids. Without a
  // fill gid no ground counts as north sea.
  const auto fill = ccNorthSeaFill();
  return fill && g >= *fill && g <= *fill + EditorAutotileCategory::kSheetGids;
}

// The leading number must equal the array slot, since cell lists and loaded images are indexed by
// it. Each brace assignment replaces the whole entry, so the habitat lines must come after it. The
// census does not test minCells; it hands over lists of any length.
std::array<CritterKind, kCritterKindCount> ccBuildKinds() {
  const std::vector<int64_t> none;
  std::array<CritterKind, kCritterKindCount> k;
  auto& snake = k[0];
  snake = {0, "snake", CritterMotion::burrow, {}, {1, 14, 2, 3}, 44, std::nullopt, 0, 0, 1, 1, 8, true, std::nullopt};
  snake.habitat.minCells = 16;
  snake.habitat.surfaces = {"sand"};

  auto& frog = k[1];
  frog = {1, "frog", CritterMotion::hop, {}, {2, 12, 25, 45}, 40, "critters/frog.png", 8, 7, 3, 1, 8, false,
          std::nullopt};
  frog.habitat.minCells = 6;
  frog.habitat.surfaces = {"water"};
  frog.habitat.marsh = true;
  frog.habitat.lairCreatureIds = {1273, 1276, 1277, 1278, 1377};

  auto& bird = k[2];
  bird = {2, "bird", CritterMotion::flyBy, {}, {3, 16, 25, 45}, 78, "critters/bird.png", 13, 8, 3, 1, 10, true,
          std::nullopt};
  bird.habitat.minCells = 24;
  bird.habitat.surfaces = {"grass", "forest", "wood"};
  // Works only for a kind that flies, because the census keeps others off tiles with water.
  bird.habitat.overWater = true;
  bird.habitat.campGround = true;
  bird.habitat.openSkyOnly = true;

  auto& fox = k[3];
  fox = {3, "fox", CritterMotion::trot, {}, {1, 28, 25, 45}, 30, "critters/fox.png", 14, 10, 5, 1, 8, false,
         std::nullopt};
  fox.habitat.minCells = 30;
  fox.habitat.surfaces = {"snow"};

  auto& sal = k[4];
  sal = {4, "salamander", CritterMotion::scurry, {}, {2, 15, 25, 45}, 58, "critters/salamander.png", 14, 8, 4, 1, 14,
         false, 0xFFFF8A3Cu};
  sal.habitat.minCells = 12;
  sal.habitat.undergroundSurfaces = {"stone", "crunchy", "sand"};
  sal.habitat.lava = true;

  auto& fly = k[5];
  fly = {5, "butterfly", CritterMotion::flutter, {}, {3, 9, 25, 45}, 20, "critters/butterfly.png", 5, 5, 3, 3, 12,
         true, std::nullopt};
  fly.habitat.minCells = 2;
  fly.habitat.flowers = true;
  fly.habitat.openSkyOnly = true;

  auto& cat = k[6];
  cat = {6, "cat", CritterMotion::trot, {}, {1, 25, 25, 45}, 24, "critters/cat.png", 14, 9, 5, 1, 8, false,
         std::nullopt};
  cat.habitat.minCells = 20;
  cat.habitat.surfaces = {"stone", "wood", "grass", "crunchy"};
  // A non-empty list confines the kind to those floors; an empty one allows any floor.
  cat.habitat.floorIds = {100};
  return k;
}

}  // namespace

const std::array<CritterKind, kCritterKindCount>& critterKinds() {
  static const auto kinds = ccBuildKinds();
  return kinds;
}

bool CritterHabitat::isCampGround(int64_t g) {
  return g == 14200 || g == 14201 || g == 14216 || g == 14217 || g == 14234;
}

bool CritterHabitat::isMarshGid(int64_t g) {
  return OutdoorTiles::isMudGid(g) || g == 3901 || HallowmereTiles::isBogWater(g) || g == 13007;
}

// One matching rule is enough; the rules are alternatives, not conditions that add up. A missing
// surface only rules out the two surface lists, so tiles with water and no ground can still match.
bool CritterHabitat::matches(int64_t ground, int64_t items, std::optional<std::string_view> surface, bool underground,
                             int64_t water) const {
  if (surface && ccInList(surfaces, *surface)) return true;
  if (underground && surface && ccInList(undergroundSurfaces, *surface)) return true;
  if (marsh && (isMarshGid(ground) || isMarshGid(water))) return true;
  // Red water is left out here and counts for lava kinds instead.
  if (overWater && water != 0 && !OutdoorTiles::isRedWaterGid(water)) return true;
  if (lava && (OutdoorTiles::isLavaFloorGid(ground) || ground == 3902 || OutdoorTiles::isVolcanoAshGid(ground) ||
               OutdoorTiles::isRedWaterGid(water)))
    return true;
  if (campGround && isCampGround(ground)) return true;
  if (flowers && isFlowerGid(items)) return true;
  return false;
}

// Tiles are 16 pixels wide. The outer edges are rounded outwards before the margin is added: left
// 40 and right 200 with margin 3 give 2 - 3 = -1 and 13 + 3 = 16. Both ends are inclusive and may
// lie outside the map, so users must clamp or test them.
TileWindow TileWindow::around(const Rect& view, int64_t margin) {
  return {int64_t(std::floor(view.left / 16)) - margin, int64_t(std::floor(view.top / 16)) - margin,
          int64_t(std::ceil(view.right / 16)) + margin, int64_t(std::ceil(view.bottom / 16)) + margin};
}

const CritterCensus& CritterCensus::empty() {
  static const CritterCensus e;
  return e;
}

std::vector<TileXY> CritterCensus::lairCells(std::span<const int64_t> ids, const LayerMatrix* ground,
                                             const TileWindow& w, std::span<const AmbientSpawnNode> nodes,
                                             int64_t r) {
  std::vector<TileXY> out;
  if (!ground || ground->empty() || ids.empty()) return out;
  std::unordered_set<int64_t> seen;
  for (const auto& n : nodes) {
    if (std::find(ids.begin(), ids.end(), n.creatureId) == ids.end()) continue;
    // A lair just outside the window still counts if its square reaches in. With r = 2 a node at x
    // = 10 covers x 8 to 12, so it is skipped only when the window starts past 12 or ends before
    // 8.
    if (n.x < w.left - r || n.x > w.right + r || n.y < w.top - r || n.y > w.bottom + r) continue;
    for (int64_t y = n.y - r; y <= n.y + r; ++y)
      for (int64_t x = n.x - r; x <= n.x + r; ++x) {
        if (x < w.left || x > w.right || y < w.top || y > w.bottom) continue;
        if (!ground->contains(x, y) || ground->cell(x, y) == 0) continue;
        // Cells of a map fit 32 bits each way; the key needs no allocation.
        if (seen.insert((y << 32) ^ (x & 0xFFFFFFFF)).second) out.push_back({x, y});
      }
  }
  return out;
}

CritterCensus CritterCensus::take(int64_t floorId, const LayerMatrix* ground, const LayerMatrix* items,
                                  const LayerMatrix* water, const TileWindow& w,
                                  std::span<const AmbientSpawnNode> nodes, bool openSky, bool underground,
                                  const LayerMatrix* overlay) {
  if (!ground || ground->empty()) return empty();
  std::array<const CritterKind*, kCritterKindCount> candidates{};
  size_t n = 0;
  for (const auto& k : critterKinds()) {
    const auto& h = k.habitat;
    // Kinds that cannot live on this floor are dropped once here, so the tile loop does not repeat
    // the test. The stored pointers stay valid because the table is a static.
    if (!(openSky || !h.openSkyOnly)) continue;
    if (!h.floorIds.empty() && std::find(h.floorIds.begin(), h.floorIds.end(), floorId) == h.floorIds.end())
      continue;
    candidates[n++] = &k;
  }
  if (n == 0) return empty();

  CritterCensus c;
  c._any = true;
  const auto readAt = [](const LayerMatrix* m, int64_t x, int64_t y) -> int64_t { return m ? m->at(x, y) : 0; };
  const int64_t y0 = std::max<int64_t>(w.top, 0), y1 = std::min(ground->height() - 1, w.bottom);
  const int64_t x0 = std::max<int64_t>(w.left, 0), x1 = std::min(ground->width() - 1, w.right);
  for (int64_t y = y0; y <= y1; ++y)
    for (int64_t x = x0; x <= x1; ++x) {
      const int64_t g = ground->cell(x, y);
      const int64_t wg = readAt(water, x, y);
      int64_t ig = readAt(items, x, y);
      // An overlay flower counts only when the item layer has none at this tile; other overlay
      // tiles are ignored.
      if (!CritterHabitat::isFlowerGid(ig) && overlay) {
        const int64_t og = overlay->at(x, y);
        if (CritterHabitat::isFlowerGid(og)) ig = og;
      }
      // A tile with water but no ground is kept, since fliers may use it.
      if (g == 0 && wg == 0) continue;
      // These grounds are skipped before any habitat is asked, so not even a kind that likes water
      // joins here.
      if (g == 3200 || g == 3906 || OutdoorTiles::isDeepSeaGid(g) || ccIsNorthSeaGround(g)) continue;
      const std::optional<std::string> surface = g == 0 ? std::nullopt : FootstepSurface::forGround(g);
      // The view points into surface, which must therefore live until the loop over the kinds is
      // done.
      const std::optional<std::string_view> sv =
          surface ? std::optional<std::string_view>(*surface) : std::optional<std::string_view>();
      // The bank test reads four neighbours, so it runs at most once per tile and only when a
      // marsh kind needs it.
      bool bankChecked = false, bank = false;
      for (size_t i = 0; i < n; ++i) {
        const CritterKind& k = *candidates[i];
        if (wg != 0 && !k.flies()) continue;
        bool joins = k.habitat.matches(g, ig, sv, underground, wg);
        // A dry tile directly beside marsh water also suits a marsh kind, though its own ground
        // does not match. Diagonal neighbours do not count.
        if (!joins && k.habitat.marsh && wg == 0) {
          if (!bankChecked) {
            bankChecked = true;
            bank = CritterHabitat::isMarshGid(readAt(water, x + 1, y)) ||
                   CritterHabitat::isMarshGid(readAt(water, x - 1, y)) ||
                   CritterHabitat::isMarshGid(readAt(water, x, y + 1)) ||
                   CritterHabitat::isMarshGid(readAt(water, x, y - 1));
          }
          joins = bank;
        }
        if (joins) c._cells[k.index].push_back({x, y});
      }
    }

  for (size_t i = 0; i < n; ++i) {
    const CritterKind& k = *candidates[i];
    // Lair cells join whatever their surface is, so this pass can add tiles that the habitat rules
    // turned down.
    if (k.habitat.lairCreatureIds.empty()) continue;
    auto& list = c._cells[k.index];
    std::unordered_set<int64_t> have;
    // Seeded with the cells found above, so a tile that matched by habitat and also lies near a
    // lair is listed once.
    for (const auto& t : list) have.insert((t.y << 32) ^ (t.x & 0xFFFFFFFF));
    for (const TileXY& t : lairCells(k.habitat.lairCreatureIds, ground, w, nodes, 2)) {
      if (!k.flies() && readAt(water, t.x, t.y) != 0) continue;
      if (have.insert((t.y << 32) ^ (t.x & 0xFFFFFFFF)).second) list.push_back(t);
    }
  }
  return c;
}

// Returns how many critters to add now. The first wait is 0 to 0.5 intervals and later ones 0.5 to
// 1.5, so with an interval of 10 that is 0 to 5, then 5 to 15. Reaching the target drops the
// countdown, and the next shortfall draws a new one.
int AmbientSpawnClock::tick(int alive, Rng& random, int target, double dt, double interval) {
  if (alive >= target) {
    _remaining.reset();
    return 0;
  }
  double remaining = _remaining ? *_remaining
                                : (_first ? random.nextDouble() * interval * 0.5 : (random.nextDouble() + 0.5) * interval);
  remaining -= dt;
  int count = 0;
  // A long step can pay for several spawns, but never beyond the target. With interval 10, 2 left
  // and dt 9, the rest is -7; a draw of 0.5 adds 10 and leaves 3, so one critter comes.
  while (remaining <= 0 && alive + count < target) {
    ++count;
    _first = false;
    remaining += (random.nextDouble() + 0.5) * interval;
  }
  _remaining = remaining;
  return count;
}

void ViewEntry::track(const Rect& view, double dt) {
  const Offset centre = view.center();
  if (_lastCentre && dt > 0) {
    const Offset raw = (centre - *_lastCentre) * (1 / dt);
    // A faster move is taken as a jump of the camera and leaves the velocity as it was. The centre
    // is still stored below, so the next step is measured from the new place.
    if (raw.distance() <= kJumpSpeed) {
      // Smooths the velocity: dt 0.05 moves it 30 percent of the way to the raw value. The cap at
      // 1 keeps a long step from overshooting.
      const double k = std::min(dt * 6, 1.0);
      _velocity = _velocity + (raw - _velocity) * k;
    }
  }
  _lastCentre = centre;
}

Offset ViewEntry::spawnPoint(const Rect& view) {
  // Places the point 16 to 40 pixels outside the view, so that a critter does not appear in sight.
  const double m = (_random->nextDouble() * 1.5 + 1) * 16;
  int side;  // 0 left, 1 right, 2 top, 3 bottom
  // A slow camera always gets a random side. A moving one gets the edge it heads for in 80 percent
  // of calls and a random side otherwise: velocity (50, -30) favours the right edge, which comes
  // up about 85 percent of the time, as a random side can also be the right one.
  if (_velocity.distance() <= 24 || _random->nextDouble() >= 0.8) {
    side = int(std::min<int64_t>(_random->nextInt(4), 3));
  } else if (std::abs(_velocity.x) >= std::abs(_velocity.y)) {
    side = _velocity.x > 0 ? 1 : 0;
  } else {
    side = _velocity.y > 0 ? 3 : 2;
  }
  const double t = _random->nextDouble();
  switch (side) {
    case 0: return {view.left - m, view.top + t * view.height()};
    case 1: return {view.right + m, view.top + t * view.height()};
    case 2: return {view.left + t * view.width(), view.top - m};
    default: return {view.left + t * view.width(), view.bottom + m};
  }
}

}  // namespace vorthune
