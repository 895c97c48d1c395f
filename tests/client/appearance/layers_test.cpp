// Armour and chest layers: the wire texts as remote clients read them, the
// layer tables, the per-frame composition and the dressing of sheets.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "appearance_fixture.h"
#include "components/game/appearance/armor_layer_sheets.h"
#include "imports/catalog_json.h"

namespace layers_test {

using namespace vorthune;
using appearance_fixture::imageOf;
using appearance_fixture::pixelAt;
using appearance_fixture::Px;

TEST(ArmorLayerText, OrderNeverChangesTheSet) {
  EXPECT_EQ(ArmorLayerSet::parse("legs=heavy:9+25").wireId(), "legs=heavy:7+20");
  const auto a = ArmorLayerSet::parse("chest.icon=3.12,chest=armor:2");
  const auto b = ArmorLayerSet::parse("chest=armor:2,chest.icon=3.12");
  EXPECT_EQ(a, b);
  ASSERT_TRUE(a[ArmorLayerSlot::chest]);
  EXPECT_EQ(a[ArmorLayerSlot::chest]->design, "3.12");
  EXPECT_TRUE(ArmorLayerSet::parse("chest.icon=3.12").isEmpty());
  EXPECT_EQ(ArmorLayerSet::parse("boots=light:1,legs=heavy:2"), ArmorLayerSet::parse("legs=heavy:2,boots=light:1"));
  EXPECT_EQ(ArmorLayerSet::parse("boots=light:1,legs=heavy:2").wireId(), "legs=heavy:2,boots=light:1");
  EXPECT_EQ(ChestLayerLook::parse("plate:2:1"), std::nullopt);
  EXPECT_EQ(ChestLayerLook::parse("mail:2"), std::nullopt);
}

TEST(ArmorLayerTableFile, ReadsItsFormatAndRefusesBadTables) {
  const auto t = ArmorLayerTable::fromJson(boost::json::parse(R"({"frameWidth":16.7,"frameHeight":32,
    "pieces":{"legs":{"heavy":{"item":1,"name":"x","layers":["a.png","b.png"]},"medium":{"junk":1}},
              "wings":{"light":7}},
    "designs":{"chest":{"3.12":{"items":[5],"name":"d","layers":["d.png"]}}}})")
                                           .as_object());
  EXPECT_EQ(t.frameWidth, 16);
  const ArmorLayerLook heavy{ArmorSubclass::heavy, 7, 0, std::nullopt};
  EXPECT_EQ(t.sheetAsset(ArmorLayerSlot::legs, heavy), "animations/layers/items/b.png");  // tier beyond the list
  EXPECT_EQ(t.sheetAsset(ArmorLayerSlot::boots, heavy), std::nullopt);
  const ArmorLayerLook designed{ArmorSubclass::light, 0, 0, std::string("3.12")};
  EXPECT_EQ(t.sheetAsset(ArmorLayerSlot::chest, designed), "animations/layers/items/d.png");
  const char* bad[] = {R"({"frameHeight":32,"pieces":{}})", R"({"frameWidth":16,"pieces":{}})",
                       R"({"frameWidth":16,"frameHeight":32,"pieces":{"legs":{"heavy":{"item":1,"layers":[]}}}})",
                       R"({"frameWidth":"16","frameHeight":32,"pieces":{}})",
                       R"({"frameWidth":16,"frameHeight":32,"pieces":{},"designs":[]})"};
  for (const char* doc : bad)
    EXPECT_THROW(ArmorLayerTable::fromJson(boost::json::parse(doc).as_object()), CatalogFormatError) << doc;
}

