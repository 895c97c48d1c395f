// The gear a class is given at a stage: the best of each kind at the group
// or below, a class's weapon rule, uniques only where allowed, and what an
// equipped bot ends up wearing.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "../monsters/monster_fixture.h"
#include "imports/item_balance.h"
#include "sim/bots/balance_class_build.h"
#include "sim/bots/virtual_player_loadout.h"
#include "sim/items/gear_classes.h"

namespace vorthune {
namespace {

// Checks which gear a bot class is given, against a small catalogue made for the purpose. Setting
// up puts that catalogue in place of the process-wide one and tearing down puts the old one back,
// so the tests may erase entries freely. Selection is tested directly through pick, which builds a
// stage and asks for a class's choice, and then through equip, which puts the choice on an actor.
// The closing stage test needs neither the world nor the catalogue.
class BalanceClassBuildTest : public monster_test::MonsterWorld {
 protected:
  void SetUp() override {
    MonsterWorld::SetUp();
    // The copy must be taken before the next line empties the shared catalogue; otherwise the
    // tear-down would restore nothing and later tests in the process would miss their items.
    saved = ItemBalanceData::byId();
    ItemBalanceData::byId() = {};
    ItemBalanceData::ingestDecoded(boost::json::parse(R"({"items": [
      {"id": 101, "name": "Short Sword", "kind": "weapon", "group": 2, "damage": 10, "weaponFamily": "sword"},
      {"id": 102, "name": "Long Sword", "kind": "weapon", "group": 4, "damage": 20, "weaponFamily": "sword"},
      {"id": 103, "name": "Great Sword", "kind": "weapon", "group": 3, "damage": 25, "weaponFamily": "sword2h",
       "twoHanded": true},
      {"id": 104, "name": "Hand Axe", "kind": "weapon", "group": 5, "damage": 22, "weaponFamily": "axe"},
      {"id": 105, "name": "Crown Axe", "kind": "weapon", "group": 9, "damage": 90, "weaponFamily": "axe",
       "unique": true},
      {"id": 106, "name": "Fire Wand", "kind": "weapon", "group": 4, "damage": 15, "weaponFamily": "wand"},
      {"id": 107, "name": "Bow", "kind": "weapon", "group": 4, "damage": 18, "weaponFamily": "distance",
       "twoHanded": true, "usesAmmo": true},
      {"id": 108, "name": "Dirk", "kind": "weapon", "group": 3, "damage": 12, "weaponFamily": "dagger"},
      {"id": 109, "name": "Twin Dirk", "kind": "weapon", "group": 3, "damage": 12, "weaponFamily": "dagger"},
      {"id": 201, "name": "Plate", "kind": "armor", "group": 3, "armor": 30, "armorSubclass": "heavy"},
      {"id": 202, "name": "Old Plate", "kind": "armor", "group": 2, "armor": 40, "armorSubclass": "heavy"},
      {"id": 203, "name": "Robe", "kind": "armor", "group": 5, "armor": 5, "armorSubclass": "light"},
      {"id": 204, "name": "Leather", "kind": "armor", "group": 4, "armor": 12, "armorSubclass": "armor"},
      {"id": 301, "name": "Arrow", "kind": "ammo", "group": 1, "damage": 2}]})"));
  }
  void TearDown() override {
    ItemBalanceData::byId() = saved;
    MonsterWorld::TearDown();
  }
  static ClassBuildSelection pick(std::string_view cls, int64_t group, bool uniques = true) {
    // The level stays at 50 throughout, so the results differ only by class, group and the uniques
    // flag.
    return BalanceClassBuild::forClass(uniques, cls, VirtualPlayerLoadout::stageForLevel(50, group));
  }
  InsertionOrderedMap<int64_t, ItemBalanceEntry> saved;
};

using Ids = std::optional<int64_t>;

TEST_F(BalanceClassBuildTest, EachClassTakesWhatItsRulesAllow) {
  struct Case {
    const char* cls;
    int64_t group;
    bool uniques;
    Ids main, offHand, wand, armor, ammo;
    const char* family;
  };
  // The swordsman gets the two-handed 103 from group 3 although 102 is in group 4. The axeman gets
  // 105 only with uniques allowed, else 104. Plate 201 (group 3, armour 30) beats 202 (group 2,
  // armour 40). The family is the class's own: the swordsman reads "sword" even with a "sword2h"
  // weapon in hand.
  const Case cases[] = {
      // The higher group's armour wins even when a lower one is stronger.
      {"swordsman", 5, true, 103, {}, {}, 201, 301, "sword"},
      {"axeman", 9, true, 105, {}, {}, 201, 301, "axe"},
      {"axeman", 9, false, 104, {}, {}, 201, 301, "axe"},
      {"fireMage", 5, true, 106, {}, 106, 203, 301, "wand"},
      {"archer", 5, true, 107, {}, {}, 204, 301, "distance"},
      // The first of two equal daggers, in both hands.
      {"stalker", 5, true, 108, 108, {}, 204, 301, "dagger"},
      {"brawler", 5, true, {}, {}, {}, 201, 301, "unarmed"},
  };
  for (const Case& c : cases) {
    // Names the row in a failure, since all the rows share the same checks.
    SCOPED_TRACE(std::string(c.cls) + " group " + std::to_string(c.group));
    const ClassBuildSelection s = pick(c.cls, c.group, c.uniques);
    EXPECT_EQ(s.mainWeaponClassId, c.main);
    EXPECT_EQ(s.offHandClassId, c.offHand);
    EXPECT_EQ(s.wandClassId, c.wand);
    EXPECT_EQ(s.armorClassId, c.armor);
    EXPECT_EQ(s.ammoClassId, c.ammo);
    EXPECT_EQ(s.weaponFamilyName, c.family);
  }
  // The table shows only an empty main hand, which could also mean that nothing suited; this flag
  // tells that the brawler has no weapon by rule.
  EXPECT_TRUE(pick("brawler", 5).fightsBareHanded);
  EXPECT_EQ(pick("swordsman", 0).armorClassId, std::nullopt) << "group 0 finds nothing";
}

TEST_F(BalanceClassBuildTest, ASwordsmanWithoutTwoHandersTakesTheBestOneHandedSword) {
  // With the Great Sword gone the group limit decides: at group 5 the Long Sword (group 4) is
  // allowed, at group 3 it is not and the Short Sword (group 2) is left.
  ItemBalanceData::byId().erase(103);
  EXPECT_EQ(pick("swordsman", 5).mainWeaponClassId, Ids(102));
  EXPECT_EQ(pick("swordsman", 3).mainWeaponClassId, Ids(101));
}

TEST_F(BalanceClassBuildTest, AnEquippedBotWearsItsPickGradedByItsGroup) {
  openFloor(8, 8);
  HeadlessActor& a = player("bot", 3, 3);
  // Group 8 is given outright with level 400. The catalogue's best bow is only group 4, so the
  // enhancement of 20 follows the group asked for and not the item's own.
  VirtualPlayerLoadout::equip(a, w, "archer", 8, 400, std::nullopt, std::nullopt);
  const auto at = [&](items::EquipSlot s) { return a.equipment.at(int64_t(s)); };
  EXPECT_EQ(at(items::EquipSlot::leftHand).itemClassId, 107);
  EXPECT_EQ(at(items::EquipSlot::leftHand).enhanceLevel, 20) << "group 8 and above is enhanced";
  EXPECT_EQ(at(items::EquipSlot::armor).itemClassId, 204);
  // Ammunition is worn as one full stack in its own slot, and the bag stays empty.
  EXPECT_EQ(at(items::EquipSlot::ammo).count, VirtualPlayerLoadout::kAmmoStack);
  EXPECT_TRUE(a.inventory.empty());
  // A heavy armour group of its own for a swordsman, enhancement as given.
  HeadlessActor& b = player("bot2", 4, 4);
  BotGearOptions gear;
  // The weapon group is 5, which alone would choose Plate 201; the separate armour group of 2
  // brings the choice down to Old Plate 202.
  gear.armorEquipmentGroup = 2;
  gear.gearEnhanceLevel = 3;
  VirtualPlayerLoadout::equip(b, w, "swordsman", 5, 60, std::nullopt, std::nullopt, gear);
  EXPECT_EQ(b.equipment.at(int64_t(items::EquipSlot::armor)).itemClassId, 202);
  // The given 3 is used as it stands.
  EXPECT_EQ(b.equipment.at(int64_t(items::EquipSlot::leftHand)).enhanceLevel, 3);
  EXPECT_FALSE(b.equipment.count(int64_t(items::EquipSlot::ammo))) << "no bow, no quiver";
}

TEST(BalanceStageTest, ALevelFortyBotFightsOneHandedInTheThirdGroup) {
  // No group is passed, so it must come from the level.
  const BalanceStage s = VirtualPlayerLoadout::stageForLevel(40, std::nullopt);
  EXPECT_EQ(s.group, 3);
  EXPECT_EQ(s.label, "virtual-player");
  EXPECT_EQ(s.benchmark.weaponMode, BenchmarkWeaponMode::oneHand);
  EXPECT_DOUBLE_EQ(s.benchmark.combatUptimePercent, 85);
  EXPECT_EQ(s.benchmark.flatElementalResistance, 0);
  EXPECT_FALSE(s.benchmark.armorLight || s.benchmark.armorMedium || s.benchmark.armorHeavy);
}

}  // namespace
}  // namespace vorthune
