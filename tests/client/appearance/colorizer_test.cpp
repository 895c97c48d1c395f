// Recolouring outfit sheets by region mask or by the colour heuristic.
#include <gtest/gtest.h>

#include "appearance_fixture.h"
#include "components/game/appearance/outfit_colorizer.h"

namespace colorizer_test {

using namespace vorthune;
using appearance_fixture::imageOf;
using appearance_fixture::pixelAt;
using appearance_fixture::Px;

// Serves both as the path below the bundle's image folder and as the first part of the cache key.
const std::string kWarriorSheet = "animations/outfits/warrior/warrior_outfit_animation.png";

// An empty colour means that the hair keeps the colours of the sheet.
CharacterPieceAppearance warriorWith(std::optional<int64_t> hair) {
  auto a = CharacterPieceCatalog::appearanceFor("warrior");
  a.hairColor = hair;
  return a;
}

// Rounds to whole bytes, so converting the result back gives values slightly off the ones asked
// for.
Px fromHsv(double h, double s, double v) {
  int r = 0, g = 0, b = 0;
  OutfitColorizer::_hsvToRgb({h, s, v}, r, g, b);
  return {uint8_t(r), uint8_t(g), uint8_t(b), 255};
}

using Colorizer = appearance_fixture::TempBundle;

TEST_F(Colorizer, NothingToRecolourGivesTheSameImage) {
  const auto sheet = imageOf(16, 32, [](int, int) { return Px{200, 100, 50, 255}; });
  EXPECT_TRUE(OutfitColorizer::recolorCached(warriorWith(std::nullopt), kWarriorSheet, sheet).sameAs(sheet));
  auto mixed = warriorWith(0xFF0000);
  // The face now comes from another piece than the sheet's, so the sheet is returned untouched
  // although a hair colour is set. Neither early return leaves a cache entry.
  mixed.faceId = "knight_outfit";
  EXPECT_TRUE(OutfitColorizer::recolorCached(mixed, kWarriorSheet, sheet).sameAs(sheet));
  EXPECT_EQ(OutfitColorizer::cacheSize(), 0u);
}

TEST_F(Colorizer, CacheKeyListsTheWholeLook) {
  // Both sides share the sheet path, so only the key itself is compared. Colours appear in
  // decimal, 0xFF0000 as 16711680, and unset ones leave empty fields, which keeps the later fields
  // in place.
  EXPECT_EQ(kWarriorSheet + "|" + OutfitColorizer::cacheKey(warriorWith(16711680)),
            kWarriorSheet + "|regions-v4|warrior|warrior|warrior|16711680||||||0|0");
}

TEST_F(Colorizer, MaskPixelsPickRegionsByExactColour) {
  // Any alpha above zero counts, so 1 picks the region as well as 255 does. The colour itself must
  // match exactly: orange, halfway to another hue, picks nothing.
  EXPECT_EQ(OutfitColorizer::_regionForMaskPixel(255, 0, 0, 1), OutfitColorRegion::hair);
  EXPECT_EQ(OutfitColorizer::_regionForMaskPixel(255, 0, 0, 255), OutfitColorRegion::hair);
  EXPECT_EQ(OutfitColorizer::_regionForMaskPixel(255, 128, 0, 255), std::nullopt);
  EXPECT_EQ(OutfitColorizer::_regionForMaskPixel(255, 0, 0, 0), std::nullopt);
  EXPECT_EQ(OutfitColorizer::_regionForMaskPixel(255, 0, 255, 9), OutfitColorRegion::shoes);
}

TEST_F(Colorizer, HeuristicRegionsWithoutAMask) {
  struct Case {
    OutfitHsv hsv;
    // What the same colour gives in row 3 and in row 20 of a sheet 32 rows high. Hue 50 is hair
    // near the top but decal further down, while hue 100 is robe in both places. Too dark (value
    // 0.11) or too grey (saturation 0.05) gives no region.
    std::optional<OutfitColorRegion> top, bottom;
  };
  const Case cases[] = {
      {{20, 0.5, 0.6}, OutfitColorRegion::skin, OutfitColorRegion::skin},
      {{50, 0.5, 0.6}, OutfitColorRegion::hair, OutfitColorRegion::decal},
      {{100, 0.5, 0.5}, OutfitColorRegion::robe, OutfitColorRegion::robe},
      {{70, 0.5, 0.5}, std::nullopt, std::nullopt},
      {{355, 0.3, 0.5}, OutfitColorRegion::hair, OutfitColorRegion::decal},
      {{20, 0.5, 0.11}, std::nullopt, std::nullopt},
      {{20, 0.05, 0.9}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OutfitColorizer::_regionForPixel(c.hsv, 3, 32), c.top) << c.hsv.h;
    EXPECT_EQ(OutfitColorizer::_regionForPixel(c.hsv, 20, 32), c.bottom) << c.hsv.h;
  }
}

TEST_F(Colorizer, ShadingCarriesOverToTheChosenColour) {
  const OutfitHsv base = OutfitColorizer::defaultBase(OutfitColorRegion::hair);
  const int64_t chosen = 0x3366CC;
  const OutfitHsv tgt = OutfitColorizer::_rgbToHsv(0x33, 0x66, 0xCC);
  // The base itself becomes the chosen colour exactly.
  int r = 0, g = 0, b = 0;
  OutfitColorizer::_hsvToRgb(base, r, g, b);
  // The base is read back from the rounded bytes, so the pixel has no offset from it at all and
  // exact equality can be asked.
  OutfitColorizer::_recolorPixel(OutfitColorizer::_rgbToHsv(r, g, b), r, g, b, chosen);
  EXPECT_EQ((int64_t(r) << 16) | (g << 8) | b, chosen);
  // Ten degrees above the base and half its value: the same offsets on the target.
  OutfitColorizer::_hsvToRgb({base.h + 10, base.s, base.v / 2}, r, g, b);
  // Measured again after rounding, so that the expected offsets are those the recolouring really
  // saw.
  const OutfitHsv src = OutfitColorizer::_rgbToHsv(r, g, b);
  OutfitColorizer::_recolorPixel(base, r, g, b, chosen);
  const OutfitHsv out = OutfitColorizer::_rgbToHsv(r, g, b);
  // Hue offsets are added and values are scaled. The target has hue 220 and value 0.8, so ten
  // degrees more and half the value give about 230 and 0.4. The tolerances cover the rounding to
  // bytes.
  EXPECT_NEAR(out.h, tgt.h + (src.h - base.h), 1.5);
  EXPECT_NEAR(out.v, tgt.v * src.v / base.v, 0.01);
}

TEST_F(Colorizer, MaskedRecolourTouchesOnlyOpaqueRegionPixels) {
  // Column 0: hair in the mask; column 1: orange mask (nothing); column 2:
  // hair mask over a transparent sheet pixel; column 3: no mask at all.
  const int w = 16, h = 32;
  const Px skinTone = fromHsv(30, 0.6, 0.7);
  const auto sheet = imageOf(w, h, [&](int x, int) { return x == 2 ? Px{} : skinTone; });
  const auto mask = imageOf(w, h, [](int x, int) {
    // The low alpha of 40 shows that a mask pixel selects its region fully: the result below is
    // the chosen colour and not a blend.
    if (x == 0 || x == 2) return Px{255, 0, 0, 40};
    if (x == 1) return Px{255, 128, 0, 255};
    return Px{};
  });
  put(kWarriorSheet, sheet);
  // The mask is found from the sheet's path, so it must lie beside the sheet under this name.
  put("animations/outfits/warrior/warrior_outfit_regions.png", mask);
  const auto look = warriorWith(0x2050F0);
  const auto out = OutfitColorizer::recolorCached(look, kWarriorSheet, sheet).toRgba();
  const auto src = sheet.toRgba();
  // With one hair pixel colour the mask's base is that colour: exact target.
  const Px hair = pixelAt(out, w, 0, 5);
  EXPECT_EQ((int64_t(hair.r) << 16) | (hair.g << 8) | hair.b, 0x2050F0);
  EXPECT_EQ(hair.a, 255);
  // The first and last rows of the three columns that must keep their pixels, alpha included.
  for (int x : {1, 2, 3})
    for (int y : {0, 31}) {
      const Px a = pixelAt(out, w, x, y), b = pixelAt(src, w, x, y);
      EXPECT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) << x << "," << y;
    }
  // Cached: the same image on the next request, no second pass.
  const int64_t before = OutfitColorizer::recolorCount();
  // The counter was read after the first recolouring above, so only the two repeated requests
  // could raise it.
  EXPECT_TRUE(OutfitColorizer::recolorCached(look, kWarriorSheet, sheet)
                  .sameAs(OutfitColorizer::recolorCached(look, kWarriorSheet, sheet)));
  EXPECT_EQ(OutfitColorizer::recolorCount(), before);
}

