/*
 * Decides which tile gids block walking, from a JSON table of exceptions laid over built-in gid
 * rules. fromJson fills the table, gidCollidesByDefault judges one gid, and cellWalkable combines
 * the five layers of a cell. The two matrix passes then write that verdict into an obstacle layer,
 * one into a copy and one in place, with a different marker for cells without ground. One shared
 * table, replaced by install, serves callers of instance().
 */
#include "imports/tile_collision.h"

#include <algorithm>
#include <boost/json/value.hpp>
#include <charconv>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/game_ids.h"
#include "dungeon/biome_tiles.h"
#include "dungeon/tile_ids.h"
#include "imports/stairs.h"
#include "sim/tile_map_loader.h"

namespace vorthune {
namespace {

// Coin piles lying on the floor never block.

std::optional<int64_t> decimalKey(std::string_view key) {
  // The sign is stripped only for the digit check, since from_chars accepts a leading minus but no
  // plus. "+12" gives 12 and "-3" gives -3, while "+-3", an empty key and a number beyond int64
  // give nullopt.
  std::string_view digits = key;
  if (digits.starts_with('-') || digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  if (key.starts_with('+')) key.remove_prefix(1);
  int64_t v = 0;
  auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), v);
  if (ec != std::errc() || end != key.data() + key.size()) return std::nullopt;
  return v;
}

// An absent or null section is allowed and reads as no entries; a value of another type throws.
const boost::json::object* optionalObject(const boost::json::object& doc, std::string_view key) {
  const boost::json::value* v = doc.if_contains(key);
  if (!v || v->is_null()) return nullptr;
  if (!v->is_object()) throw std::invalid_argument("Tile collision \"" + std::string(key) + "\" must be an object");
  return &v->get_object();
}

// Entries "<gid>": "<word>"; other keys and words are skipped.
template <class V>
void readWords(const boost::json::object* from, std::unordered_map<int64_t, V>& into,
               std::initializer_list<std::pair<std::string_view, V>> words) {
  if (!from) return;
  for (const auto& [key, value] : *from) {
    std::optional<int64_t> gid = decimalKey(key);
    if (!gid || !value.is_string()) continue;
    // Keys that spell the same number, such as "7" and "07", share one entry, and the later one in
    // the document wins.
    for (const auto& [word, v] : words)
      if (value.get_string() == word) into[*gid] = v;
  }
}

// The table starts out empty rather than null, so instance() can be dereferenced before any
// install.
std::shared_ptr<const TileCollision>& sharedTable() {
  static std::shared_ptr<const TileCollision> table = std::make_shared<const TileCollision>();
  return table;
}

}  // namespace

TileCollision TileCollision::fromJson(const boost::json::value& document) {
  const boost::json::object* doc = document.if_object();
  if (!doc) throw std::invalid_argument("Tile collision document must be an object");
  TileCollision t;
  readWords(optionalObject(*doc, "gids"), t._kinds,
            {{"collide", TileCollisionKind::collide}, {"walk", TileCollisionKind::walk}});
  readWords(optionalObject(*doc, "draw"), t._draw,
            {{"front", TileDrawOrder::front}, {"behind", TileDrawOrder::behind}});
  return t;
}

std::optional<TileCollisionKind> TileCollision::kindForGid(int64_t gid) const {
  auto it = _kinds.find(gid);
  return it == _kinds.end() ? std::nullopt : std::optional(it->second);
}

std::optional<TileDrawOrder> TileCollision::drawForGid(int64_t gid) const {
  auto it = _draw.find(gid);
  return it == _draw.end() ? std::nullopt : std::optional(it->second);
}

// The order of the tests is the precedence: a "walk" entry frees a gid that the fence, water or
// lava rules would block, and a procedural walk gid stays free even when the table says "collide".
bool TileCollision::gidCollidesByDefault(int64_t gid) const {
  if (gid == 0) return false;
  const std::optional<TileCollisionKind> kind = kindForGid(gid);
  if (kind == TileCollisionKind::walk) return false;
  if (isProceduralWalkGid(gid)) return false;
  if (kind == TileCollisionKind::collide) return true;
  if (isProceduralBlockingDecorGid(gid)) return true;
  return OutdoorTiles::isFenceGid(gid) || OutdoorTiles::isWaterGid(gid) || OutdoorTiles::isLavaWallGid(gid);
}

