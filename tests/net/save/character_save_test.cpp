// Names, the save record and the save migrations.
#include <gtest/gtest.h>

#include <algorithm>

#include <boost/json.hpp>

#include "save/character_name.h"
#include "save/character_save.h"
#include "save/save_ids.h"
#include "save/save_migrations.h"
#include "sim/items/item_catalogue_fixture.h"

using namespace vorthune;

namespace character_save_test {

// Each case must give exactly one of a name or an error. Inputs that break two rules fix the order
// of the checks: "ab cd ef gh" has four words of two letters, and the word count answers before
// the letter minimum. The last case has 12 + 1 + 11 = 24 characters in two valid words, so only
// the length rule can refuse it.
TEST(CharacterNameParse, FirstFailingCheckGivesItsMessage) {
  struct Case {
    const char* text;
    const char* name;
    const char* error;
  };
  const Case cases[] = {
      {" aragorn ", "Aragorn", nullptr},
      {"JOHN SMITH", "John Smith", nullptr},
      {"sir GAWAIN", "Sir Gawain", nullptr},
      {"Abcdefg Hijklmno", "Abcdefg Hijklmno", nullptr},  // exactly 16
      {"   ", nullptr, "Name required"},
      {"ann  bob", nullptr, "Use a single space between words."},
      {"jo\thn", nullptr, "Letters only. No numbers or symbols."},
      {"R2d2", nullptr, "Letters only. No numbers or symbols."},
      {"Jos\xC3\xA9", nullptr, "Letters only. No numbers or symbols."},
      {"abc def ghi jkl", nullptr, "Use at most 3 words."},
      {"ab cd ef gh", nullptr, "Use at most 3 words."},  // the word count comes first
      {"Jo", nullptr, "Each word needs at least 3 letters."},
      {"Abcdefghijkl Abcdefghijk", nullptr, "Name must be at most 16 characters."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto p = CharacterName::parse(c.text);
    // A null in the table becomes nullopt, so a name that passes must also leave the error empty,
    // and a refused one must leave no name behind.
    EXPECT_EQ(p.name, c.name ? std::optional<std::string>(c.name) : std::nullopt);
    EXPECT_EQ(p.error, c.error ? std::optional<std::string>(c.error) : std::nullopt);
  }
  // The predicate answers true for an allowed name. "Badword" passes the shape rules by itself, so
  // the message can only come from the predicate.
  auto blocked = CharacterName::parse("Badword", [](std::string_view n) { return n != "Badword"; });
  EXPECT_EQ(blocked.error, "That name is not allowed. Choose another.");
}

// Where parse refuses, constrainInput repairs. A space after fewer than three letters is dropped
// ("jo hn" becomes "John"), as is a fourth word, and 30 letters are cut to 16. The trailing space
// of "abc " has to survive, or a player could never begin a second word. Both bytes of the UTF-8
// letter in the last case go, leaving no half character.
TEST(CharacterNameInput, TypedTextIsKeptInTheAllowedShape) {
  const std::pair<const char*, const char*> cases[] = {
      {"jOhN", "John"},
      {"jo hn", "John"},
      {"ann  bob", "Ann Bob"},
      {"abc def ghi jkl", "Abc Def Ghi"},
      {"a1b2c3", "Abc"},
      {"abc ", "Abc "},
      {" abc", "Abc"},
      {"abcdefghijklmnopqrstuvwxyzabcd", "Abcdefghijklmnop"},
      {"Jos\xC3\xA9phine", "Josphine"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(CharacterName::constrainInput(in), out) << in;

  // A digit typed into the middle leaves the text; the caret stays where it was typed.
  TextEditValue typed{"Jo7hn", 3, 3, std::pair<int64_t, int64_t>{0, 5}};
  // The old value comes first, the typed one second. Dropping the digit shortens the text from 5
  // to 4 characters, so the composing range 0 to 5 would reach past its end and is cleared.
  auto shown = CharacterNameTextFormatter::formatEditUpdate({"John", 2, 2}, typed);
  EXPECT_EQ(shown.text, "John");
  EXPECT_EQ(shown.selectionBase, 3);
  EXPECT_FALSE(shown.composing);
  TextEditValue clean{"Joh", 3, 3, std::pair<int64_t, int64_t>{0, 3}};
  // Text already in shape comes back whole, with its composing range, so an input method's
  // unfinished word is not interrupted.
  EXPECT_EQ(CharacterNameTextFormatter::formatEditUpdate({"Jo", 2, 2}, clean), clean);
}

TEST(SaveIds, OnlyTheLowerCasePrefixMarksAServerCharacter) {
  EXPECT_TRUE(isServerCharacterId("chr-123"));
  EXPECT_FALSE(isServerCharacterId("CHR-123"));
  EXPECT_FALSE(isServerCharacterId("1734100000123_456"));
}

// The id is the creation time in microseconds split at the millisecond: 1734100000123456 gives
// 1734100000123 and the remainder 456. The remainder is not padded, so a whole millisecond ends in
// "_0". A name of blanks falls back to the default.
TEST(CharacterSaveRecord, NewSaveTakesItsIdAndNameFromItsInputs) {
  codec::WireTime at{1734100000123456};
  auto s = CharacterSave::createNew("  ", {}, at);
  EXPECT_EQ(s.name, "Adventurer");
  EXPECT_EQ(s.id, "1734100000123_456");
  EXPECT_EQ(s.createdAt, at);
  EXPECT_EQ(s.lastPlayedAt, at);
  EXPECT_EQ(CharacterSave::createNew("Ann", {}, codec::WireTime{1734100000123000}).id, "1734100000123_0");

  CharacterPieceAppearance lady;
  lady.bodyId = lady.faceId = lady.hairId = "lady";
  auto l = CharacterSave::createNew("Ann", {.appearance = lady, .xpMultiplier = 3}, at);
  EXPECT_EQ(l.appearance, lady);
  // The sprite follows from the chosen look and has no option of its own here.
  EXPECT_EQ(l.spriteId, lady.spriteId());
  EXPECT_EQ(l.world.xpMultiplier, 3);
}

TEST(CharacterSaveRecord, RoundTripKeepsTimesToTheMicrosecond) {
  auto s = CharacterSave::createNew("Ann", {}, codec::WireTime{1734100000123456});
  // The final 1 is a single microsecond, which would be lost if times were written in
  // milliseconds.
  s.lastPlayedAt = codec::WireTime{1734200000000001};
  const auto json = s.toJson();
  // A multiplier that was not chosen is left out of the record.
  EXPECT_FALSE(json.at("world").as_object().contains("xpMultiplier"));
  auto back = CharacterSave::fromJson(json);
  EXPECT_EQ(back.id, s.id);
  EXPECT_EQ(back.name, s.name);
  EXPECT_EQ(back.appearance, s.appearance);
  EXPECT_EQ(back.spriteId, s.spriteId);
  EXPECT_EQ(back.createdAt, s.createdAt);
  EXPECT_EQ(back.lastPlayedAt, s.lastPlayedAt);
  // Comparing the whole text also covers the world and any other member not compared above.
  EXPECT_EQ(boost::json::serialize(back.toJson()), boost::json::serialize(json));
}

TEST(CharacterSaveRecord, SpriteOfALookLessSave) {
  // The extra text lands just before the closing brace, so it must be empty or start with a comma.
  auto read = [](const char* extra) {
    return CharacterSave::fromJson(boost::json::parse(std::string(R"({"id":"1_0","name":"Ann",
        "createdAt":"2026-01-01T00:00:00.000Z","lastPlayedAt":"2026-01-01T00:00:00.000Z")") + extra + "}")
                                       .as_object());
  };
  EXPECT_EQ(read(R"(,"spriteId":46)").spriteId, 46);
  // A fraction is cut, not rounded: 46.7 reads as 46. Other numbers, a missing member and the
  // string "46" all give 45.
  EXPECT_EQ(read(R"(,"spriteId":46.7)").spriteId, 46);
  for (const char* other : {R"(,"spriteId":41)", R"(,"spriteId":47)", "", R"(,"spriteId":"46")"}) {
    EXPECT_EQ(read(other).spriteId, 45) << other;
  }
  EXPECT_EQ(read(R"(,"spriteId":46,"appearance":{})").spriteId, 45);  // the look decides
  EXPECT_EQ(read("").world.equipmentItemIds.at("1"), 435);            // no world: an empty one
}

// The reserved name's own look on the roads of a local save: made new with
// the default look, or read without a look; a chosen look, or another
// name, is kept.
TEST(CharacterSaveRecord, TheReservedNameWearsItsOwnLookWhereNoneWasChosen) {
  CharacterSave::NewOptions plain;
  CharacterSave::NewOptions chosen;
  // Changing the body alone is enough to count as a chosen look.
  chosen.appearance.bodyId = "rogue";
  // The stored sprite 46 does not count as a chosen look, so the reserved name still gets its own.
  // Matching that name ignores case and outer spaces.
  auto lookLess = [](const char* name) {
    return CharacterSave::fromJson(boost::json::parse(std::string(R"({"id":"1_0","name":")") + name +
                                                      R"(","createdAt":"2026-01-01T00:00:00.000Z",
        "lastPlayedAt":"2026-01-01T00:00:00.000Z","spriteId":46})")
                                       .as_object());
  };
  const struct {
    const char* road;
    CharacterSave save;
    const char* body;
  } cases[] = {
      {"new, default look", CharacterSave::createNew(" zivuz38 ", plain), "necromancer_epic"},
      {"new, chosen look", CharacterSave::createNew("zivuz38", chosen), "rogue"},
      {"new, another name", CharacterSave::createNew("zivuz", plain), "warrior"},
      {"read without a look", lookLess("ZIVUZ38"), "necromancer_epic"},
      {"read without a look, another name", lookLess("Ann"), "warrior"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.save.appearance.bodyId, c.body) << c.road;
}

// A look that fails to read costs the look, never the save: the default look
// and one line that names the boundary.
TEST(CharacterSaveRecord, AnUnreadableLookIsTheDefaultLookWithOneLine) {
  // The second look has a readable body and a bad hair id. Nothing of it is kept, so a look is
  // never half applied.
  for (const char* look : {R"({"bodyId":7})", R"({"bodyId":"lady","hairId":["x"]})"}) {
    const std::string doc = std::string(R"({"id":"1_0","name":"Ann","createdAt":"2026-01-01T00:00:00.000Z",
        "lastPlayedAt":"2026-01-01T00:00:00.000Z","appearance":)") + look + "}";
    testing::internal::CaptureStderr();
    CharacterSave s;
    EXPECT_NO_THROW(s = CharacterSave::fromJson(boost::json::parse(doc).as_object())) << look;
    // Ending the capture before the checks keeps their own failure output out of the counted log.
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.appearance, CharacterPieceAppearance{}) << look;
    EXPECT_EQ(s.spriteId, 45);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("a character save"), std::string::npos) << log;
  }
}

// Unlike a bad look, a fault in the id, the times or the world throws, so no half-read character
// comes back. The type of the exception is left open.
TEST(CharacterSaveRecord, MalformedRecordsAreRefusedWhole) {
  const char* bad[] = {
      R"({"name":"Ann","createdAt":"2026-01-01T00:00:00Z","lastPlayedAt":"2026-01-01T00:00:00Z"})",
      R"({"id":5,"name":"Ann","createdAt":"2026-01-01T00:00:00Z","lastPlayedAt":"2026-01-01T00:00:00Z"})",
      R"({"id":"1","name":"Ann","createdAt":"yesterday","lastPlayedAt":"2026-01-01T00:00:00Z"})",
      R"({"id":"1","name":"Ann","createdAt":"2026-01-01T00:00:00Z"})",
      R"({"id":"1","name":"Ann","createdAt":"2026-01-01T00:00:00Z","lastPlayedAt":"2026-01-01T00:00:00Z","world":[]})",
      R"({"id":"1","name":"Ann","createdAt":"2026-01-01T00:00:00Z","lastPlayedAt":"2026-01-01T00:00:00Z",
          "world":{"hotbarItemIds":3}})",
  };
  for (const char* json : bad) {
    EXPECT_ANY_THROW(CharacterSave::fromJson(boost::json::parse(json).as_object())) << json;
  }
}

