#pragma once
// A small item catalogue and a world with one player, shared by the build
// rule tests. Each test starts from the catalogue below and neutral ports.
#include <gtest/gtest.h>

#include <string>

#include "core/json.h"
#include "imports/item_balance.h"
#include "imports/item_catalog_load.h"
#include "build_quests_recorder.h"
#include "sim/character_build/build_authorities.h"
#include "sim/character_build/holy_forge_crucible.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/progression/character_progress.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune::build_test {

// One offered stack of the crucible: `count` units of a whole bag row, with
// an id of the bag's form.
inline ForgeIngredient forgeIngredient(int64_t row, int64_t classId, int64_t count = 1, int64_t level = 0) {
  ForgeIngredient i;
  i.inventoryIndex = row;
  i.itemClassId = classId;
  i.count = count;
  i.rowCount = count;
  i.enhanceLevel = level;
  i.itemInstanceId = "itm_" + std::string(31, '0') + char('a' + row % 6);
  return i;
}

// Ids: weapons 100.., armour 200.., accessories 300.., consumables 400..
inline constexpr const char* kCatalogue = R"({"items": [
  {"id": 100, "name": "Sword", "kind": "weapon", "damage": 40, "weaponFamily": "sword"},
  {"id": 101, "name": "Dagger", "kind": "weapon", "damage": 15, "weaponFamily": "dagger"},
  {"id": 102, "name": "Wand", "kind": "weapon", "damage": 30, "weaponFamily": "wand", "manaPerShot": 2},
  {"id": 103, "name": "Bow", "kind": "weapon", "damage": 20, "usesAmmo": true, "twoHanded": true},
  {"id": 104, "name": "Arrows", "kind": "ammo", "damage": 12},
  {"id": 105, "name": "Sheet Sword", "kind": "weapon", "damage": 40, "weaponFamily": "sword", "group": 3,
   "usesWeaponSheet": true},
  {"id": 106, "name": "Stick", "kind": "weapon", "damage": 0, "weaponFamily": "club", "usesWeaponSheet": true},
  {"id": 200, "name": "Chain Mail", "kind": "armor", "armor": 7, "armorSubclass": "armor"},
  {"id": 201, "name": "Robe", "kind": "armor", "armor": 7, "armorSubclass": "light", "unique": true},
  {"id": 202, "name": "Plate", "kind": "armor", "armor": 9, "armorSubclass": "heavy"},
  {"id": 203, "name": "Guard Mail", "kind": "armor", "armor": 7, "armorSubclass": "armor", "unique": true},
  {"id": 204, "name": "Iron Helm", "kind": "helmet", "armor": 4, "armorSubclass": "armor"},
  {"id": 205, "name": "Timed Boots", "kind": "boots", "armor": 1, "wearDurationSeconds": 600},
  {"id": 300, "name": "Might Ring", "kind": "ring", "damageBonus": 3, "expMultiplier": 2},
  {"id": 301, "name": "Lucky Ring", "kind": "ring", "damageBonus": 4, "expMultiplier": 3, "armor": 7,
   "unique": true},
  {"id": 302, "name": "Warding Ring", "kind": "ring", "elementResistancePercent": 40},
  {"id": 303, "name": "Life Necklace", "kind": "necklace", "group": 5, "unique": true},
  {"id": 400, "name": "Soul Gem", "kind": "generic", "enhancesWeapon": true, "stackSize": 100},
  {"id": 401, "name": "Blessed Gem", "kind": "generic", "enhancesWeapon": true, "blessedEnhance": true,
   "stackSize": 100},
  {"id": 402, "name": "Jewel of God", "kind": "generic", "enhancesWeapon": true, "godEnhance": true,
   "stackSize": 100},
  {"id": 403, "name": "Potion", "kind": "healing", "healHp": 50, "stackSize": 100},
  {"id": 404, "name": "Sword Pattern", "kind": "scroll", "forgeRecipe": {"type": "base", "group": 2}},
  {"id": 11460, "name": "Tome of Unlearning", "kind": "scroll", "stackSize": 100}
]})";

class BuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ItemCatalogLoad::reset();
    ItemBalanceData::ingestDecoded(*json::parse(kCatalogue));
    BuildForgePort::current() = {};
    BuildQuestPort::current() = {};
  }
  void TearDown() override {
    ItemCatalogLoad::reset();
    BuildForgePort::current() = {};
    BuildQuestPort::current() = {};
  }
  // The quest rules' answers a test gives, in force from its first one on.
  BuildQuestsRecorder quests;
  BuildQuestsRecorder::Answers& giveQuests() {
    BuildQuestPort::current().quests = &quests;
    return quests.give;
  }

  HeadlessActor& player(const std::string& id = "p", int64_t level = 1) {
    HeadlessActor a(id, 100, 32, 32);
    a.name = "Ann";
    a.experience = CharacterProgress::experienceForLevel(level);
    world.addActor(std::move(a));
    return *world.actorState(id);
  }
  static HeadlessInventoryEntry item(int64_t classId, int64_t count = 1, int64_t enhance = 0) {
    HeadlessInventoryEntry e;
    e.itemClassId = classId;
    e.count = count;
    e.enhanceLevel = enhance;
    return e;
  }

  HeadlessDungeonState world;
};

// Shared, so the events outlive a temporary list.
template <class E>
std::vector<std::shared_ptr<const E>> eventsOf(const SimEvents& events) {
  std::vector<std::shared_ptr<const E>> out;
  for (const auto& e : events) {
    if (auto p = eventAs<E>(e)) out.push_back(std::move(p));
  }
  return out;
}

}  // namespace vorthune::build_test
