/*
 * Parses a map document into one matrix per layer class and then normalises the result in two
 * passes. The first moves water gids from the ground to a water layer and fills the gap with grass
 * or plain ground; the second gathers each door onto a single layer. Both passes edit the layer
 * map in place and may add a layer to it. Malformed input ends in a TileMapError, so a caller
 * never receives a half-built map.
 */
#include "sim/tile_map_loader.h"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <limits>
#include <string>
#include <vector>

#include "core/json.h"
#include "dungeon/tile_ids.h"
#include "core/tile_geometry.h"

namespace vorthune {

// If either side is zero or negative both become 0, so the sides always agree with the number of
// cells.
LayerMatrix::LayerMatrix(int64_t width, int64_t height)
    : _width(height > 0 && width > 0 ? width : 0), _height(height > 0 && width > 0 ? height : 0) {
  _cells.assign(static_cast<size_t>(_width) * static_cast<size_t>(_height), 0);
}

namespace {

[[noreturn]] void typeError(const std::string& what) { throw TileMapError("Tile map type error: " + what); }

// Only a value stored as int64 passes: 10.0 is refused as a double, and a uint64 from the parser
// is a number beyond the int64 range, hence its own message.
int64_t requireInt(const boost::json::object& o, std::string_view key) {
  const boost::json::value* v = o.if_contains(key);
  if (v && v->is_int64()) return v->get_int64();
  if (v && v->is_uint64()) typeError("\"" + std::string(key) + "\" is too large");
  typeError("\"" + std::string(key) + "\" must be an integer");
}

// A cell number truncates toward zero; far-out values clamp instead of
// overflowing the conversion. The parser reads a zero with a huge exponent
// (0e400) as NaN: its value is 0.
int64_t cellGid(const boost::json::value& v) {
  if (!v.is_number()) typeError("layer data holds a value that is not a number");
  return json::asInt(&v).value_or(0);
}

}  // namespace

CachedFloorMap assembleCachedFloorMap(const boost::json::value& decoded, BuiltLayers* built) {
  const boost::json::object* top = decoded.if_object();
  if (!top) typeError("the map document is not an object");
  int64_t width = requireInt(*top, "width");
  int64_t height = requireInt(*top, "height");
  // Negative sizes would let -2 x -3 pass the length check as 6.
  if (width < 0 || height < 0) throw TileMapError("Tile map width and height must not be negative");
  // A map with no cells has no rows either: every pass loops over both sides.
  if (width == 0 || height == 0) width = height = 0;
  const boost::json::value* layersValue = top->if_contains("layers");
  if (!layersValue || !layersValue->is_array()) typeError("\"layers\" must be a list");

  // Overflow-safe: a product beyond size_t can never equal a real list length.
  const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
  // Dividing the maximum by w tests the product without computing it, and w == 0 is let through
  // first to avoid a division by zero.
  const bool productFits = w == 0 || h <= std::numeric_limits<uint64_t>::max() / w;
  const uint64_t cellCount = productFits ? w * h : 0;

  LayerMap layers;
  for (const boost::json::value& element : layersValue->get_array()) {
    const boost::json::object* layer = element.if_object();
    if (!layer) typeError("a layer is not an object");
    const boost::json::value* cls = layer->if_contains("class");
    if (!cls || !cls->is_string()) typeError("a layer's \"class\" must be a string");
    const boost::json::value* data = layer->if_contains("data");
    if (!data || !data->is_array()) typeError("a layer's \"data\" must be a list");
    const boost::json::array& cells = data->get_array();
    // The flag is tested as well as the size because cellCount is 0 for an oversized product,
    // which an empty list would match.
    if (!productFits || cells.size() != cellCount) throw TileMapError("List size does not match the matrix size");

    LayerMatrix matrix(width, height);
    std::vector<int64_t>& out = matrix.cells();
    for (size_t k = 0; k < out.size(); ++k) out[k] = cellGid(cells[k]);
    // When two layers share a class, the later one replaces the earlier.
    layers.insert_or_assign(std::string(cls->get_string()), std::move(matrix));
  }
  // This has to be read before the split, which adds the layer itself. The name goes into built
  // only when the document had no water layer, and that holds even if the ground turns out to
  // contain no water.
  const bool drawnWater = findLayer(layers, layer_names::water) != nullptr;
  splitWaterOffGround(layers);
  if (built && !drawnWater && findLayer(layers, layer_names::water)) built->emplace_back(layer_names::water);
  normalizeDoorLayers(layers);
  return CachedFloorMap(width, height, std::move(layers));
}

CachedFloorMap parseTiledMapJson(std::string_view text, BuiltLayers* built) {
  // One arena per parse: the decoded document dies with this call, and no
  // state is shared with any other thread.
  boost::json::monotonic_resource arena;
  boost::system::error_code ec;
  boost::json::value decoded = boost::json::parse(text, ec, &arena);
  if (ec) throw TileMapError("Tile map JSON is malformed: " + ec.message());
  return assembleCachedFloorMap(decoded, built);
}

// Builds a four-bit mask of the grass neighbours: north 8, east 4, south 2, west 1. Grass to the
// north and east gives 12. Beyond the map edge counts as no grass.
int grassNeighborMask(const LayerMatrix& g, int64_t x, int64_t y) {
  if (g.empty()) return 0;
  const int64_t width = g.width();
  int mask = 0;
  if (y >= 1 && OutdoorTiles::isGrassGid(g.at(x, y - 1))) mask += 8;
  if (x < width - 1 && OutdoorTiles::isGrassGid(g.at(x + 1, y))) mask += 4;
  if (y < g.height() - 1 && OutdoorTiles::isGrassGid(g.at(x, y + 1))) mask += 2;
  if (x > 0 && OutdoorTiles::isGrassGid(g.at(x - 1, y))) mask += 1;
  return mask;
}

// Picks the grass variant again for the tile and its surroundings, since a change at (x, y) alters
// its neighbours' masks too. Mask 15, grass on all four sides, takes offset 12; mask 0 takes
// offset 36. Cells that are not grass are left alone.
void retileGrassBlob3x3(LayerMatrix& g, int64_t x, int64_t y) {
  static constexpr int kOffsetForMask[16] = {36, 35, 3, 2, 33, 34, 0, 1, 25, 24, 14, 13, 22, 23, 11, 12};
  for (int64_t dy = -1; dy <= 1; ++dy) {
    for (int64_t dx = -1; dx <= 1; ++dx) {
      const int64_t cx = x + dx, cy = y + dy;
      if (!g.contains(cx, cy) || !OutdoorTiles::isGrassGid(g.cell(cx, cy))) continue;
      g.cell(cx, cy) = OutdoorTiles::kGrassFirst + kOffsetForMask[grassNeighborMask(g, cx, cy)];
    }
  }
}

void splitWaterOffGround(LayerMap& layers) {
  LayerMatrix* ground = findLayer(layers, layer_names::ground);
  if (!ground || ground->empty()) return;
  const int64_t rows = ground->height(), cols = ground->width();
  LayerMatrix* water = findLayer(layers, layer_names::water);
  if (!water) {
    water = &layers.insert_or_assign(std::string(layer_names::water), LayerMatrix(cols, rows)).first->second;
  }

  // 0 dry, 1 water not yet in a component, 2 taken by a component.
  std::vector<uint8_t> state(static_cast<size_t>(rows * cols), 0);
  std::vector<TileXY> remembered;
  for (int64_t y = 0; y < rows; ++y) {
    for (int64_t x = 0; x < cols; ++x) {
      const int64_t gid = ground->cell(x, y);
      if (!OutdoorTiles::isWaterGid(gid)) continue;
      // A gid already drawn on the water layer wins; the ground's gid fills only an empty cell.
      if (water->at(x, y) == 0) water->set(x, y, gid);
      state[static_cast<size_t>(y * cols + x)] = 1;
      remembered.push_back({x, y});
    }
  }
  if (remembered.empty()) return;

  // The shore test reads the ground as it was before the split: a pond
  // re-grassed earlier is no shore for the next one.
  const LayerMatrix groundCopy = *ground;
  static constexpr TileXY kNeighbours[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  auto inside = [&](int64_t x, int64_t y) { return x >= 0 && y >= 0 && x < cols && y < rows; };
  auto at = [&](int64_t x, int64_t y) -> uint8_t& { return state[static_cast<size_t>(y * cols + x)]; };

  std::vector<TileXY> component;
  // Each water cell not yet taken starts a flood fill over its four side neighbours, so a
  // connected pond is handled as one component and cells touching only at a corner stay apart.
  for (TileXY first : remembered) {
    if (at(first.x, first.y) != 1) continue;
    component.clear();
    component.push_back(first);
    at(first.x, first.y) = 2;
    for (size_t head = 0; head < component.size(); ++head) {
      // Copied rather than referenced, because the push_back below can move the vector's storage.
      const TileXY c = component[head];
      for (TileXY d : kNeighbours) {
        const int64_t nx = c.x + d.x, ny = c.y + d.y;
        if (inside(nx, ny) && at(nx, ny) == 1) {
          // Marked when queued, not when visited, so a cell with several water neighbours enters
          // the component once.
          at(nx, ny) = 2;
          component.push_back({nx, ny});
        }
      }
    }
    // One grass cell beside any part of the pond decides for the whole of it: all its cells become
    // grass, otherwise all become plain ground.
    bool grassShore = false;
    for (size_t i = 0; i < component.size() && !grassShore; ++i) {
      for (TileXY d : kNeighbours) {
        const int64_t nx = component[i].x + d.x, ny = component[i].y + d.y;
        if (inside(nx, ny) && OutdoorTiles::isGrassGid(groundCopy.cell(nx, ny))) {
          grassShore = true;
          break;
        }
      }
    }
    for (TileXY c : component) {
      ground->cell(c.x, c.y) = grassShore ? OutdoorTiles::kFullGrass : OutdoorTiles::kPlainGround;
      // Retiling after every single cell is what makes the result right. Of two pond cells side by
      // side, the first is retiled while its neighbour is still water; once that neighbour turns
      // to grass, its own 3x3 pass corrects the first.
      if (grassShore) retileGrassBlob3x3(*ground, c.x, c.y);
    }
  }
}

// Without an obstacle layer nothing is changed. A closed door ends up on the obstacle layer, where
// it blocks, and an open one on the overlay.
void normalizeDoorLayers(LayerMap& layers) {
  LayerMatrix* obstacles = findLayer(layers, layer_names::obstacles);
  if (!obstacles || obstacles->empty()) return;
  LayerMatrix* items = findLayer(layers, layer_names::items);
  LayerMatrix* overlay = findLayer(layers, layer_names::overlay);
  const int64_t rows = obstacles->height(), cols = obstacles->width();

  auto clearDoor = [](LayerMatrix* m, int64_t x, int64_t y) {
    if (m && isDoorGid(m->at(x, y))) m->set(x, y, 0);
  };
  for (int64_t y = 0; y < rows; ++y) {
    for (int64_t x = 0; x < cols; ++x) {
      const int64_t o = obstacles->cell(x, y);
      const int64_t i = items ? items->at(x, y) : 0;
      const int64_t v = overlay ? overlay->at(x, y) : 0;
      auto any = [&](int64_t a, int64_t b) { return o == a || o == b || i == a || i == b || v == a || v == b; };
      // One gid of the second pair on any of the three layers makes the whole door second pair:
      // kClosed on items with kOpen2 on the overlay becomes kClosed2.
      const bool secondPair = any(door_ids::kClosed2, door_ids::kOpen2);
      // Closed is tested first, so a cell that holds both closed and open gids ends up closed.
      if (any(door_ids::kClosed, door_ids::kClosed2)) {
        obstacles->cell(x, y) = secondPair ? door_ids::kClosed2 : door_ids::kClosed;
        clearDoor(items, x, y);
        clearDoor(overlay, x, y);
      } else if (any(door_ids::kOpen, door_ids::kOpen2)) {
        // The overlay is created at the first open door that needs it, so a map without one gains
        // no extra layer.
        if (!overlay) {
          overlay = &layers.insert_or_assign(std::string(layer_names::overlay), LayerMatrix(cols, rows)).first->second;
        }
        overlay->set(x, y, secondPair ? door_ids::kOpen2 : door_ids::kOpen);
        clearDoor(items, x, y);
        // The values -1 and -2 survive an open door; any other obstacle in the cell is cleared,
        // not just a door gid.
        if (o != -1 && o != -2) obstacles->cell(x, y) = 0;
      }
    }
  }
}

}  // namespace vorthune
