#pragma once
// What a raster boundary keeps between its paints, for tests.
#include <cstddef>

#include "platform/ui/painting.h"

namespace engine::ui {

struct RasterBoundaryProbe {
  // How many times the subtree was painted into a raster.
  static int rasterPaints(const RenderRepaintBoundary& b) { return b._rasterPaints; }
  static size_t keptRasters(const RenderRepaintBoundary& b) { return b._rasters.size(); }
};

}  // namespace engine::ui
