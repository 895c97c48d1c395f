/*
 * Checks how item documents become the client's item view and the simulation's balance table,
 * which one ItemImport load fills together. The tests write JSON into in-memory assets, run the
 * load and compare the two sides, since they must agree on a row even where the client derives
 * more from it. Failures are kept in lastError and the log and do not reach the caller. The number
 * readers, the two row rules and the forge definitions are tested directly on parsed JSON. The
 * catalogue and the weapon sheet classifier are static, so the fixture resets both before and
 * after each test.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "sim/imports/fake_assets.h"
#include "imports/catalog_json.h"
#include "imports/forge_defs.h"
#include "imports/item_balance.h"
#include "components/catalogs/item_import.h"
#include "sim/items/gear_classes.h"

using namespace vorthune;
using vorthune::catalog_test::AssetScope;

namespace {

struct ItemsFixture : ::testing::Test {
  AssetScope scope;
  void SetUp() override {
    ItemImport::reset();
    WeaponSheetCatalog::install(nullptr);
  }
  // Removing the classifier here keeps one test's sheet rule from classifying the weapons of the
  // next.
  void TearDown() override {
    ItemImport::reset();
    WeaponSheetCatalog::install(nullptr);
  }
  // Writes the five assets the load uses, so a test names only those it cares about. The skin
  // order line mixes a number, a text and a fraction on purpose: it should read as 3 and 2, with
  // "x" skipped.
  void files(const std::string& items, const std::string& armour = R"({"items":[]})",
             const std::string& looks = R"({"looks":[]})") {
    auto& f = scope.assets->files;
    f[ItemImport::path] = items;
    f[ItemImport::armorPath] = armour;
    f[ItemImport::looksPath] = looks;
    f[ItemImport::skinOrderPath] = R"({"lines":{"a":[3,"x",2.9]}})";
    f[ItemImport::gearSpritesPath] = R"({"atlases":{}})";
  }
  // The load must be finished as soon as it returns, because nothing here waits for it. The task
  // counts as successful even when the catalogue was refused, so the result is taken from
  // isLoaded.
  bool load() {
    auto a = ItemImport::load();
    EXPECT_TRUE(a.isDone());
    EXPECT_FALSE(a.failed()) << "item failures are not passed on";
    return ItemImport::isLoaded();
  }
};

}  // namespace

// The three number rules side by side: lenient client fields, strict balance
// numbers, and integers-only fields.
TEST(CatalogNumbers, ThreeRulesKeepThreeAndThreePointZeroAndTextApart) {
  // Boost.JSON parses 3 as an integer and 3.0 as a double, and that difference is what lets the
  // strictest reader refuse "r" while the others take it.
  auto o = boost::json::parse(R"({"i":3,"r":3.0,"f":3.7,"t":"3","tf":"3.5","b":true,"n":null,"big":1e300})").as_object();
  // lenient
  EXPECT_EQ(catalog::lenientInt(o, "i", -1), 3);
  EXPECT_EQ(catalog::lenientInt(o, "r", -1), 3);
  EXPECT_EQ(catalog::lenientInt(o, "f", -1), 3);
  EXPECT_EQ(catalog::lenientInt(o, "t", -1), 3);
  // Text is accepted only when it spells an integer: "3.5" gives the fallback, although the number
  // 3.7 is truncated to 3.
  EXPECT_EQ(catalog::lenientInt(o, "tf", -1), -1);
  EXPECT_EQ(catalog::lenientInt(o, "b", -1), -1);
  EXPECT_EQ(catalog::lenientInt(o, "n", -1), -1);
  // A number too large for 64 bits is held at the largest value, not wrapped or undefined.
  EXPECT_EQ(catalog::lenientInt(o, "big", -1), INT64_MAX);
  EXPECT_DOUBLE_EQ(catalog::lenientReal(o, "tf", 0), 3.5);
  // The real reader is less forgiving than the integer one: a boolean throws here, where
  // lenientInt returned its fallback.
  EXPECT_THROW(catalog::lenientReal(o, "b", 0), CatalogFormatError);
  // any number, truncated
  EXPECT_EQ(catalog::numberInt(o, "i", -1), 3);
  EXPECT_EQ(catalog::numberInt(o, "r", -1), 3);
  EXPECT_EQ(catalog::numberInt(o, "f", -1), 3);
  // An explicit null counts as a missing key, so it gives the fallback and does not throw.
  EXPECT_EQ(catalog::numberInt(o, "n", -1), -1);
  EXPECT_THROW(catalog::numberInt(o, "t", -1), CatalogFormatError);
  // JSON integers only
  EXPECT_EQ(catalog::integer(o, "i", -1), 3);
  EXPECT_THROW(catalog::integer(o, "r", -1), CatalogFormatError);
  EXPECT_THROW(catalog::integer(o, "t", -1), CatalogFormatError);
}

// Whether text passes for a number depends on the field: range may be written "3", damage may not.
// A fractional damage is still a number and is truncated, 3.9 to 3.
TEST_F(ItemsFixture, TextRangeReadsButTextDamageFailsTheLoad) {
  files(R"({"items":[{"id":1,"name":"Spear","kind":"weapon","range":"3","damage":3.9}]})");
  ASSERT_TRUE(load());
  EXPECT_EQ(ItemImport::byId(1)->row.range, 3);
  EXPECT_EQ(ItemBalanceData::entryFor(1)->damage, 3);

  // Clears the first load's result, so the failure seen below belongs to the second document
  // alone.
  ItemImport::reset();
  files(R"({"items":[{"id":1,"name":"Spear","kind":"weapon","damage":"5"}]})");
  EXPECT_FALSE(load());
  EXPECT_NE(ItemImport::lastError().find("\"damage\" must be a number"), std::string::npos) << ItemImport::lastError();
  EXPECT_TRUE(scope.logHas("item catalogue load failed"));

  ItemImport::reset();
  files(R"({"items":[{"id":"7","name":"Spear"}]})");
  EXPECT_FALSE(load()) << "a text id is lenient for the client but not for the balance table";
}

// One reader, two rules: the client rule refuses what the balance table
// reads as a default, and both read the client's lenient keys alike.
TEST(ItemRowRules, ClientRuleAddsItsChecksToTheBalanceReading) {
  // clientFails speaks of the client rule only. The balance rule has to accept each of these rows.
  struct Case {
    const char* row;
    bool clientFails;
  };
  const Case cases[] = {
      {R"({"id":1})", true},                                        // no name
      {R"({"id":1,"name":"a","usesAmmo":"yes"})", true},            // flag of the wrong kind
      {R"({"id":1,"name":"a","opensAtBoss":1})", true},
      {R"({"id":1,"name":"a","heldRotation":[1]})", true},          // hold key of the wrong kind
      {R"({"id":1,"name":"a","kind":"ring","armorSubclass":2})", true},
      {R"({"id":1,"name":"a","range":"3","requiredLevel":4.5})", false},
  };
  for (const auto& c : cases) {
    auto row = boost::json::parse(c.row).as_object();
    ItemBalanceEntry e;
    // The entry is assigned inside the check so that its fields can be looked at afterwards,
    // whichever branch the case takes.
    EXPECT_NO_THROW(e = ItemBalanceEntry::fromJson(row, false)) << c.row;
    // Holds for the row with "yes" too: the balance rule reads a flag of the wrong kind as false.
    EXPECT_FALSE(e.usesAmmo) << c.row;
    if (c.clientFails) {
      EXPECT_THROW(ItemBalanceEntry::fromJson(row, false, catalog::RowReader::client), CatalogFormatError) << c.row;
    } else {
      auto client = ItemBalanceEntry::fromJson(row, false, catalog::RowReader::client);
      EXPECT_EQ(client.range, 3);
      // A fractional level is truncated, 4.5 to 4, without an error even under the client rule.
      EXPECT_EQ(client.requiredLevel, 4);
      EXPECT_EQ(e.range, 3);
    }
  }
  // A text number is refused by both rules where the balance table keeps the key.
  auto text = boost::json::parse(R"({"id":1,"name":"a","armor":"2"})").as_object();
  EXPECT_THROW(ItemBalanceEntry::fromJson(text, false), CatalogFormatError);
  EXPECT_THROW(ItemBalanceEntry::fromJson(text, false, catalog::RowReader::client), CatalogFormatError);
}

TEST_F(ItemsFixture, BadDocumentsFailWithoutCrashingAndRetryFromScratch) {
  // The documents go from a wrong top level, through wrong lists and rows, to a single wrong
  // field, and the last one is cut off in the middle so that the JSON parser itself fails. Each
  // has to end as a failed load with a message, not as an exception out of load.
  const char* bad[] = {
      R"("just text")",
      R"({"items":{"id":1}})",
      R"({"items":[3]})",
      R"({"items":[{"id":1}]})",                               // no name
      R"({"items":[{"id":1,"name":7}]})",                      // name of the wrong kind
      R"({"items":[{"id":1,"name":"a","usesAmmo":"yes"}]})",   // bool of the wrong kind
      R"({"items":[{"id":1,"name":"a","regenHpPercentPerTick":"lots"}]})",
      R"({"items":[{"id":1,"name":"a","heldRotation":[1]}]})",
      R"({"items":[{"id":1,"name":"a","forgeMaterial":{"band":"2"}}]})",
      R"({"items":[{"id":1,"name":"a")",
  };
  for (const char* doc : bad) {
    ItemImport::reset();
    files(doc);
    EXPECT_FALSE(load()) << doc;
    EXPECT_FALSE(ItemImport::lastError().empty()) << doc;
  }
  // A missing armour asset fails too, and the next load starts from scratch.
  ItemImport::reset();
  // Clears the read log, so the count at the end covers only the two loads that follow.
  scope.assets->reads.clear();
  files(R"({"items":[{"id":1,"name":"a"}]})");
  scope.assets->files.erase(ItemImport::armorPath);
  EXPECT_FALSE(load());
  EXPECT_NE(ItemImport::lastError().find("armor_items.json"), std::string::npos);
  scope.assets->files[ItemImport::armorPath] = R"({"items":[{"id":2,"name":"b","kind":"helmet"}]})";
  // There is no reset between the failed load and this one. A failed load must not count as done,
  // so the main item file is read a second time.
  EXPECT_TRUE(load());
  // Two items, not three: item 1 from the failed attempt is not left behind to be added twice.
  EXPECT_EQ(ItemImport::importedItems().size(), 2u);
  EXPECT_EQ(scope.assets->readsOf(ItemImport::path), 2);
}

TEST_F(ItemsFixture, WeaponSheetCellsFamiliesGroupsAndElements) {
  // One region of the sheet: everything in row 2 is a two-handed sword.
  WeaponSheetCatalog::install([](int64_t, int64_t row) -> std::optional<WeaponSheetClass> {
    if (row == 2) return WeaponSheetClass{WeaponFamily::sword2h, true};
    return std::nullopt;
  });
  files(R"({"items":[
    {"id":8725,"name":"Steel Blade","kind":"weapon"},
    {"id":9180,"name":"Odd Club","kind":"weapon"},
    {"id":8700,"name":"Stick","kind":"weapon","weaponSheetCol":5},
    {"id":8748,"name":"Royal Steel Greatsword","kind":"weapon"},
    {"id":8749,"name":"Short Greatsword","kind":"weapon","twoHanded":false},
    {"id":50,"name":"Heavy Battle Axe","kind":"weapon"},
    {"id":51,"name":"Cap","kind":"helmet","group":7},
    {"id":52,"name":"Potion","kind":"healing","group":7,"healHp":30,"healHpPercentOfMax":5,"healMana":10},
    {"id":53,"name":"Ring","kind":"ring","group":4,"attackElement":"physical"},
    {"id":54,"name":"Scroll","kind":"scroll","group":4,"attackElement":"fire"},
    {"id":55,"name":"Odd","kind":"Weapon"},
    {"id":56,"name":"Longbow","kind":"weapon","usesAmmo":true,"damage":10}
  ]})");
  ASSERT_TRUE(load());
  const ItemData* a = ItemImport::byId(8725);
  // The expected cells fit 24 ids to a sheet row, counted from 8700: 8725 is 25 further, which
  // gives row 1, column 1, and 8748 is 48 further, which gives row 2.
  EXPECT_EQ(a->resolvedWeaponSheetRow(), 1);
  EXPECT_EQ(a->resolvedWeaponSheetCol(), 1);
  EXPECT_TRUE(a->usesWeaponSheet());
  // Id 9180 is a weapon but lies outside the sheet, so it has no derived cell.
  EXPECT_FALSE(ItemImport::byId(9180)->usesWeaponSheet());
  EXPECT_EQ(ItemImport::byId(9180)->resolvedWeaponSheetRow(), std::nullopt);
  // The row still comes from the id, while the explicit column 5 replaces the derived column 0.
  EXPECT_EQ(ItemImport::byId(8700)->resolvedWeaponSheetRow(), 0);
  EXPECT_EQ(ItemImport::byId(8700)->resolvedWeaponSheetCol(), 5);

  // Row 2 classifies as a two-handed sword; the balance table keeps only the explicit flag.
  const ItemData* big = ItemImport::byId(8748);
  EXPECT_TRUE(big->twoHanded);
  EXPECT_EQ(big->weaponFamily, WeaponFamily::sword2h);
  EXPECT_FALSE(ItemBalanceData::twoHanded(8748));
  // An explicit false wins over the sheet cell.
  EXPECT_FALSE(ItemImport::byId(8749)->twoHanded);
  // The client view and the balance table hold the same row.
  EXPECT_EQ(ItemImport::byId(8748)->row.name, ItemBalanceData::entryFor(8748)->name);

  // Id 50 has no sheet cell and its row gives no family, so the name is what tells that this is a
  // two-handed axe.
  EXPECT_EQ(ItemImport::byId(50)->weaponFamily, WeaponFamily::axe2h);
  // A group is kept for gear such as the helmet and the ring, and dropped to 0 for the potion and
  // the scroll, although their rows set one.
  EXPECT_EQ(ItemImport::byId(51)->row.group, 7);
  EXPECT_EQ(ItemImport::byId(52)->row.group, 0);
  EXPECT_EQ(ItemBalanceData::entryFor(53)->group, 4);
  EXPECT_EQ(ItemBalanceData::entryFor(54)->group, 0);
  // "physical" reads as no attack element, unlike "fire" on the scroll.
  EXPECT_EQ(ItemImport::byId(53)->attackElement, std::nullopt);
  EXPECT_EQ(ItemImport::byId(54)->attackElement, DamageElement::fire);
  // Kinds are matched with their case, so "Weapon" falls back to generic. An id that is not in the
  // table gives no kind at all, which callers can tell apart from generic.
  EXPECT_EQ(ItemImport::byId(55)->row.kind, ItemKind::generic);
  EXPECT_EQ(ItemBalanceData::kindFor(55), ItemKind::generic);
  EXPECT_EQ(ItemBalanceData::kindFor(999), std::nullopt);
  EXPECT_EQ(ItemImport::gearVariantIndex(52), 0);
  // The flat and the percentage healing share one label, while mana gets its own.
  EXPECT_EQ(potionRestoreLabels(*ItemImport::byId(52)), (std::vector<std::string>{"+30 HP +5% max", "+10 mana"}));

  // Display texts.
  EXPECT_EQ(ItemDisplay::nameForId(8748, 3), "Greatsword +3");
  EXPECT_EQ(ItemDisplay::nameForId(8748, 0), "Greatsword");
  EXPECT_EQ(ItemDisplay::nameForId(52, 5), "Potion");
  EXPECT_EQ(ItemDisplay::nameForId(4242), "Item 4242");
  EXPECT_EQ(ItemDisplay::combatStatLabelForId(51), "Armor");
  // An id without an item falls back to the attack label.
  EXPECT_EQ(ItemDisplay::combatStatLabelForId(4242), "Atk");
  // The cap has no armor value, and the level must not turn 0 into something.
  for (int level : {0, 5, 20}) EXPECT_EQ(ItemDisplay::combatStatValueForId(51, nullptr, level), 0);
  // The row has no explicit flag: using ammo is enough to make the bow enhance-only, so its shown
  // damage grows with the level.
  EXPECT_TRUE(ItemImport::byId(56)->supportsEnhanceOnly());
  EXPECT_EQ(ItemDisplay::combatStatValueForId(56, nullptr, 0), 10);
  EXPECT_GT(ItemDisplay::combatStatValueForId(56, nullptr, 3), 10);
  // Group 0 means no group, so asking for it lists nothing, although several items hold that
  // value. The potion written with group 7 is likewise absent from group 7 below.
  EXPECT_TRUE(ItemBalanceData::idsInGroup(0).empty());
  EXPECT_EQ(ItemImport::idsInGroup(7), (std::vector<int64_t>{51}));
  EXPECT_EQ(ForgeSkinOrder::current().lines.at("a"), (std::vector<int64_t>{3, 2}));
}

// The shown weapon stat follows the rule the simulation deals damage by: the
// catalogue's explicit enhance-only flag counts as much as the derived one.
TEST_F(ItemsFixture, EnhanceOnlyViewAgreesWithTheSimulationRule) {
  files(R"({"items":[
    {"id":60,"name":"Flagged Sword","kind":"weapon","damage":10,"supportsEnhanceOnly":true},
    {"id":61,"name":"Plain Sword","kind":"weapon","damage":10},
    {"id":62,"name":"Ammo Bow","kind":"weapon","damage":10,"usesAmmo":true},
    {"id":63,"name":"Sling","kind":"weapon","damage":10,"weaponFamily":"distance"},
    {"id":64,"name":"Flagged Ring","kind":"ring","supportsEnhanceOnly":true}
  ]})");
  ASSERT_TRUE(load());
  struct Case {
    // Three ways lead to enhance-only: the explicit flag, which works on a ring as well, the use
    // of ammo, and the distance family. Only the plain sword has none of them.
    int64_t id;
    bool enhanceOnly;
  } cases[] = {{60, true}, {61, false}, {62, true}, {63, true}, {64, true}};
  for (const auto& c : cases) {
    const ItemData* d = ItemImport::byId(c.id);
    ASSERT_NE(d, nullptr) << c.id;
    EXPECT_EQ(d->supportsEnhanceOnly(), c.enhanceOnly) << c.id;
    // Compares the client's answer with the simulation's own derivation on the same row, so a
    // change to one side alone shows up here.
    EXPECT_EQ(d->supportsEnhanceOnly(), items::ItemBalanceDerivation::effectiveSupportsEnhanceOnly(d->row)) << c.id;
  }
  // A flagged weapon's shown stat grows with its level, as its dealt damage does.
  EXPECT_EQ(ItemDisplay::combatStatValueForId(60, nullptr, 3), weapon_upgrade::scaledStat(10, 3, 0));
  EXPECT_GT(ItemDisplay::combatStatValueForId(60, nullptr, 3), 10);
  // Without the enhance-only rule the shown damage stays at its base of 10, whatever level is
  // passed.
  EXPECT_EQ(ItemDisplay::combatStatValueForId(61, nullptr, 3), 10);
}

TEST_F(ItemsFixture, LooksAreUnusedAndDataRowsGetTheirRealBalance) {
  // Uses a different layout for each asset: rows under "data", a bare list, and rows under
  // "looks".
  files(R"({"data":[{"id":5,"name":"Sword","kind":"weapon","damage":12}]})",
        R"([{"id":6,"name":"Plate","kind":"armor","armor":9,"armorSubclass":"heavy","group":2}])",
        R"({"looks":[{"id":7,"name":"Look","kind":"armor"}]})");
  ASSERT_TRUE(load());
  // A look can be found by id on both sides but is marked unused. The balance entry also records
  // that it is a look.
  EXPECT_TRUE(ItemImport::byId(7)->row.unused);
  EXPECT_TRUE(ItemBalanceData::entryFor(7)->unused);
  EXPECT_TRUE(ItemBalanceData::entryFor(7)->isLook);
  // Rows under "data" and bare lists are the same items to the simulation.
  EXPECT_EQ(ItemBalanceData::entryFor(5)->damage, 12);
  EXPECT_EQ(ItemBalanceData::entryFor(6)->armor, 9);
  EXPECT_EQ(ItemBalanceData::entryFor(6)->armorSubclass, "heavy");
}

TEST(ForgeDefs, RecipesMaterialsAndSigils) {
  auto parse = [](const char* s) { return boost::json::parse(s); };
  // A definition with a value out of range or an unknown land comes back empty and does not throw.
  // A fractional band is truncated first, so 2.9 is accepted as 2.
  EXPECT_FALSE(ForgeMaterialDef::fromJson(parse(R"({"land":"kemet","band":5})")));
  auto m = ForgeMaterialDef::fromJson(parse(R"({"land":"kemet","band":2.9,"type":"essence"})"));
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->essence);
  EXPECT_EQ(m->land, ForgeLand::kemet);
  EXPECT_EQ(m->band, 2);
  EXPECT_FALSE(ForgeMaterialDef::fromJson(parse(R"({"land":"atlantis","band":2})")));

  EXPECT_FALSE(ForgeRecipeDef::fromJson(parse(R"({"type":"passive","group":0})")));
  auto r = ForgeRecipeDef::fromJson(parse(R"({"type":"base","group":3,"land":"kemet","legacy":1})"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->land, "kemet");
  // The number 1 is not a boolean, so legacy reads as false, while a rite of the wrong kind below
  // throws.
  EXPECT_FALSE(r->legacy);
  EXPECT_THROW(ForgeRecipeDef::fromJson(parse(R"({"type":"base","group":3,"rite":4})")), CatalogFormatError);

  // A sigil recipe is refused as a whole when an item is repeated, when it has no inputs or when a
  // count is 0.
  EXPECT_FALSE(SigilRecipeDef::fromJson(parse(R"({"inputs":[{"itemId":1,"count":1},{"itemId":1,"count":2}]})")));
  EXPECT_FALSE(SigilRecipeDef::fromJson(parse(R"({"inputs":[]})")));
  EXPECT_FALSE(SigilRecipeDef::fromJson(parse(R"({"inputs":[{"itemId":1,"count":0},{"itemId":2,"count":2}]})")));
  auto s = SigilRecipeDef::fromJson(parse(R"({"inputs":[{"itemId":9,"count":2},{"itemId":3,"count":1.5}]})"));
  ASSERT_TRUE(s);
  // Inputs keep the order of the document, 9 before 3, and the count 1.5 is truncated to 1.
  EXPECT_EQ(s->inputs, (std::vector<std::pair<int64_t, int64_t>>{{9, 2}, {3, 1}}));
  // The item id 0 in the first input does not end the reading early: the text id in the second
  // still throws.
  EXPECT_THROW(SigilRecipeDef::fromJson(parse(R"({"inputs":[{"itemId":0,"count":1},{"itemId":"2","count":1}]})")),
               CatalogFormatError);
}
