// Armour layer looks and chest looks from a player's equipment, and their
// wire texts.
#include <gtest/gtest.h>

#include "imports/item_balance.h"
#include "imports/item_catalog_load.h"
#include "sim/items/armor_looks.h"
#include "sim/items/gear_classes.h"

namespace vorthune::items {
namespace armor_looks_test_detail {

// The catalogue is reached through static calls, so each test empties it and adds its own rows
// before use, then empties it again so nothing leaks into later tests.
class ArmorLooks : public ::testing::Test {
 protected:
  void SetUp() override {
    ItemCatalogLoad::reset();
    // After the weight class come group, sheet row and sheet column, so 100 sits at row 1, column
    // 2, and 101 at row 1, column 4 of the same group.
    add(100, ItemKind::helmet, "heavy", 3, 1, 2);  // crafted helmet, its own art
    add(101, ItemKind::helmet, "heavy", 3, 1, 4);  // the art it borrows
    add(200, ItemKind::armor, "heavy", 0, 2, 1);
    add(201, ItemKind::armor, "light", 0, 0, 24);
    add(202, ItemKind::armor, "", 0, 0, 1);
    add(203, ItemKind::armor, "medium", 0, 0, 1);
    add(300, ItemKind::trousers, "armor", 0, 0, 8);
    add(400, ItemKind::boots, "light", 0, 1, 25);
  }
  void TearDown() override { ItemCatalogLoad::reset(); }