TEST(ChestLayerTableFile, PalettesAnchorsAndFit) {
  const auto t = ChestLayerTable::fromJson(boost::json::parse(R"({"frameWidth":16,"frameHeight":32,
    "templates":{"plate":{"sheet":"plate.png","palette":"p"},"cloak":{"sheet":"c.png","palette":"p"}},
    "palettes":{"p":[[[1,2,3],[4,5,6]],[[7,8,9],[10,11,12]]]},
    "anchors":{"warrior":[[1,-2],[0,0]]}})")
                                           .as_object());
  EXPECT_EQ(t.sheetAsset(ChestLayerTemplate::plate), "animations/layers/chest/plate.png");
  EXPECT_EQ(t.sheetAsset(ChestLayerTemplate::jerkin), std::nullopt);
  const auto pal = t.paletteFor({ChestLayerTemplate::plate, 7});
  ASSERT_TRUE(pal);
  EXPECT_EQ(pal->first, (std::vector<uint32_t>{0x010203, 0x040506}));
  EXPECT_EQ(pal->second, (std::vector<uint32_t>{0x070809, 0x0A0B0C}));  // the last tier
  EXPECT_TRUE(t.fits("warrior"));
  EXPECT_FALSE(t.fits("knight_outfit"));
  EXPECT_EQ(t.anchors.at("warrior")[0], std::make_pair(1, -2));
  EXPECT_THROW(ChestLayerTable::fromJson(boost::json::parse(R"({"frameWidth":16,"frameHeight":32,"templates":{},
    "palettes":{},"anchors":{"warrior":[["x",0]]}})").as_object()),
               CatalogFormatError);
}

// Two 4x4 frames side by side; every layer pixel carries its frame number.
TEST(ChestLayerCompose, AnchorsRepeatAndNothingSpills) {
  const int fw = 4, fh = 4, w = 9;  // the ninth column is no whole frame
  const auto layer = imageOf(w, fh, [](int x, int) { return Px{uint8_t(10 + x / 4), 0, 0, 255}; }).toRgba();
  const auto base = imageOf(w, fh, [](int, int) { return Px{0, 0, 200, 255}; }).toRgba();
  // One anchor for two frames: both move right by 2.
  const auto out = ChestLayerCompositor::compose({{2, 0}}, fw, fh, layer, base, w);
  EXPECT_EQ(pixelAt(out, w, 0, 0).b, 200);  // left of the moved layer: base
  EXPECT_EQ(pixelAt(out, w, 2, 0).r, 10);
  EXPECT_EQ(pixelAt(out, w, 3, 0).r, 10);
  EXPECT_EQ(pixelAt(out, w, 4, 0).b, 200);  // frame 0's pixels did not reach frame 1
  EXPECT_EQ(pixelAt(out, w, 6, 0).r, 11);
  EXPECT_EQ(pixelAt(out, w, 8, 0).b, 200);  // the partial column is never touched
}

TEST(ChestLayerCompose, ARedMaskKeepsOnlyOpaqueOutfitPixels) {
  const int w = 4, h = 2;
  const auto layer = imageOf(w, h, [](int, int) { return Px{9, 9, 9, 255}; }).toRgba();
  const auto base = imageOf(w, h, [](int x, int) { return x == 1 ? Px{} : Px{100, 100, 100, 255}; }).toRgba();
  const auto mask = imageOf(w, h, [](int x, int) { return x <= 1 ? Px{255, 0, 0, 255} : Px{255, 0, 1, 255}; }).toRgba();
  const auto out = ChestLayerCompositor::compose({}, w, h, layer, base, w, mask);
  EXPECT_EQ(pixelAt(out, w, 0, 0).r, 100);  // protected
  EXPECT_EQ(pixelAt(out, w, 1, 0).r, 9);    // transparent outfit: the layer paints
  EXPECT_EQ(pixelAt(out, w, 2, 0).r, 9);    // not pure red
  const std::vector<uint8_t> small(8, 255);
  EXPECT_EQ(pixelAt(ChestLayerCompositor::compose({}, w, h, layer, base, w, small), w, 0, 0).r, 9);
}

