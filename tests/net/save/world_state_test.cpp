// The world state's save form: what a brand-new character holds, what every
// older or mistyped save decodes to, and that a written state reads back.
#include <gtest/gtest.h>

#include <cstdint>

#include <boost/json.hpp>

#include "save/character_save.h"
#include "save/character_world_state.h"

using namespace vorthune;

namespace world_state_test {

// Bad JSON text, or a root that is no object, throws Boost's own error here and not
// WorldStateTypeError. A typing slip in a test's text therefore can't pass as the refusal that
// test expects.
CharacterWorldState decode(std::string_view json) {
  return CharacterWorldState::fromJson(boost::json::parse(json).as_object());
}

// Indexes 12 and -1 must give the same gear as index 0, so an index outside the weapon list falls
// back to the bow set and does not fail. Index 1 puts one item id into two slots, so ids need not
// be unique across slots.
TEST(WorldStateFresh, StartingWeaponsFillTheirSlots) {
  struct Case {
    int64_t index;
    std::vector<std::pair<std::string, int64_t>> items;
    // nullopt means slot "1" must have no entry at all in equipmentAttackElements, which is not
    // the same as an entry with some neutral value.
    std::optional<std::string> element;
    bool arrows;
  };
  const Case cases[] = {
      {0, {{"1", 435}, {"6", 436}}, std::nullopt, true},
      {12, {{"1", 435}, {"6", 436}}, std::nullopt, true},
      {-1, {{"1", 435}, {"6", 436}}, std::nullopt, true},
      {1, {{"1", 8712}, {"3", 8712}}, std::nullopt, false},
      {3, {{"1", 8776}}, std::nullopt, false},
      {9, {{"1", 8715}}, "lightning", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    auto s = CharacterWorldState::fresh({.startingWeaponIndex = c.index});
    // The loop below looks only at the expected slots, so this size check is what catches an extra
    // one.
    ASSERT_EQ(s.equipmentItemIds.size(), c.items.size());
    for (const auto& [slot, id] : c.items) EXPECT_EQ(s.equipmentItemIds.at(slot), id);
    if (c.arrows) {
      ASSERT_TRUE(s.equipmentCounts.find("6"));
      EXPECT_EQ(s.equipmentCounts.at("6"), 200);
    } else {
      EXPECT_TRUE(s.equipmentCounts.empty());
    }
    // find gives a null pointer for a missing slot. Turning it into an optional lets one
    // comparison cover both "no entry" and "this element".
    const std::string* e = s.equipmentAttackElements.find("1");
    EXPECT_EQ(e ? std::optional(*e) : std::nullopt, c.element);
  }
}

TEST(WorldStateFresh, RatesBelowOneBecomeOneAndDefaultsStayOutOfTheJson) {
  for (int64_t rate : {0, -3}) EXPECT_EQ(CharacterWorldState::fresh({.xpMultiplier = rate}).xpMultiplier, 1);
  EXPECT_EQ(CharacterWorldState::fresh({.xpMultiplier = 5}).xpMultiplier, 5);

  // Settings at their defaults are left out, but both layout versions are written even for a new
  // character. They have to be: a save without equipmentSlotSchemaVersion gets its version guessed
  // from its slot keys.
  auto json = CharacterWorldState::fresh().toJson();
  EXPECT_FALSE(json.contains("xpMultiplier"));
  EXPECT_FALSE(json.contains("dropRateMultiplier"));
  EXPECT_FALSE(json.contains("difficulty"));
  EXPECT_FALSE(json.contains("inventoryAppliedShardClassIds"));
  EXPECT_EQ(json.at("cityMapRev"), 2);
  EXPECT_EQ(json.at("equipmentSlotSchemaVersion"), 1);
  EXPECT_EQ(CharacterWorldState::fresh().level(), 1);

  auto hard = CharacterWorldState::fresh({.xpMultiplier = 3, .difficulty = GameDifficulty::hard}).toJson();
  EXPECT_EQ(hard.at("xpMultiplier"), 3);
  EXPECT_EQ(hard.at("difficulty"), "hard");
}

TEST(WorldStateJson, CrystalsAndSkinsAreWrittenInTheirCanonicalForm) {
  auto s = CharacterWorldState::fresh();
  // The rows come first because the crystal list runs parallel to the bag: index 1 exists only
  // once appendBagRow has grown it. The two rows without crystals must still be written as empty
  // lists, or 9600 would move to another row.
  for (int64_t id : {7001, 7002, 7003}) s.appendBagRow(id);
  s.inventoryAppliedShardClassIds[1] = {9600};
  // Set out of order on purpose, so that the sorted output proves toJson does the ordering.
  s.forgeSkins = {3, 1, 2};
  auto json = s.toJson();
  EXPECT_EQ(boost::json::serialize(json.at("inventoryAppliedShardClassIds")), "[[],[9600],[]]");
  EXPECT_EQ(boost::json::serialize(json.at("forgeSkins")), "[1,2,3]");
}

TEST(WorldStateDecode, EmptyObjectIsANewCharacterAtTheCityStart) {
  auto s = decode("{}");
  EXPECT_EQ(s.equipmentItemIds.at("1"), 435);
  EXPECT_EQ(s.equipmentItemIds.at("6"), 436);
  EXPECT_EQ(s.equipmentCounts.at("6"), 200);
  EXPECT_EQ(s.floorId, 100);
  EXPECT_EQ(s.gridX, 100);
  EXPECT_EQ(s.gridY, 102);
  EXPECT_EQ(s.cityMapRev, 2);
  // The gear is that of a fresh character, yet the version is 0 where fresh gives 1: an empty save
  // counts as one in the old slot numbering.
  EXPECT_EQ(s.equipmentSlotSchemaVersion, 0);
  EXPECT_EQ(s.experience, 0);
  EXPECT_EQ(s.storyChapter, 1);
  EXPECT_EQ(s.gold, 0);
  // Compared with the state's own maximum because decoding recomputes it; a fixed number here
  // would break whenever the formula changes.
  EXPECT_EQ(s.hitPoints, s.maxHitPoints);
  EXPECT_EQ(s.mana, s.maxMana);
  ASSERT_FALSE(s.hotbarItemIds.empty());
  EXPECT_EQ(s.hotbarItemIds[0], 9001);
}

// Moving from revision 1 takes 150 off both axes: 180,170 becomes 30,20. The map runs from 0 to
// 199, so 349 lands on 199 while 350 gives 200 and falls back to the start at 100,102. Revision 0
// takes both moves: 5 ends at 93, so the first one must add 238 (5 + 238 - 150). Whatever the
// path, the result is marked revision 2, which keeps a second read from moving it again.
TEST(WorldStateDecode, CityPositionsFollowTheLayoutRevisions) {
  struct Case {
    int64_t rev;
    int64_t x, y;
    int64_t floor, wantX, wantY;
  };
  const Case cases[] = {
      {0, 5, 5, 100, 93, 93},     // first the old small city's move, then the second layout's
      {1, 5, 5, 100, 100, 102},   // 5 - 150 is off the map: the city start
      {2, 5, 5, 100, 5, 5},       // current layout: as stored
      {1, 180, 170, 100, 30, 20},
      {1, 349, 150, 100, 199, 0},  // the far edges of the old layout still land on the map
      {1, 350, 150, 100, 100, 102},
      // A hostile save: the move would overflow; it goes to the city start.
      {1, INT64_MIN, INT64_MIN, 100, 100, 102},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rev);
    auto s = decode(R"({"floorId":100,"gridX":)" + std::to_string(c.x) + R"(,"gridY":)" + std::to_string(c.y) +
                    R"(,"cityMapRev":)" + std::to_string(c.rev) + "}");
    EXPECT_EQ(s.floorId, c.floor);
    EXPECT_EQ(s.gridX, c.wantX);
    EXPECT_EQ(s.gridY, c.wantY);
    EXPECT_EQ(s.cityMapRev, 2);
  }
}

// A stored maximum of 6000 makes the read discard the stored 10 and 3 and fill both bars. Without
// a stored maximum, hit points of exactly 1 also read as full, while 2 is kept as it stands. Mana
// below zero becomes 0.
TEST(WorldStateDecode, VitalsAreHeldToTheRecomputedMaxima) {
  auto oldScale = decode(R"({"maxHitPoints":6000,"hitPoints":10,"mana":3})");
  EXPECT_EQ(oldScale.hitPoints, oldScale.maxHitPoints);
  EXPECT_EQ(oldScale.mana, oldScale.maxMana);
  EXPECT_EQ(decode(R"({"hitPoints":1})").hitPoints, decode("{}").maxHitPoints);
  EXPECT_EQ(decode(R"({"hitPoints":2})").hitPoints, 2);
  EXPECT_EQ(decode(R"({"mana":-5})").mana, 0);
  // 1e300 fits no int64_t, and converting such a double directly is undefined in C++, so the limit
  // has to be applied before the conversion.
  auto over = decode(R"({"hitPoints":1e300,"mana":99999})");
  EXPECT_EQ(over.hitPoints, over.maxHitPoints);
  EXPECT_EQ(over.mana, over.maxMana);
}

// Item 2152 is the coin, worth 100 gold apiece: 5 + 3 * 100 = 305. Its row must leave every
// parallel list at the same index. If the crafted list kept its null, "B" would no longer sit
// beside item 200.
TEST(WorldStateDecode, CoinsLeaveTheBagAsGoldWithTheirForgeData) {
  auto s = decode(R"({"gold":5,
      "inventoryItemIds":[100,2152,200],"inventoryCounts":[1,3,4],
      "inventoryCrafted":[{"name":"A","passives":[],"look":1},null,{"name":"B","passives":[],"look":2}]})");
  EXPECT_EQ(s.gold, 305);
  EXPECT_EQ(s.inventoryItemIds, (std::vector<int64_t>{100, 200}));
  EXPECT_EQ(s.inventoryCounts, (std::vector<int64_t>{1, 4}));
  ASSERT_EQ(s.inventoryCrafted.size(), 2u);
  ASSERT_TRUE(s.inventoryCrafted[0] && s.inventoryCrafted[1]);
  EXPECT_EQ(s.inventoryCrafted[1]->at("name"), "B");
  // Every parallel list is as long as the bag.
  EXPECT_EQ(s.inventoryWearSeconds, (std::vector<int64_t>{-1, -1}));
  EXPECT_EQ(s.inventoryAttackElements.size(), 2u);
  EXPECT_EQ(s.inventoryAppliedShardClassIds.size(), 2u);
}