  // Writes straight into the shared map, without any loading step, so a test can also add a row
  // halfway through.
  static void add(int64_t id, ItemKind kind, const char* sub, int64_t group, int64_t row, int64_t col) {
    ItemBalanceEntry e;
    e.id = id;
    e.kind = kind;
    e.group = group;
    e.armorSheetRow = row;
    e.armorSheetCol = col;
    e.armorSubclass = std::string(sub);  // "" is an empty weight class text
    ItemBalanceData::byId().set(id, e);
  }
  static HeadlessInventoryEntry worn(int64_t classId, int64_t tier, int64_t enhance = 0) {
    HeadlessInventoryEntry e;
    e.itemClassId = classId;
    e.materialTier = tier;
    e.enhanceLevel = enhance;
    return e;
  }
};

TEST_F(ArmorLooks, EmptyEquipmentShowsNothing) {
  const EquipmentMap none;
  EXPECT_TRUE(ArmorLayerAuthority::forEquipment(none).isEmpty());
  EXPECT_EQ(ArmorLayerAuthority::forEquipment(none).wireId(), "");
  EXPECT_EQ(ChestLayerAuthority::forArmor(nullptr), std::nullopt);
}

TEST_F(ArmorLooks, EachLayerSlotReadsItsEquipmentSlot) {
  EquipmentMap eq;
  // Tier 9 is written as 7 and enhancement 25 as 20, the upper limits of the wire text. Icon cells
  // read column, then row: boots 400 at row 1, column 25 gives 25.1.
  eq[int64_t(EquipSlot::trousers)] = worn(300, 7, 20);
  eq[int64_t(EquipSlot::armor)] = worn(201, 3);
  eq[int64_t(EquipSlot::boots)] = worn(400, 9, 25);
  // Class 100 is a helmet, yet in a ring slot it leaves the helmet layer empty: the equipment slot
  // decides where a piece is looked up.
  eq[int64_t(EquipSlot::leftRing)] = worn(100, 1);  // not a layer slot
  const ArmorLayerSet set = ArmorLayerAuthority::forEquipment(eq);
  EXPECT_EQ(set.wireId(), "legs=armor:7+20,chest=light:3,boots=light:7+20,legs.icon=8.0,chest.icon=24.0,boots.icon=25.1");
  EXPECT_FALSE(set[ArmorLayerSlot::helmet]);
  EXPECT_EQ(ArmorLayerSet::parse(set.wireId()), set);
}

TEST_F(ArmorLooks, ACraftedPieceDrawsItsArtButKeepsItsOwnKindAndWeightClass) {
  EquipmentMap eq;
  HeadlessInventoryEntry helmet = worn(100, 2);
  helmet.craft = CraftedItemData{};
  // Only the art comes from 101. The sprite column is therefore 4 and not the 2 of class 100, and
  // row 1 becomes 13 at tier 2, while the design text keeps the unshifted 4.1.
  helmet.craft->look = 101;
  eq[int64_t(EquipSlot::helmet)] = helmet;
  const auto d = ArmorLayerAuthority::describe(eq, ArmorLayerSlot::helmet);
  ASSERT_TRUE(d && d->sprite);
  EXPECT_EQ(d->sprite->cell, (GearCell{4, 13}));  // the art's column, row 1 moved into tier 2's band
  EXPECT_EQ(d->kind, ItemKind::helmet);
  EXPECT_EQ(d->subclass, ArmorSubclass::heavy);
  EXPECT_EQ(ArmorLayerAuthority::forEquipment(eq)[ArmorLayerSlot::helmet]->design, "4.1");

  // A piece whose kind is not the slot's shows nothing there.
  eq[int64_t(EquipSlot::helmet)] = worn(200, 2);
  EXPECT_TRUE(ArmorLayerAuthority::forEquipment(eq).isEmpty());
}

TEST_F(ArmorLooks, ChestLooksByWeightClassAndClampedTier) {
  struct Case {
    int64_t classId, tier;
    std::optional<std::string> wire;
  };
  // The weight class picks the template, heavy giving plate and light giving jerkin. Tier 9 is
  // held at 7, and a row that gives no look compares as nullopt.
  const Case cases[] = {
      {200, 9, "plate:7"}, {201, 3, "jerkin:3"}, {202, 3, std::nullopt},  // empty weight class
      {203, 3, std::nullopt},                                                // unknown word
      {300, 3, std::nullopt},                                                // not body armour
      {999, 3, std::nullopt},                                                // unknown class
  };
  for (const Case& c : cases) {
    const HeadlessInventoryEntry row = worn(c.classId, c.tier);
    const auto look = ChestLayerAuthority::forArmor(&row);
    EXPECT_EQ(look ? std::optional<std::string>(look->wireId()) : std::nullopt, c.wire) << c.classId;
  }
  // The lower end is held as well: tier -2 becomes 0.
  EXPECT_EQ(OutfitLayerRules::chestFor(ItemKind::armor, ArmorSubclass::armor, -2)->wireId(), "cuirass:0");
  // Without a weight class the layer set leaves the slot empty too.
  EquipmentMap eq;
  eq[int64_t(EquipSlot::armor)] = worn(202, 1);
  EXPECT_TRUE(ArmorLayerAuthority::forEquipment(eq).isEmpty());
  eq[int64_t(EquipSlot::armor)] = worn(203, 1);
  EXPECT_TRUE(ArmorLayerAuthority::forEquipment(eq).isEmpty());
}

TEST_F(ArmorLooks, VariantsFollowTheCatalogueSize) {
  // Three cells are listed for heavy helmets of group 3. A variant is the position of an id among
  // the matching catalogue ids in ascending order, and it selects the cell.
  GearSpriteTable::current() = GearSpriteTable::fromJsonString(
      R"({"atlases": {"helmet": {"heavy": {"3": ["0:1", "0:2", "0:3"]}}}})");
  EXPECT_EQ(ArmorLayerAuthority::variantOf(100), 0);
  EXPECT_EQ(ArmorLayerAuthority::variantOf(101), 1);
  add(50, ItemKind::helmet, "heavy", 3, 0, 0);  // a new, lower id shifts the others
  EXPECT_EQ(ArmorLayerAuthority::variantOf(50), 0);
  EXPECT_EQ(ArmorLayerAuthority::variantOf(101), 2);
  EquipmentMap eq;
  // With 50 added, 101 has variant 2 and takes the third cell, "0:3". The text gives row before
  // column, whereas GearCell takes the column first, hence {3, 0}.
  eq[int64_t(EquipSlot::helmet)] = worn(101, 0);
  EXPECT_EQ(ArmorLayerAuthority::describe(eq, ArmorLayerSlot::helmet)->sprite->cell, (GearCell{3, 0}));
}

TEST(ArmorLayerWire, ParsingSkipsBadEntriesAndNormalises) {
  struct Case {
    const char* text;
    const char* normal;
  };
  // A bad entry is dropped alone and the good ones around it survive. Numbers above the limits are
  // lowered, +0 is left out, the later of two entries for a slot wins, and an icon stays only when
  // its slot has a layer, so boots.icon and helmet.icon vanish beside a lone chest.
  const Case cases[] = {
      {"", ""},
      {"legs=heavy:7+20,chest=light:3,chest.icon=3.12", "legs=heavy:7+20,chest=light:3,chest.icon=3.12"},
      {"chest=heavy:12+99", "chest=heavy:7+20"},
      {"chest=heavy:2+0", "chest=heavy:2"},
      {"chest=plate:2,legs=medium:1,legs:heavy:1,wings=light:1", ""},
      {"chest=light:1:2,boots=light:x", ""},
      {"boots.icon=1.2,chest=light:1,chest.icon=123.1,helmet.icon=1.1", "chest=light:1"},
      {"helmet=armor:1,helmet=heavy:4", "helmet=heavy:4"},
  };
  for (const Case& c : cases) EXPECT_EQ(ArmorLayerSet::parse(c.text).wireId(), c.normal) << c.text;
  // A high tier is lowered to 7, but an unknown template or a missing tier gives no look at all.
  EXPECT_EQ(ChestLayerLook::parse("plate:9"), (ChestLayerLook{ChestLayerTemplate::plate, 7}));
  EXPECT_EQ(ChestLayerLook::parse("robe:1"), std::nullopt);
  EXPECT_EQ(ChestLayerLook::parse("plate"), std::nullopt);
}

TEST(ArmorSubclassRules, AClassIdMayWearItsWeightClasses) {
  EXPECT_TRUE(ArmorSubclassRules::canWear("swordsman", ArmorSubclass::heavy));
  EXPECT_FALSE(ArmorSubclassRules::canWear("fireMage", ArmorSubclass::heavy));
  // A missing class id does not block light armour.
  EXPECT_TRUE(ArmorSubclassRules::canWear(std::nullopt, ArmorSubclass::light));
}

}  // namespace armor_looks_test_detail
}  // namespace vorthune::items
