#pragma once
// Triangle meshes with per-vertex colours.
#include <cstdint>
#include <vector>

#include "platform/gfx/color.h"
#include "platform/gfx/geometry.h"

namespace engine::gfx {

struct Vertices {
  enum class Mode { triangles };
  Mode mode = Mode::triangles;
  // x, y per vertex.
  std::vector<float> positions;
  // Straight ARGB per vertex (empty: the paint colour everywhere).
  std::vector<uint32_t> colors;
  // Three per triangle; empty means consecutive vertex triples.
  std::vector<uint16_t> indices;
};

}  // namespace engine::gfx
