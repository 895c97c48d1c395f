#pragma once
// The one floor map type shared by the simulation and the client: a width, a
// height and named layers of gids. Loaded from tile-map JSON (or built from a
// generated floor), cleaned up once, then shared read-only.
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorthune {

// A layer: rows of gids, row 0 at the top, flat in memory. Reads outside the
// matrix answer 0 (an empty cell); writes outside are ignored.
class LayerMatrix {
 public:
  LayerMatrix() = default;
  LayerMatrix(int64_t width, int64_t height);

  int64_t width() const { return _width; }  // length of a row, 0 without rows
  int64_t height() const { return _height; }
  bool empty() const { return _height == 0; }
  bool contains(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < _width && y < _height; }
  int64_t at(int64_t x, int64_t y) const { return contains(x, y) ? _cells[index(x, y)] : 0; }
  void set(int64_t x, int64_t y, int64_t gid) {
    if (contains(x, y)) _cells[index(x, y)] = gid;
  }
  // Unchecked access for loops that stay inside.
  int64_t& cell(int64_t x, int64_t y) { return _cells[index(x, y)]; }
  int64_t cell(int64_t x, int64_t y) const { return _cells[index(x, y)]; }
  const std::vector<int64_t>& cells() const { return _cells; }
  std::vector<int64_t>& cells() { return _cells; }

  friend bool operator==(const LayerMatrix&, const LayerMatrix&) = default;

 private:
  size_t index(int64_t x, int64_t y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x);
  }
  int64_t _width = 0;
  int64_t _height = 0;
  std::vector<int64_t> _cells;
};

using LayerMap = std::map<std::string, LayerMatrix, std::less<>>;

inline const LayerMatrix* findLayer(const LayerMap& layers, std::string_view name) {
  auto it = layers.find(name);
  return it == layers.end() ? nullptr : &it->second;
}
inline LayerMatrix* findLayer(LayerMap& layers, std::string_view name) {
  auto it = layers.find(name);
  return it == layers.end() ? nullptr : &it->second;
}

namespace layer_names {
inline constexpr std::string_view ground = "ground";
inline constexpr std::string_view obstacles = "obstacles";
inline constexpr std::string_view items = "items";
inline constexpr std::string_view overlay = "overlay";
inline constexpr std::string_view water = "water";
}  // namespace layer_names

class CachedFloorMap {
 public:
  CachedFloorMap(int64_t width, int64_t height, LayerMap layers)
      : _width(width), _height(height), _layers(std::move(layers)) {}

  int64_t width() const { return _width; }
  int64_t height() const { return _height; }
  const LayerMap& layers() const { return _layers; }
  const LayerMatrix* layer(std::string_view name) const { return findLayer(_layers, name); }

 private:
  int64_t _width;
  int64_t _height;
  LayerMap _layers;
};

using CachedFloorMapPtr = std::shared_ptr<const CachedFloorMap>;

// A map document that cannot be loaded: wrong kinds, wrong sizes, bad JSON.
class TileMapError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vorthune
