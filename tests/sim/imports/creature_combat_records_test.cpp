// The records a monster carries from its creature entry: ranged attacks
// written back to JSON and scaled for empowered summons, and resistance
// sheets raised by forge rites.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "imports/monster_services.h"

using namespace vorthune;

namespace {

// A text that cannot be read is recorded as a failure and a default attack returned, so the caller
// runs on without touching an empty optional.
MonsterRangedAttack attackOf(const char* json) {
  const std::optional<MonsterRangedAttack> a = MonsterRangedAttack::fromJson(boost::json::parse(json));
  if (!a) ADD_FAILURE() << "no attack read from " << json;
  return a.value_or(MonsterRangedAttack{});
}

TEST(CreatureCombatRecordsTest, RangedAttacksWriteOnlyWhatDiffersAndReadBackEqual) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Each pair must read back as the same attack. An arrow drops its spell id, a cone's 3 and 6
  // equal the values it gets when none are given, and the kind "beam" reads like no kind at all.
  // An interval_max of 2 below the minimum of 2.5 is raised to 2.5.
  const Case cases[] = {
      {R"({"spell_id": 9014})", R"({"spell_id":9014})"},
      {R"({"kind": "arrow", "spell_id": 9002})", R"({"kind":"arrow"})"},
      {R"({"kind": "cone", "spell_id": 9003, "interval_min": 3, "interval_max": 6})",
       R"({"kind":"cone","spell_id":9003})"},
      {R"({"kind": "beam", "spell_id": 9004, "damage_multiplier": 1.5, "damage_min": 4, "damage_max": 9,
           "interval_min": 2.5, "interval_max": 2})",
       R"({"spell_id":9004,"damage_multiplier":1.5,"damage_min":4,"damage_max":9,"interval_min":2.5,"interval_max":2.5})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const MonsterRangedAttack a = attackOf(c.in);
    // What the reader keeps is what the tidy form says.
    EXPECT_EQ(attackOf(c.out), a);
  }
  EXPECT_EQ(attackOf(R"({"kind": "arrow", "spell_id": 9002})").spellId, 0);
  // A cone needs a spell id. This and a document that is no object give an empty optional, not an
  // exception.
  EXPECT_FALSE(MonsterRangedAttack::fromJson(boost::json::parse(R"({"kind": "cone"})")));
  EXPECT_FALSE(MonsterRangedAttack::fromJson(boost::json::parse("[1]")));
}

TEST(CreatureCombatRecordsTest, EmpoweredScalesOnlyAnAttacksOwnDamage) {
  struct Case {
    int64_t min, max;
    double bonus;
    int64_t wantMin, wantMax;
  };
  // Results round to the nearest whole number: 3 and 5 at +25 are 3.75 and 6.25, so 4 and 6. A
  // zero or negative bonus changes nothing, and the pair 1 and 99999 stays as it is even at +50.
  for (const Case& c : {Case{10, 20, 50, 15, 30}, Case{3, 5, 25, 4, 6}, Case{10, 20, 0, 10, 20},
                        Case{10, 20, -30, 10, 20}, Case{1, 99999, 50, 1, 99999}}) {
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) + " +" + std::to_string(c.bonus));
    MonsterRangedAttack a;
    a.kind = MonsterRangedKind::cone;
    a.spellId = 9003;
    a.damageMultiplier = 1.5;
    a.intervalMin = 2;
    a.intervalMax = 4;
    a.damageMin = c.min;
    a.damageMax = c.max;
    const MonsterRangedAttack e = a.empowered(c.bonus);
    EXPECT_EQ(e.damageMin, c.wantMin);
    EXPECT_EQ(e.damageMax, c.wantMax);
    // With the damage put back, one comparison covers the other fields.
    MonsterRangedAttack rest = e;
    rest.damageMin = a.damageMin;
    rest.damageMax = a.damageMax;
    EXPECT_EQ(rest, a) << "kind, spell, multiplier and intervals are kept";
  }
}

TEST(CreatureCombatRecordsTest, RaisingResistancesStopsAtTheCap) {
  CreatureResistanceSheet s;
  s.physicalDefensePercent = 10;
  s.fireResistancePercent = 70;
  s.iceResistancePercent = 80;
  s.deathResistancePercent = 75;
  s.stunReductionPercent = 50;
  // The raise is returned as a new sheet, and s is used again below. Fire would reach 80 from 70
  // but stops at 75, while blood starts at 0 and gets the full 10. Stun reduction is no resistance
  // here and keeps its 50.
  const CreatureResistanceSheet r = s.raisedBy(10);
  EXPECT_EQ(r.physicalDefensePercent, 20);
  EXPECT_EQ(r.bloodResistancePercent, 10);
  EXPECT_EQ(r.fireResistancePercent, 75);
  EXPECT_EQ(r.iceResistancePercent, 80) << "above the cap is left alone, not lowered";
  EXPECT_EQ(r.deathResistancePercent, 75);
  EXPECT_EQ(r.stunReductionPercent, 50);
  EXPECT_EQ(r.percentFor(DamageElement::fire), 75);
  EXPECT_EQ(r.percentFor(DamageElement::physical), 20);
  // A raise of zero or less gives an equal sheet, so it can never lower a resistance.
  EXPECT_EQ(s.raisedBy(0), s);
  EXPECT_EQ(s.raisedBy(-5), s);
}

}  // namespace
