// The committed maps as the content authors' tile-map editor sees them: its
// own renderer (tmxrasterizer) draws each layer of each map through the
// generated tilesets, and every 16 x 16 cell must show the colours the game's
// own still picture of that floor shows there. A gid that the editor cannot
// show, or shows with the wrong art, fails with its number and layer. The
// editor's own save must keep every gid of every layer.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <boost/json.hpp>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "assets/image_assets.h"
#include "assets/sprites.h"
#include "assets/tile_set.h"
#include "components/game/floor_picture.h"
#include "imports/dungeon_floors.h"
#include "platform/gfx/codec.h"
#include "platform/runtime/executor.h"
#include "sim/tile_map_loader.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace vorthune;

namespace {

const fs::path kBundle = fs::path(VORTHUNE_BUILD_DIR);
const fs::path kMaps = kBundle / "assets" / "maps";
const char* const kMapNames[] = {"city_square", "start_area", "cellar"};
constexpr int kTile = 16;
// Mean colour per channel (0..255, premultiplied) two pictures of one cell
// may differ by: both draw the same pixels at one pixel per pixel.
constexpr double kTolerance = 2.0;

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a program without a shell; its exit status, or -1 when it could not start.
int run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Rgba {
  int w = 0, h = 0;
  std::vector<uint8_t> px;  // straight RGBA
};

Rgba pixelsOf(const engine::gfx::Image& img) { return {img.width(), img.height(), img.toRgba()}; }

using Mean = std::array<double, 4>;

// Premultiplied mean over one cell, so a transparent pixel counts as nothing
// whatever colour it carries.
Mean cellMean(const Rgba& p, int cx, int cy) {
  Mean m{};
  for (int y = cy * kTile; y < (cy + 1) * kTile; ++y) {
    for (int x = cx * kTile; x < (cx + 1) * kTile; ++x) {
      const uint8_t* q = &p.px[(size_t(y) * p.w + x) * 4];
      const double a = q[3] / 255.0;
      for (int c = 0; c < 3; ++c) m[c] += q[c] * a;
      m[3] += q[3];
    }
  }
  for (double& v : m) v /= kTile * kTile;
  return m;
}

std::string show(const Mean& m) {
  std::ostringstream o;
  o.precision(0);
  o << std::fixed << "rgba(" << m[0] << ", " << m[1] << ", " << m[2] << ", " << m[3] << ")";
  return o.str();
}

// Cells the game does not draw from the tile set: a pickup in the items layer
// is an item object that draws its own (often animated) picture there.
bool drawnByItemObject(std::string_view layer, int64_t gid) {
  return layer == "items" && gid > 0 && !DungeonFloors::isFixedMapItem(gid);
}

struct Mismatch {
  int count = 0;
  int x = 0, y = 0;
  Mean editor{}, game{};
};

class EditorMaps : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ImageAssets::useBundle(kBundle);
    SpriteUtil::reset();
    engine::VirtualExecutor ex;
    auto sheet = SpriteUtil::load();
    ex.runUntilIdle();
    ASSERT_TRUE(sheet.isReady() && !sheet.hasError());
    auto set = TileSet::initAsync();
    ex.runUntilIdle();
    ASSERT_TRUE(set.isReady() && !set.hasError());
    tiles = set.get();
    ASSERT_TRUE(fs::exists(VORTHUNE_TMXRASTERIZER)) << "the tile-map editor is not installed: run tools/install-deps";
  }
  static void TearDownTestSuite() { tiles.reset(); }

  void SetUp() override {
    const char* home = std::getenv("VORTHUNE_TEST_HOME");
    ASSERT_TRUE(home) << "run through run-test, which gives every test its own home";
    out = fs::path(home) / "editor";
    fs::create_directories(out);
  }

  // Each layer of the map: (the editor's layer name, the game's layer class).
  static std::vector<std::pair<std::string, std::string>> layersOf(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& l : boost::json::parse(text).at("layers").as_array())
      out.emplace_back(std::string(l.at("name").as_string()), std::string(l.at("class").as_string()));
    return out;
  }

  static std::shared_ptr<TileSet> tiles;
  fs::path out;
};
std::shared_ptr<TileSet> EditorMaps::tiles;

