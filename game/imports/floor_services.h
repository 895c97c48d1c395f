#pragma once
// The least of the world rules that the floor registries read: the items layer
// of a tile map, stair item gids, level gates and teleport stones. The world subsystem owns the full forms; each piece here can
// be swapped for its real one through the hooks.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imports/stairs.h"
#include "imports/tile_collision.h"

namespace vorthune {

using TileRows = std::vector<std::vector<int64_t>>;

// Reads a tile-map document far enough to give its "items" layer (empty when
// the map has none). Throws on a malformed map: a missing or mistyped
// "width", "height", "layers", "class" or "data", or "List size does not match
// the matrix size".
class FloorMapItems {
 public:
  using Reader = std::function<TileRows(std::string_view mapText)>;
  static TileRows read(std::string_view mapText);
  static void install(Reader r) { _reader = std::move(r); }
  static TileRows readSubset(std::string_view mapText);

 private:
  static inline Reader _reader;
};

namespace stairs {
// The stair test of sim/stairs.h on a catalogue's item rows.
bool hasStairItemAt(std::string_view direction, std::optional<std::string_view> facing, const TileRows* rows,
                    int64_t x, int64_t y);
}  // namespace stairs

// Level gates are the world's own type; the catalogue reads them with its number rules:
// "x", "y" and "requiredLevel" must be numbers (truncated).
LevelGate readLevelGate(const boost::json::object& o);
std::vector<LevelGate> readLevelGates(const boost::json::object& floor);

struct TeleportStone {
  std::string id;
  std::string name;
  int64_t goldPrice = 0;
  int64_t floorId = 0;
  int64_t x = 0, y = 0;
  static TeleportStone fromJson(const boost::json::object& o, int64_t floorId);
};
std::vector<TeleportStone> readTeleportStones(const boost::json::object& floor, int64_t floorId);

class TeleportStoneCatalog {
 public:
  // Non-object floors and stones are skipped; a mistyped stone throws.
  static void loadFromFloorJsonList(const boost::json::array& floors);
  static void setStones(std::vector<TeleportStone> stones) { _stones() = std::move(stones); }
  static const std::vector<TeleportStone>& stones() { return _stones(); }
  static const TeleportStone* byId(std::string_view id);

 private:
  static std::vector<TeleportStone>& _stones();
};

}  // namespace vorthune
