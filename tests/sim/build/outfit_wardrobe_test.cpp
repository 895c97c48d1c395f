// The wardrobe: what a player may wear, and the preparation of a loaded character.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "sim/build/outfit_wardrobe.h"
#include "sim/sheet/server_sheet_codec.h"
#include "sim/world/headless_actor.h"

namespace vorthune {
namespace {

CharacterPieceAppearance outfit(const std::string& id) {
  CharacterPieceAppearance look;
  look.bodyId = look.faceId = look.hairId = id;
  return look;
}

OutfitProgress progressOf(const char* json) {
  return OutfitProgress{OpaqueJsonObject(boost::json::parse(json).as_object())};
}

TEST(OutfitWardrobe, OnlyAWholeOwnedOutfitMayBeWorn) {
  const OutfitProgress male = progressOf(R"({"sex": "male"})");
  const OutfitProgress female = progressOf(R"({"sex": "female"})");
  EXPECT_TRUE(OutfitWardrobe::canWear(male, outfit("archmage_outfit")));
  EXPECT_FALSE(OutfitWardrobe::canWear(female, outfit("archmage_outfit")));
  EXPECT_TRUE(OutfitWardrobe::canWear(female, outfit("female_archmage_outfit")));
  CharacterPieceAppearance mixed = outfit("archmage_outfit");
  mixed.hairId = "lady";
  EXPECT_FALSE(OutfitWardrobe::canWear(male, mixed));
  EXPECT_FALSE(OutfitWardrobe::canWear(progressOf("{}"), outfit("archmage_outfit"))) << "no sex owns nothing";
}

TEST(OutfitWardrobe, HydrationMigratesTheLookAndCountsStones) {
  // An unowned look on a progress without sex: the sex comes from the body,
  // the starter outfit of that sex keeps the old colours and styles.
  HeadlessActor a("chr-1", 101, 0, 0);
  a.appearance.bodyId = "lady";
  a.appearance.faceId = "warrior";
  a.appearance.hairId = "warrior";
  a.appearance.hairColor = 0x112233;
  a.appearance.hairStyle = 4;
  a.discoveredTeleportStoneIds.add("s1");
  a.discoveredTeleportStoneIds.add("s2");
  const auto replacement = OutfitAchievementAuthority::prepareHydratedActor(a);
  ASSERT_TRUE(replacement);
  EXPECT_EQ(a.appearance.bodyId, "red_mage_outfit");
  EXPECT_EQ(a.appearance.hairColor, 0x112233);
  EXPECT_EQ(a.appearance.hairStyle, 4);
  EXPECT_EQ(OutfitProgressRules::sexOf(a.outfitProgress), CharacterSex::female);
    // The start stone counts with the two found.
  EXPECT_EQ(OutfitProgressRules::stat(a.outfitProgress, "teleportStones"),
            static_cast<int64_t>(a.discoveredTeleportStoneIds.size()));
  EXPECT_EQ(a.discoveredTeleportStoneIds.size(), 3u);

  // An owned outfit stays; a higher stone count is never lowered.
  HeadlessActor b("chr-2", 101, 0, 0);
  b.appearance = outfit("dragonsworn_outfit");
  b.outfitProgress = progressOf(R"({"sex": "male", "stats": {"teleportStones": 9}})");
  EXPECT_FALSE(OutfitAchievementAuthority::prepareHydratedActor(b));
  EXPECT_EQ(b.appearance, outfit("dragonsworn_outfit"));
  EXPECT_EQ(OutfitProgressRules::stat(b.outfitProgress, "teleportStones"), 9);
}

TEST(OutfitWardrobe, ASheetLoadWearsAnOwnedOutfitOrTheStarter) {
  const auto load = [](const char* json) {
    return ServerSheetCodec::actorFromSheet("chr-1", "A", boost::json::parse(json).as_object());
  };
  EXPECT_EQ(load("{}").appearance.bodyId, "blue_swordsman_outfit") << "the default look is not an outfit";
  const HeadlessActor owned = load(
      R"({"appearance": {"bodyId": "female_hollow_grin_outfit", "faceId": "female_hollow_grin_outfit",
          "hairId": "female_hollow_grin_outfit"}})");
  EXPECT_EQ(owned.appearance.bodyId, "female_hollow_grin_outfit");
  EXPECT_EQ(OutfitProgressRules::sexOf(owned.outfitProgress), CharacterSex::female);
}

}  // namespace
}  // namespace vorthune
