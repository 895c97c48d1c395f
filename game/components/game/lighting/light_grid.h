#pragma once
// How much coloured light falls on every tile of a window around the view:
// each light floods from its cell to the eight neighbours with a smooth
// fall-off along its paths, and walls receive light but pass none on, so
// light bends round wall corners and fades behind them. The light mesh turns
// the grid into a vertex per cell corner: an additive tint over the scene and
// destination-out holes in the darkness.
#include <cstdint>
#include <vector>

#include "platform/gfx/geometry.h"

namespace vorthune {

struct LightWindow {
  int originX = 0, originY = 0, width = 0, height = 0;
  bool operator==(const LightWindow&) const = default;
};

// 8 tiles beyond the view on every side, so lights just outside still light
// its edge. The window is capped so that its mesh stays addressable by
// 16-bit indices (fewer than 65,536 corners); a capped window keeps the
// view's centre.
LightWindow lightWindowFor(const engine::gfx::Rect& view);

class LightGrid {
 public:
  static constexpr double kMinLight = 0.015;
  static constexpr int kMaxMeshVertices = 65535;

  LightGrid(int height, int width);

  int width() const { return _width; }
  int height() const { return _height; }
  int cellCount() const { return _width * _height; }
  int index(int x, int y) const { return x + y * _width; }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < _width && y < _height; }

  int originX = 0, originY = 0;
  std::vector<float> red, green, blue;
  std::vector<float> walls;  // 1 stops light, 0 lets it through

  // Zeroes the colour channels; walls stay.
  void clear();
  // A light at a fractional cell position (a tile's centre is its cell),
  // radius in cells, r g b in 0..1. Non-numbers light nothing.
  void addLight(double cx, double cy, double intensity, double radius, double r, double g, double b);
  // A light of an ARGB colour (alpha ignored) at a world pixel position.
  void addWorldLight(uint32_t argb, double intensity, double radius, double worldX, double worldY);

 private:
  void flood(int x, int y, double radius, double r, double g, double b, double start);

  int _width, _height;
  std::vector<float> _level;
  std::vector<int32_t> _queueCell;
  std::vector<float> _queueDistance, _queuePass, _queueLevel;
  std::vector<int32_t> _touched;
};

// The grid as triangles: (W + 1) x (H + 1) corners, each coloured from the
// up to four cells around it.
struct LightMesh {
  std::vector<float> positions;    // x, y per vertex (world pixels)
  std::vector<uint16_t> indices;   // 6 per cell
  std::vector<uint32_t> holeColors, tintColors;
  std::vector<float> vertexLight;  // r, g, b per vertex
  int cells = -1;                  // W x H of the mesh, -1 before the first
  // Bumped by every build that changes a position or a hole or tint colour:
  // the mesh's pixels stay while it stays.
  int64_t version = 0;

  // Sizes the arrays for the grid (indices only when the size changed) and
  // writes positions and colours. A grid too large for 16-bit indices
  // builds nothing (cells 0). The grid of the build before, met again (a
  // still view without flicker: most frames), writes nothing.
  void build(const LightGrid& grid);

 private:
  bool builtFrom(const LightGrid& grid) const;
  // The window and the cells' red, green and blue the arrays were built from.
  int _builtX = 0, _builtY = 0, _builtW = -1, _builtH = -1;
  std::vector<float> _builtLight;
};

}  // namespace vorthune
