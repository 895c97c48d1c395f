/*
 * Checks how CreatureSheetLoader cuts strips of frames out of a tile set or a png, by giving each
 * 16 px source cell its own colour and reading that colour back from the cut sheet. SheetTracer
 * serves the loader from a map in memory, so an image has to be in the map before its path is
 * asked for. The last test follows a record without a sheet from CreatureData::load to
 * Movable::renderBody. It swaps the shared image loader and log sink, and has to put both back
 * before it can return.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/tile_animation.h"
#include "components/game/creatures/creature_sheet_loader.h"
#include "components/game/creatures/movable.h"
#include "core/world_sim_log.h"
#include "platform/gfx/canvas.h"

namespace vorthune {
namespace {

using engine::gfx::Image;

// A tile set of 8 x 4 cells whose cell (c, r) is filled with red c*30, green
// r*60: each cut frame can be traced back to the cell it came from.
Image sheetTracerTileset() {
  const int cols = 8, rows = 4;
  std::vector<uint8_t> px(size_t(cols * 16) * size_t(rows * 16) * 4);
  for (int y = 0; y < rows * 16; ++y) {
    for (int x = 0; x < cols * 16; ++x) {
      uint8_t* p = &px[(size_t(y) * size_t(cols * 16) + size_t(x)) * 4];
      // The highest values are 7 * 30 = 210 and, for green, 3 * 60 = 180. Both fit a byte, so no
      // colour wraps and no two cells look alike.
      p[0] = uint8_t((x / 16) * 30);
      p[1] = uint8_t((y / 16) * 60);
      p[2] = 0;
      p[3] = 255;
    }
  }
  return Image::fromRgba(px, cols * 16, rows * 16);
}

// The loader's lambda holds `this`, so a copy or a moved tracer would go on reading the first
// one's map. Build it in place, as the tests do.
struct SheetTracer {
  std::map<std::string, Image> images{{TileAnimation::kTilesetPath, sheetTracerTileset()}};
  CreatureSheetLoader loader{[this](const std::string& path) {
    auto it = images.find(path);
    // The map is searched at the time of the call, so images added after construction are found. A
    // path it lacks fails by exception, which fromPng is expected to pass on.
    if (it == images.end()) throw std::runtime_error("no image " + path);
    return it->second;
  }};
  static ActorSprite spriteOf(const Async<CreatureAnimationPtr>& a) {
    EXPECT_TRUE(a.isDone());
    auto* s = dynamic_cast<const ActorSpriteAnimation*>(a.get().get());
    EXPECT_NE(s, nullptr);
    // A wrong type yields an empty sprite instead of a null dereference, so callers assert `sheet`
    // before they read pixels.
    return s ? s->sprite : ActorSprite{};
  }
  // The source cell (column, row) of the pixel at (x, y) of a cut sheet.
  static std::pair<int, int> cellAt(const ActorSprite& s, int x, int y) {
    // Integer division undoes the tracer colours: red 90 and green 120 give cell (3, 2).
    const auto c = s.sheet->pixel(x, y);
    return {c.red() / 30, c.green() / 60};
  }
};

TEST(CreatureSheetLoaderTest, TilesetStripsCutTheirCellsIntoOneRow) {
  SheetTracer t;
  // Three 16 x 32 frames from column 2, body row 3 with one row above.
  const ActorSprite s = SheetTracer::spriteOf(t.loader.tilesetStrip(3, 1, 3, 2, 32, 16));
  ASSERT_TRUE(s.sheet);
  EXPECT_EQ(s.sheet->width(), 48);
  EXPECT_EQ(s.sheet->height(), 32);
  EXPECT_EQ(s.frameCount, 3);
  // The body row 3 with one row above starts the cut at row 2, and the frames take columns 2, 3
  // and 4. Pixel (16, 31) is the bottom left of the second frame, hence cell (3, 3).
  EXPECT_EQ(SheetTracer::cellAt(s, 0, 0), (std::pair{2, 2}));
  EXPECT_EQ(SheetTracer::cellAt(s, 16, 31), (std::pair{3, 3}));
  EXPECT_EQ(SheetTracer::cellAt(s, 47, 0), (std::pair{4, 2}));
}

TEST(CreatureSheetLoaderTest, AnchoredWalksStandOnTheirFootTile) {
  SheetTracer t;
  // Two frames of 2 x 2 tiles, feet at (3, 3) then (5, 3).
  const ActorSprite s = SheetTracer::spriteOf(t.loader.tilesetAnchoredStrip(3, 3, 2, 0, 2, 2, 2));
  ASSERT_TRUE(s.sheet);
  EXPECT_EQ(s.sheet->width(), 64);
  EXPECT_EQ(s.sheet->height(), 32);
  // The foot tile is the bottom right tile of a 2 x 2 frame, so feet at (3, 3) start the cut at
  // (2, 2). The second foot is two columns on, which starts that frame at column 4.
  EXPECT_EQ(SheetTracer::cellAt(s, 0, 0), (std::pair{2, 2}));
  EXPECT_EQ(SheetTracer::cellAt(s, 31, 31), (std::pair{3, 3}));
  EXPECT_EQ(SheetTracer::cellAt(s, 32, 0), (std::pair{4, 2}));
  EXPECT_EQ(SheetTracer::cellAt(s, 63, 31), (std::pair{5, 3}));
}

TEST(CreatureSheetLoaderTest, PngStripsKeepTheirFirstRow) {
  SheetTracer t;
  t.images["animations/rat_animation.png"] = sheetTracerTileset();
  const ActorSprite s = SheetTracer::spriteOf(t.loader.fromPng("animations/rat_animation.png", 32, 16));
  ASSERT_TRUE(s.sheet);
  // The tile set is 128 px wide, so frames of 32 px make 4. Of its 64 px height the first 16 are
  // kept, and the last pixel is still in row 0.
  EXPECT_EQ(s.frameCount, 4);
  EXPECT_EQ(s.sheet->height(), 16);
  EXPECT_EQ(SheetTracer::cellAt(s, 127, 15), (std::pair{7, 0}));
}

// What the catalogue must survive: its creature is kept without a look.
TEST(CreatureSheetLoaderTest, BrokenLooksThrowInsteadOfReadingOutside) {
  SheetTracer t;
  // Five frames from column 6 would need columns 6 to 10, and the set ends at column 7.
  EXPECT_THROW(t.loader.tilesetStrip(3, 0, 5, 6, 16, 16), std::out_of_range) << "frames past the right edge";
  EXPECT_THROW(t.loader.tilesetStrip(0, 1, 1, 0, 16, 16), std::out_of_range) << "a row above the top";
  EXPECT_THROW(t.loader.tilesetStrip(1, 0, 0, 0, 16, 16), std::invalid_argument);
  EXPECT_THROW(t.loader.tilesetStrip(1, 0, 1000000, 0, 16, 16), std::invalid_argument);
  // NaN fails every ordered comparison, so a check such as `size <= 0` would let it through.
  EXPECT_THROW(t.loader.tilesetStrip(1, 0, 1, 0, std::nan(""), 16), std::invalid_argument);
  EXPECT_THROW(t.loader.tilesetAnchoredStrip(0, 0, 1, 0, 2, 2, 2), std::out_of_range) << "feet above the frame";
  EXPECT_THROW(t.loader.fromPng("animations/missing.png", 16, 16), std::runtime_error);
  EXPECT_THROW(t.loader.fromPng(TileAnimation::kTilesetPath, 256, 16), std::out_of_range);
}

// A monster whose sheet is not in the bundle: the catalogue keeps it, says
// so once, and the world draws a box in its place.
TEST(CreatureSheetLoaderTest, AMissingSheetIsOneLogLineAndAVisiblePlaceholder) {
  auto t = std::make_shared<SheetTracer>();
  // The aliasing pointer names the loader member but owns the whole tracer, so the map that the
  // loader's lambda reads lives as long as the loader does.
  CreatureImport::setImageLoader(std::shared_ptr<CreatureImageLoader>(t, &t->loader));
  std::vector<std::string> lines;
  auto previous = WorldSimLog::setSink([&](const std::string& line) { lines.push_back(line); });
  CreatureData record;
  record.row.id = 4242;
  record.row.className = "ghoul";
  record.row.animationMetadata = AnimationMetadata{};
  record.row.animationMetadata->width = 16;
  record.row.animationMetadata->height = 24;
  auto loaded = CreatureData::load(record);
  // Sink and loader are restored before the first ASSERT, because a failed ASSERT leaves the
  // function and the sink would keep writing to a destroyed `lines`.
  WorldSimLog::setSink(std::move(previous));
  CreatureImport::setImageLoader(nullptr);
  ASSERT_TRUE(loaded.isDone());
  const CreatureData ghoul = loaded.get();
  EXPECT_EQ(ghoul.animation, nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("creature 4242"), std::string::npos) << lines[0];

  Movable body(40, 4242, nullptr, 0, 0, 32);
  body.creatureData = &ghoul;
  Image img = Image::create(64, 64);
  {
    engine::gfx::Canvas canvas(img);
    canvas.drawColor(engine::gfx::Color(0xFF2E3A2A));
    canvas.scale(2);
    canvas.translate(8, 12);
    body.renderBody(canvas);
  }
  int64_t magenta = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const auto p = img.pixel(x, y);
      magenta += p.red() == 255 && p.green() == 0 && p.blue() == 255;
    }
  // At scale 2 the body covers 32 x 48 pixels. Taking 2 pixels off each side leaves 28 x 44, and
  // more than half of that, 616, has to be pure magenta.
  EXPECT_GT(magenta, 28 * 44 / 2) << "the box fills most of the 16 x 24 body";
  const std::string dir = std::string(VORTHUNE_BUILD_DIR) + "/screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(img.writePng(dir + "/missing_monster_sheet.png"));
}

}  // namespace
}  // namespace vorthune