// Tiers are held to 0..7 and enhancement to 0..20. A list shorter than the bag is padded with 0,
// so [2,9] for three rows reads as 2, 7, 0; a null entry also becomes 0.
TEST(WorldStateDecode, TiersAndEnhancementAreClamped) {
  auto s = decode(R"({"inventoryItemIds":[1,2,3],"inventoryUpgradeLevels":[2,9],
      "inventoryEnhanceLevels":[25,-1,null]})");
  EXPECT_EQ(s.inventoryUpgradeLevels, (std::vector<int64_t>{2, 7, 0}));
  EXPECT_EQ(s.inventoryMaterialTiers, (std::vector<int64_t>{2, 7, 0}));  // absent: the upgrade levels
  EXPECT_EQ(s.inventoryEnhanceLevels, (std::vector<int64_t>{20, 0, 0}));
  // Tiers that are present win over the upgrade levels: 9 is cut to 7, and the 1 is not used.
  auto t = decode(R"({"inventoryItemIds":[1],"inventoryMaterialTiers":[9],"inventoryUpgradeLevels":[1]})");
  EXPECT_EQ(t.inventoryMaterialTiers, (std::vector<int64_t>{7}));
  // Worn gear follows the same rules by slot: with no tiers stored, the upgrade level 12 supplies
  // the tier and is cut to 7.
  auto e = decode(R"({"equipmentItemIds":{"1":5},"equipmentUpgradeLevels":{"1":12},"equipmentEnhanceLevels":{"1":25}})");
  EXPECT_EQ(e.equipmentMaterialTiers.at("1"), 7);
  EXPECT_EQ(e.equipmentEnhanceLevels.at("1"), 20);
}

