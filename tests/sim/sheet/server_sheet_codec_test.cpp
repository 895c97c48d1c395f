/*
 * Loads stored character sheets into actors, saves them back and migrates old ones, checking which
 * values survive, which are worked out anew and which are refused. Loading turns JSON into a
 * HeadlessActor, and saving either builds a new sheet or merges the actor into the stored one. The
 * wand and crystal migrations change the sheet in place and return whether they did, so their
 * tests load an actor from that same sheet afterwards. The later tests need item data and run on a
 * small catalogue, which has to be filled before their fixture can adjust it.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <algorithm>
#include <functional>

#include "../items/item_catalogue_fixture.h"
#include "imports/item_balance.h"
#include "sim/items/item_row.h"
#include "sim/items/wand_infusion.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/combat_skills.h"
#include "sim/protocol/character_look_names.h"
#include "sim/sheet/server_sheet_codec.h"
#include "sim/world/headless_actor.h"

using namespace vorthune;

namespace sheet_codec_test {

boost::json::object parse(const char* text) { return boost::json::parse(text).as_object(); }

// With no keys at all every value comes from a default, and a name of blanks counts as no name.
// The start is tile 101, 107 on floor 101, at 16 world units a tile: 1616, 1712.
TEST(ServerSheetCodecTest, AnEmptySheetIsAFreshAdventurer) {
  HeadlessActor a = ServerSheetCodec::actorFromSheet("chr-1", "   ", boost::json::object{});
  EXPECT_EQ(a.name, "Adventurer");
  EXPECT_EQ(a.floorId, 101);
  EXPECT_EQ(a.worldX, 101 * 16);
  EXPECT_EQ(a.worldY, 107 * 16);
  EXPECT_EQ(a.gold, 0);
  EXPECT_EQ(CharacterProgress::levelFromExperience(a.experience), 1);
  EXPECT_EQ(a.hp, a.maxHp);
  EXPECT_EQ(a.mana, 50);
  // The hotbar has its ten slots even when nothing was stored for it.
  EXPECT_EQ(a.hotbarItemIds.size(), 10u);
  EXPECT_EQ(ServerSheetCodec::actorFromSheet("chr-1", " Mira ", boost::json::object{}).name, "Mira");
}

// A sheet holds whole tiles only. 12.9 loads as tile 12, or 192 units, and 207.5 units, which is
// 12.97 tiles, saves as 12 again, so the place within a tile is lost by a save.
TEST(ServerSheetCodecTest, TilesAreTruncatedBothWays) {
  HeadlessActor a = ServerSheetCodec::actorFromSheet("chr-1", "A", parse(R"({"gridX": 12.9, "gridY": 3})"));
  EXPECT_EQ(a.worldX, 192);
  a.worldX = 207.5;
  EXPECT_EQ(ServerSheetCodec::sheetFromActor(a).at("gridX").as_int64(), 12);
}

// The coin rows are worth 60001 together, which joins the stored 5. They must also leave the bag,
// or the next load would count them a second time.
TEST(ServerSheetCodecTest, CoinRowsBecomeGold) {
  const boost::json::object sheet = parse(R"({"gold": 5, "inventory": [
      {"itemClassId": 2159, "count": 3, "itemInstanceId": "a"},
      {"itemClassId": 2156, "count": 3, "itemInstanceId": "b"},
      {"itemClassId": 2150, "itemInstanceId": "c"}]})");
  HeadlessActor a = ServerSheetCodec::actorFromSheet("chr-1", "A", sheet);
  EXPECT_EQ(a.gold, 5 + 60000 + 1);
  for (const auto& row : a.inventory) EXPECT_FALSE(row.itemClassId >= 2148 && row.itemClassId <= 2159);
  // A huge count saturates instead of wrapping.
  HeadlessActor rich = ServerSheetCodec::actorFromSheet(
      "chr-1", "A", parse(R"({"gold": 9e18, "inventory": [{"itemClassId": 2159, "count": 1e300}]})"));
  EXPECT_EQ(rich.gold, std::numeric_limits<int64_t>::max());
}

// A reset is pending while the requested id differs from the applied one. Here r2 is not r1, so
// the stored points are dropped and the actor takes r2 as applied.
TEST(ServerSheetCodecTest, PendingAdminSkillResetWins) {
  const boost::json::object sheet =
      parse(R"({"skillResetRequest": "r2", "skillResetApplied": "r1", "skillPoints": {"x": 1}})");
  HeadlessActor a = ServerSheetCodec::actorFromSheet("chr-1", "A", sheet);
  EXPECT_TRUE(a.skillPoints.empty());
  EXPECT_EQ(a.skillResetApplied, "r2");
  // Saving over the same sheet makes both ids r2. Had the applied id not been written, each load
  // would wipe the skill points again.
  boost::json::object saved = sheet;
  ServerSheetCodec::mergeActorIntoSheet(saved, a);
  EXPECT_EQ(saved.at("skillResetApplied").as_string(), "r2");
  EXPECT_EQ(saved.at("skillResetRequest").as_string(), "r2");  // kept: not ours to write
  // The reset is applied now: the next load is no longer pending.
  EXPECT_EQ(ServerSheetCodec::actorFromSheet("chr-1", "A", saved).skillResetApplied, "r2");
}

// The maxima are worked out from level and gear, so the stored ones count for nothing, and the
// stored mana of 99999 is cut to the computed maximum. The admin mark is neither read from the
// sheet nor written to it.
TEST(ServerSheetCodecTest, DerivedAndPrivilegedValuesAreNeverTrusted) {
  boost::json::object sheet = parse(R"({"maxHitPoints": 99999, "maxMana": 5000, "mana": 99999, "admin": true})");
  HeadlessActor a = ServerSheetCodec::actorFromSheet("chr-1", "A", sheet);
  EXPECT_FALSE(a.admin);
  EXPECT_EQ(a.maxHp, CharacterProgress::maxHitPointsFor(1, std::nullopt, {}));
  EXPECT_EQ(a.mana, a.maxMana);
  // Works on the sheet itself, apart from loading: the load above left these keys where they were.
  ServerSheetCodec::normalizeSheet(sheet);
  EXPECT_FALSE(sheet.contains("maxHitPoints"));
  EXPECT_FALSE(sheet.contains("maxMana"));
  EXPECT_FALSE(ServerSheetCodec::sheetFromActor(a).contains("admin"));
}

// A wrong type under these keys stops the load with an exception, so a damaged sheet is not
// quietly replaced by defaults. The second group is read leniently: a hunterClassId of 9 passes,
// while a hunterRankId of 3 throws.
TEST(ServerSheetCodecTest, MistypedKeysAreTypeErrors) {
  for (const char* bad : {R"({"gold": "lots"})", R"({"floorId": [1]})", R"({"hunterRankId": 3})",
                          R"({"discoveredTeleportStoneIds": "all"})", R"({"gridX": true})"}) {
    EXPECT_THROW(ServerSheetCodec::actorFromSheet("chr-1", "A", parse(bad)), SheetTypeError) << bad;
  }
  // Keys read defensively fall back instead.
  EXPECT_NO_THROW(ServerSheetCodec::actorFromSheet(
      "chr-1", "A", parse(R"({"storyFlags": 4, "appearance": "x", "hotbarItemIds": {}, "hunterClassId": 9})")));
}

TEST(ServerSheetCodecTest, SaveAndLoadKeepWhatTheSheetHolds) {
  HeadlessActor a("chr-1", 101, 16 * 40, 16 * 41);
  a.gold = 1234;
  // The 3 points above the threshold of level 7 show that the exact experience is stored and not
  // just the level.
  a.experience = CharacterProgress::experienceForLevel(7) + 3;
  a.rebirths = 2;
  a.hunterRankId = "rank-2";
  a.storyFlags.setTrue("met_elder");
  a.storyFlags.setText("mark", "floor:3");
  // Added in reverse order on purpose, as the saved list is sorted. It also holds a stone the test
  // never added, whose name carries the floor and tile of the start position.
  a.discoveredTeleportStoneIds.add("stone_b");
  a.discoveredTeleportStoneIds.add("stone_a");
  a.forgeCodex = {5, 3};
  a.passiveCooldownReadyAt.set("p1", codec::WireTime{1700000000000000});
  // With a value of 3 before the save, full hit points after the load prove that they were not
  // carried over.
  a.hp = 3;  // hit points are not stored
  const boost::json::object sheet = ServerSheetCodec::sheetFromActor(a);
  EXPECT_EQ(boost::json::serialize(sheet.at("discoveredTeleportStoneIds")), R"(["stone_101_101_107","stone_a","stone_b"])");
  HeadlessActor b = ServerSheetCodec::actorFromSheet("chr-1", "B", sheet);
  EXPECT_EQ(b.gold, 1234);
  EXPECT_EQ(b.experience, a.experience);
  EXPECT_EQ(b.rebirths, 2);
  EXPECT_EQ(b.hunterRankId, "rank-2");
  EXPECT_EQ(b.floorId, 101);
  EXPECT_EQ(b.worldX, 16 * 40);
  EXPECT_TRUE(b.storyFlags.isTrue("met_elder"));
  EXPECT_EQ(*b.storyFlags.text("mark"), "floor:3");
  EXPECT_EQ(b.forgeCodex, (std::set<int64_t>{3, 5}));
  EXPECT_EQ(b.passiveCooldownReadyAt.size(), 1u);
  EXPECT_EQ(b.hp, b.maxHp);
}

// A merge treats three sorts of key differently. Those the actor knows nothing of, such as
// sheetRevision, stay. Those it owns but has no value for are removed, so an old death marker
// cannot come back. Others, like leaderboard, are written even if the stored sheet had none.
TEST(ServerSheetCodecTest, MergeKeepsForeignKeysAndDropsWhatTheActorLost) {
  boost::json::object stored = parse(R"({"accountId": "acc-1", "sheetRevision": 7, "name": "A",
      "deathMarker": {"floorId": 1, "tileX": 2, "tileY": 3, "expiresAtEpochMs": 4},
      "activityLastStartedAt": "2026-01-01T00:00:00Z", "hotbarManaPotionItemId": 5})");
  HeadlessActor a("chr-1", 101, 0, 0);
  ServerSheetCodec::mergeActorIntoSheet(stored, a);
  EXPECT_EQ(stored.at("accountId").as_string(), "acc-1");
  EXPECT_EQ(stored.at("sheetRevision").as_int64(), 7);
  EXPECT_FALSE(stored.contains("deathMarker"));
  EXPECT_FALSE(stored.contains("activityLastStartedAt"));
  EXPECT_FALSE(stored.contains("hotbarManaPotionItemId"));
  EXPECT_TRUE(stored.contains("leaderboard"));
}

// Five old points make one level, rounded down, and a level is worth 175000 here: 12 points give 2
// levels and 350000, while the 4 points of sword give no entry. Names without a present skill and
// values that are not numbers are dropped.
TEST(ServerSheetCodecTest, LegacyCombatSkillsTakeTheirPresentNames) {
  const boost::json::object old = parse(R"({"physicalDamage": 12, "energy": {"xp": 40}, "sword": 4, "axe": "x",
      "juggling": 50, "fire": 1e300})");
  // Returns a new object, unlike the wand and crystal migrations, which change the sheet they are
  // given.
  const boost::json::object migrated = ServerSheetCodec::migrateLegacyCombatSkills(old);
  EXPECT_EQ(boost::json::serialize(migrated), R"({"bareHanded":{"xp":350000},"lightning":{"xp":40},"fire":{"xp":)" +
                                           std::to_string(ElementProgression::totalXpForLevel((int64_t(1) << 30) / 5)) +
                                           "}}")
      << "12 points are two levels; 4 points no level; a huge number is clamped first";
  EXPECT_EQ(old.at("sword").as_int64(), 4) << "the input stays";
  // Loading runs the same conversion, so an old sheet needs no separate step before it.
  HeadlessActor a = ServerSheetCodec::actorFromSheet("chr-1", "A", parse(R"({"combatSkills": {"physicalDamage": 12}})"));
  EXPECT_EQ(a.combatSkills.xpOf(CombatSkill::bareHanded), 350000);
}

TEST(ServerSheetCodecTest, LegacyCombatSkillMapsUpgradeEntryByEntry) {
  auto migrate = [](const char* json) {
    return boost::json::serialize(ServerSheetCodec::migrateLegacyCombatSkills(parse(json)));
  };
  EXPECT_EQ(migrate(R"({"energy":4})"), "{}");
  // The smallest value that gives a level; the 4 above falls short and leaves no entry at all.
  EXPECT_EQ(migrate(R"({"energy":5})"), R"({"lightning":{"xp":175000}})");
  // 105 / 5 is 21 levels, and 21 * 175000 is 3675000.
  EXPECT_EQ(migrate(R"({"physicalDamage":105})"), R"({"bareHanded":{"xp":3675000}})");
  // An entry that already has the present form passes through with its experience untouched.
  EXPECT_EQ(migrate(R"({"sword2h":{"xp":10}})"), R"({"sword2h":{"xp":10}})");
  EXPECT_EQ(migrate(R"({"juggling":50,"sword":"lots"})"), "{}");
  EXPECT_EQ(migrate(R"({"energy":{"xp":7},"lightning":{"xp":9}})"), R"({"lightning":{"xp":9}})")
      << "a later entry of the same present name replaces an earlier one";
}

// Entries that are no time are skipped one by one: a word, a blank and a bare number. A missing
// value counts as an empty save.
TEST(PassiveCooldownSaveTest, DecodeSkipsJunkAndMergeKeepsTheLater) {
  EXPECT_TRUE(PassiveCooldownSave::decode(nullptr).empty());
  const boost::json::value junk = boost::json::parse(R"({"a": "soon", "b": "  ", "c": 5})");
  EXPECT_TRUE(PassiveCooldownSave::decode(&junk).empty());
  PassiveCooldownSave::ReadyTimes mine, theirs;
  mine.set("p", codec::WireTime{2000});
  theirs.set("p", codec::WireTime{1000});
  theirs.set("q", codec::WireTime{3000});
  // Changes its first argument. For p the own 2000 is later than 1000 and stays, and q is taken
  // over because only the other side has it, so a merge can lengthen a cooldown but not shorten
  // it.
  PassiveCooldownSave::mergeLater(mine, theirs);
  EXPECT_EQ(mine.find("p")->epochMicros, 2000);
  EXPECT_EQ(mine.find("q")->epochMicros, 3000);
  const boost::json::value back = PassiveCooldownSave::encode(mine);
  EXPECT_EQ(PassiveCooldownSave::decode(&back).size(), 2u);
}

// Sheets over a small catalogue: rings that raise experience, a wand that
// rolls its element and a sword with one crystal socket.
class SheetCatalogueTest : public items::test::ItemCatalogueTest {
 protected:
  // The base has to fill the catalogue first, because find() looks up rows that must already
  // exist. The edits change the shared rows, so every sheet loaded in these tests sees them.
  void SetUp() override {
    ItemCatalogueTest::SetUp();
    ItemBalanceData::byId().find(kRollingWand)->manaPerShot = 4;
    ItemBalanceData::byId().find(kGoldRing)->expMultiplier = 3;
    ItemBalanceData::byId().find(kCopperRing)->expMultiplier = 2;
  }
  static constexpr int64_t kRollingWand = 1002, kFireWand = 1008, kGoldRing = 1006, kCopperRing = 1007;
  static constexpr int64_t kSword = 8700;
};

// These values are worked out on load from name, flags and gear, whatever the sheet claims for
// them.
TEST_F(SheetCatalogueTest, LookClassRingsAndBackpackAreDerivedOnLoad) {
  // No stored look: the reserved name has its own, any other name the
  // default; the wardrobe then dresses a look that is no owned outfit in the
  // starter outfit, keeping its colours.
  EXPECT_EQ(appearanceForCharacterName(" ZIVUZ38 ").bodyId, "necromancer_epic");
  EXPECT_EQ(appearanceForCharacterName("zivuz"), CharacterPieceAppearance{});
  EXPECT_EQ(ServerSheetCodec::actorFromSheet("chr-1", "zivuz", boost::json::object{}).appearance.bodyId,
            "blue_swordsman_outfit");
  // The name is the reserved one here, yet the stored look is used in place of its own. Only the
  // outfit that is not owned is replaced; the hair colour of 255 stays.
  const HeadlessActor rogue = ServerSheetCodec::actorFromSheet(
      "chr-1", "zivuz38", parse(R"({"appearance": {"bodyId": "rogue", "colorFormat": "rgb24", "hairColor": 255}})"));
  EXPECT_EQ(rogue.appearance.bodyId, "blue_swordsman_outfit");
  EXPECT_EQ(rogue.appearance.hairColor, 255);
  EXPECT_EQ(ServerSheetCodec::actorFromSheet(
                "chr-1", "zivuz38",
                parse(R"({"appearance": {"bodyId": "archmage_outfit", "faceId": "archmage_outfit",
                          "hairId": "archmage_outfit"}})"))
                .appearance.bodyId,
            "archmage_outfit")
      << "a stored outfit the character owns wins";

  // The sheet sets three traps: an old class id, a stored multiplier of 50, and backpack flags
  // that skip tier 55.
  const boost::json::object sheet = parse(R"({"hunterClassId": "berserker", "expMultiplier": 50,
      "storyFlags": {"backpack.slots.35": true, "backpack.slots.45": true, "backpack.slots.65": true},
      "equipment": {"4": {"itemClassId": 1007, "itemInstanceId": "a"},
                    "5": {"itemClassId": 1006, "itemInstanceId": "b"}}})");
  HeadlessActor a = ServerSheetCodec::actorFromSheet("chr-1", "A", sheet);
  EXPECT_EQ(a.hunterClassId, "axeman") << "legacy class ids load as their class";
  // The rings give 2 and 3. The larger one counts alone, so the result is neither their sum of 5
  // nor their product of 6.
  EXPECT_EQ(a.expMultiplier, 3) << "the best ring, never the stored number";
  // 35 and 45 are there and 55 is missing, so the count ends at 45 and the flag for 65 has no
  // effect.
  EXPECT_EQ(a.inventorySize(), 45) << "backpacks count up to the first one missing";
  const boost::json::object saved = ServerSheetCodec::sheetFromActor(a);
  EXPECT_EQ(saved.at("inventorySize").as_int64(), 45);
  EXPECT_EQ(saved.at("expMultiplier").as_int64(), 3);
  // 25 is the size without any backpack flag.
  EXPECT_EQ(ServerSheetCodec::sheetFromActor(HeadlessActor("chr-2", 101, 0, 0)).at("inventorySize").as_int64(), 25);
  EXPECT_EQ(ServerSheetCodec::actorFromSheet("chr-1", "A", boost::json::object{}).expMultiplier, 1);
}

TEST_F(SheetCatalogueTest, WandsSavedWithoutTheirElementGetOneOnce) {
  // Wands of the rolling class lie both in the bag and in the gear, because the migration has to
  // reach both places. The other two rows are a wand of another class and a sword.
  boost::json::object sheet = parse(R"({"accountId": "acc-1", "sheetRevision": 4, "inventory": [
      {"itemClassId": 1002, "itemInstanceId": "w1"},
      {"itemClassId": 1008, "itemInstanceId": "w2"},
      {"itemClassId": 8700, "itemInstanceId": "s1"}],
      "equipment": {"3": {"itemClassId": 1002, "itemInstanceId": "w3"}}, "maxHitPoints": 99999})");
  // If loading rolled, an unsaved sheet could show another element each time. The roll belongs to
  // the migration, which writes its result into the sheet.
  ASSERT_FALSE(ServerSheetCodec::actorFromSheet("chr-1", "A", sheet).inventory.at(0).attackElement)
      << "reading a row never rolls";
  ASSERT_TRUE(ServerSheetCodec::migrateMissingWandInfusions(sheet, "chr-1", "A"));
  HeadlessActor after = ServerSheetCodec::actorFromSheet("chr-1", "A", sheet);
  ASSERT_TRUE(after.inventory.at(0).attackElement);
  // The element is drawn at random, so the test can only ask that it is one of the allowed ones.
  const auto& elements = items::SimWandInfusion::kElements;
  EXPECT_NE(std::find(elements.begin(), elements.end(), *after.inventory.at(0).attackElement), elements.end());
  ASSERT_TRUE(after.equipment.at(3).attackElement);
  EXPECT_FALSE(after.inventory.at(2).attackElement) << "a sword is no wand";
  EXPECT_EQ(sheet.at("accountId").as_string(), "acc-1");
  EXPECT_EQ(sheet.at("sheetRevision").as_int64(), 4);
  EXPECT_FALSE(sheet.contains("maxHitPoints")) << "a migrated sheet is normalised";

  // Kept for comparison: a second run must report no change and leave the element as first rolled,
  // or a wand could change with every login.
  const std::string element = *after.inventory.at(0).attackElement;
  EXPECT_FALSE(ServerSheetCodec::migrateMissingWandInfusions(sheet, "chr-1", "A")) << "nothing left to infuse";
  EXPECT_EQ(*ServerSheetCodec::actorFromSheet("chr-1", "A", sheet).inventory.at(0).attackElement, element);
}

// The sword has one socket and two crystals. The first, 9600, keeps the socket, and 9603 must move
// elsewhere and not vanish.
TEST_F(SheetCatalogueTest, CrystalsBeyondTheSocketsMoveOutAndAnUntouchedSheetStaysAsItWas) {
  boost::json::object sheet = parse(R"({"equipment": {"1": {"itemClassId": 8700, "itemInstanceId": "s1",
      "appliedShardClassIds": [9600, 9603]}}})");
  std::vector<HeadlessInventoryEntry> stash;
  // Stands in for storage beyond the bag and accepts whatever it is offered. It is declared as
  // std::function because the migration takes a pointer to that type, which the address of a bare
  // lambda would not convert to.
  const std::function<bool(const HeadlessInventoryEntry&)> room = [&](const HeadlessInventoryEntry& r) {
    stash.push_back(r);
    return true;
  };
  ASSERT_TRUE(ServerSheetCodec::migrateCrystalSlots(sheet, "chr-1", "A", &room));
  HeadlessActor a = ServerSheetCodec::actorFromSheet("chr-1", "A", sheet);
  EXPECT_EQ(a.equipment.at(1).appliedShardClassIds, std::vector<int64_t>{9600});
  ASSERT_EQ(a.inventory.size(), 1u);
  EXPECT_EQ(a.inventory[0].itemClassId, 9603) << "the bag had room, so the crystal is back in it";
  // The callback is a fallback only: the crystal went to the bag, so nothing may turn up here as
  // well, which would double the item.
  EXPECT_TRUE(stash.empty());

  // A copy for comparison. The second run finds nothing to move and must leave the sheet equal to
  // it.
  const boost::json::object settled = sheet;
  EXPECT_FALSE(ServerSheetCodec::migrateCrystalSlots(sheet, "chr-1", "A", &room));
  EXPECT_EQ(sheet, settled);

  boost::json::object bad = parse(R"({"gold": "lots"})");
  // An unreadable sheet throws and does not return false, so a caller cannot mistake it for one
  // that needs no migration. The null pointer means there is no storage beyond the bag.
  EXPECT_THROW(ServerSheetCodec::migrateCrystalSlots(bad, "chr-1", "A", nullptr), SheetTypeError);
  EXPECT_THROW(ServerSheetCodec::migrateMissingWandInfusions(bad, "chr-1", "A"), SheetTypeError);
}

}  // namespace sheet_codec_test
