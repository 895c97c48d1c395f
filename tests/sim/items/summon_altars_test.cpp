// Summon altar entries of a map document and the recipe texts of the signs
// that name an altar.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "imports/creature_balance.h"
#include "imports/item_balance.h"
#include "sim/items/offer_altars.h"
#include "sim/map_signs.h"

namespace vorthune::items {
namespace summon_altars_test_detail {

// Checks how altar entries in map JSON become altars, where a summoned creature may appear, and
// what text a blank sign shows for the altar it names. The parsing tests feed small inline
// documents through this helper. The sign tests also need the global item and creature tables,
// because recipe texts look names up there by id.
boost::json::object summonDoc(std::string_view s) { return boost::json::parse(s).as_object(); }

TEST(SummonAltars, ParsingSkipsInvalidEntries) {
  // Two entries survive. In the first, 6.9 is cut to 6 and the "x" is dropped, leaving items 5 and
  // 6. In the other, x 3.7 becomes 3 and the non-boolean announceToLand reads as false. Four
  // items, no items, an id of 0, a missing y or a text itemId each drop the whole entry.
  const auto altars = parseSummonAltairs(summonDoc(R"({"summonAltairs": [
    {"x": 1, "y": 2, "creatureId": 9, "itemIds": [5, 6.9, "x"], "summonPlace": "beneath the ash",
     "announceToLand": true},
    {"x": 1, "y": 2, "creatureId": 9, "itemIds": [1, 2, 3, 4]},
    {"x": 1, "y": 2, "creatureId": 9, "itemIds": []},
    {"x": 1, "y": 2, "creatureId": 9, "itemIds": [0]},
    {"x": 1, "y": 2, "creatureId": 0, "itemId": 5},
    {"x": 1, "creatureId": 9, "itemId": 5},
    {"x": 3.7, "y": 4, "creatureId": 9, "itemId": 5, "announceToLand": "yes"},
    {"x": 3, "y": 4, "creatureId": 9, "itemId": "5"},
    "not an altar"
  ]})"));
  ASSERT_EQ(altars.size(), 2u);
  EXPECT_EQ(altars[0], (SummonAltair{1, 2, {5, 6}, 9, std::string("beneath the ash"), true}));
  EXPECT_EQ(altars[1], (SummonAltair{3, 4, {5}, 9, std::nullopt, false}));

  EXPECT_TRUE(parseSummonAltairs(summonDoc(R"({})")).empty());
  EXPECT_TRUE(parseSummonAltairs(summonDoc(R"({"summonAltairs": null})")).empty());
  // A wrong type in the list itself, a coordinate, the creature id or the place throws, whereas a
  // missing coordinate above only skips its entry.
  for (const char* bad : {R"({"summonAltairs": {}})", R"({"summonAltairs": [{"x": "1", "y": 1}]})",
                          R"({"summonAltairs": [{"x": 1, "y": 1, "creatureId": true}]})",
                          R"({"summonAltairs": [{"x": 1, "y": 1, "creatureId": 2, "summonPlace": 4}]})"})
    EXPECT_THROW(parseSummonAltairs(summonDoc(bad)), OfferAltarParseError) << bad;
}

TEST(SummonAltars, SpawnTilesGoClockwiseFromNorthAndPlacesFallBack) {
  std::vector<std::pair<int64_t, int64_t>> open;
  // Captures the list by reference, so tiles added to it later count in the next call.
  auto mayStep = [&open](int64_t x, int64_t y) {
    return std::find(open.begin(), open.end(), std::make_pair(x, y)) != open.end();
  };
  EXPECT_EQ(SummonAltairAuthority::spawnTile(mayStep, 5, 5), std::nullopt);
  open = {{5, 5}, {4, 4}, {6, 6}};
  // The centre is open but not chosen. With y growing southward, (6,6) is south-east, fourth
  // clockwise from north, and so comes before (4,4), north-west and eighth.
  EXPECT_EQ(SummonAltairAuthority::spawnTile(mayStep, 5, 5), std::make_pair(int64_t(6), int64_t(6)));
  open.push_back({6, 4});
  // North-east is second in the order, so it now beats south-east.
  EXPECT_EQ(SummonAltairAuthority::spawnTile(mayStep, 5, 5), std::make_pair(int64_t(6), int64_t(4)));

  SummonAltair a{0, 0, {1}, 9, std::nullopt, false};
  // The altar's own place text wins, then the land name after "in ", then the fixed fallback.
  EXPECT_EQ(SummonAltairAuthority::placeOf(a, std::string("Mainland")), "in Mainland");
  EXPECT_EQ(SummonAltairAuthority::placeOf(a, std::nullopt), "in the deep");
  a.summonPlace = "beneath the ash";
  EXPECT_EQ(SummonAltairAuthority::placeOf(a, std::string("Mainland")), "beneath the ash");
}

class AltarSigns : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tables are shared by the whole process, so entries left by another test must go first.
    ItemBalanceData::byId().clear();
    CreatureBalanceData::byId().clear();
    // Item 13 exists with an empty name, unlike 99, which is absent.
    for (auto [id, name] : {std::pair<int64_t, const char*>{10, "Ash Bone"}, {11, "Ember"}, {12, "Old Key"}, {13, ""}}) {
      ItemBalanceEntry e;
      e.id = id;
      e.name = name;
      ItemBalanceData::byId().set(id, e);
    }
    CreatureBalanceEntry c;
    c.id = 9;
    c.displayName = "Cinder Wyrm";
    CreatureBalanceData::byId().set(9, c);
  }
  void TearDown() override {
    ItemBalanceData::byId().clear();
    CreatureBalanceData::byId().clear();
  }
};