// Without a version, a key "1" marks the new numbering, and keys "2" and "4" alone mark the old
// one. A version above the newest, such as 3, is held to 1.
TEST(WorldStateDecode, SlotSchemaVersion) {
  EXPECT_EQ(decode(R"({"equipmentItemIds":{"1":5}})").equipmentSlotSchemaVersion, 1);
  EXPECT_EQ(decode(R"({"equipmentItemIds":{"2":5,"4":6}})").equipmentSlotSchemaVersion, 0);
  EXPECT_EQ(decode(R"({"equipmentSlotSchemaVersion":3})").equipmentSlotSchemaVersion, 1);
  // A written 0 is the old numbering even with a key "1": only unversioned saves are guessed.
  EXPECT_EQ(decode(R"({"equipmentSlotSchemaVersion":0,"equipmentItemIds":{"1":5}})").equipmentSlotSchemaVersion, 0);
}

// Decoding "{}" yields version 0 together with gear in slot "1". If the 0 were not written out,
// the next read would see that key and guess version 1, so the second text would differ from the
// first.
TEST(WorldStateDecode, AnOldSaveReadsBackAsItWasWritten) {
  // An empty (old) save once came back in the new slot numbering on its second read.
  for (const char* text : {R"({})", R"({"equipmentItemIds":{"2":5,"4":6}})"}) {
    const std::string written = boost::json::serialize(decode(text).toJson());
    const auto again = CharacterWorldState::fromJson(boost::json::parse(written).as_object());
    EXPECT_EQ(boost::json::serialize(again.toJson()), written) << text;
  }
}

