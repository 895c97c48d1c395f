// Saves to server sheets and back: what a co-op world may change, what stays
// the save's own, the new-character sheet and the starting residence.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "save/server_character_mapper.h"

using namespace vorthune;
namespace bj = boost::json;

namespace server_character_mapper_test {

// Later than the creation time in localHero, so a test can tell the time passed in from the one
// the save already had.
const codec::WireTime kNow{1'700'000'000'000'000};

// The save-local values differ from what the co-op test later writes into the returned sheet, such
// as 77 hit points against 1, so an overwrite would show.
CharacterSave localHero() {
  CharacterSave s = CharacterSave::createNew("Aragorn", {}, codec::WireTime{1'600'000'000'000'000});
  s.world.hitPoints = 77;
  s.world.playTimeSeconds = 4000;
  s.world.storyChapter = 3;
  s.world.xpMultiplier = 4;
  s.world.difficulty = GameDifficulty::hard;
  s.world.cityMapRev = 2;
  // Unlike the fields around it, gold belongs to the world's share: the co-op test expects 10 to
  // become 999.
  s.world.gold = 10;
  s.world.activeInstance = bj::object{{"instanceId", "i-1"}};
  s.world.takenChestItems = {"chest_-1_108_97_0"};
  s.world.soloMarket.goldBurned = 9;  // the solo Auction House's
  s.appearance.hairStyle = 3;
  return s;
}

TEST(ServerCharacterMapper, ServerSheetsBecomeSaves) {
  ServerCharacterSummary summary;
  summary.id = "srv-7";
  summary.name = "Bilbo";
  summary.createdAt = codec::WireTime{5};
  summary.sheet = bj::parse(R"({"gold":120,"inventory":[{"itemClassId":435,"count":1}],"experience":900})").as_object();
  const CharacterSave save = characterSaveFromServer(summary, kNow);
  EXPECT_EQ(save.id, "srv-7");
  EXPECT_EQ(save.lastPlayedAt, kNow);
  // Neither the summary nor its sheet names a sprite, so 45 is what a save gets without one.
  EXPECT_EQ(save.spriteId, 45);
  EXPECT_EQ(save.world.gold, 120);
  EXPECT_EQ(save.world.inventoryItemIds, std::vector<int64_t>{435});
  // Only the type of gold changes, from number to string, so the throw can come from nothing else
  // in the sheet.
  summary.sheet["gold"] = "lots";
  EXPECT_THROW(characterSaveFromServer(summary, kNow), std::exception) << "a malformed sheet fails the read";
}

// A character the account service has just made is listed with only its
// look and chosen weapon: the save holds the kit the world arms it with, so
// the hands show that weapon from the first frame, never a bow first.
TEST(ServerCharacterMapper, AListedNewHeroHoldsTheKitItChose) {
  // The index is raw JSON text pasted into the sheet, which lets a case send a quoted string as
  // well as a number.
  struct Case {
    const char* index;
    std::optional<int64_t> left, right, ammo;
  };
  // Index 0 gives 435 with ammo 436, 1 puts 8712 in both hands and 9 fills the left hand alone.
  // The number 42 and the string "wand" choose no kit, so both fall back to that of index 0.
  const Case cases[] = {
      {"0", 435, std::nullopt, 436},  {"1", 8712, 8712, std::nullopt},      {"9", 8715, std::nullopt, std::nullopt},
      {"42", 435, std::nullopt, 436}, {"\"wand\"", 435, std::nullopt, 436},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    ServerCharacterSummary summary;
    summary.id = "srv-n";
    // The sheet lists no equipment, so whatever is worn must come from the weapon index.
    summary.sheet =
        bj::parse(std::string(R"({"appearance":{"hairColor":255},"startingWeaponIndex":)") + c.index + "}").as_object();
    const CharacterSave save = characterSaveFromServer(summary, kNow);
    // A slot that is absent and a slot that is present but empty both read as nullopt, so the
    // cases need not tell them apart.
    auto worn = [&](const char* slot) -> std::optional<int64_t> {
      const auto* at = save.world.equipmentItemIds.find(slot);
      return at ? *at : std::nullopt;
    };
    EXPECT_EQ(worn("1"), c.left);
    EXPECT_EQ(worn("3"), c.right);
    EXPECT_EQ(worn("6"), c.ammo);
  }
}

TEST(ServerCharacterMapper, TheCoopWorldNeverSeesOrOverwritesSaveLocalKeys) {
  const CharacterSave save = localHero();
  // The full sheet is checked first: activeInstance is there, so its absence from the world sheet
  // below comes from the filter and not from an empty save.
  const bj::object full = sheetFromCharacterSave(save);
  EXPECT_TRUE(full.contains("appearance"));
  EXPECT_TRUE(full.contains("activeInstance"));
  const bj::object world = worldSheetFromCharacterSave(save);
  for (const char* key : {"activeInstance", "monsterWorld", "hitPoints", "playTimeSeconds", "cityMapRev",
                          "storyChapter", "xpMultiplier", "difficulty", "takenChestItems", "soloMarket"})
    EXPECT_FALSE(world.contains(key)) << key;
  EXPECT_EQ(world.at("gold"), 10);

  // The world hands back a sheet with other values everywhere.
  bj::object back = world;
  // Gold and rebirths are the world's to change and must come through; the keys written after them
  // are the save's own and must be ignored even when the world sends them.
  back["gold"] = 999;
  back["rebirths"] = 2;
  back["hitPoints"] = 1;
  back["playTimeSeconds"] = 1;
  back["storyChapter"] = 9;
  back["xpMultiplier"] = 1;
  back["difficulty"] = "easy";
  // An empty list would wipe the taken chest if it were applied, and the chest could then be
  // looted again.
  back["takenChestItems"] = bj::array{};
  back["soloMarket"] = bj::object{{"goldBurned", 1}};
  back.erase("appearance");
  // The merge returns a new save and leaves its input alone, so the checks below can still compare
  // against save.
  const CharacterSave merged = applyWorldSheetToSave(save, back, kNow);
  EXPECT_EQ(merged.world.gold, 999);
  EXPECT_EQ(merged.world.rebirths, 2);
  EXPECT_EQ(merged.world.hitPoints, 77);
  EXPECT_EQ(merged.world.playTimeSeconds, 4000);
  EXPECT_EQ(merged.world.storyChapter, 3);
  EXPECT_EQ(merged.world.xpMultiplier, 4);
  EXPECT_EQ(merged.world.difficulty, GameDifficulty::hard);
  EXPECT_EQ(merged.world.takenChestItems, save.world.takenChestItems);
  EXPECT_EQ(merged.world.soloMarket.goldBurned, 9);
  EXPECT_EQ(merged.appearance, save.appearance) << "no look in the sheet keeps the save's";
  EXPECT_EQ(merged.id, save.id);
  EXPECT_EQ(merged.createdAt, save.createdAt);
  EXPECT_EQ(save.world.gold, 10) << "the given save is unchanged";
}

TEST(ServerCharacterMapper, AnUnreadableSheetLookBecomesTheDefaultLook) {
  const CharacterSave save = localHero();
  bj::object sheet = bj::parse(R"({"gold":5,"appearance":{"bodyId":7}})").as_object();
  // The capture must end before the log is read, and it spans both mappings, the merge and the
  // fresh save.
  testing::internal::CaptureStderr();
  CharacterSave merged, fresh;
  EXPECT_NO_THROW(merged = applyWorldSheetToSave(save, sheet, kNow));
  ServerCharacterSummary summary;
  summary.id = "srv-8";
  summary.name = "Bilbo";
  summary.sheet = sheet;
  EXPECT_NO_THROW(fresh = characterSaveFromServer(summary, kNow));
  const std::string log = testing::internal::GetCapturedStderr();
  // A look that is present but unreadable gives the default, not the save's hair style 3; only a
  // missing look keeps the save's own.
  EXPECT_EQ(merged.appearance, CharacterPieceAppearance{});
  EXPECT_EQ(merged.world.gold, 5) << "the rest of the sheet still applies";
  // A new save dresses the default look as the wardrobe allows, as for {}.
  summary.sheet["appearance"] = bj::object{};
  // Compared with a save mapped from an empty look rather than with a bare default, because a new
  // save may adjust the look.
  EXPECT_EQ(fresh.appearance, characterSaveFromServer(summary, kNow).appearance);
  EXPECT_NE(log.find("a world sheet"), std::string::npos) << log;
}

TEST(ServerCharacterMapper, NewCharacterSheetHasTheLookAndAValidWeapon) {
  // Each pair is the index drafted and the index sent: 5 and 11 pass unchanged, while 14 and -1
  // are out of range and become 0.
  for (auto [index, sent] : {std::pair<int64_t, int64_t>{5, 5}, {11, 11}, {14, 0}, {-1, 0}}) {
    CreateCharacterDraft draft;
    draft.name = "Frodo";
    draft.weaponIndex = index;
    draft.look.hairStyle = 2;
    const bj::object sheet = multiplayerCreateSheet(draft);
    // Exactly two keys, the look and the weapon index, so the draft's name does not travel in the
    // sheet.
    EXPECT_EQ(sheet.size(), 2u);
    EXPECT_EQ(sheet.at("startingWeaponIndex"), sent) << index;
    EXPECT_EQ(CharacterPieceAppearance::fromJson(sheet.at("appearance").as_object()).hairStyle, 2);
  }
}

TEST(StartingResidence, ARefusedLandChangesNothing) {
  CharacterSave save = CharacterSave::createNew("Sam", {}, kNow);
  // The whole save is compared as JSON, so a refusal that touched any written field, the residence
  // flag included, would show.
  const bj::object before = save.toJson();
  EXPECT_FALSE(applyStartingResidence(save, "hallowmere"));
  EXPECT_FALSE(applyStartingResidence(save, "no-such-land"));
  EXPECT_EQ(save.toJson(), before);

  // The same save is used after two refusals, which shows that they do not block a later valid
  // choice.
  EXPECT_TRUE(applyStartingResidence(save, "mainland"));
  EXPECT_EQ(save.world.storyFlags.at("residence.chosen"), true);
  EXPECT_EQ(save.world.floorId, 101) << "the mainland start keeps the character where it is";
}

}  // namespace server_character_mapper_test
