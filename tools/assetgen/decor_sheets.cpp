// The big decor sheets and the dungeon sheet, filled with the objects the
// file stems choose.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "fixed_tables.h"
#include "painters.h"

namespace assetgen {

using vorthune::Rng;

namespace {

// A large object spread over a block of cells of a sheet.
void bigObject(Pixmap& sheet, int x, int y, int w, int h, std::string_view word, uint64_t salt) {
  Pixmap obj = paintDecor(std::string("big/") + std::string(word) + std::to_string(salt) + ".png", w, h);
  sheet.blit(obj, x, y);
}

}  // namespace

// Picks a layout by the first stem test that matches, so the order of the branches counts. The
// stem must reach these tests in lower case with underscores. The result is rowOffset rows taller
// than the grid: 26 columns, 23 rows and an offset of 1 give 416 by 384 pixels.
Pixmap paintDecorSheet(std::string_view path, int cols, int rows, int rowOffset) {
  const std::string stem = stemOf(path);
  const int w = cols * 16, h = (rows + rowOffset) * 16;
  Pixmap sheet(w, h);
  auto cellAt = [&](int col, int row, const Pixmap& cell) {
    // Callers pass grid rows without the offset, which is added here: with rowOffset 1, row 0
    // lands at y 16.
    sheet.copyFrom(cell, 0, 0, 16, 16, col * 16, (row + rowOffset) * 16);
  };
  if (stem.find("stone_and_bush") != std::string::npos) {
    // Fixed decor cells first: tree crown 4200 over trunk 4237, pine 4201 over
    // 4238, bush, rock, boulder, mushroom, crate, barrel, stalagmite.
    Pixmap tree = paintDecor("decor/tree_crown.png", 16, 32);
    Pixmap pine = paintDecor("decor/pine_crown.png", 16, 32);
    cellAt(0, 0, tree.crop(0, 0, 16, 16));
    cellAt(0, 1, tree.crop(0, 16, 16, 16));
    cellAt(1, 0, pine.crop(0, 0, 16, 16));
    cellAt(1, 1, pine.crop(0, 16, 16, 16));
    const char* singles[] = {"bush", "rock", "boulder", "mushroom", "crate", "barrel", "stalagmite"};
    // These fill columns 2 to 8 of row 0, the cells the spread loop below passes over with col <
    // 9. A longer list needs both bounds changed.
    for (int i = 0; i < 7; ++i) cellAt(2 + i, 0, paintDecor(std::string("decor/") + singles[i] + ".png", 16, 16));
    // Teleport stones: inactive 4767 over 4804, active 4768 over 4805.
    for (int active = 0; active < 2; ++active) {
      Pixmap stone(16, 32);
      Mask m = polygonMask(16, 32, {{4, 30}, {5, 6}, {8, 2}, {11, 6}, {12, 30}});
      fillBevel(stone, m, ramp::stone, 1);
      const Ramp& rune = active ? ramp::frost : ramp::stone;
      for (int y = 10; y < 26; y += 5) stone.rect(7, y, 2, 3, rune[active ? 3 : 0]);
      outline(stone);
      // The shadow gets its own pixmap because the outline has already been drawn around the bare
      // stone. Blitting the stone second lets it cover the shadow where they overlap.
      Pixmap framed(16, 32);
      groundShadow(framed, 8, 30, 6, 2);
      framed.blit(stone, 0, 0);
      // At 37 columns, row 15 and column 12 give 4200 + 15 * 37 + 12 = 4767, and the lower half is
      // one row on, at 4804. Another column count would move these ids.
      cellAt(12 + active, 15, framed.crop(0, 0, 16, 16));
      cellAt(12 + active, 16, framed.crop(0, 16, 16, 16));
    }
    // The rest: an orderly spread of props so every cell holds something.
    const char* spread[] = {"bush", "rock",  "flower", "grass",  "mushroom", "crystal", "bones", "stump",  "skull",
                            "urn",  "crate", "barrel", "candle", "coral",    "kelp",    "sign",  "pillar", "boulder"};
    for (int row = 0; row < rows; ++row)
      for (int col = 0; col < cols; ++col) {
        // This test and the next two protect the cells painted above: tree and pine, the single
        // props, and the teleport stones. Without them the spread would be copied over those
        // cells.
        if (row <= 1 && col <= 1) continue;
        if (row == 0 && col < 9) continue;
        if ((row == 15 || row == 16) && (col == 12 || col == 13)) continue;
        // The modulus equals the length of spread. Row 2, column 5 gives 29 % 18 = 11, so barrel,
        // named decor/barrel79.png at 37 columns. Along a row the pick repeats after six columns,
        // and each new row shifts it by 7.
        const int k = (row * 7 + col * 3) % 18;
        if ((row + col) % 3 == 0) continue;  // leave breathing space
        cellAt(col, row,
               paintDecor(std::string("decor/") + spread[k] + std::to_string(row * cols + col) + ".png", 16, 16));
      }
    return sheet;
  }
  // Only whole trees of 6 by 8 cells are placed, with one free column between neighbours. With 26
  // columns and 23 rows, bx takes 0, 7 and 14 and by takes 0 and 8, which makes six trees.
  // bigObject takes pixels and bypasses cellAt, so the row offset is added in the call.
  if (stem.find("giant_tree") != std::string::npos) {
    // Image row 0 is skipped by the loader; a few big trees fill the rest.
    for (int by = 0; by + 8 <= rows; by += 8)
      for (int bx = 0; bx + 6 <= cols; bx += 7)
        bigObject(sheet, bx * 16, (by + rowOffset) * 16, 96, 128, (bx / 7) % 2 ? "pine" : "tree",
                  static_cast<uint64_t>(by * 100 + bx));
    return sheet;
  }
  // An exact match, unlike the substring tests above, so a longer stem that merely contains the
  // word falls through.
  if (stem == "ship") {
    Pixmap hull(w, h);
    Mask body = polygonMask(w, h, {{w * 0.08, h * 0.45}, {w * 0.92, h * 0.45}, {w * 0.8, h * 0.8}, {w * 0.2, h * 0.8}});
    fillBevel(hull, body, ramp::wood, 1);
    for (int y = static_cast<int>(h * 0.5); y < h * 0.8; y += 6)
      hull.hline(static_cast<int>(w * 0.12), static_cast<int>(w * 0.88), y, ramp::wood.dark());
    // The deck spans 40 to 46 percent of the height and the hull starts at 45, so painting it
    // after the hull lays it over the hull's top edge.
    Mask deck = rectMask(w, h, static_cast<int>(w * 0.12), static_cast<int>(h * 0.4), static_cast<int>(w * 0.76),
                         static_cast<int>(h * 0.06));
    fillBevel(hull, deck, ramp::wood, 2);
    Mask mast = rectMask(w, h, w / 2 - 3, static_cast<int>(h * 0.05), 6, static_cast<int>(h * 0.38));
    fillBevel(hull, mast, ramp::wood, 1);
    Mask sail =
        polygonMask(w, h, {{w * 0.3, h * 0.08}, {w * 0.7, h * 0.08}, {w * 0.74, h * 0.34}, {w * 0.26, h * 0.34}});
    // Painted after the mast, so the mast shows only above and below the sail.
    fillRound(hull, sail, ramp::bone, w * 0.5, h * 0.2, w * 0.25);
    outline(hull);
    sheet.blit(hull, 0, 0);
    return sheet;
  }
  if (stem.find("holy_forge") != std::string::npos) {
    Pixmap forge(64, 64);
    Mask base = rectMask(64, 64, 6, 22, 52, 38);
    fillBevel(forge, base, ramp::stone, 1);
    Mask top = rectMask(64, 64, 4, 18, 56, 8);
    fillBevel(forge, top, ramp::gold, 1);
    Mask mouth = ellipseMask(64, 64, 32, 42, 12, 9);
    fillMask(forge, mouth, ramp::ember.base());
    fillMask(forge, ellipseMask(64, 64, 32, 44, 7, 5), ramp::gold.high());
    Mask chimney = rectMask(64, 64, 26, 2, 12, 17);
    // The chimney ends one pixel row inside the top slab, which leaves no gap between them.
    fillBevel(forge, chimney, ramp::stone, 1);
    outline(forge);
    sheet.blit(forge, 0, 0);
    return sheet;
  }
  if (stem.find("rock_cliff") != std::string::npos) {
    for (int row = 0; row < rows; ++row)
      for (int col = 0; col < cols; ++col) {
        Pixmap cell(16, 16);
        // Each cell seeds its own generator from the path and its index, so its noise does not
        // depend on the order in which cells are painted.
        Rng rng(seedFor(path, 600 + static_cast<uint64_t>(row * cols + col)));
        for (int y = 0; y < 16; ++y)
          for (int x = 0; x < 16; ++x) {
            // The height runs on through the whole sheet, so bands continue from cell to cell,
            // while x restarts in each cell. Grass fills row 0 and the first four pixel rows of
            // row 1. Cracks move one pixel left every five rows: at gy 40, x 6 and 13 are dark.
            const int gy = row * 16 + y;
            Argb c = gy < 20                                  ? ramp::leaf.base()
                     : ((x + gy / 5) % 7 == 0 || gy % 9 == 0) ? ramp::stone.dark()
                                                              : ramp::stone.base();
            if (gy >= 20 && gy < 23) c = ramp::stone.lit();
            if ((col == 0 && x == 0) || (col == cols - 1 && x == 15)) c = kOutline;
            cell.put(x, y, c);
          }
        dither(cell, rng, ramp::stone.base(), ramp::stone.lit(), 0.1);
        cellAt(col, row, cell);
      }
    return sheet;
  }
  // Odd indices get the vertical word. With an even column count, such as 4, whole columns share
  // one direction.
  if (stem == "fence") {
    for (int row = 0; row < rows; ++row)
      for (int col = 0; col < cols; ++col)
        cellAt(col, row,
               paintDecor(std::string("decor/fence") + ((row * cols + col) % 2 ? "_vertical" : "") +
                              std::to_string(row * cols + col) + ".png",
                          16, 16));
    return sheet;
  }
  if (stem.find("flower_and_grass") != std::string::npos) {
    for (int row = 0; row < rows; ++row)
      for (int col = 0; col < cols; ++col) {
        // At 9 columns, indices 9 and 10 open row 1. The plain alternation would make them flower
        // and grass, hence the explicit cases.
        const int i = row * cols + col;
        // 4130..4132 flowers, 4139 grass tuft, 4140 bones; the rest alternate.
        std::string word = i <= 2    ? "flower"
                           : i == 9  ? "grass"
                           : i == 10 ? "bones"
                                     : (i % 3 == 0   ? "flower"
                                        : i % 3 == 1 ? "grass"
                                                     : "pebble");
        Pixmap cell = paintDecor("decor/" + word + std::to_string(i) + ".png", 16, 16);
        cellAt(col, row, cell);
      }
    return sheet;
  }
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < cols; ++col)
      cellAt(col, row, paintDecor(std::string(path) + "#" + std::to_string(row * cols + col), 16, 16));
  return sheet;
}

