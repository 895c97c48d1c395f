// Layered sheets: one composition per look and armour set, frame counts and
// the frame a walk animation draws, and the geometry of the armour glows.
#include <gtest/gtest.h>

#include "appearance_fixture.h"
#include "components/game/appearance/layered_character_sheets.h"
#include "components/game/appearance/worn_figure_gear.h"
#include "save/server_character_mapper.h"

namespace sheets_test {

using namespace vorthune;
using appearance_fixture::imageOf;
using appearance_fixture::Px;
using engine::gfx::Rect;

class Sheets : public appearance_fixture::TempBundle {
 protected:
  void sheet(const std::string& path, int width, Px colour = {90, 90, 90, 255}) {
    put(path, imageOf(width, 32, [colour](int, int y) { return y > 4 ? colour : Px{}; }));
  }
  void pieces(const std::string& id, int bodyWidth, int otherWidth) {
    const auto& set = CharacterPieceCatalog::byId(id);
    sheet(set.hairBackAsset(), otherWidth);
    sheet(set.faceAsset(), otherWidth);
    sheet(set.bodyAsset(), bodyWidth);
    sheet(set.hairFrontAsset(), otherWidth);
  }
};

TEST_F(Sheets, EqualLooksAndArmourShareOneComposition) {
  sheet("animations/outfits/ragdoll/ragdoll_outfit_animation.png", 144);
  putText(ArmorLayerSheets::kTablePath, R"({"frameWidth":16,"frameHeight":32,"pieces":{}})");
  auto look = CharacterPieceCatalog::appearanceFor("knight_outfit");
  const auto armour = ArmorLayerSet::parse("legs=heavy:3");
  const auto a = LayeredCharacterSheets::load(look, armour);
  ASSERT_TRUE(a);
  const int64_t composed = LayeredCharacterSheets::composeCount();
  EXPECT_EQ(LayeredCharacterSheets::load(look, ArmorLayerSet::parse("legs=heavy:3")), a);
  EXPECT_EQ(LayeredCharacterSheets::composeCount(), composed);
  EXPECT_NE(LayeredCharacterSheets::load(look, ArmorLayerSet::parse("legs=heavy:4")), a);
  EXPECT_EQ(LayeredCharacterSheets::composeCount(), composed + 1);
  // The order of the wire text never makes a second composition.
  const auto both = LayeredCharacterSheets::load(look, ArmorLayerSet::parse("legs=heavy:3,boots=light:1"));
  EXPECT_EQ(LayeredCharacterSheets::load(look, ArmorLayerSet::parse("boots=light:1,legs=heavy:3")), both);
  EXPECT_EQ(LayeredCharacterSheets::composeCount(), composed + 2);
}

TEST_F(Sheets, StackedPiecesDrawFourLayersAtTheNarrowestFrameCount) {
  pieces("elf", 144, 160);
  const auto s = LayeredCharacterSheets::load(CharacterPieceCatalog::appearanceFor("elf"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->layers.size(), 4u);
  EXPECT_EQ(s->frameCount, 9);
  EXPECT_TRUE(s->pieces.empty());
}

TEST_F(Sheets, AMissingSheetGivesNoneAndIsNotRemembered) {
  EXPECT_EQ(LayeredCharacterSheets::load(CharacterPieceCatalog::appearanceFor("dwarf_outfit")), nullptr);
  sheet("animations/outfits/dwarf_outfit/dwarf_outfit_animation.png", 600);
  const auto s = LayeredCharacterSheets::load(CharacterPieceCatalog::appearanceFor("dwarf_outfit"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->frameCount, 32);
}

// A missing or unreadable sheet is said once per path, however often asked.
TEST_F(Sheets, AnUnreadableSheetIsLoggedOncePerPath) {
  const std::string broken = "animations/outfits/l40_probe/broken_outfit_animation.png";
  putText(broken, "not a picture");
  const std::string missing = "animations/outfits/l40_probe/missing_outfit_animation.png";
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(loadAppearanceSheet(broken), std::nullopt);
    EXPECT_EQ(loadAppearanceSheet(missing), std::nullopt);
  }
  const std::string log = testing::internal::GetCapturedStderr();
  auto count = [&log](const std::string& what) {
    size_t n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("sheet " + broken), 1u) << log;
  EXPECT_EQ(count("sheet " + missing), 1u) << log;
}

TEST(SheetFrames, CountsAndTheWalkFrame) {
  EXPECT_EQ(LayeredCharacterSheets::framesOfWidth(600), 32);
  EXPECT_EQ(LayeredCharacterSheets::framesOfWidth(10), 1);
  EXPECT_EQ(LayeredCharacterSheets::framesOfWidth(144), 9);
  struct Case {
    int64_t index, count, frames, want;
  };
  const Case cases[] = {{8, 9, 4, 3}, {4, 9, 4, 1}, {12, 9, 4, 3}, {12, 9, 9, 8}, {-3, 9, 9, 0}, {5, 0, 9, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(LayeredCharacterSheets::pieceFrameFor(c.index, c.count, c.frames), c.want) << c.index << "/" << c.count;
}

TEST(SheetGlows, FullSetLevelIsTheLowestSlot) {
  auto withLevels = [](std::vector<std::pair<ArmorLayerSlot, int64_t>> levels) {
    LayeredCharacterSheets s;
    for (auto [slot, level] : levels) s.pieces[slot].look.enhanceLevel = level;
    return s.fullSetLevel();
  };
  using S = ArmorLayerSlot;
  EXPECT_EQ(withLevels({{S::legs, 12}, {S::chest, 7}, {S::boots, 3}}), 0);
  EXPECT_EQ(withLevels({{S::legs, 18}, {S::chest, 18}, {S::boots, 18}, {S::helmet, 18}}), 18);
  EXPECT_EQ(withLevels({{S::legs, 25}, {S::chest, 25}, {S::boots, 25}, {S::helmet, 25}}), 20);
  // One slot at +15 holds the set below the aura's +16.
  EXPECT_EQ(withLevels({{S::legs, 15}, {S::chest, 20}, {S::boots, 20}, {S::helmet, 20}}), 15);
}

TEST(SheetGlows, PieceAreaAndHandRects) {
  const auto piece = imageOf(16, 32, [](int, int) { return Px{}; });
  const Rect area = LayeredCharacterSheets::_pieceArea({4, 10, 11, 20}, piece, Rect::fromLTWH(0, 0, 64, 128));
  EXPECT_EQ(area, Rect::fromLTRB(12, 36, 48, 84));
  EXPECT_EQ(LayeredCharacterSheets::_pieceArea({}, piece, Rect::fromLTWH(3, 4, 5, 6)), Rect::fromLTWH(3, 4, 5, 6));
  const Rect src = Rect::fromLTWH(0, 0, 16, 32), dst = Rect::fromLTWH(0, 0, 32, 64);
  const auto four = LayeredCharacterSheets::_handRects(4 % 4, src, dst);
  const auto five = LayeredCharacterSheets::_handRects(5 % 4, src, dst);
  ASSERT_EQ(four.size(), 2u);
  EXPECT_EQ(four[0], Rect::fromLTRB(6, 48, 14, 52));
  EXPECT_EQ(five[0].top - four[0].top, 2);  // one sheet row lower at scale 2
  EXPECT_EQ(five[1], Rect::fromLTRB(22, 50, 32, 54));
}

// A new hero wears nothing: the world draws it as the creation screen's
// preview did, on the ragdoll in the chosen hair style, not under the
// starter outfit's hat; with or without armour the hair stays.
TEST_F(Sheets, ABareNewHeroShowsTheHairChosenAtCreation) {
  CreateCharacterDraft draft;
  draft.sex = CharacterSex::female;
  draft.look.hairStyle = 2;
  const CharacterPieceAppearance look = draft.appearance();
  const auto hairSheet = RagdollLooks::asset("ragdoll_female", 2, 0);
  ASSERT_TRUE(hairSheet && look.fullOutfitAsset());
  ASSERT_NE(*look.fullOutfitAsset(), *hairSheet) << "the starter outfit has a sheet of its own";
  sheet(*hairSheet, 144, {20, 40, 200, 255});
  sheet(*look.fullOutfitAsset(), 144, {200, 30, 30, 255});
  putText(ArmorLayerSheets::kTablePath, R"({"frameWidth":16,"frameHeight":32,"pieces":{}})");

  auto colourOf = [](const LayeredCharacterSheets::Ptr& s) {
    const auto rgba = s->layers.at(0).toRgba();
    return appearance_fixture::pixelAt(rgba, s->layers.at(0).width(), 8, 20);
  };
  const auto preview = LayeredCharacterSheets::load(*look.ragdollAppearance());
  const auto bare = LayeredCharacterSheets::load(look, WornFigureGear::of(Equipment{}).sheetArmor());
  ASSERT_TRUE(preview && bare);
  for (const auto& drawn : {colourOf(preview), colourOf(bare)}) {
    EXPECT_EQ(drawn.b, 200) << "the chosen hair style's sheet";
    EXPECT_EQ(drawn.r, 20);
  }
}

}  // namespace sheets_test
