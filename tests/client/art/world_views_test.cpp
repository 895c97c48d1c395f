// Pictures of the drawn world: the city, the start area and the cellar as the
// game's tile set shows them at zoom 3, written under screenshots/ to be looked
// at. The test checks what a picture can prove on its own: the walls of the
// cellar read darker than its floor.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "assets/image_assets.h"
#include "assets/sprites.h"
#include "assets/tile_set.h"
#include "components/catalogs/item_import.h"
#include "client/tileset/tileset_fixture.h"
#include "platform/gfx/image.h"

namespace fs = std::filesystem;
using namespace vorthune;

namespace {

// Each layer is one flat array of tile ids, stored row after row. With w = 200, cell (3, 2) is
// entry 2 * 200 + 3 = 403.
struct Map {
  int w = 0, h = 0;
  std::vector<std::pair<std::string, std::vector<int64_t>>> layers;
  // Returns 0, the id for no tile, for an unknown layer and for cells outside the map, so callers
  // may ask for neighbours past the edge without a check. If two layers share a name, the first
  // one wins.
  int64_t at(const std::string& layer, int x, int y) const {
    for (const auto& [name, data] : layers)
      if (name == layer && x >= 0 && y >= 0 && x < w && y < h) return data[static_cast<size_t>(y) * w + x];
    return 0;
  }
};

// A file that can't be opened leaves the text empty, and the parse then throws, so the test fails
// here and not later with an empty map.
Map readMap(const std::string& name) {
  std::ifstream in(fs::path(VORTHUNE_BUILD_DIR) / "assets" / "maps" / (name + ".json"));
  std::stringstream s;
  s << in.rdbuf();
  auto doc = boost::json::parse(s.str()).as_object();
  Map m;
  m.w = static_cast<int>(doc.at("width").as_int64());
  m.h = static_cast<int>(doc.at("height").as_int64());
  for (const auto& l : doc.at("layers").as_array()) {
    std::vector<int64_t> data;
    for (const auto& v : l.at("data").as_array()) data.push_back(v.as_int64());
    // Layers are keyed by their "class" value, which is the string that at() and render() ask for.
    m.layers.emplace_back(std::string(l.at("class").as_string()), std::move(data));
  }
  return m;
}

class WorldViews : public ::testing::Test {
 protected:
  void SetUp() override {
    tileset_fixture::resetAll(fs::path(VORTHUNE_BUILD_DIR));
    auto sheet = SpriteUtil::load();
    ex.runUntilIdle();
    ASSERT_TRUE(sheet.isReady() && !sheet.hasError());
    auto f = TileSet::initAsync(ItemImport::art());
    ex.runUntilIdle();
    // A failed assertion in SetUp keeps the test body from running, so the body can rely on set
    // being filled.
    ASSERT_TRUE(f.isReady() && !f.hasError());
    set = f.get();
  }
  void TearDown() override {
    tileset_fixture::resetAll(fs::path(VORTHUNE_BUILD_DIR));
    tileset_fixture::restoreProgramBundle();
  }

  // Gives null for an empty cell or an id without a sprite. An item id that has no item sprite
  // falls back to the ordinary tile sprites.
  const engine::e2d::Sprite* spriteFor(const std::string& layer, int64_t gid) const {
    if (gid <= 0) return nullptr;
    if (layer == "items") {
      // The item sprite comes back by value, so it is parked here to hand out a pointer. The next
      // "items" lookup on this thread overwrites it, so use the result before asking again;
      // pointers for other layers point into set.
      static thread_local std::optional<engine::e2d::Sprite> item;
      item = set->spriteForItem(gid);
      if (item) return &*item;
    }
    auto it = set->tileSprites.find(gid);
    return it == set->tileSprites.end() ? nullptr : &it->second;
  }