// A wrong container or a wrong scalar type refuses the save as a whole, so no half-read character
// comes out. How deep the check goes depends on the key: a number inside hotbarItemIds must be a
// number, but takenChestItems only has to be a list.
TEST(WorldStateDecode, WrongJsonTypesFailTheWholeRead) {
  const char* bad[] = {
      R"({"hotbarItemIds":5})",
      R"({"hotbarItemIds":["x"]})",
      R"({"inventoryItemIds":{}})",
      R"({"inventoryItemIds":["a"]})",
      R"({"inventoryItemIds":[1],"inventoryAttackElements":[7]})",
      R"({"gold":"many"})",
      R"({"floorId":true})",
      R"({"storyFlags":[]})",
      R"({"hunterClassId":3})",
      R"({"equipmentItemIds":{"1":1.5}})",
      R"({"equipmentAppliedShardClassIds":{"1":3}})",
      R"({"celebratedSpellUnlockIds":[null]})",
      R"({"discoveredTeleportStoneIds":"stone"})",
      R"({"maxMana":"x"})",
      R"({"takenChestItems":"chest_-1_108_97_0"})",
  };
  for (const char* json : bad) {
    SCOPED_TRACE(json);
    EXPECT_THROW(decode(json), WorldStateTypeError);
  }
  // null counts as an absent key, not as a wrong type, so the starting hotbar is used.
  EXPECT_EQ(decode(R"({"hotbarItemIds":null})").hotbarItemIds, CharacterWorldState::fresh().hotbarItemIds);
}

// Right types with unusable content never throw: unknown names fall back to a default or to
// nothing. Text lists come back sorted, and the chest list also drops the number and the repeated
// entry. The stone list instead turns 3 into "3".
TEST(WorldStateDecode, ForgivingAboutContent) {
  auto s = decode(R"({"xpMultiplier":0,"difficulty":"brutal","hunterClassId":"nobody",
      "discoveredTeleportStoneIds":["b",3,"a"],"arenaLastMatchAt":"soon","hotbarItemIds":[2152,null,7],
      "deathMarker":{"floorId":"x"},"takenChestItems":["chest_2_1_1_0",7,"chest_-1_1_1_0","chest_2_1_1_0"]})");
  EXPECT_EQ(s.xpMultiplier, 1);
  EXPECT_EQ(s.difficulty, GameDifficulty::normal);
  EXPECT_FALSE(s.hunterClassId);
  EXPECT_EQ(s.discoveredTeleportStoneIds, (std::vector<std::string>{"3", "a", "b"}));
  EXPECT_FALSE(s.arenaLastMatchAt);
  EXPECT_FALSE(s.deathMarker);
  EXPECT_EQ(s.takenChestItems, (std::vector<std::string>{"chest_-1_1_1_0", "chest_2_1_1_0"}));
  // A hotbar entry keeps its position: the coin id 2152 is emptied in place, so 7 stays in the
  // third slot.
  EXPECT_EQ(s.hotbarItemIds, (std::vector<std::optional<int64_t>>{std::nullopt, std::nullopt, 7}));
}