TEST_F(Colorizer, AMaskOfAnotherSizeFallsToTheHeuristic) {
  const int w = 16, h = 32;
  const Px robe = fromHsv(100, 0.5, 0.5);
  const auto sheet = imageOf(w, h, [&](int, int) { return robe; });
  put(kWarriorSheet, sheet);
  // Twice as wide as the sheet and red all over. Were it used, the whole sheet would count as hair
  // and turn red in the first request below.
  put("animations/outfits/warrior/warrior_outfit_regions.png", imageOf(32, 32, [](int, int) { return Px{255, 0, 0, 255}; }));
  // The size is passed height first.
  EXPECT_EQ(OutfitColorizer::loadRegionMask(kWarriorSheet, h, w), std::nullopt);
  auto look = warriorWith(0xFF0000);  // hair only: the robe pixels stay
  auto out = OutfitColorizer::recolorCached(look, kWarriorSheet, sheet).toRgba();
  // The sheet's colour has hue 100, which the heuristic takes for robe, and no robe colour is set
  // yet.
  EXPECT_EQ(pixelAt(out, w, 4, 4).g, robe.g);
  // The robe colour is part of the cache key, so the second request is not answered with the first
  // one's image.
  look.robeColor = 0xFF0000;
  out = OutfitColorizer::recolorCached(look, kWarriorSheet, sheet).toRgba();
  EXPECT_GT(pixelAt(out, w, 4, 4).r, pixelAt(out, w, 4, 4).g);
}

}  // namespace colorizer_test