TEST(ChestLayerCompose, PaletteSwapKeepsAlphaAndUnknownColours) {
  // Raw bytes: a premultiplied image would not keep (1, 2, 3) at half alpha.
  const std::vector<uint8_t> px = {1, 2, 3, 128, 1, 2, 3, 0, 7, 7, 7, 255};
  const auto out = ChestLayerCompositor::paletteSwap(px, {0x010203, 0x010203}, {0xAAAAAA, 0x0B0C0D});
  EXPECT_EQ(pixelAt(out, 3, 0, 0).r, 0x0B);  // a repeated key maps as its last entry
  EXPECT_EQ(pixelAt(out, 3, 0, 0).a, 128);
  EXPECT_EQ(pixelAt(out, 3, 1, 0).r, pixelAt(px, 3, 1, 0).r);
  EXPECT_EQ(pixelAt(out, 3, 2, 0).r, 7);
}

TEST(ArmorPixelBounds, FramesFoldOntoOneCell) {
  const auto px = imageOf(32, 8, [](int x, int y) { return (x == 18 && y == 2) || (x == 5 && y == 6) ? Px{1, 1, 1, 9} : Px{}; });
  EXPECT_EQ(ArmorLayerSheets::pixelBounds(px.toRgba(), 16, 8, 32), (SheetRect{2, 2, 6, 7}));
  EXPECT_TRUE(ArmorLayerSheets::pixelBounds(std::vector<uint8_t>(32 * 8 * 4, 0), 16, 8, 32).empty());
}

using ArmorDress = appearance_fixture::TempBundle;

TEST_F(ArmorDress, SlotsDressInOrderAndAWrongSizeIsSkipped) {
  putText(ArmorLayerSheets::kTablePath, R"({"frameWidth":16,"frameHeight":32,"pieces":{
    "legs":{"heavy":{"item":1,"name":"l","layers":["legs.png"]}},
    "chest":{"heavy":{"item":1,"name":"c","layers":["chest.png"]}},
    "helmet":{"heavy":{"item":1,"name":"h","layers":["small.png"]}}}})");
  put("animations/layers/items/legs.png", imageOf(32, 32, [](int, int y) { return y >= 20 ? Px{1, 0, 0, 255} : Px{}; }));
  put("animations/layers/items/chest.png", imageOf(32, 32, [](int, int y) { return y >= 10 && y < 22 ? Px{2, 0, 0, 255} : Px{}; }));
  put("animations/layers/items/small.png", imageOf(16, 32, [](int, int) { return Px{3, 0, 0, 255}; }));
  const auto body = imageOf(32, 32, [](int, int) { return Px{50, 50, 50, 255}; });
  const auto set = ArmorLayerSet::parse("legs=heavy:0,chest=heavy:0+4,helmet=heavy:0");
  const ArmorDressing d = ArmorLayerSheets::dress(set, body);
  const auto px = d.body.toRgba();
  EXPECT_EQ(pixelAt(px, 32, 0, 21).r, 2);  // the chest lies over the trousers
  EXPECT_EQ(pixelAt(px, 32, 0, 25).r, 1);
  EXPECT_EQ(pixelAt(px, 32, 0, 2).r, 50);  // the helmet of the wrong size left nothing
  EXPECT_EQ(d.pieces.size(), 2u);
  EXPECT_EQ(d.bounds.at(ArmorLayerSlot::chest), (SheetRect{0, 10, 16, 22}));
  // An empty set or no table leaves the very body.
  EXPECT_TRUE(ArmorLayerSheets::dress(ArmorLayerSet{}, body).body.sameAs(body));
}

TEST_F(ArmorDress, ABrokenTableDressesNothing) {
  putText(ArmorLayerSheets::kTablePath, "{ not json");
  const auto body = imageOf(16, 32, [](int, int) { return Px{50, 50, 50, 255}; });
  EXPECT_EQ(ArmorLayerSheets::table(), nullptr);
  EXPECT_TRUE(ArmorLayerSheets::dress(ArmorLayerSet::parse("legs=heavy:1"), body).body.sameAs(body));
}

}  // namespace layers_test
