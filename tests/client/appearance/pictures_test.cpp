// Pictures of the drawn bundle's figures, written under screenshots/appearance/
// for a person to look at: every outfit and ragdoll style in four colour
// sets, armour tiers, chest layers, weapons in both hands, wings, glows, the
// editor and the placeholder. Each also checks that something was drawn.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../../tools/assetgen/fixed_tables.h"
#include "assets/image_assets.h"
#include "components/game/appearance/held_weapon_painter.h"
#include "components/ui/character/appearance_editor.h"
#include "platform/gfx/canvas.h"
#include "platform/testing/tester.h"
#include "platform/ui/navigator.h"

namespace pictures_test {

using namespace vorthune;
namespace fs = std::filesystem;
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Image;
using engine::gfx::Rect;

const fs::path kOut = fs::path(VORTHUNE_BUILD_DIR) / "screenshots" / "appearance";

class Pictures : public ::testing::Test {
 protected:
  void SetUp() override {
    ImageAssets::useBundle(fs::path(VORTHUNE_BUILD_DIR));
    clearAppearanceCaches();
    fs::create_directories(kOut);
  }
  void TearDown() override { clearAppearanceCaches(); }

  // A grid of cells, each a figure at `zoom`, on a dark stage.
  struct Sheet {
    Sheet(int cols, int rows, double zoom) : cols(cols), zoom(zoom), image(Image::create(int(cols * cellW(zoom)), int(rows * cellH(zoom)))) {
      Canvas c(image);
      c.drawColor(Color(0xFF2A2F3A));
    }
    static double cellW(double z) { return 24 * z; }
    static double cellH(double z) { return 40 * z; }
    // The canvas placed at the figure's origin in cell i.
    template <class F>
    void at(int i, F draw) {
      Canvas c(image);
      c.translate((i % cols) * cellW(zoom) + 4 * zoom, (i / cols) * cellH(zoom) + 4 * zoom);
      draw(c);
    }
    int64_t inked() const {
      int64_t n = 0;
      for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) n += image.pixel(x, y) != Color(0xFF2A2F3A);
      return n;
    }
    int cols;
    double zoom;
    Image image;
  };

  static void figure(Canvas& c, const CharacterPieceAppearance& look, const std::optional<ArmorLayerSet>& armor,
                     double zoom, int64_t frame = 0, LayeredPaintOptions o = {}) {
    const auto sheets = LayeredCharacterSheets::load(look, armor);
    if (!sheets) {
      paintPlaceholderFigure(c, {16 * zoom, 32 * zoom});
      return;
    }
    sheets->paint(c, {16 * zoom, 32 * zoom}, sheets->pieceFrameFor(frame, 9), o);
  }
  void write(const Sheet& s, const std::string& name) {
    ASSERT_TRUE(s.image.writePng((kOut / name).string())) << name;
    EXPECT_GT(s.inked(), 100) << name;
  }
};

const int64_t kColourSets[4][6] = {
    {-1, -1, -1, -1, -1, -1},
    {0xB8361E, 0xF6D6BC, 0x2A4A8A, 0x8A2A2A, 0x3A7AC0, 0x6A4A2A},
    {0xE8DCB0, 0xAE7448, 0x2E6A3A, 0xB0902A, 0x3E9A4A, 0x2A2A30},
    {0x8A3FA8, 0x8AA0C8, 0xE0E0E0, 0x6A2E7A, 0xC02A2A, 0xCEC4AC},
};

CharacterPieceAppearance coloured(CharacterPieceAppearance look, int set) {
  for (size_t i = 0; i < 6; ++i)
    if (kColourSets[set][i] >= 0) look = appearanceWithRegionColor(look, kOutfitColorRegions[i], kColourSets[set][i]);
  return look;
}