class CrystalMigrationTest : public items::test::ItemCatalogueTest {
 protected:
  // A two-handed weapon (two sockets) holding three crystals.
  CharacterSave saveWithWeapon(size_t bagRows, int64_t filler) {
    CharacterSave s = CharacterSave::createNew("Ann", {}, codec::WireTime{1});
    s.world.equipmentItemIds.set("1", 1003);
    // Three crystals in two sockets make the last one, 9602, the surplus that the migration has to
    // move.
    s.world.equipmentAppliedShardClassIds.set("1", {9600, 9601, 9602});
    // A new character's bag starts empty, so bagRows is the exact number of rows; the tests rely
    // on this to reach the limit of 25.
    for (size_t i = 0; i < bagRows; ++i) s.world.appendBagRow(filler);
    return s;
  }
};

TEST_F(CrystalMigrationTest, ACrystalJoinsItsRowEvenInAFullBag) {
  auto s = saveWithWeapon(24, 8505);
  s.world.appendBagRow(9602);  // 25 rows: full
  ASSERT_TRUE(migrateCrystalSlotsInSave(s));
  EXPECT_EQ(s.world.equipmentAppliedShardClassIds.at("1"), (std::vector<int64_t>{9600, 9601}));
  // The row appended last held one 9602 and now holds two, so a full bag still takes a crystal
  // that can stack.
  EXPECT_EQ(s.world.inventoryCounts.back(), 2);
  EXPECT_EQ(s.world.inventoryItemIds.size(), 25u);
  EXPECT_FALSE(s.world.soloStash);
  EXPECT_FALSE(migrateCrystalSlotsInSave(s));  // idempotent
}

