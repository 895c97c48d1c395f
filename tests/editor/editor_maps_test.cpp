// The committed maps as the content authors' tile-map editor sees them: its
// own renderer (tmxrasterizer) draws each map through the map's tilesets, and
// every 16 x 16 cell must show the colours that the game's own still picture
// of that floor shows there. A gid that the editor cannot show, or shows with
// other art, fails with its number and layer. The editor's own save must keep
// every gid of every layer.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <boost/json.hpp>
#include <cmath>
#include <cstdlib>
#include <cstring>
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
#include "components/catalogs/item_import.h"
#include "components/catalogs/dungeon_floors.h"
#include "platform/gfx/canvas.h"
#include "platform/runtime/executor.h"
#include "sim/tile_map_loader.h"

extern char** environ;

namespace fs = std::filesystem;
namespace bj = boost::json;
using namespace vorthune;

namespace {

const fs::path kMaps = fs::path(VORTHUNE_BUILD_DIR) / "assets" / "maps";
const char* const kMapNames[] = {"city_square", "start_area", "cellar"};
constexpr int kTile = 16;
// Mean of a colour channel (0..255) over a cell that two pictures of it may
// differ by: both draw the same pixels at one pixel per pixel, and only the
// rounding of partly transparent pixels differs.
constexpr double kTolerance = 3.0;

// The still picture of a floor as the map shows it at clock 0: every cell of
// each named layer, in order, with the tile set's sprite of its gid, one
// pixel per tile pixel; a gid without a sprite and a missing layer leave it
// transparent.
engine::gfx::Image renderFloorLayers(const TileSet& tiles, const CachedFloorMap& floor,
                                     const std::vector<std::string_view>& layers) {
  auto image = engine::gfx::Image::create(int(floor.width() * kTile), int(floor.height() * kTile));
  engine::gfx::Canvas canvas(image);  // draws straight into the image
  const auto paint = engine::e2d::pixelArtPaint();
  for (auto name : layers) {
    const LayerMatrix* layer = floor.layer(name);
    if (!layer) continue;
    for (int64_t y = 0; y < layer->height(); ++y)
      for (int64_t x = 0; x < layer->width(); ++x) {
        const int64_t gid = layer->cell(x, y);
        auto it = gid > 0 ? tiles.tileSprites.find(gid) : tiles.tileSprites.end();
        if (it == tiles.tileSprites.end()) continue;
        it->second.render(canvas, {double(x * kTile), double(y * kTile)}, engine::e2d::Vector2{kTile, kTile}, &paint);
      }
  }
  return image;
}

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The editor's programs, found on PATH when the test runs (tools/install-deps
// installs them); empty when missing.
std::string program(const char* name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const fs::path p = fs::path(dir.empty() ? "." : dir) / name;
    if (::access(p.c_str(), X_OK) == 0) return p.string();
  }
  return {};
}
const std::string kRasterizer = program("tmxrasterizer"), kEditor = program("tiled");
constexpr const char* kInstall = "the tile-map editor is not installed: run tools/install-deps";

// Starts a program without a shell; -1 when it could not start.
pid_t start(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  return posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0 ? pid : -1;
}

// Its exit status; -1 when it did not start or did not exit.
int finish(pid_t pid) {
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<int> runAll(const std::vector<std::vector<std::string>>& commands) {
  std::vector<pid_t> pids;
  for (const auto& c : commands) pids.push_back(start(c));
  std::vector<int> codes;
  for (pid_t p : pids) codes.push_back(finish(p));
  return codes;
}

// Straight RGB, row after row: the editor's renderer writes BMP without alpha
// (a transparent pixel is black), and the game's picture is read the same way.
struct Rgb {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
};

Rgb readBmp(const fs::path& p) {
  std::string b(fs::exists(p) ? fs::file_size(p) : 0, '\0');
  if (FILE* f = std::fopen(p.c_str(), "rb")) {
    b.resize(std::fread(b.data(), 1, b.size(), f));
    std::fclose(f);
  }
  Rgb out;
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  };
  if (b.size() < 54 || b.compare(0, 2, "BM") != 0) return out;
  const uint32_t offset = u32(10);
  const int32_t w = int32_t(u32(18)), h = int32_t(u32(22));
  const uint16_t bpp = uint16_t(uint8_t(b[28]) | (uint8_t(b[29]) << 8));
  const size_t row = (size_t(w) * 3 + 3) / 4 * 4;
  if (bpp != 24 || w <= 0 || h == 0 || b.size() < offset + row * size_t(std::abs(h))) return out;
  out.w = w, out.h = std::abs(h);
  out.px.resize(size_t(out.w) * out.h * 3);
  for (int y = 0; y < out.h; ++y) {
    const char* src = b.data() + offset + row * size_t(h > 0 ? out.h - 1 - y : y);  // bottom-up unless h < 0
    uint8_t* dst = &out.px[size_t(y) * out.w * 3];
    for (int x = 0; x < out.w; ++x) {
      dst[x * 3] = uint8_t(src[x * 3 + 2]), dst[x * 3 + 1] = uint8_t(src[x * 3 + 1]), dst[x * 3 + 2] = uint8_t(src[x * 3]);
    }
  }
  return out;
}