TEST_F(Pictures, OutfitsAndRagdollStylesInFourColourSets) {
  std::vector<CharacterPieceAppearance> looks;
  for (const auto& set : CharacterPieceCatalog::all()) looks.push_back(CharacterPieceCatalog::appearanceFor(set.id));
  for (const auto& doll : CharacterPieceCatalog::ragdolls())
    for (int64_t h = 0; h < int64_t(RagdollLooks::hairs(doll.id).size()); ++h)
      for (int64_t f = 0; f < int64_t(RagdollLooks::faces(doll.id).size()); ++f)
        looks.push_back(CharacterPieceCatalog::appearanceFor(doll.id).copyWith({.hairStyle = h, .faceStyle = f}));
  constexpr int kCols = 26;
  Sheet s(kCols, int((4 * looks.size() + kCols - 1) / kCols), 2);
  int i = 0;
  for (int set = 0; set < 4; ++set)
    for (const auto& look : looks) s.at(i++, [&](Canvas& c) { figure(c, coloured(look, set), std::nullopt, 2); });
  write(s, "outfits_and_styles.png");
}

TEST_F(Pictures, ArmourTiersAndChestLayers) {
  Sheet armour(8, 4, 3);
  const char* weights[] = {"light", "armor", "heavy"};
  const auto body = CharacterPieceCatalog::appearanceFor("knight_outfit");
  for (int w = 0; w < 3; ++w)
    for (int tier = 0; tier < 8; ++tier) {
      std::string wire;
      for (const char* slot : {"legs", "chest", "boots", "helmet"})
        wire += std::string(wire.empty() ? "" : ",") + slot + "=" + weights[w] + ":" + std::to_string(tier);
      armour.at(w * 8 + tier, [&](Canvas& c) { figure(c, body, ArmorLayerSet::parse(wire), 3, 2); });
    }
  for (int tier = 0; tier < 8; ++tier)
    armour.at(24 + tier, [&](Canvas& c) {
      figure(c, coloured(CharacterPieceCatalog::appearanceFor("lady"), 1), ArmorLayerSet::parse("legs=heavy:" + std::to_string(tier)), 3, 2);
    });
  write(armour, "armour_tiers.png");

  // The chest layer on every outfit the table fits, each template and tier
  // (outfits without a ragdoll reach it through their armour's chest slot).
  const ChestLayerTable* table = ChestLayerSheets::table();
  ASSERT_NE(table, nullptr);
  std::vector<std::string> fitting;
  for (const auto& set : CharacterPieceCatalog::all())
    if (table->fits(std::string(set.id))) fitting.push_back(std::string(set.id));
  ASSERT_FALSE(fitting.empty());
  Sheet chest(24, int(fitting.size()), 2);
  int i = 0;
  for (const std::string& outfit : fitting)
    for (ChestLayerTemplate templ : {ChestLayerTemplate::jerkin, ChestLayerTemplate::cuirass, ChestLayerTemplate::plate})
      for (int tier = 0; tier < 8; ++tier)
        chest.at(i++, [&](Canvas& c) {
          const auto sheets =
              LayeredCharacterSheets::_loadOutfit(CharacterPieceCatalog::appearanceFor(outfit), ChestLayerLook{templ, tier});
          if (sheets) sheets->paint(c, {32, 64}, 0);
          else paintPlaceholderFigure(c, {32, 64});
        });
  write(chest, "chest_layers.png");
}

