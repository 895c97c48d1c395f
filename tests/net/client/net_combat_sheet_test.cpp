/*
 * Turns a combat event into a sheet, the sheet into JSON and the JSON back into an equal sheet,
 * then feeds the reader odd input. Values equal to their default are left out on writing, so the
 * reader has to supply the same defaults. Numbers lose their fraction, while text in place of a
 * number throws WireError.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/codec/wire_error.h"
#include "net/client/net_combat_sheet.h"
#include "sim/protocol/event_combat.h"

namespace vorthune {
namespace {

namespace bj = boost::json;

TEST(NetCombatSheet, LeavesDefaultsOutAndReadsThemBack) {
  CombatStateEvent e;
  e.actorId = "a-1";
  e.level = 20;
  e.totalDamage = 55;
  e.elementProficiency = {{"fire", 3}};
  e.regenHpPerTick = 9;  // no part of a sheet
  const auto sheet = NetCombatSheet::fromCombatState(e);
  const auto o = sheet.toJson();
  for (const char* absent : {"expMultiplier", "pvpEnabled", "armor", "magicShieldActive", "proficiencyProgress"})
    EXPECT_FALSE(o.contains(absent)) << absent;
  EXPECT_EQ(o.at("elementProficiency").at("fire"), 3);
  const auto back = NetCombatSheet::fromJson(o);
  EXPECT_EQ(back, sheet);
  EXPECT_EQ(back.expMultiplier, 1);
  EXPECT_TRUE(back.pvpEnabled);

  // An empty object gives level and totalDamage 1, not 0.
  const auto empty = NetCombatSheet::fromJson({});
  EXPECT_EQ(empty.level, 1);
  EXPECT_EQ(empty.totalDamage, 1);
}

TEST(NetCombatSheet, ReadsForgivinglyButRefusesAMistypedNumber) {
  auto s = NetCombatSheet::fromJson(bj::parse(R"({"level": 7.9, "pvpEnabled": 0, "magicShieldActive": 1,
      "elementProficiency": {"ice": null, "fire": 2.5}, "proficiencyProgress": [1, 2]})")
                                        .as_object());
  // 7.9 is cut to 7, and 2.5 in the proficiency map to 2; a null there counts as 0 and keeps its
  // key.
  EXPECT_EQ(s.level, 7);
  EXPECT_TRUE(s.pvpEnabled);          // only an explicit false turns it off
  EXPECT_FALSE(s.magicShieldActive);  // only an exact true turns it on
  EXPECT_EQ(s.elementProficiency, (std::map<std::string, int64_t>{{"fire", 2}, {"ice", 0}}));
  EXPECT_TRUE(s.proficiencyProgress.empty());  // not an object: ignored
  EXPECT_FALSE(NetCombatSheet::fromJson(bj::object{{"pvpEnabled", false}}).pvpEnabled);
  EXPECT_THROW(NetCombatSheet::fromJson(bj::object{{"armor", "lots"}}), codec::WireError);
  // The check reaches into the map: one mistyped entry fails the whole read.
  EXPECT_THROW(NetCombatSheet::fromJson(bj::object{{"elementProficiency", bj::object{{"fire", "x"}}}}),
               codec::WireError);
}

}  // namespace
}  // namespace vorthune
