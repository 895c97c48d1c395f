#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "sim/items/item_row.h"
#include "sim/progression/character_progress.h"
#include "sim/sheet/server_sheet_codec.h"
#include "sim/world/headless_actor.h"

using namespace vorthune;
namespace json = boost::json;

namespace sheet_codec_test {

json::object parse(const char* text) { return json::parse(text).as_object(); }

TEST(ServerSheetCodecTest, AnEmptySheetIsAFreshAdventurer) {
  HeadlessActor a = ServerSheetCodec::actorFromSheet("chr-1", "   ", json::object{});
  EXPECT_EQ(a.name, "Adventurer");
  EXPECT_EQ(a.floorId, 101);
  EXPECT_EQ(a.worldX, 101 * 16);
  EXPECT_EQ(a.worldY, 107 * 16);
  EXPECT_EQ(a.gold, 0);
  EXPECT_EQ(CharacterProgress::levelFromExperience(a.experience), 1);
  EXPECT_EQ(a.hp, a.maxHp);
  EXPECT_EQ(a.mana, 50);
  EXPECT_EQ(a.hotbarItemIds.size(), 10u);
  EXPECT_EQ(ServerSheetCodec::actorFromSheet("chr-1", " Mira ", json::object{}).name, "Mira");
}

TEST(ServerSheetCodecTest, TilesAreTruncatedBothWays) {
  HeadlessActor a = ServerSheetCodec::actorFromSheet("chr-1", "A", parse(R"({"gridX": 12.9, "gridY": 3})"));
  EXPECT_EQ(a.worldX, 192);
  a.worldX = 207.5;
  EXPECT_EQ(ServerSheetCodec::sheetFromActor(a).at("gridX").as_int64(), 12);
}

TEST(ServerSheetCodecTest, CoinRowsBecomeGold) {
  const json::object sheet = parse(R"({"gold": 5, "inventory": [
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

TEST(ServerSheetCodecTest, PendingAdminSkillResetWins) {
  const json::object sheet =
      parse(R"({"skillResetRequest": "r2", "skillResetApplied": "r1", "skillPoints": {"x": 1}})");
  HeadlessActor a = ServerSheetCodec::actorFromSheet("chr-1", "A", sheet);
  EXPECT_TRUE(a.skillPoints.empty());
  EXPECT_EQ(a.skillResetApplied, "r2");
  json::object saved = sheet;
  ServerSheetCodec::mergeActorIntoSheet(saved, a);
  EXPECT_EQ(saved.at("skillResetApplied").as_string(), "r2");
  EXPECT_EQ(saved.at("skillResetRequest").as_string(), "r2");  // kept: not ours to write
  // The reset is applied now: the next load is no longer pending.
  EXPECT_EQ(ServerSheetCodec::actorFromSheet("chr-1", "A", saved).skillResetApplied, "r2");
}

TEST(ServerSheetCodecTest, DerivedAndPrivilegedValuesAreNeverTrusted) {
  json::object sheet = parse(R"({"maxHitPoints": 99999, "maxMana": 5000, "mana": 99999, "admin": true})");
  HeadlessActor a = ServerSheetCodec::actorFromSheet("chr-1", "A", sheet);
  EXPECT_FALSE(a.admin);
  EXPECT_EQ(a.maxHp, CharacterProgress::maxHitPointsFor(1, std::nullopt, {}));
  EXPECT_EQ(a.mana, a.maxMana);
  ServerSheetCodec::normalizeSheet(sheet);
  EXPECT_FALSE(sheet.contains("maxHitPoints"));
  EXPECT_FALSE(sheet.contains("maxMana"));
  EXPECT_FALSE(ServerSheetCodec::sheetFromActor(a).contains("admin"));
}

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
  a.experience = CharacterProgress::experienceForLevel(7) + 3;
  a.rebirths = 2;
  a.hunterRankId = "rank-2";
  a.storyFlags.setTrue("met_elder");
  a.storyFlags.setText("mark", "floor:3");
  a.discoveredTeleportStoneIds.add("stone_b");
  a.discoveredTeleportStoneIds.add("stone_a");
  a.forgeCodex = {5, 3};
  a.passiveCooldownReadyAt.set("p1", codec::WireTime{1700000000000000});
  a.hp = 3;  // hit points are not stored
  const json::object sheet = ServerSheetCodec::sheetFromActor(a);
  EXPECT_EQ(json::serialize(sheet.at("discoveredTeleportStoneIds")), R"(["stone_101_101_107","stone_a","stone_b"])");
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

TEST(ServerSheetCodecTest, MergeKeepsForeignKeysAndDropsWhatTheActorLost) {
  json::object stored = parse(R"({"accountId": "acc-1", "sheetRevision": 7, "name": "A",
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

TEST(PassiveCooldownSaveTest, DecodeSkipsJunkAndMergeKeepsTheLater) {
  EXPECT_TRUE(PassiveCooldownSave::decode(nullptr).empty());
  const json::value junk = json::parse(R"({"a": "soon", "b": "  ", "c": 5})");
  EXPECT_TRUE(PassiveCooldownSave::decode(&junk).empty());
  PassiveCooldownSave::ReadyTimes mine, theirs;
  mine.set("p", codec::WireTime{2000});
  theirs.set("p", codec::WireTime{1000});
  theirs.set("q", codec::WireTime{3000});
  PassiveCooldownSave::mergeLater(mine, theirs);
  EXPECT_EQ(mine.find("p")->epochMicros, 2000);
  EXPECT_EQ(mine.find("q")->epochMicros, 3000);
  const json::value back = PassiveCooldownSave::encode(mine);
  EXPECT_EQ(PassiveCooldownSave::decode(&back).size(), 2u);
}

}  // namespace sheet_codec_test
