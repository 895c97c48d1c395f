/*
 * Turns catalogue JSON into the map and floor data that the floor registries read. Map text goes
 * through FloorMapItems, and the item rows it yields are what hasStairItemAt tests a stair
 * against. Level gates and teleport stones come from a floor's own object. The stones of a whole
 * floor list also fill a shared catalogue, which has to be filled before byId can find one.
 */
#include "imports/floor_services.h"

#include <boost/json/value.hpp>
#include <algorithm>

#include "imports/catalog_json.h"

namespace vorthune {

namespace bj = boost::json;

// An installed reader takes over completely; readSubset runs here only while none is set.
TileRows FloorMapItems::read(std::string_view mapText) { return _reader ? _reader(mapText) : readSubset(mapText); }

TileRows FloorMapItems::readSubset(std::string_view mapText) {
  bj::value doc = catalog::decode(mapText, "tile map");
  if (!doc.is_object()) throw CatalogFormatError("a tile map must be a JSON object");
  const auto& o = doc.get_object();
  int64_t width = catalog::requiredInteger(o, "width");
  int64_t height = catalog::requiredInteger(o, "height");
  if (width < 0 || height < 0) throw CatalogFormatError("a tile map has a negative size");
  const auto* layers = catalog::present(o, "layers");
  if (!layers || !layers->is_array()) throw CatalogFormatError("\"layers\" must be a list");
  TileRows items;
  // Every layer is checked, not just the items layer, so one malformed layer rejects the whole
  // map.
  for (const auto& l : layers->get_array()) {
    if (!l.is_object()) throw CatalogFormatError("a map layer is not an object");
    const auto& lo = l.get_object();
    std::string cls = catalog::requiredText(lo, "class");
    const auto* data = catalog::present(lo, "data");
    if (!data || !data->is_array()) throw CatalogFormatError("\"data\" must be a list");
    const auto& cells = data->get_array();
    int64_t area = 0;
    // The size must match before cells are indexed: width 3 and height 2 need 6 cells, and k = 4
    // lands in row 1, column 1. A zero width allows no cells, so the loop never divides by it.
    if (__builtin_mul_overflow(width, height, &area) || int64_t(cells.size()) != area)
      throw CatalogFormatError("List size does not match the matrix size");
    TileRows rows(size_t(height), std::vector<int64_t>(size_t(width), 0));
    for (size_t k = 0; k < cells.size(); ++k) {
      if (!catalog::isNumber(cells[k])) throw CatalogFormatError("a map cell is not a number");
      rows[k / size_t(width)][k % size_t(width)] = catalog::toTruncated(cells[k]);
    }
    // When several layers have this class, the last one wins.
    if (cls == "items") items = std::move(rows);
  }
  return items;
}

namespace stairs {
bool hasStairItemAt(std::string_view direction, std::optional<std::string_view> facing, const TileRows* rows,
                    int64_t x, int64_t y) {
  // Rows may differ in length, so x is checked against its own row, once y is known to be in
  // range.
  if (!rows || y < 0 || x < 0 || y >= int64_t(rows->size()) || x >= int64_t((*rows)[size_t(y)].size())) return false;
  auto gid = stairGidForDirection(direction, facing);
  return gid && (*rows)[size_t(y)][size_t(x)] == *gid;
}
}  // namespace stairs

LevelGate readLevelGate(const bj::object& o) {
  auto need = [&](std::string_view k) {
    auto v = catalog::numberInt(o, k);
    if (!v) throw CatalogFormatError("a level gate needs a numeric \"" + std::string(k) + "\"");
    return *v;
  };
  LevelGate g;
  g.x = need("x");
  g.y = need("y");
  g.requiredLevel = need("requiredLevel");
  // The flag is optional: an absent, empty or non-string value leaves requiresFlag at its default
  // instead of throwing.
  if (const auto* f = o.if_contains("requiresFlag"); f && f->is_string() && !f->get_string().empty())
    g.requiresFlag = std::string(f->get_string());
  return g;
}

namespace {
// Null means the key is absent, which the callers turn into an empty result; a value of another
// kind throws.
const bj::array* listOf(const bj::object& o, std::string_view key) {
  const auto* v = catalog::present(o, key);
  if (!v) return nullptr;
  if (!v->is_array()) throw CatalogFormatError("\"" + std::string(key) + "\" must be a list");
  return &v->get_array();
}
}  // namespace

std::vector<LevelGate> readLevelGates(const bj::object& floor) {
  std::vector<LevelGate> out;
  if (const auto* gates = listOf(floor, "levelGates")) {
    for (const auto& g : *gates) {
      if (!g.is_object()) throw CatalogFormatError("a level gate is not an object");
      out.push_back(readLevelGate(g.get_object()));
    }
  }
  return out;
}

TeleportStone TeleportStone::fromJson(const bj::object& o, int64_t floorId) {
  TeleportStone s;
  s.id = catalog::requiredText(o, "id");
  std::string name = std::string(codec::trimWhiteSpace(catalog::text(o, "name", "")));
  s.name = name.empty() ? "Warp Stone" : name;
  // Prices out of range are pulled in, not refused: -5 becomes 0 and 2000000 becomes 999999.
  s.goldPrice = std::clamp<int64_t>(catalog::numberInt(o, "goldPrice", 0), 0, 999999);
  auto x = catalog::numberInt(o, "x");
  auto y = catalog::numberInt(o, "y");
  if (!x || !y) throw CatalogFormatError("teleport stone \"" + s.id + "\" needs numeric \"x\" and \"y\"");
  s.x = *x;
  s.y = *y;
  s.floorId = floorId;
  return s;
}

std::vector<TeleportStone> readTeleportStones(const bj::object& floor, int64_t floorId) {
  std::vector<TeleportStone> out;
  if (const auto* stones = listOf(floor, "teleportStones")) {
    for (const auto& s : *stones) {
      if (s.is_object()) out.push_back(TeleportStone::fromJson(s.get_object(), floorId));
    }
  }
  return out;
}

std::vector<TeleportStone>& TeleportStoneCatalog::_stones() {
  static std::vector<TeleportStone> s;
  return s;
}

void TeleportStoneCatalog::loadFromFloorJsonList(const bj::array& floors) {
  // Collected aside and moved in at the end, so a stone that throws leaves the previous catalogue
  // as it was.
  std::vector<TeleportStone> all;
  for (const auto& f : floors) {
    if (!f.is_object()) continue;
    int64_t id = catalog::numberInt(f.get_object(), "id", 0);
    for (auto& s : readTeleportStones(f.get_object(), id)) all.push_back(std::move(s));
  }
  _stones() = std::move(all);
}

// The first of several equal ids wins. The pointer lasts only until the catalogue is replaced.
const TeleportStone* TeleportStoneCatalog::byId(std::string_view id) {
  for (const auto& s : _stones()) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

}  // namespace vorthune
