// The room wire records: which keys each form writes, what absent, null and
// odd values read as, and the names kept for remote players.
#include "net/client/net_records.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "core/codec/wire_error.h"

using namespace vorthune;
namespace bj = boost::json;

namespace {

bj::object parse(const std::string& text) { return bj::parse(text).as_object(); }

// Boost.JSON iterates in insertion order, so comparing these vectors also checks the order in
// which the keys were written.
std::vector<std::string> keysOf(const bj::object& o) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : o) keys.emplace_back(k);
  return keys;
}

TEST(NetPose, FullAndMovementFormsWriteTheirKeysInOrder) {
  NetPose p;
  p.peerId = "p1";
  p.name = "Rin";
  p.reputation = PlayerReputation::neutral;
  p.weaponItemId = 12;
  p.weaponEnhanceLevel = 3;
  p.petItemId = 900;
  using Keys = std::vector<std::string>;
  const Keys movement = {"peerId", "floorId", "x", "y", "hp", "maxHp", "facingX", "facingY", "vx", "vy", "moving",
                         "spriteId", "weaponItemId", "secondaryWeaponItemId", "weaponEnhanceLevel", "petItemId",
                         "uniqueArmorCarried", "lightRadius", "greatLight", "nightDash", "stalk", "level"};
  EXPECT_EQ(keysOf(p.toMovementJson()), movement);
  Keys full = movement;
  // Putting name at index 1 shifts the rest by one, so spriteId moves from 11 to 12 and index 13
  // places appearance right after it. With the two inserts swapped, appearance would land behind
  // weaponItemId.
  full.insert(full.begin() + 1, "name");
  full.insert(full.begin() + 13, "appearance");
  full.push_back("reputation");
  EXPECT_EQ(keysOf(p.toJson()), full);
  EXPECT_EQ(p.toJson().at("reputation"), "neutral");
  // An unset item is written as null, not left out, because a reader takes a missing key and a
  // null differently when it judges whether the loadout was sent.
  EXPECT_TRUE(p.toJson().at("secondaryWeaponItemId").is_null());

  // Omitted level and reputation stay out of both forms.
  p.levelOmitted = true;
  p.reputationOmitted = true;
  EXPECT_FALSE(p.toJson().contains("level"));
  EXPECT_FALSE(p.toMovementJson().contains("level"));
  EXPECT_FALSE(p.toJson().contains("reputation"));
}

