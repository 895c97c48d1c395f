// Weapon sheets, armour atlases, coins, item icons and spell art.
#include <cmath>

#include "fixed_tables.h"
#include "painters.h"

namespace assetgen {

using vorthune::Rng;

namespace {

enum class Family { sword, sword2h, dagger, wand, poleaxe, axe2h, club, axe, scythe, club2h };

// The region table of the weapon sheet: rows 0-9 and 10-19, by column.
Family familyAt(int col, int row) {
  // Every row from 10 down counts as the lower half, and each test relies on the ones above it
  // having failed. Column 9 of row 3 fails the tests for 3 and 8, then meets 11 and is a sword
  // again. Reordering the tests would change the regions.
  if (row < 10) {
    if (col <= 3) return Family::sword;
    if (col <= 8) return Family::sword2h;
    if (col <= 11) return Family::sword;
    if (col <= 14) return Family::dagger;
    if (col <= 20) return Family::wand;
    return Family::poleaxe;
  }
  if (col <= 2) return Family::axe2h;
  if (col <= 5) return Family::club;
  if (col <= 8) return Family::dagger;
  if (col <= 11) return Family::axe;
  if (col <= 14) return Family::scythe;
  if (col <= 17) return Family::axe;
  if (col <= 20) return Family::club;
  return Family::club2h;
}

// Wraps any integer into 0-5, negatives included: -1 % 6 is -1, adding 6 gives 5, and the last
// ramp is returned. The result refers to a shared ramp and is not a copy.
const Ramp& elementRamp(int k) {
  static const Ramp* kEl[] = {&ramp::ember, &ramp::frost, &ramp::gold, &ramp::leaf, &ramp::arcane, &ramp::rose};
  return *kEl[((k % 6) + 6) % 6];
}

// Points along the icon diagonal, from the grip (bottom left) to the tip.
std::pair<double, double> along(double t) { return {2.5 + 11 * t, 13.5 - 11 * t}; }

// t0 and t1 are positions on the diagonal of along(), where 0 is the grip and 1 the tip, while
// width is in pixels. Every weapon handle and the sword blades are built from this.
void shaft(Pixmap& p, double t0, double t1, double width, const Ramp& r) {
  auto [x0, y0] = along(t0);
  auto [x1, y1] = along(t1);
  fillBevel(p, strokeMask(16, 16, {{x0, y0}, {x1, y1}}, width), r, 1);
}

Pixmap weaponIcon(Family f, int variant, const Ramp& metal) {
  Pixmap p(16, 16);
  // The ramps are compared by address, so a caller must pass ramp::wood itself and not a copy of
  // it. A weapon whose metal is wood gets a dirt grip, which keeps handle and head apart.
  const Ramp& grip = &metal == &ramp::wood ? ramp::dirt : ramp::wood;
  // Shape details depend on the last digit of the variant. Column 4 of row 2 on the weapon sheet
  // passes 4 * 3 + 2 = 14, so v is 4.
  const int v = variant % 10;
  switch (f) {
    case Family::sword:
    case Family::sword2h:
    case Family::dagger: {
      // Length is a fraction of the diagonal. Daggers take 0.55, 0.58 or 0.61, one-handed swords
      // 0.78 to 0.84, and two-handed swords nearly the full icon.
      const double len = f == Family::dagger    ? 0.55 + 0.03 * (v % 3)
                         : f == Family::sword2h ? 0.98
                                                : 0.78 + 0.02 * (v % 4);
      const double guardT = f == Family::sword2h ? 0.3 : 0.22;
      shaft(p, 0.0, guardT, 1.6, grip);
      // The blade starts exactly where the grip ended, so the two strokes meet under the guard.
      // Two-handed swords and variants with v 2, 5 or 8 get the broader blade.
      shaft(p, guardT, len, f == Family::sword2h || v % 3 == 2 ? 2.6 : 2.0, metal);
      auto [gx, gy] = along(guardT);
      const double gw = f == Family::dagger ? 2.0 : 2.6 + 0.4 * (v % 3);
      // The weapon runs up and to the right, so adding the same amount to x and y moves at a right
      // angle to it. That is how the guard crosses the blade.
      fillBevel(p, strokeMask(16, 16, {{gx - gw, gy - gw}, {gx + gw, gy + gw}}, 1.5), v % 2 ? ramp::gold : metal, 1);
      auto [px, py] = along(0.0);
      p.rect(static_cast<int>(px) - 1, static_cast<int>(py), 2, 2, v % 4 == 3 ? ramp::rose.lit() : metal.lit());
      // The glint is set at 95% of the length to stay on the blade. A 0.55 dagger gives t =
      // 0.5225, about (8.2, 7.8), which is cut to pixel (8, 7).
      auto [tx, ty] = along(len * 0.95);
      p.put(static_cast<int>(tx), static_cast<int>(ty), metal.high());
      break;
    }
    case Family::wand: {
      shaft(p, 0.0, 0.72, 1.4, grip);
      auto [hx, hy] = along(0.8);
      // The gem uses the full variant, not v, so that the six element ramps cycle evenly. Variant
      // 45 gives 45 % 6 = 3, leaf, while its last digit 5 would pick rose.
      const Ramp& gem = elementRamp(variant);
      fillRound(p, ellipseMask(16, 16, hx, hy, 2.2, 2.2), gem, hx, hy, 2.2);
      auto [bx, by] = along(0.68);
      // The collar at 0.68 sits just below the gem's centre at 0.8 and is drawn after it, so it
      // overlaps the gem's lower edge and hides the joint with the handle.
      fillBevel(p, strokeMask(16, 16, {{bx - 1.5, by - 1.5}, {bx + 1.5, by + 1.5}}, 1.2), metal, 1);
      break;
    }
    case Family::poleaxe:
    case Family::axe2h:
    case Family::axe:
    case Family::scythe: {
      const double top = f == Family::axe ? 0.78 : 0.98;
      shaft(p, 0.0, top, 1.5, grip);
      // The head is anchored 0.14 below the end of the handle, about 1.5 pixels on each axis, so
      // that a stub of wood shows beyond the blade.
      auto [hx, hy] = along(top - 0.14);
      Points blade;
      if (f == Family::scythe) {
        // The scythe blade reaches 9 pixels to the left. With top at 0.98, hx is 11.74, so the far
        // point lands near x = 2.7 and still fits the icon.
        blade = {{hx, hy}, {hx - 7, hy + 1}, {hx - 9, hy + 4}, {hx - 5, hy + 2}, {hx, hy + 2.5}};
      } else {
        const double s = f == Family::axe ? 3.5 + 0.3 * (v % 3) : 4.5;
        blade = {{hx - 0.5, hy - 1}, {hx - s, hy - s - 1}, {hx - s - 1.5, hy + 1}, {hx - 1, hy + 2.5}};
        // The fifth point lies on the other side of the handle and gives the head a back edge.
        // Poleaxes always have it, other axes when v is 1, 5 or 9, and scythes never reach this
        // line.
        if (f == Family::poleaxe || v % 4 == 1) blade.push_back({hx + s * 0.6, hy + 1.5});
      }
      fillBevel(p, polygonMask(16, 16, blade), metal, 1);
      // This short metal piece covers the handle's end from 0.92 to 1.0, so it has to be drawn
      // after the wooden shaft.
      if (f == Family::poleaxe) shaft(p, top - 0.06, top + 0.02, 1.5, metal);
      break;
    }
    case Family::club:
    case Family::club2h: {
      const double top = f == Family::club2h ? 0.9 : 0.72;
      // The handle stops 0.15 short of the head's centre because the head, drawn next, covers the
      // rest.
      shaft(p, 0.0, top - 0.15, 1.6, grip);
      auto [hx, hy] = along(top);
      // Two-handed clubs and v 0, 3, 6 or 9 get a thick bar across the handle, and the others a
      // ball.
      if (f == Family::club2h || v % 3 == 0) {
        fillBevel(p, strokeMask(16, 16, {{hx - 3, hy - 3}, {hx + 3, hy + 3}}, 4), metal, 1);
      } else {
        fillRound(p, ellipseMask(16, 16, hx, hy, 3, 3), metal, hx, hy, 3);
        // The studs sit 4 pixels from the centre, just past the ball's radius of 3, so they stick
        // out of its edge.
        if (v % 3 == 1)
          for (auto [dx, dy] : {std::pair{0, -4}, {4, 0}, {-4, 0}, {0, 4}})
            p.put(static_cast<int>(hx) + dx, static_cast<int>(hy) + dy, metal.high());
      }
      break;
    }
  }
  // The outline comes after the last part, because a part drawn later could paint over it.
  outline(p);
  return p;
}

// Splits the rows into eight tier bands of h rows, rounded up and counted from the bottom, so the
// last row is always tier 7 and any shortage falls on the low tiers. With 20 rows h is 3: rows
// 17-19 are tier 7, row 2 is tier 2, and rows 0-1 are tier 1. rows must be at least 1, or h would
// be zero.
int bandForRow(int rows, int r) {
  const int h = (rows + 7) / 8;
  return std::clamp(7 - (rows - 1 - r) / h, 0, 7);
}
// The first row of tier t, matching bandForRow, so both must change together. The division rounds
// the band height before the multiplication. With 20 rows tier 2 starts at 20 - 3 * 6 = 2, and
// tier 1 would start at -1, so it is held at 0.
int bandStart(int rows, int t) { return std::max(0, rows - (rows + 7) / 8 * (8 - t)); }

// The value none marks atlas columns that carry no armour, and paintArmorAtlas leaves their cells
// empty.
enum class Weight { light, medium, heavy, none };
Weight weightForColumn(int col) {
  if (col >= 23 && col <= 29) return Weight::light;
  if ((col >= 7 && col <= 13) || (col >= 19 && col <= 22)) return Weight::medium;
  if ((col >= 0 && col <= 6) || (col >= 14 && col <= 18)) return Weight::heavy;
  return Weight::none;
}

// Unlike elementRamp this does not wrap negatives, so variant must be 0 or more. paintArmorAtlas
// meets that by building it from column and row offsets.
const Ramp& clothFor(int variant) {
  static const Ramp* kCloth[] = {&ramp::dirt,   &ramp::rose, &ramp::sea, &ramp::leaf,
                                 &ramp::arcane, &ramp::sand, &ramp::teal};
  return *kCloth[variant % 7];
}

// A kind other than the three tested names is drawn as a chest piece, which is how "armor" gets
// its picture.
Pixmap armourIcon(std::string_view kind, Weight w, int tier, int variant) {
  Pixmap p(16, 16);
  const Ramp& metal = tierRamp(tier);
  // Light armour is cloth and shows its tier metal only in the trim. Adding the tier to the
  // variant gives the same design another cloth in the next tier.
  const Ramp& main = w == Weight::light ? clothFor(variant + tier) : metal;
  const Ramp& trim = w == Weight::heavy ? ramp::gold : w == Weight::medium ? ramp::dirt : metal;
  const int v = variant;
  if (kind == "helmet") {
    // The comparison adds 1 when true, so a heavy dome is 6.5 wide from its centre instead of 5.5.
    Mask dome = ellipseMask(16, 16, 8, 8, 5.5 + (w == Weight::heavy), 5.5);
    // Cuts the ellipse off flat to form a rim. Light headgear is cut two rows higher, and its
    // pointed top is joined on afterwards.
    dome.subtract(rectMask(16, 16, 0, w == Weight::light ? 10 : 12, 16, 6));
    if (w == Weight::light) dome.unite(polygonMask(16, 16, {{3, 9}, {8, 1 + v % 2}, {13, 9}}));
    fillRound(p, dome, main, 8, 7, 6);
    if (w == Weight::heavy) {
      // The eye slit uses the outline colour, so it reads as a dark opening in the metal.
      p.rect(5, 8, 6, 1, kOutline);
      if (v % 2) p.vline(8, 3, 11, trim.lit());
    }
    if (w == Weight::medium) p.hline(3, 12, 9, trim.base());
    if (v % 3 == 2) fillBevel(p, polygonMask(16, 16, {{7, 3}, {8, 0}, {9, 3}}), ramp::rose, 1);
  } else if (kind == "trousers") {
    // The point at (8, 7) is the notch that separates the two legs.
    Mask legs = polygonMask(16, 16, {{4, 2}, {12, 2}, {13, 14}, {9, 14}, {8, 7}, {7, 14}, {3, 14}});
    fillBevel(p, legs, main, 1);
    p.hline(4, 11, 3, trim.base());
    if (w == Weight::heavy) p.hline(3, 13, 9, metal.lit()), p.hline(3, 13, 11, metal.dark());
    if (v % 2) p.vline(5, 5, 13, main.lit());
  } else if (kind == "boots") {
    for (int s = 0; s < 2; ++s) {
      // The boots start at x = 2 and x = 9. Each is 6 wide, which leaves a one-pixel gap between
      // them for the outline to keep them apart.
      const int x = 2 + s * 7;
      Mask boot = polygonMask(
          16, 16,
          {{x + 1.0, 4}, {x + 4.0, 4}, {x + 4.0, 11}, {x + 6.0, 12}, {x + 6.0, 14}, {x + 0.0, 14}, {x + 1.0, 11}});
      fillBevel(p, boot, main, 1);
      p.hline(x + 1, x + 4, 5 + v % 2, trim.lit());
    }
  } else {
    // The points at y = 8 form short sleeves: the shape spans 2 to 14 there, then steps in to 4 to
    // 12 for the body.
    Mask chest = polygonMask(
        16, 16, {{3, 3}, {6, 2}, {8, 4}, {10, 2}, {13, 3}, {14, 8}, {12, 8}, {12, 14}, {4, 14}, {4, 8}, {2, 8}});
    fillBevel(p, chest, main, 1);
    if (w == Weight::heavy) {
      p.hline(4, 11, 7, metal.dark());
      p.hline(4, 11, 10, metal.dark());
      p.rect(7, 5, 2, 2, ramp::gold.lit());
    } else if (w == Weight::medium) {
      // Every other row is shifted by one pixel to make a mail pattern. Row 6 has dots at x = 6, 8
      // and 10, and row 8 at 5, 7, 9 and 11.
      for (int y = 6; y < 14; y += 2)
        for (int x = 5 + (y / 2) % 2; x < 12; x += 2) p.put(x, y, metal.dark());
    } else {
      p.vline(8, 4, 13, trim.lit());
    }
    if (v % 3 == 1) p.hline(4, 11, 12, trim.high());
  }
  outline(p);
  return p;
}

// The first name found in the stem decides, and a coin that names none of the three is gold.
const Ramp& coinRamp(std::string_view stem) {
  if (stem.find("platinum") != std::string_view::npos) return ramp::steel;
  if (stem.find("crystal") != std::string_view::npos) return ramp::frost;
  if (stem.find("vyre") != std::string_view::npos) return ramp::rose;
  return ramp::gold;
}

}  // namespace

Pixmap paintPotion(const Ramp& liquid, bool big) {
  Pixmap p(16, 16);
  const double r = big ? 5 : 4;
  Mask flask = ellipseMask(16, 16, 8, 10.5, r, r - 0.5);
  // The neck reaches down into the round body, so the union is one shape and the shading runs over
  // both without a seam.
  flask.unite(rectMask(16, 16, 7, big ? 3 : 4, 2, 5));
  fillRound(p, flask, ramp::frost, 8, 10, r);
  Mask fluid = ellipseMask(16, 16, 8, 11, r - 1, r - 1.5);
  // Removing rows 0-8 gives the liquid a flat surface, with empty glass above it.
  fluid.subtract(rectMask(16, 16, 0, 0, 16, 9));
  fillRound(p, fluid, liquid, 8, 11, r - 1);
  // The cork overlaps the top row of the neck, so it is painted after the glass.
  p.rect(7, big ? 2 : 3, 2, 2, ramp::wood.base());
  p.put(6, 8, ramp::frost.high());
  outline(p);
  return p;
}

Pixmap paintWeaponSheet(int tier) {
  Pixmap sheet(fixed::kWeaponSheetCols * 16, fixed::kWeaponSheetRows * 16);
  const Ramp& metal = tierRamp(tier);
  for (int row = 0; row < fixed::kWeaponSheetRows; ++row)
    for (int col = 0; col < fixed::kWeaponSheetCols; ++col) {
      // Family comes from the cell, and the variant from the column and the row within its half.
      // Rows 2 and 12 of column 5 both pass 17, yet one becomes a two-handed sword and the other a
      // club.
      const Family f = familyAt(col, row);
      sheet.copyFrom(weaponIcon(f, col * 3 + (row % 10), metal), 0, 0, 16, 16, col * 16, row * 16);
    }
  return sheet;
}

Pixmap paintArmorAtlas(std::string_view path, int rows) {
  const std::string stem = stemOf(path);
  // The first match wins, and a stem without any of these words is treated as body armour.
  const std::string kind = stem.find("head") != std::string::npos    ? "helmet"
                           : stem.find("trouser") != std::string::npos ? "trousers"
                           : stem.find("boot") != std::string::npos    ? "boots"
                                                                      : "armor";
  Pixmap atlas(fixed::kAtlasCols * 16, rows * 16);
  for (int row = 0; row < rows; ++row) {
    const int tier = bandForRow(rows, row);
    // Position inside the tier band, which picks the design. With 40 rows, row 12 is tier 2, whose
    // band starts at row 10, so inBand is 2 and column 2 draws variant 2 * 5 + 2 = 12.
    const int inBand = row - bandStart(rows, tier);
    for (int col = 0; col < fixed::kAtlasCols; ++col) {
      const Weight w = weightForColumn(col);
      if (w == Weight::none) continue;
      // The same design sits at the same offset of every tier band.
      atlas.copyFrom(armourIcon(kind, w, tier, col * 5 + inBand), 0, 0, 16, 16, col * 16, row * 16);
    }
  }
  return atlas;
}

Pixmap paintCoinStrip(std::string_view path, int frames) {
  const Ramp& r = coinRamp(stemOf(path));
  Pixmap strip(16 * frames, 16);
  for (int f = 0; f < frames; ++f) {
    Pixmap c(16, 16);
    // The strip covers half a turn, and the absolute value below makes it loop. With 4 frames the
    // radii are about 5.5, 3.9, 1 and 3.9, and a fifth frame would equal the first.
    const double turn = std::cos(M_PI * f / frames);
    // The minimum of 1 keeps the coin visible as a thin sliver when it is edge-on.
    const double rx = std::max(1.0, 5.5 * std::fabs(turn));
    Mask coin = ellipseMask(16, 16, 8, 9, rx, 5.5);
    fillRound(c, coin, r, 8, 9, 5.5);
    // The raised rim needs an inner ellipse 2 pixels narrower, so it is left out on frames too
    // narrow to hold one.
    if (rx > 3) {
      Mask inner = ellipseMask(16, 16, 8, 9, rx - 2, 3.5);
      Mask ring = coin;
      ring.subtract(inner);
      fillMask(c, ring, r.base());
      c.put(8, 8, r.high());
      c.put(7, 7, r.high());
    }
    outline(c);
    strip.copyFrom(c, 0, 0, 16, 16, f * 16, 0);
  }
  return strip;
}

Pixmap paintItemIcon(std::string_view path, int w, int h) {
  const std::string stem = stemOf(path);
  Pixmap p(16, 16);
  // The first matching branch draws the icon, so the order of the branches is part of the result.
  // A stem that matches both a gem word and a ring word becomes a gem. Each branch paints on a
  // 16x16 canvas, whatever size was asked for.
  if (hasWord(stem, {"potion", "flask", "elixir"})) {
    p = paintPotion(hasWord(stem, {"mana"}) ? ramp::sea : ramp::ember, hasWord(stem, {"great", "strong", "large"}));
  } else if (hasWord(stem, {"gem", "crystal", "shard", "ore", "mineral"})) {
    // Soul and blessed are tested before the general colour words, and so override them.
    const Ramp& r = hasWord(stem, {"soul"})      ? ramp::arcane
                    : hasWord(stem, {"blessed"}) ? ramp::gold
                                                 : rampForWords(stem, ramp::frost);
    Mask gem = polygonMask(16, 16, {{8, 2}, {13, 7}, {8, 14}, {3, 7}});
    fillBevel(p, gem, r, 1);
    p.hline(4, 12, 7, r.high());
    p.line(8, 3, 8, 13, r.lit());
    outline(p);
  } else if (hasWord(stem, {"ring", "band"})) {
    Mask ring = ellipseMask(16, 16, 8, 10, 5, 4);
    ring.subtract(ellipseMask(16, 16, 8, 10, 3, 2.2));
    fillRound(p, ring, hasWord(stem, {"copper"}) ? ramp::copper : ramp::gold, 8, 10, 5);
    // The stone is drawn after the band and overlaps its top edge, so it looks set into the ring.
    fillRound(p, ellipseMask(16, 16, 8, 5, 2.2, 2.2), rampForWords(stem, ramp::rose), 8, 5, 2.2);
    outline(p);
  } else if (hasWord(stem, {"amulet", "pendant", "necklace", "tooth"})) {
    for (int i = 0; i < 9; ++i) {
      // Nine beads hang in an arc from 0.1 to 0.9 of a half circle. The middle one, i = 4, falls
      // at about (8, 8), the top edge of the pendant drawn next.
      double a = M_PI * (0.1 + 0.8 * i / 8.0);
      p.put(static_cast<int>(8 - 5 * std::cos(a)), static_cast<int>(2 + 6 * std::sin(a)), ramp::gold.lit());
    }
    const Ramp& r = hasWord(stem, {"tooth"}) ? ramp::bone : rampForWords(stem, ramp::sea);
    fillRound(p, ellipseMask(16, 16, 8, 11, 3, 3), r, 8, 11, 3);
    outline(p);
  } else if (hasWord(stem, {"chest", "token", "box"})) {
    if (hasWord(stem, {"token"})) {
      fillRound(p, ellipseMask(16, 16, 8, 8, 6, 6), ramp::arcane, 8, 8, 6);
      p.rect(7, 4, 2, 8, ramp::gold.high());
      p.rect(4, 7, 8, 2, ramp::gold.high());
      outline(p);
    } else {
      // paintDecor gets the whole path and replaces the canvas, so no outline is added here.
      p = paintDecor(path, 16, 16);
    }
  } else if (hasWord(stem, {"bow"})) {
    Mask limb = strokeMask(16, 16, {{4, 2}, {9, 4}, {11, 8}, {9, 12}, {4, 14}}, 1.6);
    fillBevel(p, limb, hasWord(stem, {"long"}) ? ramp::dirt : ramp::wood, 1);
    // The string joins the two end points of the limb, so moving those means moving this line too.
    p.line(4, 2, 4, 14, ramp::bone.high());
    outline(p);
  } else if (hasWord(stem, {"arrow", "bolt"})) {
    const Ramp& tip = hasWord(stem, {"air"}) ? ramp::frost : ramp::steel;
    fillMask(p, strokeMask(16, 16, {{3, 13}, {12, 4}}, 1), ramp::wood.lit());
    fillBevel(p, polygonMask(16, 16, {{14, 2}, {10, 4}, {12, 6}}), tip, 1);
    // Three pale pixels around the shaft's lower end form the fletching.
    p.put(3, 12, ramp::bone.high()), p.put(4, 13, ramp::bone.high()), p.put(2, 13, ramp::bone.lit());
    outline(p);
  } else if (hasWord(stem, {"axe"})) {
    // Variant 1 is one of those that get the extra back edge on the axe head.
    p = weaponIcon(Family::axe, 1, ramp::steel);
  } else if (hasWord(stem, {"dagger", "knife"})) {
    p = weaponIcon(Family::dagger, 0, ramp::steel);
  } else if (hasWord(stem, {"sword", "blade"})) {
    p = weaponIcon(Family::sword, 0, ramp::steel);
  } else if (hasWord(stem, {"wand", "staff"})) {
    // Passing wood as the metal makes weaponIcon switch the handle to dirt. Variant 3 selects the
    // leaf gem for vine, and 0 the ember one.
    p = weaponIcon(Family::wand, hasWord(stem, {"vine"}) ? 3 : 0, ramp::wood);
  } else if (hasWord(stem, {"rune", "scroll", "tome", "book"})) {
    const Ramp& r = hasWord(stem, {"rune"}) ? ramp::stone : ramp::sand;
    fillBevel(p, rectMask(16, 16, 3, 2, 10, 12), r, 1);
    fillMask(p, strokeMask(16, 16, {{6, 5}, {10, 8}, {6, 11}}, 1), rampForWords(stem, ramp::arcane).lit());
    outline(p);
  } else if (hasWord(stem, {"food", "meat", "berry", "fruit", "fish"})) {
    fillRound(p, ellipseMask(16, 16, 8, 9, 5, 4), ramp::ember, 8, 9, 5);
    fillBevel(p, rectMask(16, 16, 7, 3, 2, 3), ramp::leaf, 1);
    outline(p);
  } else {
    // A pouch stands in for anything else an item names.
    fillRound(p, ellipseMask(16, 16, 8, 10, 5, 4.5), ramp::dirt, 8, 10, 5);
    fillBevel(p, rectMask(16, 16, 6, 3, 4, 3), ramp::dirt, 2);
    p.hline(6, 9, 6, ramp::gold.lit());
    outline(p);
  }
  if (w == 16 && h == 16) return p;
  Pixmap out(w, h);
  // The drawing is centred and not scaled: a 32x32 icon holds it at offset (8, 8).
  out.blit(p, (w - 16) / 2, (h - 16) / 2);
  return out;
}

namespace {

// Tested from top to bottom, so the element wins over the form: a stem matching both fire and wall
// is ember, not sea. Both the icon and the strip of a spell take their colour here.
const Ramp& spellRamp(std::string_view stem) {
  if (hasWord(stem, {"fire", "inferno", "scorch", "pillar", "flame"})) return ramp::ember;
  if (hasWord(stem, {"ice", "frozen", "hail", "frost"})) return ramp::frost;
  if (hasWord(stem, {"lightning", "thunder", "flash", "energy"})) return ramp::gold;
  if (hasWord(stem, {"earth", "stone", "rock", "nature", "forest", "growth"})) return ramp::leaf;
  if (hasWord(stem, {"blood"})) return ramp::rose;
  if (hasWord(stem, {"death", "soul", "drain", "stalk", "night", "deny"})) return ramp::arcane;
  if (hasWord(stem, {"heal", "revive", "light"})) return ramp::jade;
  if (hasWord(stem, {"arrow", "shuriken", "trap"})) return ramp::wood;
  if (hasWord(stem, {"wall", "shield", "skin"})) return ramp::sea;
  return ramp::steel;
}

}  // namespace

Pixmap paintSpellIcon(std::string_view path) {
  const std::string stem = stemOf(path);
  if (hasWord(stem, {"rune"})) return paintItemIcon(path);
  if (path.find("weapons/icons") != std::string_view::npos) return paintItemIcon(path);
  const Ramp& r = spellRamp(stem);
  // The canvas starts in the outline colour and the 14x14 panel leaves one pixel uncovered on each
  // side, which becomes the frame.
  Pixmap p(16, 16, kOutline);
  fillBevel(p, rectMask(16, 16, 1, 1, 14, 14), ramp::night, 1);
  // The symbol gets its own canvas so that the outline follows its shape and not the panel. It is
  // laid over the panel at the end.
  Pixmap g(16, 16);
  if (hasWord(stem, {"ball", "bath"})) {
    fillRound(g, ellipseMask(16, 16, 8, 8, 4.5, 4.5), r, 8, 8, 4.5);
  } else if (hasWord(stem, {"missile", "throw", "arrow", "shuriken"})) {
    fillMask(g, strokeMask(16, 16, {{3, 12}, {9, 6}}, 1), r.base());
    fillRound(g, ellipseMask(16, 16, 10.5, 5.5, 2.5, 2.5), r, 10.5, 5.5, 2.5);
  } else if (hasWord(stem, {"wave", "push", "pull", "slam"})) {
    // Three arcs share a centre near the lower left corner, with radii 4, 7 and 10. Subtracting an
    // ellipse one pixel smaller leaves a thin ring, and each ring takes a lower shade index.
    for (int k = 0; k < 3; ++k) {
      Mask arc = ellipseMask(16, 16, 4, 12, 4 + 3 * k, 4 + 3 * k);
      arc.subtract(ellipseMask(16, 16, 4, 12, 3 + 3 * k, 3 + 3 * k));
      fillMask(g, arc, r[3 - k]);
    }
  } else if (hasWord(stem, {"heal", "revive", "breath"})) {
    fillBevel(g, rectMask(16, 16, 7, 3, 3, 10), r, 1);
    fillBevel(g, rectMask(16, 16, 3, 7, 10, 3), r, 1);
  } else if (hasWord(stem, {"haste", "dash", "leap"})) {
    for (int k = 0; k < 2; ++k)
      fillMask(g, strokeMask(16, 16, {{4.0 + 4 * k, 4}, {8.0 + 4 * k, 8}, {4.0 + 4 * k, 12}}, 1.4), r[2 + k]);
  } else if (hasWord(stem, {"shield", "skin", "wall", "perseverance", "challenge"})) {
    fillBevel(g, polygonMask(16, 16, {{3, 3}, {13, 3}, {13, 8}, {8, 13}, {3, 8}}), r, 1);
  } else if (hasWord(stem, {"light", "flash"})) {
    fillRound(g, ellipseMask(16, 16, 8, 8, 3, 3), r, 8, 8, 3);
    // Eight rays, 45 degrees apart, at 5.5 pixels from the centre, clear of the disc of radius 3.
    for (int k = 0; k < 8; ++k)
      g.put(static_cast<int>(8 + 5.5 * std::cos(k * M_PI / 4)), static_cast<int>(8 + 5.5 * std::sin(k * M_PI / 4)),
            r.high());
  } else if (hasWord(stem, {"lightning", "chain", "thunder"})) {
    fillMask(g, strokeMask(16, 16, {{10, 2}, {6, 8}, {10, 8}, {6, 14}}, 1.5), r.lit());
  } else if (hasWord(stem, {"death", "soul", "drain", "sudden"})) {
    Mask skull = ellipseMask(16, 16, 8, 7, 4.5, 4);
    skull.unite(rectMask(16, 16, 6, 9, 5, 4));
    fillRound(g, skull, ramp::bone, 8, 7, 4.5);
    // The skull is always bone, so the eyes are where the spell's own colour shows.
    g.rect(6, 6, 2, 2, r.base());
    g.rect(9, 6, 2, 2, r.base());
  } else {
    Mask star = polygonMask(16, 16, {{8, 2}, {10, 6}, {14, 8}, {10, 10}, {8, 14}, {6, 10}, {2, 8}, {6, 6}});
    fillBevel(g, star, r, 1);
  }
  outline(g);
  p.blit(g, 0, 0);
  return p;
}

Pixmap paintSpellStrip(std::string_view path, int fw, int fh, int frames) {
  const std::string stem = stemOf(path);
  const Ramp& r = spellRamp(stem);
  Pixmap strip(fw * frames, fh);
  for (int f = 0; f < frames; ++f) {
    Pixmap c(fw, fh);
    // Each frame has its own seed made from the path and its number, so frames differ from one
    // another but come out the same on every run.
    Rng rng(seedFor(path, 700 + static_cast<uint64_t>(f)));
    // The middle of the frame's time slot, so t never reaches 0 or 1. Four frames give 0.125,
    // 0.375, 0.625 and 0.875.
    const double t = (f + 0.5) / frames;
    if (hasWord(stem, {"pillar"})) {
      // The pillar rises until t is 0.625 and then stays at its full height, with its top at a
      // tenth of the frame.
      const double top = fh * (0.9 - 0.8 * std::min(1.0, t * 1.6));
      Mask col = polygonMask(fw, fh, {{fw * 0.2, fh * 0.95}, {fw * 0.4, top}, {fw * 0.6, top}, {fw * 0.8, fh * 0.95}});
      fillMask(c, col, r.base());
      fillMask(c, polygonMask(fw, fh, {{fw * 0.35, fh * 0.95}, {fw * 0.5, top + fh * 0.1}, {fw * 0.65, fh * 0.95}}),
               r.lit());
      fillMask(c, ellipseMask(fw, fh, fw * 0.5, fh * 0.9, fw * 0.12, fh * 0.05), r.high());
    } else if (hasWord(stem, {"magic_wall"})) {
      // The bevel depth alternates between 1 and 2, which makes the wall pulse from frame to
      // frame.
      fillBevel(c, rectMask(fw, fh, 1, 1, fw - 2, fh - 2), ramp::sea, 1 + (f % 2));
      for (int i = 0; i < 4; ++i)
        c.put(static_cast<int>(rng.nextInt(fw)), static_cast<int>(rng.nextInt(fh)), ramp::frost.high());
    } else {
      // Ground fields: a ring of colour that grows in and flickers.
      const double rr = std::min(fw, fh) * (0.3 + 0.18 * std::min(1.0, t * 2));
      // The radius grows from about 0.3 to 0.48 of the shorter side by the middle of the strip,
      // then holds. It stays under half, so the field fits its frame.
      Mask area = ellipseMask(fw, fh, fw / 2.0, fh / 2.0, rr, rr * 0.85);
      for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x) {
          if (!area.at(x, y)) continue;
          // One random number is used per covered pixel, row by row, so changing the loop order or
          // the skip above changes the picture. About 55% turn dark, 30% base and 15% lit, the
          // first two partly transparent.
          const double n = rng.nextDouble();
          c.put(x, y, n < 0.55 ? withAlpha(r.dark(), 150) : n < 0.85 ? withAlpha(r.base(), 190) : r.lit());
        }
      const int sparks = fw / 4;
      for (int i = 0; i < sparks; ++i) {
        // The angle is drawn before the distance, and swapping them would move each spark. A
        // distance spread evenly over the radius puts more sparks near the centre.
        double a = rng.nextDouble() * 2 * M_PI, d = rng.nextDouble() * rr;
        c.rect(static_cast<int>(fw / 2.0 + std::cos(a) * d), static_cast<int>(fh / 2.0 + std::sin(a) * d * 0.85), 2, 2,
               r.high());
      }
    }
    strip.copyFrom(c, 0, 0, fw, fh, f * fw, 0);
  }
  return strip;
}

}  // namespace assetgen