TEST_F(CrystalMigrationTest, AFullBagSendsTheCrystalToANewStash) {
  auto s = saveWithWeapon(25, 8505);
  ASSERT_TRUE(migrateCrystalSlotsInSave(s));
  ASSERT_TRUE(s.world.soloStash);
  const auto& stash = s.world.soloStash->object.object();
  // An untouched stash snapshot has version 1; storing the crystal raises it to 2.
  EXPECT_EQ(stash.at("version"), 2);
  EXPECT_EQ(stash.at("tabs").as_array()[0].at("slots").as_array()[0].at("itemClassId"), 9602);
  EXPECT_EQ(s.world.inventoryItemIds.size(), 25u);
}

TEST_F(CrystalMigrationTest, WithNoRoomAnywhereTheCrystalsStayInOrder) {
  auto s = saveWithWeapon(25, 8505);
  AccountStashSnapshot full;
  boost::json::object stash = full.object.object();
  // Each slot of the tab gets an item of another class, so the crystal finds neither a free slot
  // nor a row to join.
  for (auto& slot : stash["tabs"].as_array()[0].as_object()["slots"].as_array()) {
    slot = boost::json::object{{"itemInstanceId", "itm_x"}, {"itemClassId", 8700}, {"count", 1}};
  }
  full.object = OpaqueJsonObject(stash);
  s.world.soloStash = full;
  // False means nothing changed: the surplus crystal stays on the weapon instead of being lost,
  // and the stash keeps version 1.
  EXPECT_FALSE(migrateCrystalSlotsInSave(s));
  EXPECT_EQ(s.world.equipmentAppliedShardClassIds.at("1"), (std::vector<int64_t>{9600, 9601, 9602}));
  EXPECT_EQ(s.world.soloStash->object.object().at("version"), 1);
}

TEST_F(CrystalMigrationTest, AppendingPadsShortListsAndASaveWithoutCrystalsStays) {
  auto s = CharacterSave::createNew("Ann", {}, codec::WireTime{1});
  s.world.inventoryItemIds = {8505, 8505};
  // The counts are one shorter than the ids. Appending first pads the second row with 1 and then
  // adds its own 1, giving {5, 1, 1}; without the padding the new count would land on the second
  // row.
  s.world.inventoryCounts = {5};
  s.world.appendBagRow(9600);
  EXPECT_EQ(s.world.inventoryCounts, (std::vector<int64_t>{5, 1, 1}));
  EXPECT_EQ(s.world.inventoryCrafted.size(), 3u);
  EXPECT_EQ(s.world.inventoryAttackElements.size(), 3u);
  const auto before = boost::json::serialize(s.toJson());
  EXPECT_FALSE(migrateCrystalSlotsInSave(s));
  // The crystal lying in the bag is no reason to migrate; only the ones set in equipment are.
  EXPECT_EQ(boost::json::serialize(s.toJson()), before);
}

}  // namespace character_save_test