// The first rule that applies decides the cell, so the order of the lines matters. Markers and
// stashes come before the walk exception and cannot be overridden by it.
bool TileCollision::cellWalkable(int64_t ground, int64_t items, int64_t obstacle, int64_t overlay,
                                 int64_t water) const {
  if (obstacle_value::isMarker(obstacle)) return false;
  if (items == WorldTiles::kStash || overlay == WorldTiles::kStash) return false;
  // A walkable obstacle gid settles the cell without a look at the ground or water below, so it
  // can carry a path across water.
  if ((obstacle != 0 && kindForGid(obstacle) == TileCollisionKind::walk) || isProceduralWalkGid(obstacle)) return true;
  if (obstacle != 0 && gidCollidesByDefault(obstacle)) return false;
  if (ground != 0 && gidCollidesByDefault(ground)) return false;
  if (items != 0 && !isCoinItemClass(items) && gidCollidesByDefault(items)) return false;
  if (water != 0 && gidCollidesByDefault(water)) return false;
  // The overlay blocks only through an explicit "collide" entry; the built-in gid rules are not
  // applied to it.
  if (overlay != 0 && kindForGid(overlay) == TileCollisionKind::collide) return false;
  // An obstacle gid that no rule knows still blocks.
  if (obstacle != 0) return false;
  if (ground > 0) return true;
  // A cell without ground can be walked only where its item is a stair.
  return isStairItemGid(items);
}

namespace {
// A missing layer reads as 0 everywhere, which the rules take as an empty cell.
int64_t read(const LayerMatrix* m, int64_t x, int64_t y) { return m ? m->at(x, y) : 0; }
}  // namespace

LayerMatrix TileCollision::applyOverridesToObstacleMatrix(const LayerMatrix* ground, const LayerMatrix* items,
                                                          const LayerMatrix& obstacles, const LayerMatrix* overlay,
                                                          const LayerMatrix* water) const {
  LayerMatrix out = cloneLayerMatrix(obstacles);
  for (int64_t y = 0; y < out.height(); ++y) {
    for (int64_t x = 0; x < out.width(); ++x) {
      int64_t& o = out.cell(x, y);
      if (obstacle_value::isMarker(o)) continue;
      const int64_t g = read(ground, x, y), i = read(items, x, y);
      if (cellWalkable(g, i, o, read(overlay, x, y), read(water, x, y))) {
        o = 0;
      } else if (o != 0) {
        // Other blocking gids stay as they are; only procedural decor is replaced by the marker.
        if (isProceduralBlockingDecorGid(o)) o = obstacle_value::kRuleBlocked;
      } else {
        // The obstacle cell is empty here, so something else blocks it. Ground or a stair under a
        // blocking item gives kRuleBlocked; a cell with neither gives kSimNoGround.
        o = (g > 0 || isStairItemGid(i)) ? obstacle_value::kRuleBlocked : obstacle_value::kSimNoGround;
      }
    }
  }
  return out;
}

// Unlike the pass above, this one changes the caller's matrix, fills only empty cells and never
// clears an obstacle gid that is walkable.
void TileCollision::bakeClientObstacles(const LayerMatrix* ground, const LayerMatrix* items, LayerMatrix& obstacles,
                                        const LayerMatrix* overlay, const LayerMatrix* water) const {
  for (int64_t y = 0; y < obstacles.height(); ++y) {
    for (int64_t x = 0; x < obstacles.width(); ++x) {
      int64_t& o = obstacles.cell(x, y);
      if (o != 0) continue;  // markers and gids stay; the client's walk test asks the table itself
      const int64_t g = read(ground, x, y), i = read(items, x, y);
      if (cellWalkable(g, i, o, read(overlay, x, y), read(water, x, y))) continue;
      o = (g > 0 || isStairItemGid(i)) ? obstacle_value::kRuleBlocked : obstacle_value::kClientNoGround;
    }
  }
}

std::shared_ptr<const TileCollision> TileCollision::instance() { return sharedTable(); }

// A null table installs an empty one, which leaves just the built-in rules. Code that still holds
// an earlier instance() keeps that table alive and keeps getting its answers.
void TileCollision::install(std::shared_ptr<const TileCollision> table) {
  sharedTable() = table ? std::move(table) : std::make_shared<const TileCollision>();
}

}  // namespace vorthune
