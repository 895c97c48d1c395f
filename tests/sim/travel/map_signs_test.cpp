/*
 * Checks how signs are parsed from map JSON and when a player gets to read them. Walking uses a
 * key that names the last sign read: each step takes the old key and returns the next one, which
 * keeps a sign from repeating while the player stands still. Tapping needs no key and ignores the
 * way the sign faces.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "sim/map_signs.h"
#include "travel_fakes.h"

using namespace vorthune;
using namespace vorthune::test;

namespace {

// The altar lookup knows one altar, at 3,4, so any other position gives no text.
std::vector<MapSign> signsOf(const char* json) {
  auto altar = [](const boost::json::value&, int64_t x, int64_t y) -> std::optional<std::string> {
    if (x == 3 && y == 4) return "Offer all of these at the altar:\nBone";
    return std::nullopt;
  };
  return parseMapSigns(boost::json::parse(json), altar);
}

// Steps a player along `path` and returns the message read at each step ("" for none).
std::vector<std::string> walk(const std::vector<MapSign>& signs, const std::vector<std::pair<int64_t, int64_t>>& path) {
  std::optional<std::string> key;
  std::vector<std::string> read;
  // The key is carried from step to step, while the events start empty each time so that a reading
  // belongs to its own step.
  for (auto [x, y] : path) {
    WorldOutcomes events;
    key = SignAuthority::lastSignKeyAfterStep("p1", 5, key, events, signs, x, y);
    read.push_back(events.empty() ? "" : outcomeAs<SignReadNotice>(events[0])->message);
  }
  return read;
}

}  // namespace

TEST(MapSigns, ParseKeepsValidSignsInOrder) {
  auto signs = signsOf(R"({"signs":[
      {"x":10,"y":5,"message":" Welcome ","facing":"south","lore":"l1"},
      {"x":1,"y":1,"message":"x","facing":"up"},
      {"x":"1","y":1,"facing":"north"},
      {"x":2.9,"y":2,"message":"   ","facing":"west","altar":[3,4]},
      {"x":7,"y":7,"message":"   ","facing":"east","altar":[3]},
      {"x":8,"y":8,"facing":"north","lore":""}]})");
  // The facing "up" and the string x drop their signs. A malformed altar costs just the altar
  // text, an empty lore counts as none, and x 2.9 becomes 2.
  ASSERT_EQ(signs.size(), 4u);
  EXPECT_EQ(signs[0].lore, "l1");
  EXPECT_EQ(signs[1].x, 2);
  EXPECT_EQ(signs[1].text(), "Offer all of these at the altar:\nBone");
  EXPECT_EQ(signs[2].altarText, std::nullopt);
  EXPECT_EQ(signs[2].text(), "");
  EXPECT_EQ(signs[3].lore, std::nullopt);
  EXPECT_EQ(signs[0].facing, SignFacing::south);
  EXPECT_TRUE(signsOf(R"({"zones":[]})").empty());
}

TEST(SignAuthority, ReadOnceOnApproachAndAgainAfterSteppingAway) {
  auto signs = signsOf(R"({"signs":[{"x":10,"y":5,"message":"Welcome","facing":"south"}]})");
  // Standing still stays silent, and stepping aside to 11,6 clears the key so that coming back
  // reads again. The sign's own tile reads nothing.
  EXPECT_EQ(walk(signs, {{10, 6}, {10, 6}, {11, 6}, {10, 6}, {10, 5}}),
            (std::vector<std::string>{"Welcome", "", "", "Welcome", ""}));
}

TEST(SignAuthority, TwoSignsAreReadOneAfterTheOther) {
  auto signs = signsOf(R"({"signs":[
      {"x":4,"y":5,"message":"First","facing":"east"},
      {"x":6,"y":5,"message":"Second","facing":"west"},
      {"x":5,"y":4,"message":"   ","facing":"south"}]})");
  // From 5,5 both signs face the player. The key holds the one just read, so the next step picks
  // the other; the blank third sign is passed over.
  EXPECT_EQ(walk(signs, {{5, 5}, {5, 5}, {5, 5}}), (std::vector<std::string>{"First", "Second", "First"}));
}

TEST(SignAuthority, TapNeedsAnAdjacentPlayerAndText) {
  auto signs = signsOf(R"({"signs":[{"x":10,"y":5,"message":"  Hi  ","facing":"south","lore":"l"},
                                    {"x":2,"y":2,"message":"  ","facing":"west","altar":[3,4]}]})");
  auto r = SignAuthority::readOnTap("p1", 10, 5, signs, 9, 5);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (SignReadNotice{"p1", "Hi", 10, 5, "l"}));
  EXPECT_FALSE(SignAuthority::readOnTap("p1", 10, 5, signs, 10, 7));
  // Diagonal tiles don't count as adjacent.
  EXPECT_FALSE(SignAuthority::readOnTap("p1", 10, 5, signs, 11, 6));
  EXPECT_FALSE(SignAuthority::readOnTap("p1", 4, 4, signs, 4, 5));
  EXPECT_EQ(SignAuthority::readOnTap("p1", 2, 2, signs, 2, 3)->message, "Offer all of these at the altar:\nBone");
}

TEST(SignAuthority, LastSignKeyRules) {
  auto signs = signsOf(R"({"signs":[{"x":10,"y":5,"message":"Hi","facing":"south"}]})");
  // A key must be floor:x:y in whole numbers, with no part missing or added.
  EXPECT_EQ(SignAuthority::refreshLastSignKey(5, std::string("x:10:5"), signs, 10, 6), std::nullopt);
  EXPECT_EQ(SignAuthority::refreshLastSignKey(5, std::string("5:10"), signs, 10, 6), std::nullopt);
  EXPECT_EQ(SignAuthority::refreshLastSignKey(5, std::string("5:10:5:1"), signs, 10, 6), std::nullopt);
  EXPECT_EQ(SignAuthority::refreshLastSignKey(5, std::string("-3:10:5"), signs, 0, 0), "-3:10:5");  // other floor
  EXPECT_EQ(SignAuthority::refreshLastSignKey(5, std::string("5:10:5"), signs, 10, 6), "5:10:5");
  // The key is well formed and the player is beside 1,1, but no sign stands there.
  EXPECT_EQ(SignAuthority::refreshLastSignKey(5, std::string("5:1:1"), signs, 1, 2), std::nullopt);
  // Subtracting these two would overflow int64, so the check must cope with the extremes.
  EXPECT_FALSE(SignFacingRules::isPlayerAdjacent(INT64_MAX, 0, INT64_MIN, 0));
}
