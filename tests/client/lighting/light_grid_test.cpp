// The light flood: its fall-off, walls, the window and the mesh colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "components/game/lighting/light_grid.h"

namespace vorthune {
namespace {

double at(const LightGrid& g, int x, int y) { return g.red[size_t(g.index(x, y))]; }

TEST(LightGridFlood, FallOffOfARadiusThreeLight) {
  LightGrid g(11, 11);
  g.addLight(5, 5, 1, 3, 1, 0, 0);
  struct Case {
    int dx, dy;
    double want;
  };
  for (auto c : {Case{0, 0, 1}, {1, 0, 20.0 / 27}, {0, -1, 20.0 / 27}, {1, 1, 0.5432}, {2, 0, 7.0 / 27},
                 {2, 1, 0.0995}, {2, 2, 0}, {3, 0, 0}})
    EXPECT_NEAR(at(g, 5 + c.dx, 5 + c.dy), c.want, 5e-4) << c.dx << "," << c.dy;
  EXPECT_EQ(g.green[size_t(g.index(5, 5))], 0);
  // Two lights on one cell add up; one light never counts a cell twice.
  g.addLight(5, 5, 1, 3, 1, 0, 0);
  EXPECT_NEAR(at(g, 6, 5), 40.0 / 27, 1e-3);
}

TEST(LightGridFlood, WallsStopTheLight) {
  {  // a light inside a wall lights only its own cell
    LightGrid g(9, 9);
    g.walls[size_t(g.index(4, 4))] = 1;
    g.addLight(4, 4, 1, 4, 1, 1, 1);
    double others = 0;
    for (size_t i = 0; i < g.red.size(); ++i) others += g.red[i];
    EXPECT_NEAR(others, 1, 1e-6);
  }
  {  // a wall column: lit itself, the cell behind it dark, light round its end
    LightGrid g(12, 12);
    for (int y = 2; y <= 7; ++y) g.walls[size_t(g.index(6, y))] = 1;
    g.addLight(5, 5, 1, 5, 1, 1, 1);
    EXPECT_GT(at(g, 6, 5), 0.5);
    EXPECT_EQ(at(g, 7, 5), 0);
    EXPECT_GT(at(g, 7, 8), 0);  // bent round the bottom end
    EXPECT_LT(at(g, 7, 8), at(g, 5, 8));
  }
  {  // out of the grid, bad numbers, a share under 0.015: nothing
    LightGrid g(5, 5);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    g.addLight(-20, 2, 1, 3, 1, 1, 1);
    g.addLight(nan, 2, 1, 3, 1, 1, 1);
    g.addLight(2, 2, nan, 3, 1, 1, 1);
    g.addLight(2, 2, 1, inf, 1, 1, 1);
    g.addLight(1e300, 2, 1, 3, 1, 1, 1);
    g.addLight(2, 2, 0.014, 3, 1, 1, 1);
    for (float v : g.red) EXPECT_EQ(v, 0);
  }
}

TEST(LightGridWindow, ReachesEightTilesOutAndStaysIndexable) {
  const LightWindow w = lightWindowFor(engine::gfx::Rect::fromLTWH(100, 40, 1280, 720));
  EXPECT_EQ(w, (LightWindow{-2, -6, 97, 62}));
  for (double zoomOut : {4000.0, 1e9, std::numeric_limits<double>::infinity()}) {
    const LightWindow big = lightWindowFor(engine::gfx::Rect::fromLTWH(0, 0, zoomOut, zoomOut));
    EXPECT_LT((int64_t(big.width) + 1) * (big.height + 1), 65536) << zoomOut;
    LightGrid g(big.height, big.width);
    LightMesh mesh;
    mesh.build(g);
    EXPECT_EQ(mesh.cells, big.width * big.height);
    uint16_t top = 0;
    for (uint16_t i : mesh.indices) top = std::max(top, i);
    EXPECT_EQ(size_t(top) + 1, mesh.holeColors.size());
  }
}

TEST(LightMeshColours, CornersAverageAndHolesStayBelowFull) {
  LightGrid g(2, 2);
  g.originX = 3;
  g.originY = -1;
  g.red[0] = 50;  // far above 1: saturates
  g.green[3] = 0.5;
  LightMesh mesh;
  mesh.build(g);
  ASSERT_EQ(mesh.cells, 4);
  ASSERT_EQ(mesh.holeColors.size(), 9u);
  EXPECT_EQ(mesh.positions[0], 48);
  EXPECT_EQ(mesh.positions[1], -16);
  // The corner vertex takes its one cell unchanged.
  EXPECT_EQ(mesh.holeColors[0] >> 24, 242u);
  EXPECT_EQ(mesh.tintColors[0], (97u << 24) | 0xFF0000u);
  EXPECT_NEAR(mesh.vertexLight[0], 1 - std::exp(-65.0), 1e-6);
  // The bottom-right corner: green 0.5.
  const double e = 1 - std::exp(-0.65);
  EXPECT_EQ(mesh.holeColors[8] >> 24, uint32_t(std::round(e * 0.95 * 255)));
  EXPECT_EQ((mesh.tintColors[8] >> 8) & 0xFF, 128u);
  // The middle averages the four cells.
  EXPECT_NEAR(mesh.vertexLight[3 * 4], 1 - std::exp(-1.3 * 12.5), 1e-5);
  EXPECT_EQ(mesh.indices.size(), 24u);
  EXPECT_EQ(mesh.indices[3], 1);
  EXPECT_EQ(mesh.indices[4], 4);
}

// The version moves exactly when the drawn mesh does: the kept light layers
// copy their last pixels while it stays.
TEST(LightMeshVersion, MovesWithEveryDrawnChangeAndOnlyThen) {
  LightGrid g(3, 3);
  LightMesh mesh;
  mesh.build(g);
  const int64_t first = mesh.version;
  mesh.build(g);
  EXPECT_EQ(mesh.version, first);  // the same grid again
  struct Step {
    const char* what;
    std::function<void(LightGrid&)> change;
    bool moves;
  };
  const std::vector<Step> steps = {
      {"a light", [](LightGrid& l) { l.addLight(1, 1, 1, 3, 1, 0.5, 0); }, true},
      {"below one colour step", [](LightGrid& l) { l.red[4] += 1e-7f; }, false},
      {"the window moves", [](LightGrid& l) { l.originX += 1; }, true},
      {"light cleared", [](LightGrid& l) { l.clear(); }, true},
  };
  for (const Step& s : steps) {
    const int64_t before = mesh.version;
    s.change(g);
    mesh.build(g);
    EXPECT_EQ(mesh.version != before, s.moves) << s.what;
  }
  const int64_t before = mesh.version;
  mesh.build(LightGrid(400, 400));  // too large for its indices: no mesh
  EXPECT_EQ(mesh.cells, 0);
  EXPECT_NE(mesh.version, before);
}

// A grid met again after others builds the very mesh a fresh one would: the
// build keeps the last grid it saw and skips only an exact repeat of it.
TEST(LightMeshVersion, AGridMetAgainBuildsWhatAFreshMeshBuilds) {
  const auto lit = [](int h, int w, int ox, double cx) {
    LightGrid g(h, w);
    g.originX = ox;
    g.addLight(cx, 1, 1, 3, 1, 0.5, 0.25);
    return g;
  };
  const LightGrid a = lit(4, 5, 2, 1.5);
  struct Case {
    const char* what;
    LightGrid between;
  };
  const std::vector<Case> cases = {
      {"another light", lit(4, 5, 2, 3)},
      {"the same light, the window moved", lit(4, 5, 3, 1.5)},
      {"no light", LightGrid(4, 5)},
      {"a larger grid", lit(6, 7, 2, 1.5)},
      {"too large for a mesh", LightGrid(400, 400)},
  };
  for (const Case& c : cases) {
    LightMesh mesh;
    mesh.build(a);
    mesh.build(c.between);
    mesh.build(a);
    LightMesh fresh;
    fresh.build(a);
    EXPECT_EQ(mesh.cells, fresh.cells) << c.what;
    EXPECT_EQ(mesh.positions, fresh.positions) << c.what;
    EXPECT_EQ(mesh.indices, fresh.indices) << c.what;
    EXPECT_EQ(mesh.holeColors, fresh.holeColors) << c.what;
    EXPECT_EQ(mesh.tintColors, fresh.tintColors) << c.what;
    EXPECT_EQ(mesh.vertexLight, fresh.vertexLight) << c.what;
  }
}

}  // namespace
}  // namespace vorthune