TEST_F(Pictures, WeaponsInBothHandsWingsAndGlows) {
  std::ifstream in(fs::path(VORTHUNE_TEST_FIXTURES) / ".." / ".." / "assets" / "import" / "held_weapon_holds.json");
  std::stringstream text;
  text << in.rdbuf();
  const auto holds = HeldWeaponHoldImport::parseDocument(boost::json::parse(text.str()));
  const Image weapons = ImageAssets::loadImage(std::string(assetgen::fixed::kWeaponSheets[3]));
  const auto look = coloured(CharacterPieceCatalog::appearanceFor("warrior"), 1);
  Sheet s(10, 4, 3);
  int family = 0;
  for (WeaponFamily f : {WeaponFamily::bareHanded, WeaponFamily::dagger, WeaponFamily::sword, WeaponFamily::sword2h,
                         WeaponFamily::axe, WeaponFamily::axe2h, WeaponFamily::club, WeaponFamily::staff,
                         WeaponFamily::wand, WeaponFamily::distance}) {
    const auto* pair = holds.find(std::string(weapon_family::name(f)));
    const HeldWeaponClassPose poses = pair ? *pair : HeldWeaponHoldImport::builtInDefault();
    const Image cell = weapons.crop({family * 16 % weapons.width(), (family * 2 % 20) * 16, 16, 16});
    for (int hand = 0; hand < 2; ++hand)
      s.at(hand * 10 + family, [&](Canvas& c) {
        HeldWeaponPainter::paintImage(c, f == WeaponFamily::wand ? std::optional(DamageElement::fire) : std::nullopt,
                                      1, hand ? poses.offHand : poses.mainHand, cell, 3);
        figure(c, look, std::nullopt, 3, 1);
      });
    ++family;
  }
  // Wings of every sheet behind the body.
  WingSprites::useCatalog([](int64_t id) -> std::optional<std::string> {
    if (id < 0 || id >= int64_t(std::size(assetgen::fixed::kWings))) return std::nullopt;
    return std::string(assetgen::fixed::kWings[id]);
  });
  for (int w = 0; w < 10; ++w)
    s.at(20 + w, [&](Canvas& c) {
      WingSprites::paint(c, w, {48, 96}, w, 270 * w);
      figure(c, look, std::nullopt, 3, w);
    });
  // Glows +1, +9, +16, +20: armour pieces, the body without armour, and a weapon.
  int g = 0;
  for (int64_t level : {1, 9, 16, 20}) {
    const std::string lv = "+" + std::to_string(level);
    const auto set = ArmorLayerSet::parse("legs=heavy:5" + lv + ",chest=heavy:5" + lv + ",boots=heavy:5" + lv +
                                          ",helmet=heavy:5" + lv);
    LayeredPaintOptions o;
    o.glowPhase = 2.2;
    o.bodyEnhanceLevel = level;
    const Image cell = weapons.crop({32, 64, 16, 16});
    s.at(30 + g, [&](Canvas& c) {
      figure(c, CharacterPieceCatalog::appearanceFor("knight_outfit"), set, 3, 0, o);
    });
    s.at(34 + g, [&](Canvas& c) {
      HeldWeaponPainter::paintImage(c, std::nullopt, 0, HeldWeaponHoldImport::builtInDefault().mainHand, cell, 3,
                                    level, 2.2);
      figure(c, CharacterPieceCatalog::appearanceFor("warrior"), std::nullopt, 3, 0, o);
    });
    ++g;
  }
  s.at(38, [](Canvas& c) { paintPlaceholderFigure(c, {48, 96}); });
  write(s, "weapons_wings_glows.png");
}

TEST_F(Pictures, TheEditorAt1280x720) {
  engine::testing::Tester t;
  auto look = coloured(CharacterPieceCatalog::appearanceFor("ragdoll"), 1).copyWith({.hairStyle = 2, .faceStyle = 1});
  look.bodyId = look.faceId = look.hairId = "knight_outfit";
  t.mount(engine::ui::make<engine::ui::Navigator>([look](engine::ui::BuildContext&) {
    return engine::ui::padding(engine::ui::EdgeInsets::all(40),
                               appearanceEditor(look, ArmorLayerSet::parse("legs=heavy:3,boots=light:2"),
                                                [](const CharacterPieceAppearance&) {}));
  }));
  t.pumpFor(engine::milliseconds(400));
  EXPECT_TRUE(t.exists(engine::testing::find::byKey("appearance-color-hair")));
  EXPECT_TRUE(t.exists(engine::testing::find::byKey("appearance-hair-style")));
  ASSERT_TRUE(t.screenshot((kOut / "editor.png").string()));
  t.tap(engine::testing::find::byKey("appearance-color-robe"));
  // The preview animates for ever: frames for a while, never settled.
  t.pumpFor(engine::milliseconds(600));
  ASSERT_TRUE(t.screenshot((kOut / "editor_colour_dialog.png").string()));
}

}  // namespace pictures_test