Rgb rgbOf(const engine::gfx::Image& img) {
  Rgb out{img.width(), img.height(), {}};
  const std::vector<uint8_t> rgba = img.toRgba();
  out.px.resize(size_t(out.w) * out.h * 3);
  for (size_t i = 0, n = size_t(out.w) * out.h; i < n; ++i) {
    const bool clear = rgba[i * 4 + 3] == 0;
    for (int c = 0; c < 3; ++c) out.px[i * 3 + c] = clear ? 0 : rgba[i * 4 + c];
  }
  return out;
}

using Mean = std::array<double, 3>;

Mean cellMean(const Rgb& p, int cx, int cy) {
  Mean m{};
  for (int y = cy * kTile; y < (cy + 1) * kTile; ++y) {
    const uint8_t* q = &p.px[(size_t(y) * p.w + cx * kTile) * 3];
    for (int i = 0; i < kTile * 3; ++i) m[i % 3] += q[i];
  }
  for (double& v : m) v /= kTile * kTile;
  return m;
}

bool differs(const Mean& a, const Mean& b) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(a[c] - b[c]) > kTolerance) return true;
  return false;
}

std::string show(const Mean& m) {
  std::ostringstream o;
  o.precision(0);
  o << std::fixed << "rgb(" << m[0] << ", " << m[1] << ", " << m[2] << ")";
  return o.str();
}

// Cells the game does not draw from the tile set: a pickup in the items layer
// is an item object that draws its own (often animated) picture there.
bool drawnByItemObject(std::string_view layer, int64_t gid) {
  return layer == "items" && gid > 0 && !DungeonFloors::isFixedMapItem(gid);
}

class EditorMaps : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ImageAssets::useBundle(VORTHUNE_BUILD_DIR);
    SpriteUtil::reset();
    engine::VirtualExecutor ex;
    auto sheet = SpriteUtil::load();
    ex.runUntilIdle();
    ASSERT_TRUE(sheet.isReady() && !sheet.hasError());
    auto set = TileSet::initAsync(ItemImport::art());
    ex.runUntilIdle();
    ASSERT_TRUE(set.isReady() && !set.hasError());
    tiles = set.get();
  }
  static void TearDownTestSuite() { tiles.reset(); }

  void SetUp() override {
    const char* home = std::getenv("VORTHUNE_TEST_HOME");
    ASSERT_TRUE(home) << "run through run-test, which gives every test its own home";
    out = fs::path(home) / "editor";
    fs::create_directories(out);
  }

  static std::shared_ptr<TileSet> tiles;
  fs::path out;
};
std::shared_ptr<TileSet> EditorMaps::tiles;

struct Mismatch {
  int count = 0, x = 0, y = 0;
  Mean editor{}, game{};
};
// Per gid, the cells of one layer (among `only`) whose pictures differ.
using Mismatches = std::map<int64_t, Mismatch>;

Mismatches compare(const Rgb& editor, const Rgb& game, const LayerMatrix& layer,
                   const std::vector<std::pair<int, int>>& only) {
  Mismatches wrong;
  auto check = [&](int x, int y) {
    const int64_t gid = layer.at(x, y);
    const Mean e = cellMean(editor, x, y), g = cellMean(game, x, y);
    if (!differs(e, g)) return;
    Mismatch& m = wrong[gid];
    if (m.count++ == 0) m = {1, x, y, e, g};
  };
  for (auto [x, y] : only) check(x, y);
  wrong.erase(0);  // an empty cell of this layer: some other layer differs there
  return wrong;
}

std::string describe(const char* map, std::string_view layer, int64_t gid, const Mismatch& m) {
  std::ostringstream o;
  o << map << ", layer \"" << layer << "\": gid " << gid << " at (" << m.x << ", " << m.y << ")";
  if (m.count > 1) o << " and " << m.count - 1 << " more cells";
  o << ": " << (m.editor == Mean{} ? "the editor cannot show it" : "the editor shows " + show(m.editor))
    << ", the game " << show(m.game);
  return o.str();
}

