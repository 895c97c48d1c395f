// The worn gear in the hero's drawing: which armour layers, wings, weapons
// and enhance levels it takes from the equipment, and when that reloads the
// layered sheets.
#include <gtest/gtest.h>

#include "client/player/hero_rig.h"
#include "components/game/appearance/unique_gear_glow.h"
#include "components/game/appearance/worn_figure_gear.h"
#include "components/game/items/weapon.h"
#include "components/game/player/character_save_port.h"
#include "imports/item_balance.h"
#include "platform/gfx/canvas.h"

namespace vorthune {
namespace {

using hero_test::HeroRig;

// The balance rows sit in a table shared by the whole process, so they are reset before each test
// adds its own and again afterwards. Tests add further rows, such as unique pieces, before they
// build items of those classes.
class WornGearLook : public ::testing::Test {
 protected:
  void SetUp() override {
    ItemImport::reset();
    add(100, ItemKind::helmet, "heavy");
    add(200, ItemKind::armor, "heavy");
    add(300, ItemKind::ring, "");
    add(910, ItemKind::wings, "");
    add(905, ItemKind::wings, "");
    add(500, ItemKind::weapon, "");
    add(501, ItemKind::weapon, "");
  }
  void TearDown() override { ItemImport::reset(); }
  static void add(int64_t id, ItemKind kind, const char* sub, bool unique = false) {
    ItemBalanceEntry e;
    e.id = id;
    e.kind = kind;
    e.unique = unique;
    e.armorSubclass = std::string(sub);
    ItemBalanceData::byId().set(id, e);
  }
  // Makes a new item at each call, so changing one piece in place leaves the others alone. The
  // enhance level comes before the tier, while a wire id shows the tier first.
  static ItemPtr piece(int64_t classId, int64_t enhance = 0, int64_t tier = 0) {
    return std::make_shared<Item>(classId, false, engine::e2d::Vector2{}, SpriteBytes{}, enhance, tier);
  }
  static ItemPtr weapon(int64_t classId, int64_t enhance, std::optional<DamageElement> element, int64_t mana) {
    Weapon::Options o;
    o.enhanceLevel = enhance;
    o.attackElement = element;
    auto w = std::make_shared<Weapon>(classId, 5, false, engine::e2d::Vector2{}, SpriteBytes{}, o);
    // Set after construction, so the test's value stands whatever the constructor chose. The
    // figure shows an element only for a weapon that spends mana.
    w->manaPerShot = mana;
    return w;
  }
};

// Unique armour worn shows its aura, the count of unique items sets its
// strength, and a held unique weapon crackles; plain gear shows none of it.
TEST_F(WornGearLook, UniqueGearIsCountedAndMarked) {
  add(120, ItemKind::helmet, "heavy", true);
  add(320, ItemKind::ring, "", true);
  add(520, ItemKind::weapon, "", true);
  Equipment eq;
  eq.slots[size_t(EQ::leftRing)] = piece(320);
  eq.slots[size_t(EQ::rightHand)] = weapon(520, 0, std::nullopt, 0);
  eq.slots[size_t(EQ::leftHand)] = weapon(500, 0, std::nullopt, 0);
  // Two unique items are worn, the ring and the right-hand weapon. The left-hand weapon is plain,
  // so the flags in `held` also show that the right hand comes first.
  WornFigureGear g = WornFigureGear::of(eq);
  EXPECT_FALSE(g.uniqueArmorCarried) << "a unique ring is no unique armour";
  EXPECT_EQ(g.uniqueEquippedCount, 2);
  ASSERT_EQ(g.held.size(), 2u);
  EXPECT_TRUE(g.held[0].unique);
  EXPECT_FALSE(g.held[1].unique);
  eq.slots[size_t(EQ::helmet)] = piece(120);
  // `g` is a snapshot, so it has to be taken again after the helmet goes on. The count is now
  // ring, weapon and helmet.
  g = WornFigureGear::of(eq);
  EXPECT_TRUE(g.uniqueArmorCarried);
  EXPECT_EQ(g.uniqueEquippedCount, 3);
  const WornFigureGear plain = WornFigureGear::of(Equipment{});
  EXPECT_FALSE(plain.uniqueArmorCarried);
  EXPECT_EQ(plain.uniqueEquippedCount, 0);
}

// Unique armour carried in the bag shows the hero's aura, as worn unique
// armour does; a unique ring in the bag or plain armour worn does not.
TEST_F(WornGearLook, UniqueArmourInTheBagShowsTheAura) {
  add(120, ItemKind::helmet, "heavy", true);
  add(320, ItemKind::ring, "", true);
  HeroRig r;
  // Counts the calls for an aura and paints nothing, so the test needs no knowledge of how an aura
  // looks.
  struct CountedLooks final : UniqueGearPlainLooks {
    int auras = 0;
    void armorAura(engine::gfx::Canvas&, engine::gfx::Size, double) override { ++auras; }
    void weaponCrackle(engine::gfx::Canvas&, int64_t, const HeldWeaponPose&, double) override {}
  } looks;
  // Installs a pointer to a local object for code outside this test, so it must be taken out again
  // before `looks` goes out of scope.
  useUniqueGearPlainLooks(&looks);
  int& auras = looks.auras;
  auto image = engine::gfx::Image::create(32, 48);
  // Renders the underlay once and tells whether that one render asked for an aura; the total keeps
  // growing over the test.
  const auto drawn = [&] {
    const int before = auras;
    engine::gfx::Canvas canvas(image);
    r.hero->renderBodyUnderlay(canvas);
    return auras > before;
  };
  EXPECT_FALSE(drawn());
  r.hero->inventory.items.push_back(piece(320));
  r.hero->equipment.slots[size_t(EQ::helmet)] = piece(100);
  r.hero->onEquipmentChange();
  EXPECT_FALSE(drawn());
  // The bag is changed without `onEquipmentChange`, so the aura has to follow the bag's contents
  // at the time of drawing and not a state kept from the last equipment change.
  r.hero->inventory.items.push_back(piece(120));
  EXPECT_TRUE(drawn()) << "no equipment change is needed for the bag";
  EXPECT_EQ(r.hero->wornGear().uniqueEquippedCount, 0) << "carried is not worn";
  // Takes out the helmet just added. The unique ring is still in the bag and must not keep the
  // aura alive.
  r.hero->inventory.items.pop_back();
  EXPECT_FALSE(drawn());
  r.hero->equipment.slots[size_t(EQ::helmet)] = piece(120);
  r.hero->onEquipmentChange();
  EXPECT_TRUE(drawn());
  // Only EXPECT checks stand above, and these do not leave the test when they fail, so this line
  // is still reached and the pointer to `looks` is removed.
  useUniqueGearPlainLooks(nullptr);
  UniqueGearGlow::reset();
}

TEST_F(WornGearLook, EquipmentGivesLayersWingsHandsAndLevels) {
  Equipment eq;
  // Enhance 9 and tier 3, read back below as "heavy:3+9".
  eq.slots[size_t(EQ::helmet)] = piece(100, 9, 3);
  eq.slots[size_t(EQ::armor)] = piece(200, 16, 5);
  // Its level of 20 is above the chest's 16, so a ring wrongly counted would show up in
  // `bodyEnhanceLevel`.
  eq.slots[size_t(EQ::leftRing)] = piece(300, 20);  // not drawn
  eq.slots[size_t(EQ::wings)] = piece(910);
  // Has an element but spends no mana, in contrast to the left-hand weapon, which spends 2 and
  // keeps its ice.
  eq.slots[size_t(EQ::rightHand)] = weapon(500, 4, DamageElement::fire, 0);
  eq.slots[size_t(EQ::leftHand)] = weapon(501, 20, DamageElement::ice, 2);
  const WornFigureGear g = WornFigureGear::of(eq);
  ASSERT_TRUE(g.armor[ArmorLayerSlot::helmet]);
  EXPECT_EQ(g.armor[ArmorLayerSlot::helmet]->wireId(), "heavy:3+9");
  ASSERT_TRUE(g.armor[ArmorLayerSlot::chest]);
  EXPECT_EQ(g.armor[ArmorLayerSlot::chest]->wireId(), "heavy:5+16");
  EXPECT_FALSE(g.armor[ArmorLayerSlot::legs]);
  EXPECT_EQ(g.bodyEnhanceLevel, 16);
  EXPECT_EQ(g.headEnhanceLevel, 9);
  EXPECT_EQ(g.wingsClassId, 910);
  ASSERT_EQ(g.held.size(), 2u);
  EXPECT_EQ(g.held[0], (WornHeldWeapon{500, 4, std::nullopt, false}))
      << "the second weapon slot is held behind; a weapon spending no mana shows no element";
  EXPECT_EQ(g.held[1], (WornHeldWeapon{501, 20, DamageElement::ice, true}));
  ASSERT_TRUE(g.sheetArmor());

  // Wearing nothing gives a `sheetArmor()` that holds a value, and that value is an empty set.
  // Callers must keep this apart from an optional without a value.
  const WornFigureGear bare = WornFigureGear::of(Equipment{});
  ASSERT_TRUE(bare.sheetArmor()) << "a bare figure is drawn on its ragdoll too";
  EXPECT_TRUE(bare.sheetArmor()->isEmpty());
  EXPECT_TRUE(bare.held.empty());
  EXPECT_EQ(bare.wingsClassId, std::nullopt);
}

// A save's card figure wears the armour its hero wears once restored, its
// slots read by the same rules: today's numbers, an old save's numbers (its
// body armour sat under another one), no armour at all, and pieces the hero
// may not wear.
TEST_F(WornGearLook, ASavesFigureWearsWhatItsRestoredHeroWears) {
  // Light pieces: a classless hunter wears them.
  add(110, ItemKind::helmet, "light");
  add(210, ItemKind::armor, "light");
  ItemImport::ingestJsonString(R"({"items":[]})", false);  // the views take the rows above
  // Passes slot numbers and wearer checks on to the game's own Equipment and CharacterSavePort
  // functions, so the figure and the restored hero are judged by one set of rules. The hotbar
  // plays no part here, hence the fixed false.
  struct SlotRules final : RestoreRules {
    bool isLegacyDefaultHotbar(const std::vector<std::optional<int64_t>>&) const override { return false; }
    std::optional<int64_t> resolveSavedSlot(const std::string& key, int64_t schema) const override {
      return Equipment::resolveSavedSlot(key, schema);
    }
    std::vector<PlannedEquip> wornOnRestore(const std::vector<PlannedEquip>& planned,
                                            const std::optional<std::string>& hunterClassId) const override {
      return CharacterSavePort::wornOnRestore(planned, EquipWearer{hunterClassId});
    }
  } rules;
  // `worn` pairs a saved slot key with an item class. Body armour is under "2" in schema 1 and
  // under "4" in schema 0. `armoured` tells whether any piece is left on after the wearer check:
  // heavy helmet 100 with light armour 210 still leaves one, 100 with 200 leaves none.
  struct Case {
    int64_t schema;
    std::vector<std::pair<std::string, int64_t>> worn;
    bool armoured;
  } cases[] = {
      {1, {{"8", 110}, {"2", 210}}, true},
      {0, {{"4", 210}}, true},
      {1, {}, false},
      // Heavy pieces a classless hunter may not wear go to the bag.
      {1, {{"8", 100}, {"2", 210}}, true},
      {1, {{"8", 100}, {"2", 200}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.schema);
    CharacterSave save = CharacterSave::createNew("Boromir", {}, codec::WireTime{1734100000000000});
    save.world.equipmentSlotSchemaVersion = c.schema;
    for (const auto& [key, id] : c.worn) save.world.equipmentItemIds[key] = id;
    HeroRig r;
    // The restore is planned from a copy, so `savedFigure` below reads the save exactly as the
    // case built it.
    CharacterSave restored = save;
    RestoreContext context;
    context.rules = &rules;
    CharacterSavePort(*r.hero).restore(planRestore(restored, context));
    const SavedFigure figure = savedFigure(save, &rules);
    EXPECT_EQ(figure.look, r.hero->appearance);
    EXPECT_EQ(figure.armor.wireId(), r.hero->wornGear().armor.wireId());
    // Two empty sets would also compare equal above, so this makes sure that armour is really
    // there in the cases that expect it.
    EXPECT_EQ(!figure.armor.isEmpty(), c.armoured);
  }
}

TEST_F(WornGearLook, OnlyAChangedArmourSetReloadsTheSheets) {
  HeroRig r;
  // Keeps the optional as it was passed, so a request with no armour value and one with an empty
  // set can be told apart.
  std::vector<std::optional<ArmorLayerSet>> asked;
  auto sheets = std::make_shared<LayeredCharacterSheets>();
  // Stands in for the loading of sheets: notes the armour asked for and answers with an empty
  // sheet object. It is set after the rig is built, so loads made while building are not counted.
  r.world.on.loadSheets = [&](const CharacterPieceAppearance&, const std::optional<ArmorLayerSet>& armor) {
    asked.push_back(armor);
    return engine::Future<LayeredCharacterSheets::Ptr>::value(LayeredCharacterSheets::Ptr(sheets));
  };
  r.hero->equipment.slots[size_t(EQ::helmet)] = piece(100, 0, 2);
  r.hero->onEquipmentChange();
  ASSERT_EQ(asked.size(), 1u);
  ASSERT_TRUE(asked[0]);
  ASSERT_TRUE((*asked[0])[ArmorLayerSlot::helmet]);
  // Tier 2 at enhance level 0: the "+" part is left out.
  EXPECT_EQ((*asked[0])[ArmorLayerSlot::helmet]->wireId(), "heavy:2");

  // Both slots change before a single `onEquipmentChange`, and neither belongs to the armour set,
  // so the set compares equal to the one last loaded.
  r.hero->equipment.slots[size_t(EQ::leftRing)] = piece(300);
  r.hero->equipment.slots[size_t(EQ::wings)] = piece(905);
  r.hero->onEquipmentChange();
  EXPECT_EQ(asked.size(), 1u) << "a ring or wings change the drawing, not the sheets";
  EXPECT_EQ(r.hero->wornGear().wingsClassId, 905);

  // The slot still points to the same item, so a comparison of item pointers would miss this. The
  // change shows only in the layer's values, from "heavy:2" to "heavy:2+18".
  r.hero->equipment.slots[size_t(EQ::helmet)]->enhanceLevel = 18;  // items change in place
  r.hero->onEquipmentChange();
  ASSERT_EQ(asked.size(), 2u);
  ASSERT_TRUE(asked[1] && (*asked[1])[ArmorLayerSlot::helmet]);
  EXPECT_EQ((*asked[1])[ArmorLayerSlot::helmet]->wireId(), "heavy:2+18");

  // Emptying the slot is a change of the set too, so it asks for sheets a third time, with an
  // empty set and not with a missing one.
  r.hero->equipment.slots[size_t(EQ::helmet)] = nullptr;
  r.hero->onEquipmentChange();
  ASSERT_EQ(asked.size(), 3u);
  ASSERT_TRUE(asked[2]);
  EXPECT_TRUE(asked[2]->isEmpty()) << "taken off, the figure goes back to the bare ragdoll";
}

// The fixture gives 905 a balance row as wings and it still has no path, so a row alone is not
// enough. 12360 and 12375 are not among the fixture's rows and do have one.
TEST_F(WornGearLook, EachWingWearsTheSheetTheCatalogueNames) {
  EXPECT_EQ(wingsSheetPath(12360), "wings/duskbat_wings.png");
  EXPECT_EQ(wingsSheetPath(12375), "wings/vyreglass_wings.png");
  EXPECT_EQ(wingsSheetPath(100), std::nullopt) << "a helmet has no wings sheet";
  EXPECT_EQ(wingsSheetPath(905), std::nullopt) << "a wings class outside the catalogue";
}

}  // namespace
}  // namespace vorthune
