// The look value: its JSON form (new and legacy), the piece catalogue and the
// ragdoll style sheets it resolves to.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/world_sim_log.h"
#include "sim/protocol/character_look_names.h"
#include "sim/protocol/character_piece_catalog.h"

namespace look_model_test {

using namespace vorthune;
namespace bj = boost::json;

CharacterPieceAppearance read(const char* text) {
  return CharacterPieceAppearance::fromJson(bj::parse(text).as_object());
}

int64_t rgb(int r, int g, int b) { return (int64_t(r) << 16) | (int64_t(g) << 8) | b; }

TEST(LookJson, DefaultLookReadsFromNothingAndWritesTheFourKeys) {
  EXPECT_EQ(read("{}"), CharacterPieceAppearance{});
  const bj::value null;
  EXPECT_EQ(CharacterPieceAppearance::fromJsonOrDefault(&null, "test"), CharacterPieceAppearance{});
  EXPECT_EQ(bj::serialize(CharacterPieceAppearance{}.toJson()),
            R"({"bodyId":"warrior","faceId":"warrior","hairId":"warrior","colorFormat":"rgb24"})");
}

TEST(LookJson, IdsResolveThroughTheCatalogue) {
  const auto lady = read(R"({"bodyId":"lady"})");
  EXPECT_EQ(lady.bodyId, "lady");
  EXPECT_EQ(lady.faceId, "warrior");
  EXPECT_EQ(lady.hairId, "warrior");
  for (const char* id : {"ragdoll", "ragdoll_female", "nobody"})
    EXPECT_EQ(read((std::string(R"({"bodyId":")") + id + "\"}").c_str()).bodyId, "warrior") << id;
}

TEST(LookJson, ColoursByFormat) {
  struct Case {
    const char* json;
    std::optional<int64_t> hair, eye;
  };
  const Case cases[] = {
      // Legacy palette indices: row 1 is hue 0, row 2 hue 24, row 0 greys.
      {R"({"hairColor":31})", rgb(71, 0, 0), std::nullopt},
      {R"({"hairColor":47})", rgb(71, 29, 0), std::nullopt},
      {R"({"hairColor":7})", rgb(119, 119, 119), std::nullopt},
      {R"({"hairColor":15})", rgb(255, 255, 255), std::nullopt},
      {R"({"hairColor":300})", std::nullopt, std::nullopt},
      {R"({"hairColor":-1})", std::nullopt, std::nullopt},
      // Eyes have no legacy form.
      {R"({"eyeColor":31})", std::nullopt, 31},
      {R"({"colorFormat":"rgb24","hairColor":16777215})", 16777215, std::nullopt},
      {R"({"colorFormat":"rgb24","hairColor":16777216})", std::nullopt, std::nullopt},
      {R"({"colorFormat":"rgb24","hairColor":12.0})", 12, std::nullopt},
      {R"({"colorFormat":"rgb24","hairColor":12.5})", std::nullopt, std::nullopt},
      {R"({"colorFormat":"rgb24","hairColor":"12"})", std::nullopt, std::nullopt},
      {R"({"colorFormat":"RGB24","hairColor":31})", rgb(71, 0, 0), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto look = read(c.json);
    EXPECT_EQ(look.hairColor, c.hair) << c.json;
    EXPECT_EQ(look.eyeColor, c.eye) << c.json;
  }
}

TEST(LookJson, StylesAreWholeNumbersUpTo15) {
  const std::pair<const char*, int64_t> cases[] = {{"15", 15}, {"16", 0}, {"-1", 0}, {"\"3\"", 0},
                                                   {"3.0", 3}, {"2.5", 0}, {"null", 0}};
  for (auto [v, want] : cases) {
    const std::string doc = std::string(R"({"hairStyle":)") + v + "}";
    EXPECT_EQ(read(doc.c_str()).hairStyle, want) << v;
  }
}

TEST(LookJson, WrittenLooksReadBackEqualBlackIncluded) {
  CharacterPieceAppearance a = CharacterPieceCatalog::appearanceFor("knight_outfit");
  a.hairColor = 0;
  a.shoeColor = 0xABCDEF;
  a.hairStyle = 4;
  a.faceStyle = 15;
  const bj::object o = a.toJson();
  EXPECT_EQ(o.at("hairColor").as_int64(), 0);
  EXPECT_EQ(CharacterPieceAppearance::fromJson(o), a);
  // A legacy look is written back in RGB form.
  const auto legacy = read(R"({"hairColor":31})");
  EXPECT_EQ(bj::serialize(legacy.toJson().at("colorFormat")), "\"rgb24\"");
  EXPECT_EQ(read(bj::serialize(legacy.toJson()).c_str()), legacy);
}

TEST(LookJson, AnIdOfAnotherKindFailsOnlyAtTheStrictReader) {
  EXPECT_THROW(read(R"({"bodyId":7})"), std::exception);
  // Each boundary read that falls back says so in one log line.
  std::vector<std::string> lines;
  auto old = WorldSimLog::setSink([&](const std::string& line) { lines.push_back(line); });
  const bj::value bad = bj::parse(R"({"bodyId":["x"],"hairColor":5})");
  EXPECT_EQ(CharacterPieceAppearance::fromJsonOrDefault(&bad, "test"), CharacterPieceAppearance{});
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(CharacterPieceAppearance::fromWire(&bad), CharacterPieceAppearance{});
  EXPECT_EQ(lines.size(), 2u);
  const bj::value text = bj::value("warrior");
  EXPECT_EQ(CharacterPieceAppearance::fromJsonOrDefault(&text, "test"), CharacterPieceAppearance{});
  EXPECT_EQ(lines.size(), 3u);
  const bj::value fine = bj::parse(R"({"bodyId":"lady"})");
  EXPECT_EQ(CharacterPieceAppearance::fromJsonOrDefault(&fine, "test").bodyId, "lady");
  EXPECT_EQ(lines.size(), 3u);
  WorldSimLog::setSink(old);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("the default look is used"), std::string::npos) << lines[0];
}

TEST(LookValue, CopiesKeepWhatTheyShould) {
  CharacterPieceAppearance a = CharacterPieceCatalog::appearanceFor("warrior");
  a.hairColor = 1, a.hairStyle = 2, a.faceStyle = 3;
  CharacterPieceAppearance b = CharacterPieceCatalog::appearanceFor("ragdoll");
  b.eyeColor = 9, b.hairStyle = 5;
  const auto colours = a.withColorsOf(b);
  EXPECT_EQ(colours.bodyId, "warrior");
  EXPECT_EQ(colours.hairColor, std::nullopt);
  EXPECT_EQ(colours.eyeColor, 9);
  EXPECT_EQ(colours.hairStyle, 2);
  const auto look = a.withLookOf(b);
  EXPECT_EQ(look.bodyId, "warrior");
  EXPECT_EQ(look.hairStyle, 5);
  EXPECT_EQ(look.faceStyle, 0);
  const auto moved = a.copyWith({.hairId = std::string("lady"), .faceStyle = 1});
  EXPECT_EQ(moved.hairId, "lady");
  EXPECT_EQ(moved.faceStyle, 1);
  EXPECT_EQ(moved.hairColor, 1);
  EXPECT_EQ(appearanceWithRegionColor(a, OutfitColorRegion::hair, std::nullopt).hairColor, std::nullopt);
  EXPECT_EQ(appearanceWithRegionColor(a, OutfitColorRegion::robe, 5).robeColor, 5);
}

TEST(LookValue, ReservedNameAndSex) {
  const auto reserved = appearanceForCharacterName("  ZIVUZ38 ");
  EXPECT_EQ(reserved.bodyId, "necromancer_epic");
  EXPECT_EQ(appearanceForCharacterName("zivuz"), CharacterPieceAppearance{});
  EXPECT_EQ(CharacterPieceCatalog::appearanceFor("lady").spriteId(), 46);
  EXPECT_EQ(CharacterPieceCatalog::appearanceFor("hallow_ysolde").spriteId(), 46);
  EXPECT_EQ(CharacterPieceCatalog::appearanceFor("knight_outfit").spriteId(), 45);
  EXPECT_EQ(sexOfSprite(46), CharacterSex::female);
}

TEST(PieceCatalogue, LookupsAndResolution) {
  EXPECT_EQ(CharacterPieceCatalog::all().size(), 44u);
  EXPECT_EQ(&CharacterPieceCatalog::byId("knight_outfit"), &CharacterPieceCatalog::all()[28]);
  EXPECT_EQ(CharacterPieceCatalog::byId("ragdoll").name, "Ragdoll");
  EXPECT_EQ(CharacterPieceCatalog::byId("unknown").id, "boy");
  EXPECT_EQ(CharacterPieceCatalog::byId(std::nullopt).id, "boy");
  EXPECT_EQ(CharacterPieceCatalog::resolveId("ragdoll"), "warrior");
  EXPECT_EQ(CharacterPieceCatalog::resolveId("boy"), "boy");
  EXPECT_EQ(CharacterPieceCatalog::appearanceFor("unknown").hairId, "boy");
  EXPECT_FALSE(CharacterPieceCatalog::isColorizableAppearance("warrior", "warrior", "lady"));
  EXPECT_FALSE(CharacterPieceCatalog::isColorizableAppearance("boy", "boy", "boy"));
  EXPECT_TRUE(CharacterPieceCatalog::isColorizableAppearance("dwarf_outfit", "dwarf_outfit", "dwarf_outfit"));
}

TEST(PieceCatalogue, FixedOutfitsAndTheirSheets) {
  CharacterPieceAppearance mixed;
  mixed.bodyId = "boy", mixed.faceId = "warrior", mixed.hairId = "lady";
  ASSERT_NE(mixed.fixedOutfit(), nullptr);
  EXPECT_EQ(mixed.fixedOutfit()->id, "warrior");
  EXPECT_EQ(mixed.fullOutfitAsset(), "animations/outfits/warrior/warrior_outfit_animation.png");
  const auto stacked = CharacterPieceCatalog::appearanceFor("elf");
  EXPECT_EQ(stacked.fixedOutfit(), nullptr);
  EXPECT_EQ(stacked.fullOutfitAsset(), std::nullopt);
  EXPECT_EQ(stacked.body().bodyAsset(), "animations/pieces/elf/elf_body_animation.png");

  auto doll = CharacterPieceCatalog::appearanceFor("ragdoll");
  doll.hairStyle = 2;
  EXPECT_EQ(doll.fullOutfitAsset(), "animations/outfits/ragdoll/ragdoll_h2_f0_outfit_animation.png");
  doll.hairStyle = 9;
  EXPECT_EQ(doll.fullOutfitAsset(), "animations/outfits/ragdoll/ragdoll_outfit_animation.png");
  EXPECT_EQ(RagdollLooks::resolveFace("ragdoll", 5), 0);
  EXPECT_EQ(RagdollLooks::resolveFace("ragdoll", 4), 4);
  EXPECT_EQ(RagdollLooks::regionsAsset("animations/outfits/ragdoll/ragdoll_h2_f0_outfit_animation.png"),
            "animations/outfits/ragdoll/ragdoll_h2_f0_outfit_regions.png");
  EXPECT_EQ(RagdollLooks::regionsAsset("animations/outfits/warrior/warrior_outfit_animation.png"), std::nullopt);
}

TEST(PieceCatalogue, RagdollsStandForBodies) {
  EXPECT_EQ(CharacterPieceCatalog::appearanceFor("lady").ragdoll()->id, "ragdoll_female");
  EXPECT_EQ(CharacterPieceCatalog::appearanceFor("knight_outfit").ragdoll()->id, "ragdoll");
  EXPECT_EQ(CharacterPieceCatalog::appearanceFor("hallow_captain").ragdoll(), nullptr);
  auto knight = CharacterPieceCatalog::appearanceFor("knight_outfit");
  knight.robeColor = 0x123456;
  const auto doll = knight.ragdollAppearance();
  ASSERT_TRUE(doll);
  EXPECT_EQ(doll->hairId, "ragdoll");
  EXPECT_EQ(doll->robeColor, 0x123456);
}


}  // namespace look_model_test