TEST_F(EditorMaps, TheEditorShowsEveryCellAsTheGameDoes) {
  for (const char* name : kMapNames) {
    SCOPED_TRACE(name);
    const fs::path map = kMaps / (std::string(name) + ".json");
    const std::string text = readText(map);
    ASSERT_FALSE(text.empty()) << map;
    const CachedFloorMap floor = parseTiledMapJson(text);
    for (const auto& [layerName, layerClass] : layersOf(text)) {
      SCOPED_TRACE(layerClass);
      const fs::path png = out / (std::string(name) + "." + layerName + ".png");
      ASSERT_EQ(run({VORTHUNE_TMXRASTERIZER, "--show-layer", layerName, map.string(), png.string()}), 0)
          << "tmxrasterizer failed on " << map;
      const Rgba editor = pixelsOf(engine::gfx::decodeImage([&] {
        const std::string b = readText(png);
        return std::vector<uint8_t>(b.begin(), b.end());
      }()));
      const Rgba game = pixelsOf(renderFloorLayers(*tiles, floor, {layerClass}));
      ASSERT_EQ(editor.w, game.w);
      ASSERT_EQ(editor.h, game.h);
      const LayerMatrix* layer = floor.layer(layerClass);
      ASSERT_TRUE(layer);
      std::map<int64_t, Mismatch> wrong;
      for (int y = 0; y < floor.height(); ++y) {
        for (int x = 0; x < floor.width(); ++x) {
          const int64_t gid = layer->at(x, y);
          if (drawnByItemObject(layerClass, gid)) continue;
          const Mean e = cellMean(editor, x, y), g = cellMean(game, x, y);
          double worst = 0;
          for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(e[c] - g[c]));
          if (worst <= kTolerance) continue;
          Mismatch& m = wrong[gid];
          if (m.count++ == 0) m = {1, x, y, e, g};
        }
      }
      for (const auto& [gid, m] : wrong) {
        const bool blank = m.editor[3] == 0;
        ADD_FAILURE() << name << ", layer \"" << layerClass << "\": gid " << gid << " at (" << m.x << ", " << m.y
                      << ")" << (m.count > 1 ? " and " + std::to_string(m.count - 1) + " more cells" : "") << ": "
                      << (blank ? "the editor cannot show it" : "the editor shows " + show(m.editor)) << ", the game "
                      << show(m.game);
      }
    }
  }
}

TEST_F(EditorMaps, SavingInTheEditorKeepsEveryGid) {
  ASSERT_TRUE(fs::exists(VORTHUNE_TILED)) << "the tile-map editor is not installed: run tools/install-deps";
  for (const char* name : kMapNames) {
    SCOPED_TRACE(name);
    const fs::path map = kMaps / (std::string(name) + ".json");
    const fs::path saved = out / (std::string(name) + ".json");
    ASSERT_EQ(run({VORTHUNE_TILED, "--export-map", "json", map.string(), saved.string()}), 0);
    const auto before = boost::json::parse(readText(map)).as_object();
    const auto after = boost::json::parse(readText(saved)).as_object();
    // The editor numbers the tilesets afresh on save; each must start where it did.
    auto firstGids = [](const boost::json::object& m) {
      std::vector<std::pair<int64_t, std::string>> v;
      for (const auto& t : m.at("tilesets").as_array())
        v.emplace_back(t.at("firstgid").to_number<int64_t>(),
                       fs::path(std::string(t.at("source").as_string())).filename().string());
      return v;
    };
    EXPECT_EQ(firstGids(before), firstGids(after));
    std::map<std::string, boost::json::value> data;
    for (const auto& l : after.at("layers").as_array()) data[std::string(l.at("name").as_string())] = l.at("data");
    for (const auto& l : before.at("layers").as_array()) {
      const std::string layer(l.at("name").as_string());
      ASSERT_TRUE(data.count(layer)) << layer;
      EXPECT_TRUE(data[layer] == l.at("data")) << "the editor's save changes the gids of layer " << layer;
    }
  }
}

}  // namespace