TEST_F(EditorMaps, TheEditorShowsEveryCellAsTheGameDoes) {
  ASSERT_FALSE(kRasterizer.empty()) << kInstall;
  auto mapPath = [](const char* name) { return kMaps / (std::string(name) + ".json"); };
  auto picture = [&](const char* name, const std::string& layer) {
    return out / (std::string(name) + (layer.empty() ? "" : "." + layer) + ".bmp");
  };
  auto render = [&](const char* name, const std::string& layer = {}) {
    std::vector<std::string> argv{kRasterizer};
    if (!layer.empty()) argv.insert(argv.end(), {"--show-layer", layer});
    argv.insert(argv.end(), {mapPath(name).string(), picture(name, layer).string()});
    return argv;
  };
  // The editor draws while the game does.
  std::vector<pid_t> editors;
  for (const char* name : kMapNames) editors.push_back(start(render(name)));

  struct Floor {
    std::vector<std::pair<std::string, std::string>> layers;  // the editor's name, the game's class
    std::unique_ptr<CachedFloorMap> map;
    Rgb game;
  };
  std::vector<Floor> floors;
  for (const char* name : kMapNames) {
    const std::string text = readText(mapPath(name));
    Floor f;
    f.map = std::make_unique<CachedFloorMap>(parseTiledMapJson(text));
    const auto doc = bj::parse(text);
    for (const auto& l : doc.at("layers").as_array())
      f.layers.emplace_back(std::string(l.at("name").as_string()), std::string(l.at("class").as_string()));
    std::vector<std::string_view> order;
    for (const auto& l : f.layers) order.push_back(l.second);
    f.game = rgbOf(renderFloorLayers(*tiles, *f.map, order));
    floors.push_back(std::move(f));
  }

  for (size_t i = 0; i < floors.size(); ++i) {
    const char* name = kMapNames[i];
    SCOPED_TRACE(name);
    ASSERT_EQ(finish(editors[i]), 0) << "tmxrasterizer failed on " << mapPath(name);
    const Floor& f = floors[i];
    const Rgb editor = readBmp(picture(name, {}));
    ASSERT_EQ(editor.w, f.game.w);
    ASSERT_EQ(editor.h, f.game.h);
    // Cells to compare: all but those where an item object draws itself.
    std::vector<std::pair<int, int>> differ;
    const LayerMatrix* items = f.map->layer("items");
    for (int y = 0; y < f.map->height(); ++y) {
      for (int x = 0; x < f.map->width(); ++x) {
        if (items && drawnByItemObject("items", items->cell(x, y))) continue;
        if (differs(cellMean(editor, x, y), cellMean(f.game, x, y))) differ.emplace_back(x, y);
      }
    }
    if (differ.empty()) continue;
    // Which gid of which layer: both pictures again, one layer at a time.
    std::vector<pid_t> perLayer;
    for (const auto& l : f.layers) perLayer.push_back(start(render(name, l.first)));
    bool named = false;
    for (size_t li = 0; li < f.layers.size(); ++li) {
      const auto& [layerName, layerClass] = f.layers[li];
      const Rgb game = rgbOf(renderFloorLayers(*tiles, *f.map, {layerClass}));
      ASSERT_EQ(finish(perLayer[li]), 0) << "tmxrasterizer failed on layer " << layerName;
      for (const auto& [gid, m] : compare(readBmp(picture(name, layerName)), game, *f.map->layer(layerClass), differ)) {
        ADD_FAILURE() << describe(name, layerClass, gid, m);
        named = true;
      }
    }
    if (!named) ADD_FAILURE() << name << ": " << differ.size() << " cells differ, first (" << differ[0].first << ", "
                              << differ[0].second << "), though every layer alone matches";
  }
}

TEST_F(EditorMaps, SavingInTheEditorKeepsEveryGid) {
  ASSERT_FALSE(kEditor.empty()) << kInstall;
  std::vector<std::vector<std::string>> saves;
  for (const char* name : kMapNames)
    saves.push_back({kEditor, "--export-map", "json", (kMaps / (std::string(name) + ".json")).string(),
                     (out / (std::string(name) + ".json")).string()});
  const auto codes = runAll(saves);
  for (size_t i = 0; i < codes.size(); ++i) ASSERT_EQ(codes[i], 0) << "the editor could not save " << kMapNames[i];
  // The editor numbers the tilesets afresh on save; each must start where it did.
  auto firstGids = [](const bj::object& m) {
    std::vector<std::pair<int64_t, std::string>> v;
    for (const auto& t : m.at("tilesets").as_array())
      v.emplace_back(t.at("firstgid").to_number<int64_t>(),
                     fs::path(std::string(t.at("source").as_string())).filename().string());
    return v;
  };
  for (const char* name : kMapNames) {
    SCOPED_TRACE(name);
    const auto before = bj::parse(readText(kMaps / (std::string(name) + ".json"))).as_object();
    const auto after = bj::parse(readText(out / (std::string(name) + ".json"))).as_object();
    const auto want = firstGids(before), got = firstGids(after);
    EXPECT_EQ(want.size(), got.size());
    for (size_t i = 0; i < std::min(want.size(), got.size()); ++i) {
      if (want[i] == got[i]) continue;
      ADD_FAILURE() << "the editor saves tileset " << got[i].second << " at gid " << got[i].first << ", not "
                    << want[i].first;
      break;
    }
    std::map<std::string, bj::value> data;
    for (const auto& l : after.at("layers").as_array()) data[std::string(l.at("name").as_string())] = l.at("data");
    for (const auto& l : before.at("layers").as_array()) {
      const std::string layer(l.at("name").as_string());
      ASSERT_TRUE(data.count(layer)) << layer;
      EXPECT_TRUE(data[layer] == l.at("data")) << "the editor's save changes the gids of layer " << layer;
    }
  }
}

}  // namespace
