// The nearest blit keeps its column and row tables from one draw to the
// next of the same scale and offset (a chunk of map tiles): each run of
// draws below must lay the very pixels it lays when every draw works its
// tables out afresh, whichever draw before left them.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "gfx_test_util.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/image.h"
#include "platform/gfx/image_pixels.h"

namespace nearest_tables_test_detail {

using namespace engine::gfx;

// A sheet of 16 x 16 tiles, four across and two down, every pixel its own
// colour; the right column of tiles has clear and translucent pixels.
Image tileSheet() {
  std::vector<uint32_t> px(64 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint32_t a = x < 48 ? 255u : (x + y) % 3 == 0 ? 0u : (x * y) % 2 ? 255u : 140u;
      const auto ch = [a](uint32_t c) { return c * a / 255; };
      px[size_t(y * 64 + x)] =
          (a << 24) | (ch(uint32_t(x * 4)) << 16) | (ch(uint32_t(y * 8)) << 8) | ch(uint32_t((x * 7 + y * 3) & 255));
    }
  Image img = Image::create(64, 32);
  EXPECT_TRUE(writePremultiplied(img, px));
  return img;
}

Rect tile(int i) { return Rect::fromLTWH(16.0 * (i % 4), 16.0 * (i / 4), 16, 16); }

std::vector<uint32_t> drawn(bool kept, const std::function<void(Canvas&)>& draws) {
  engine::gfx::detail::nearestTablesKept() = kept;
  Image target = gfxtest::solid(200, 150, 0xFF203040);
  {
    Canvas c(target);
    draws(c);
  }
  engine::gfx::detail::nearestTablesKept() = true;
  return premultipliedPixels(target);
}

TEST(NearestTables, KeptTablesLayThePixelsOfTablesWorkedOutAfresh) {
  const Image sheet = tileSheet();
  Paint art;
  art.antiAlias = false;
  art.filterQuality = FilterQuality::none;
  const auto put = [&](Canvas& c, int i, double x, double y, double w = 16, double h = 16) {
    c.drawImageRect(sheet, tile(i), Rect::fromLTWH(x, y, w, h), art);
  };
  struct Case {
    const char* name;
    std::function<void(Canvas&)> draws;
  };
  const std::vector<Case> cases = {
      // Rows of tiles at zoom 3 on whole pixels, then the same with a
      // translucent paint: the tables hold, the tiles and alpha change.
      {"chunk at zoom 3",
       [&](Canvas& c) {
         c.scale(3);
         for (int y = 0; y < 3; ++y)
           for (int x = 0; x < 4; ++x) put(c, x + 4 * (y % 2), 16.0 * x, 16.0 * y);
         art.color = Color::white().withAlpha(150);
         put(c, 3, 8, 10);
         art.color = Color::white();
       }},
      // Tiles cut by the canvas's edges on every side, after whole ones:
      // the first column or row taken lies further from the tile's edge.
      {"cut at the edges",
       [&](Canvas& c) {
         c.scale(3);
         put(c, 1, 10, 10);
         put(c, 1, -7, 10);
         put(c, 2, 10, -5);
         put(c, 5, 60, 44);
         put(c, 5, -7, -5);
         put(c, 0, 10, 10);
       }},
      // The right half of one tile, then the left half of the next: the
      // same width of columns, from another place in the tile; the same
      // down the rows.
      {"clipped halves",
       [&](Canvas& c) {
         for (int i = 0; i < 2; ++i) {
           c.save();
           c.clipRect(i == 0 ? Rect::fromLTWH(24, 0, 200, 24) : Rect::fromLTWH(0, 84, 84, 200));
           c.save();
           c.scale(3);
           put(c, 1 + i, 20.0 * i, 20.0 * i);
           c.restore();
           c.restore();
         }
       }},
      // Sub-pixel edges (worked out each draw) between whole ones.
      {"sub-pixel between whole",
       [&](Canvas& c) {
         c.scale(3);
         put(c, 0, 5, 5);
         put(c, 0, 5.2, 20.45);
         put(c, 0, 25, 5);
         put(c, 6, 30.1, 30.7);
         put(c, 6, 30, 30);
       }},
      // Another scale or source rectangle with the same extent.
      {"scales and sources",
       [&](Canvas& c) {
         c.scale(3);
         put(c, 1, 0, 0);
         put(c, 1, 20, 0, 24, 16);
         put(c, 1, 0, 20, 16, 8);
         c.drawImageRect(sheet, Rect::fromLTWH(17, 3, 16, 16), Rect::fromLTWH(20, 20, 16, 16), art);
         c.drawImageRect(sheet, Rect::fromLTWH(17, 3, 8, 8), Rect::fromLTWH(40, 20, 16, 16), art);
         put(c, 4, 40, 0);
       }},
      // Mirrored figures drawn between plain ones of the same size.
      {"mirrored between plain",
       [&](Canvas& c) {
         c.scale(2);
         put(c, 2, 10, 10);
         c.save();
         c.translate(60, 10);
         c.scale(-1, 1);
         put(c, 2, 0, 0);
         put(c, 3, -3, 20);
         c.restore();
         put(c, 2, 34, 10);
         put(c, 3, 7, 30);
       }},
      // Clipped to bands, as a frame painted in parts: the pieces of one draw
      // read its tables at their own columns and rows.
      {"region clip",
       [&](Canvas& c) {
         Path bands;
         bands.addRect(Rect::fromLTWH(0, 0, 200, 31));
         bands.addRect(Rect::fromLTWH(0, 50, 120, 40));
         bands.addRect(Rect::fromLTWH(140, 50, 60, 100));
         c.clipPath(bands, false);
         c.scale(3);
         for (int x = 0; x < 4; ++x) put(c, x, 16.0 * x, 8);
         put(c, 7, 45, 25);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::vector<uint32_t> kept = drawn(true, k.draws), fresh = drawn(false, k.draws);
    EXPECT_EQ(gfxtest::firstDifference(kept, fresh, 200), "");
    int changed = 0;
    for (uint32_t p : fresh) changed += p != 0xFF203040u;
    EXPECT_GT(changed, 1000);
  }
}

}  // namespace nearest_tables_test_detail
