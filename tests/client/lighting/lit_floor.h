/*
 * Builds a mounted lighting layer over hand-set matrices and reduces its frames to comparable
 * numbers. The layer asks its world through callbacks that read the fixture's fields at call time,
 * so a test may change view, on, raining or drift between frames. Tests update the layer, then
 * compare digests or read the light of a cell.
 */
#pragma once
// A 20 x 20 fixture floor under the enhanced layer, seen through a 160 x 160
// view, with a wall column at x 8 and one glowing decor tile; and the
// digest of what the layer draws.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/lighting/lit_world_recorder.h"
#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/game/sfx/sfx.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/frame_digest.h"
#include "core/cached_floor_map.h"
#include "sim/content/bundle_support.h"
#include "client/lighting/sfx_view_of.h"

namespace vorthune::lit_floor {

using engine::gfx::Canvas;
using engine::gfx::Rect;

constexpr int64_t kGlowGid = 3580;  // a cave decor glow (steady, radius 3)

struct LitFloor {
  LitFloor() : obstacles(20, 20), ground(20, 20) {
    for (int64_t y = 0; y < 20; ++y) obstacles.set(8, y, 55);
    ground.set(4, 4, kGlowGid);
    std::string error;
    moods = BiomeLightMoods::parse(content_test::readRepoFile(BiomeLightMoods::kBundleKey).value_or(""), &error);
    EXPECT_NE(moods, nullptr) << error;
    // These answers capture this, so the fixture must stay where it was built: a copy's layer
    // would still read the first object.
    LitWorldAnswers p;
    p.view = [this] { return view; };
    p.enabled = [this] { return on; };
    p.obstacles = [this] { return &obstacles; };
    p.tileLayers = [this] { return std::vector<const LayerMatrix*>{&ground}; };
    p.notify = [this](const std::string& s) { notices.push_back(s); };
    p.rainShownHere = [this] { return raining; };
    p.drift = [this](double seconds) {
      if (drift) drift(seconds);
    };
    layer = std::make_shared<EnhancedLightingLayer>(sfx, litWorld(std::move(p)), moods);
    layer->onMount();
    layer->setFloorMood({std::string("cave"), std::nullopt, -3, false, true, false});
  }
  ~LitFloor() { layer->onRemove(); }
  // Sums the three channels of a floor cell, shifted by the grid's origin: with originX -2, x 4
  // reads column 6. Nothing checks the range, so the cell must lie inside the grid.
  double lightAt(int64_t x, int64_t y) const {
    const LightGrid* g = layer->grid();
    const int i = int(x - g->originX), j = int(y - g->originY);
    return g->red[size_t(g->index(i, j))] + g->green[size_t(g->index(i, j))] + g->blue[size_t(g->index(i, j))];
  }

  // Order matters here: sfxView is built from view and sfx from sfxView's address, so each must be
  // declared before its user.
  Rect view = Rect::fromLTWH(0, 0, 160, 160);
  bool on = true;
  bool raining = false;
  LayerMatrix obstacles, ground;
  std::shared_ptr<const BiomeLightMoods> moods;
  SfxViewOf sfxView{view};
  Sfx sfx{&sfxView};
  std::shared_ptr<EnhancedLightingLayer> layer;
  std::vector<std::string> notices;
  std::function<void(double)> drift;  // what drifts with the motes
};

inline uint64_t digestOf(EnhancedLightingLayer& layer, const Rect& view) {
  engine::gfx::FrameDigest d;
  Canvas c(d, int(view.width()), int(view.height()));
  layer.render(c);
  return d.value();
}

}  // namespace vorthune::lit_floor