// Later steps overwrite earlier ones: the bands fill the whole sheet, then the default tiles, body
// strips and potions replace their cells. Moving the fill loop down would erase them.
Pixmap paintDungeonSheet() {
  constexpr int cols = fixed::kDungeonCols, rows = fixed::kDungeonRows;
  Pixmap sheet(cols * 16, rows * 16);
  auto put = [&](int col, int row, const Pixmap& cell) {
    sheet.copyFrom(cell, 0, 0, cell.width(), cell.height(), col * 16, row * 16);
  };
  // Cells are filled by family in bands, so every low tile id draws something.
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < cols; ++col) {
      // Ids count from one: id 130 is index 129, so row 4, column 1, which is where the default
      // floor goes below.
      const int id = row * cols + col + 1;
      std::string name = "dungeon/cell" + std::to_string(id);
      if (row < 8) {
        const Ramp& r = (col % 4 == 0)   ? ramp::stone
                        : (col % 4 == 1) ? ramp::dirt
                        : (col % 4 == 2) ? ramp::ash
                                         : ramp::sand;
        put(col, row, row % 2 ? paintGroundFill(name + "_flagstone.png", r) : paintGroundFill(name + "_floor.png", r));
      } else if (row < 12) {
        put(col, row, paintWallBlock(name + "_wall_c.png", col % 2 ? ramp::stone : ramp::ash));
      } else {
        static const char* kProps[] = {"barrel", "crate",    "urn",     "skull", "bones", "candle", "brazier", "pillar",
                                       "rock",   "mushroom", "crystal", "web",   "chest", "banner", "grave",   "sign"};
        // Row 12, column 0 gives 60 % 16 = 12, so dungeon/cell385_chest.png.
        put(col, row, paintDecor(name + "_" + kProps[(row * 5 + col) % 16] + ".png", 16, 16));
      }
    }
  // Default dungeon look: floor 130, accent floor 131, wall 35.
  put(1, 4, paintGroundFill("dungeon/default_floor_flagstone.png", ramp::stone));
  put(2, 4, paintGroundFill("dungeon/default_accent_cobble.png", ramp::ash));
  put(2, 1, paintWallBlock("dungeon/default_wall_c.png", ramp::stone));
  // Player body strips: sprite 46 on rows 0-1 and sprite 45 on rows 2-3, cols 8-16.
  CharacterSheet female = paintCharacter("ragdoll_female", 9);
  CharacterSheet male = paintCharacter("ragdoll", 9);
  // Nine 16-pixel frames make 144 pixels, and two strips of 32 make 64. The block is blanked first
  // because the fill loop has already put floors there.
  sheet.copyFrom(Pixmap(144, 64), 0, 0, 144, 64, 8 * 16, 0);
  sheet.copyFrom(female.sheet, 0, 0, 144, 32, 8 * 16, 0);
  sheet.copyFrom(male.sheet, 0, 0, 144, 32, 8 * 16, 2 * 16);
  for (const auto& c : fixed::kPotionCells) {
    // Ids 290 and 291 use the sea ramp, 288 and 289 the ember ramp; the second id of each pair
    // passes true.
    const bool mana = c.id >= 290;
    put(c.col, c.row, paintPotion(mana ? ramp::sea : ramp::ember, c.id == 289 || c.id == 291));
  }
  return sheet;
}

}  // namespace assetgen