  // cols x rows tiles around (cx, cy), each 16 px drawn 3 times as large.
  std::vector<uint8_t> render(const Map& m, int cx, int cy, int cols, int rows) const {
    constexpr int kZoom = 3;
    // 27 x 15 tiles give a picture of 1296 x 720 pixels.
    const int w = cols * 16 * kZoom, h = rows * 16 * kZoom;
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 0);
    // Starts as opaque black. The blending below leaves alpha alone, so cells without a sprite and
    // cells off the map stay black.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    // The order is the drawing order: later layers cover earlier ones.
    for (const char* layer : {"ground", "water", "obstacles", "items", "overlay"})
      for (int ty = 0; ty < rows; ++ty)
        for (int tx = 0; tx < cols; ++tx) {
          // With cx = 100 and 27 columns the view runs from 100 - 13 = 87 to 113, so an odd count
          // puts the centre tile in the middle.
          const auto* s = spriteFor(layer, m.at(layer, cx - cols / 2 + tx, cy - rows / 2 + ty));
          if (!s || !s->valid()) continue;
          const auto& img = s->image();
          const int sx = static_cast<int>(s->src().left), sy = static_cast<int>(s->src().top);
          for (int y = 0; y < 16 * kZoom; ++y)
            for (int x = 0; x < 16 * kZoom; ++x) {
              // Integer division repeats each source pixel three times: x = 0 to 2 reads column 0,
              // x = 47 reads column 15.
              const int px = sx + x / kZoom, py = sy + y / kZoom;
              if (px >= img.width() || py >= img.height()) continue;
              const auto c = img.pixel(px, py);
              const double a = c.alpha() / 255.0;
              uint8_t* d = &rgba[(static_cast<size_t>(ty * 16 * kZoom + y) * w + tx * 16 * kZoom + x) * 4];
              d[0] = static_cast<uint8_t>(d[0] * (1 - a) + c.red() * a);
              d[1] = static_cast<uint8_t>(d[1] * (1 - a) + c.green() * a);
              d[2] = static_cast<uint8_t>(d[2] * (1 - a) + c.blue() * a);
            }
        }
    return rgba;
  }
  void write(const std::vector<uint8_t>& rgba, int cols, int rows, const std::string& name) const {
    fs::create_directories(fs::path(VORTHUNE_BUILD_DIR) / "screenshots");
    // 48 is the 16 px tile times the zoom of render(), and both must change together or the buffer
    // no longer fits the size given here.
    engine::gfx::Image::fromRgba(rgba, cols * 48, rows * 48)
        .writePng((fs::path(VORTHUNE_BUILD_DIR) / "screenshots" / name).string());
  }

  engine::VirtualExecutor ex;
  std::shared_ptr<TileSet> set;
};

}  // namespace

TEST_F(WorldViews, CityStartAreaAndCellarAtZoomThree) {
  struct View {
    const char* map;
    int x, y;
  };
  // Around the city's square, the start tile of a new character, the cellar's stair.
  for (const View& v : {View{"city_square", 100, 97}, View{"start_area", 101, 107}, View{"cellar", 100, 101}}) {
    SCOPED_TRACE(v.map);
    const Map m = readMap(v.map);
    ASSERT_GT(m.w, 0);
    write(render(m, v.x, v.y, 27, 15), 27, 15, std::string("world_") + v.map + ".png");
  }
  // In the cellar the rock reads darker than the floor beside it.
  const Map cellar = readMap("cellar");
  // Mean brightness on a scale of 0 to 255, as the weights add up to 1. Mostly transparent pixels
  // are left out; a sprite with none left yields -1, which the search below treats as not found
  // yet.
  auto lum = [](const engine::e2d::Sprite& s) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const auto c = s.image().pixel(static_cast<int>(s.src().left) + x, static_cast<int>(s.src().top) + y);
        if (c.alpha() < 128) continue;
        sum += 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue();
        ++n;
      }
    return n ? sum / n : -1.0;
  };
  double wall = -1, floor = -1;
  // Stops after the row in which both values are known. The rest of that row is still walked, but
  // the checks for < 0 keep the first hit.
  for (int y = 0; y < cellar.h && (wall < 0 || floor < 0); ++y)
    for (int x = 0; x < cellar.w; ++x) {
      // A wall cell with rock all around, and a floor cell with no wall on it.
      const auto* rock = spriteFor("obstacles", cellar.at("obstacles", x, y));
      const auto* ground = spriteFor("ground", cellar.at("ground", x, y));
      // Neighbours off the map read 0, so a cell on the border never counts as surrounded.
      if (rock && wall < 0 && cellar.at("obstacles", x - 1, y) && cellar.at("obstacles", x + 1, y) &&
          cellar.at("obstacles", x, y - 1) && cellar.at("obstacles", x, y + 1))
        wall = lum(*rock);
      if (!rock && ground && floor < 0) floor = lum(*ground);
    }
  ASSERT_GE(wall, 0);
  ASSERT_GE(floor, 0);
  // The gap must exceed 10: a wall of 50 passes with a floor of 61 but not with 60.
  EXPECT_LT(wall + 10, floor);
}