// An omission flag tells a value that wasn't sent from one sent with the default. Level reads as 1
// here, but the flag keeps that 1 from being written out again as if it had been reported.
TEST(NetPose, ReadingSetsTheOmissionFlagsAndTheDefaults) {
  const NetPose bare = NetPose::fromJson(parse(R"({"peerId":"p","spriteId":46})"));
  EXPECT_TRUE(bare.nameOmitted);
  EXPECT_EQ(bare.name, "");
  EXPECT_TRUE(bare.appearanceOmitted);
  EXPECT_EQ(bare.appearance.bodyId, "lady");
  EXPECT_EQ(bare.appearance.hairId, "lady");
  EXPECT_TRUE(bare.weaponLoadoutOmitted);
  EXPECT_TRUE(bare.reputationOmitted);
  EXPECT_TRUE(bare.levelOmitted);
  EXPECT_TRUE(bare.uniqueArmorCarriedOmitted);
  EXPECT_TRUE(bare.nightDashOmitted && bare.stalkOmitted);
  EXPECT_EQ(bare.maxHp, 1);
  EXPECT_EQ(bare.level, 1);
  EXPECT_EQ(bare.lightRadius, 4);
  // Read without level or reputation, written again without them.
  EXPECT_FALSE(bare.toJson().contains("level"));
  EXPECT_FALSE(bare.toJson().contains("reputation"));

  struct Case {
    const char* json;
    int64_t sprite;
    bool loadoutOmitted;
    std::optional<PlayerReputation> reputation;
  };
  // Sprite 47 and a missing sprite both read as 45, and 46.9 is cut to 46. Either weapon key marks
  // the loadout as sent, even when its value is null. Reputation stays empty when its key is
  // absent, but null and unknown text read as peaceful.
  const std::vector<Case> cases = {
      {R"({"spriteId":47})", 45, true, std::nullopt},
      {R"({"spriteId":46.9,"weaponItemId":null})", 46, false, std::nullopt},
      {R"({"secondaryWeaponItemId":5,"reputation":null})", 45, false, PlayerReputation::peaceful},
      {R"({"reputation":"hostile"})", 45, true, PlayerReputation::hostile},
      {R"({"reputation":"neutral"})", 45, true, PlayerReputation::neutral},
      {R"({"reputation":"odd"})", 45, true, PlayerReputation::peaceful},
  };
  for (const Case& c : cases) {
    const NetPose p = NetPose::fromJson(parse(c.json));
    EXPECT_EQ(p.spriteId, c.sprite) << c.json;
    EXPECT_EQ(p.weaponLoadoutOmitted, c.loadoutOmitted) << c.json;
    EXPECT_EQ(netPoseJsonIncludesWeaponLoadout(parse(c.json)), !c.loadoutOmitted) << c.json;
    EXPECT_EQ(p.reputation, c.reputation) << c.json;
    EXPECT_EQ(p.weaponItemId, std::nullopt) << c.json;
  }
  const NetPose named = NetPose::fromJson(parse(R"({"name":"  Rin ","hp":7.9,"maxHp":-2.5,"name2":1})"));
  EXPECT_EQ(named.name, "Rin");
  EXPECT_FALSE(named.nameOmitted);
  EXPECT_EQ(named.hp, 7);
  // The fraction is cut toward zero, so -2.5 gives -2 where rounding down would give -3. The
  // negative value isn't raised to the default of 1.
  EXPECT_EQ(named.maxHp, -2);
  // A name of the wrong type reads as empty, unlike peerId below, where it fails the read.
  EXPECT_EQ(NetPose::fromJson(parse(R"({"name":5})")).name, "");
  // A number where text belongs, text where a number belongs: the read fails.
  EXPECT_THROW(NetPose::fromJson(parse(R"({"peerId":5})")), codec::WireError);
  EXPECT_THROW(NetPose::fromJson(parse(R"({"hp":"5"})")), codec::WireError);
}

// Names are trimmed before they are compared. A real name that was sent wins; if it is omitted,
// blank or the placeholder Adventurer, a non-blank current name is kept, and without one the
// placeholder is used. So Kai marked omitted leaves Rin, while Kai sent normally replaces it.
TEST(NetPose, RemotePlayerNamesKeepARealNameOverThePlaceholder) {
  struct Case {
    std::string sent;
    bool omitted;
    std::optional<std::string> current;
    std::string kept;
  };
  const std::vector<Case> cases = {
      {"Rin", false, std::nullopt, "Rin"},
      {"  Adventurer ", false, " Rin ", "Rin"},
      {"Adventurer", false, "Adventurer", "Adventurer"},
      {"Adventurer", false, std::nullopt, "Adventurer"},
      {"Kai", false, "Rin", "Kai"},
      {"Kai", true, "Rin", "Rin"},
      {"   ", false, "Rin", "Rin"},
      {"", true, std::nullopt, "Adventurer"},
      {"", true, "  ", "Adventurer"},
  };
  for (const Case& c : cases) EXPECT_EQ(retainRemotePlayerName(c.sent, c.omitted, c.current), c.kept) << c.sent;
}

TEST(NetRecords, APeerReadsItsDefaultsAndNeedsItsId) {
  // Adventurer and guest are filled in for the missing fields, but the id has no default to fall
  // back on, so the read without it throws.
  EXPECT_EQ(NetPeerInfo::fromJson(parse(R"({"peerId":"a"})")), (NetPeerInfo{"a", "Adventurer", "guest"}));
  EXPECT_THROW(NetPeerInfo::fromJson(parse(R"({"name":"a"})")), codec::WireError);
}

}  // namespace