// The two sheet rows set the bag's length and ids, and the three 9s are ignored. Lists the rows
// say nothing about still apply by index, which is how "ice" reaches row 1. A row without a count
// holds one item.
TEST(WorldStateDecode, SheetRowsWinOverTheParallelLists) {
  auto s = decode(R"({"inventory":[{"itemClassId":300,"count":2},{"itemClassId":301}],
      "inventoryItemIds":[9,9,9],"inventoryAttackElements":["fire","ice"],
      "equipment":{"1":{"itemClassId":435}},"equipmentAttackElements":{"1":"death"}})");
  EXPECT_EQ(s.inventoryItemIds, (std::vector<int64_t>{300, 301}));
  EXPECT_EQ(s.inventoryCounts, (std::vector<int64_t>{2, 1}));
  EXPECT_EQ(s.inventoryWearSeconds, (std::vector<int64_t>{-1, -1}));
  EXPECT_EQ(s.inventoryAttackElements[1], "ice");
  EXPECT_EQ(s.equipmentItemIds.at("1"), 435);
  EXPECT_EQ(s.equipmentAttackElements.at("1"), "death");
}

// A world sheet names each bag row by its id (a trade or a sale offers
// the row by it): the ids stay with their rows when coins leave the bag,
// are written back, and a value that is no text is no id.
TEST(WorldStateDecode, TheWorldsRowIdsStayWithTheirRows) {
  auto s = decode(R"({"inventory":[{"itemClassId":8505,"count":3,"itemInstanceId":"itm_a"},
      {"itemClassId":2152,"count":2,"itemInstanceId":"itm_coin"},{"itemClassId":300}]})");
  EXPECT_EQ(s.inventoryItemIds, (std::vector<int64_t>{8505, 300}));
  EXPECT_EQ(s.inventoryInstanceIds, (std::vector<std::optional<std::string>>{"itm_a", std::nullopt}));
  auto back = CharacterWorldState::fromJson(s.toJson());
  EXPECT_EQ(back.inventoryInstanceIds, s.inventoryInstanceIds);
  auto odd = decode(R"({"inventoryItemIds":[300,301],"inventoryInstanceIds":[7,""]})");
  EXPECT_EQ(odd.inventoryInstanceIds, (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt}));
  // A save of no ids writes none.
  EXPECT_FALSE(odd.toJson().contains("inventoryInstanceIds"));
}

TEST(WorldStateJson, WrittenStateReadsBackTheSame) {
  // Only settings that differ from the defaults get written, so these are chosen to make their
  // keys appear and be read back.
  auto s = CharacterWorldState::fresh({.startingWeaponIndex = 7, .xpMultiplier = 2, .difficulty = GameDifficulty::easy});
  s.gridX = 40;
  s.gridY = 41;
  s.floorId = 100;
  s.gold = 77;
  s.appendBagRow(8505);
  s.inventoryCounts[0] = 12;
  s.inventoryMaterialTiers[0] = s.inventoryUpgradeLevels[0] = 3;
  s.storyFlags["met.guide"] = true;
  s.lastPlayerKillAt = codec::WireTime{1734100000123456};
  s.takenChestItems = {"chest_-1_108_97_0"};
  auto back = CharacterWorldState::fromJson(s.toJson());
  // Comparing the written texts covers every key toJson writes, without naming each one. A field
  // that toJson leaves out would not be noticed here.
  EXPECT_EQ(boost::json::serialize(back.toJson()), boost::json::serialize(s.toJson()));
}

}  // namespace world_state_test