TEST_F(AltarSigns, RecipeTexts) {
  struct Case {
    AltarSignRecipe recipe;
    const char* text;
  };
  // Fields are offered items, carried items and creature. An unknown item prints as its id, but a
  // known one with an empty name leaves an empty line. Unknown creature 77 falls back to the plain
  // altar heading, and a creature without items gives no text.
  const Case cases[] = {
      {{{10, 11}, {12}, std::nullopt},
       "Offer all of these at the altar:\nAsh Bone\nEmber\n\nCarry these (they are not used up):\nOld Key"},
      {{{10}, {}, 9}, "Offer all of these to summon Cinder Wyrm:\nAsh Bone"},
      {{{99, 13}, {}, 77}, "Offer all of these at the altar:\nitem 99\n"},  // unknown creature and item; empty name
      {{{}, {12}, std::nullopt}, "Carry these (they are not used up):\nOld Key"},
      {{{}, {}, 9}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.recipe.text(), c.text);
}

TEST_F(AltarSigns, ABlankSignShowsTheRecipeOfTheAltarItNames) {
  // Each sign's altar pair is the altar's tile, not its own. A message of one space counts as
  // blank, while "Hello" is kept although its altar has a recipe.
  const auto zone = boost::json::parse(R"({
    "offerAltairs": [{"x": 3, "y": 4, "toX": 1, "toY": 1, "toFloor": 2, "itemIds": [10, 11], "keyItemIds": [12]}],
    "summonAltairs": [{"x": 3, "y": 4, "creatureId": 9, "itemId": 11},
                      {"x": 8, "y": 8, "creatureId": 9, "itemId": 10}],
    "signs": [{"x": 3, "y": 5, "message": " ", "facing": "north", "altar": [3, 4]},
              {"x": 8, "y": 9, "message": "", "facing": "north", "altar": [8, 8]},
              {"x": 9, "y": 9, "message": "Hello", "facing": "north", "altar": [8, 8]},
              {"x": 1, "y": 1, "message": "", "facing": "north", "altar": [0, 0]}]})");
  const auto signs = parseMapSigns(zone);
  ASSERT_EQ(signs.size(), 4u);
  // Offer altars win a shared tile.
  EXPECT_EQ(signs[0].text(),
            "Offer all of these at the altar:\nAsh Bone\nEmber\n\nCarry these (they are not used up):\nOld Key");
  EXPECT_EQ(signs[1].text(), "Offer all of these to summon Cinder Wyrm:\nAsh Bone");
  EXPECT_EQ(signs[2].text(), "Hello");
  // No altar stands at (0,0), so the sign stays empty.
  EXPECT_EQ(signs[3].text(), "");

  // A broken offer list still lets the summon altars speak.
  const auto broken = boost::json::parse(R"({"offerAltairs": 5,
    "summonAltairs": [{"x": 8, "y": 8, "creatureId": 9, "itemId": 10}]})");
  EXPECT_EQ(altarSignTextAt(broken, 8, 8), "Offer all of these to summon Cinder Wyrm:\nAsh Bone");
  EXPECT_EQ(altarSignTextAt(broken, 1, 1), std::nullopt);
  // A document that is not an object yields no text instead of throwing.
  EXPECT_EQ(altarSignTextAt(boost::json::value(3), 1, 1), std::nullopt);
}

}  // namespace summon_altars_test_detail
}  // namespace vorthune::items
