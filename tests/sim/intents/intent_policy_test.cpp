// Actor stamping, the server's clean-up of client intents and the builders.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "imports/creature_balance.h"
#include "intent_rows.h"
#include "sim/protocol/intent_actor_id.h"
#include "sim/protocol/intent_policy.h"
#include "sim/protocol/sim_intent_actor.h"
#include "sim/protocol/sim_intent_wire.h"

namespace vorthune::test {
namespace {

namespace bj = boost::json;

// Checks what happens to an intent between the wire and the simulation: simIntentWithActorId
// stamps the acting player on it, and sanitizeClientCombatIntent replaces the combat and bot
// values a client may not choose. The tests lean on intents being immutable and shared: a changed
// intent is a new object, while an untouched one comes back as the same pointer, so comparing
// addresses shows which path was taken. The bot test loads the global creature catalogue, because
// a summon is checked against it.
TEST(IntentActor, SubmitActorFallsBackToLocal) {
  EXPECT_EQ(submitIntentActorId(std::nullopt), "local");
  EXPECT_EQ(submitIntentActorId(std::string()), "local");
  EXPECT_EQ(submitIntentActorId(std::string("chr-1")), "chr-1");
}

// Finds the actor who gave the intent. A despawn is answered first because its actorId names the
// bot to remove and requestingActorId names the one who asks. For other kinds the macro makes one
// case per class in the intent list, so a class added there is covered without an edit here. The
// cast is sound because kind() has already picked the class.
std::string actingActorOf(const SimIntent& i) {
  if (auto d = intentAs<DespawnVirtualPlayerIntent>(i)) return d->requestingActorId;
  switch (i.kind()) {
#define VORTHUNE_ACTOR_OF(Class, kind, wire) \
  case SimIntentKind::kind:                  \
    return static_cast<const Class&>(i).actorId;
    VORTHUNE_SIM_INTENTS(VORTHUNE_ACTOR_OF)
#undef VORTHUNE_ACTOR_OF
  }
  return {};
}

// Every class is either copied with the new actor and all else equal, or,
// for the seven that keep their actor, returned as the same value.
TEST(IntentActor, WithActorIdCopiesEveryClassOrKeepsTheSevenAsTheyAre) {
  const std::set<std::string> kept = {"teleport_to_party_member", "respond_friend_teleport", "teleport_to_friend",
                                      "grant_experience",         "accept_quest",            "turn_in_quest",
                                      "cancel_quest"};
  for (const auto& row : allIntentRows()) {
    SimIntentPtr stamped = simIntentWithActorId(row.value, "Z");
    ASSERT_TRUE(stamped) << row.type;
    if (kept.count(row.type)) {
      // Pointer equality, not value equality: a kept intent must not even be copied.
      EXPECT_EQ(stamped.get(), row.value.get()) << row.type;
      continue;
    }
    EXPECT_NE(stamped.get(), row.value.get()) << row.type;
    EXPECT_EQ(actingActorOf(*stamped), "Z") << row.type;
    // The row is shared by other tests, so stamping must leave the original with its old actor.
    EXPECT_EQ(actingActorOf(*row.value), "A") << row.type;
    // All but the acting actor is unchanged: stamping back gives the original.
    EXPECT_TRUE(intentEquals(*simIntentWithActorId(stamped, "A"), *row.value)) << row.type;
  }
  // An optional field that is set has to survive the copy.
  auto close = simIntentWithActorId(makeIntent(CloseInstanceIntent{.actorId = "A", .instanceId = "inst_1"}), "B");
  EXPECT_EQ(intentAs<CloseInstanceIntent>(close)->instanceId, std::optional<std::string>("inst_1"));
  // Stamping moves only the requester. If it wrote actorId instead, the intent would point at
  // player B in place of the bot.
  auto despawn =
      intentAs<DespawnVirtualPlayerIntent>(simIntentWithActorId(makeIntent(DespawnVirtualPlayerIntent{.actorId = "bot", .requestingActorId = "A"}), "B"));
  EXPECT_EQ(despawn->actorId, "bot");
  EXPECT_EQ(despawn->requestingActorId, "B");
}

TEST(IntentActor, GuildIntentsKeepTheirRequestId) {
  // The inner braces fill the guild base part, actor first and request id second. The cast back to
  // GuildIntent relies on stamping keeping the concrete class.
  std::shared_ptr<const GuildIntent> g = makeIntent(SetGuildRoleIntent{{"A", "g-9-1"}, "chr-1", "officer"});
  auto stamped = std::static_pointer_cast<const GuildIntent>(simIntentWithActorId(g, "B"));
  EXPECT_EQ(stamped->actorId, "B");
  EXPECT_EQ(stamped->requestId, "g-9-1");
  auto role = intentAs<SetGuildRoleIntent>(*stamped);
  ASSERT_TRUE(role);
  EXPECT_EQ(role->role, "officer");
  EXPECT_EQ(role->targetCharacterId, "chr-1");
}

TEST(IntentPolicy, ClientAttacksBecomePlainPhysicalHits) {
  const bj::object wire = bj::parse(
      R"({"type":"attack_entity","entityId":12,"attackKind":"9014","spellId":9014,"element":"fire","armorPenetration":40,"weaponFamily":"bow"})")
                              .as_object();
  // The actor comes from the second argument, "conn-7", since the wire text names none. The spell
  // id and weapon family are missing from the expected value, so both must be back at their
  // defaults, and "9014" is no accepted attack kind, so it turns into "melee".
  auto cleaned = intentAs<AttackEntityIntent>(sanitizeClientCombatIntent(simIntentFromJson(wire, "conn-7")));
  ASSERT_TRUE(cleaned);
  EXPECT_EQ(*cleaned, (AttackEntityIntent{.actorId = "conn-7", .entityId = 12, .attackKind = "melee",
                                          .element = "physical", .armorPenetration = 0}));

  // These five kinds pass as they are, while element, penetration, spell and weapon family are
  // still reset.
  for (const char* kind : {"melee", "melee_left", "melee_right", "ranged", "wand"}) {
    AttackActorIntent a{.actorId = "A", .targetActorId = "B", .attackKind = kind, .spellId = 9003,
                        .element = "death", .armorPenetration = 3, .weaponFamily = "axe"};
    auto out = intentAs<AttackActorIntent>(sanitizeClientCombatIntent(makeIntent(a)));
    EXPECT_EQ(*out, (AttackActorIntent{.actorId = "A", .targetActorId = "B", .attackKind = kind,
                                       .element = "physical", .armorPenetration = 0}))
        << kind;
  }
  // The match is case-sensitive: "Melee" is not on the list and falls back to "melee".
  auto oddKind = intentAs<AttackActorIntent>(
      sanitizeClientCombatIntent(makeIntent(AttackActorIntent{.actorId = "A", .attackKind = "Melee"})));
  EXPECT_EQ(oddKind->attackKind, "melee");
}

TEST(IntentPolicy, CastsTakeTheElementOfTheirSpell) {
  struct Case {
    int64_t spell;
    const char* element;
  };
  // The element follows from the spell id alone. Ids such as 9999, 0 and -9003 give "physical"
  // instead of an error.
  const Case cases[] = {{9003, "fire"},     {9069, "fire"},  {9012, "ice"},   {9002, "lightning"},
                        {9064, "earth"},    {9010, "blood"}, {9067, "death"}, {9025, "physical"},
                        {9999, "physical"}, {0, "physical"}, {-9003, "physical"}};
  for (const Case& c : cases) {
    CastSpellIntent cast{.actorId = "A", .spellId = c.spell, .entityId = 4, .centerTileX = 1, .centerTileY = 2,
                         .element = "blood", .armorPenetration = 99};
    auto out = intentAs<CastSpellIntent>(sanitizeClientCombatIntent(makeIntent(cast)));
    // Starting from a copy of the input means that target entity, tile and spell id must come
    // through unchanged; only the two fields set below may differ.
    CastSpellIntent expected = cast;
    expected.element = c.element;
    expected.armorPenetration = 0;
    EXPECT_EQ(*out, expected) << c.spell;
  }
  // A rune does not get its element looked up as a spell does: the client's "fire" simply becomes
  // "physical", and the targets stay.
  UseRuneIntent rune{.actorId = "A", .itemClassId = 3001, .entityId = 4, .targetActorId = "B", .element = "fire",
                     .centerTileX = 1, .centerTileY = 2};
  UseRuneIntent runeExpected = rune;
  runeExpected.element = "physical";
  EXPECT_EQ(*intentAs<UseRuneIntent>(sanitizeClientCombatIntent(makeIntent(rune))), runeExpected);
}

TEST(IntentPolicy, BotSpawnsAreResolvedAndClamped) {
  // Only creature 12 exists from here on, which is why the first case keeps its summon and the
  // second, asking for 13, loses it.
  CreatureBalanceData::loadFromDecoded(boost::json::parse(R"({"creatures":[{"id":12,"class_name":"bat","hp":9}]})"));
  struct Case {
    SpawnVirtualPlayerIntent in;
    SpawnVirtualPlayerIntent out;
  };
  // The first two rows go past both ends of the ranges: level 0 becomes 1 and 99999 becomes 10000,
  // proficiency -5 becomes 0 and 60000 becomes 50000, group 20 becomes 9 and 0 becomes 1. Class
  // names match without regard to case, outer spaces or separators, and short forms such as "Vamp"
  // resolve too. An unknown name such as "wizard" becomes empty, with the level kept.
  const Case cases[] = {
      {{.actorId = "A", .classId = " Vamp ", .level = 0, .weaponProficiency = -5, .equipmentGroup = 20,
        .summonCreatureId = 12},
       {.actorId = "A", .classId = "vampire", .level = 1, .weaponProficiency = 0, .equipmentGroup = 9,
        .summonCreatureId = 12}},
      {{.actorId = "A", .classId = "tank", .level = 99999, .weaponProficiency = 60000, .equipmentGroup = 0,
        .summonCreatureId = 13},
       {.actorId = "A", .classId = "brawler", .level = 10000, .weaponProficiency = 50000, .equipmentGroup = 1}},
      {{.actorId = "A", .classId = "Fire Mage"}, {.actorId = "A", .classId = "fireMage"}},
      {{.actorId = "A", .classId = "ICEMAGE"}, {.actorId = "A", .classId = "iceMage"}},
      {{.actorId = "A", .classId = "nec-ro"}, {.actorId = "A", .classId = "necromancer"}},
      {{.actorId = "A", .classId = "death_mage"}, {.actorId = "A", .classId = "deathMage"}},
      {{.actorId = "A", .classId = "wizard", .level = 5}, {.actorId = "A", .classId = "", .level = 5}},
      {{.actorId = "A", .classId = ""}, {.actorId = "A", .classId = ""}},
  };
  for (const Case& c : cases) {
    auto out = intentAs<SpawnVirtualPlayerIntent>(sanitizeClientCombatIntent(makeIntent(c.in)));
    EXPECT_EQ(*out, c.out) << c.in.classId;
  }
  // Without a creature catalogue no summon survives.
  CreatureBalanceData::loadFromDecoded(boost::json::parse(R"({"creatures":[]})"));
  // Id 12 was accepted above, so only the emptied catalogue can have cleared it.
  auto noCatalogue = intentAs<SpawnVirtualPlayerIntent>(sanitizeClientCombatIntent(
      makeIntent(SpawnVirtualPlayerIntent{.actorId = "A", .classId = "archer", .summonCreatureId = 12})));
  EXPECT_FALSE(noCatalogue->summonCreatureId);
}

TEST(IntentPolicy, OtherIntentsPassUnchanged) {
  SimIntentPtr move = makeIntent(MoveStartIntent{.actorId = "A", .dirX = 1});
  // The same pointer must come back, so no copy is made for intents that need no cleaning.
  EXPECT_EQ(sanitizeClientCombatIntent(move).get(), move.get());
  // The sheet keeps its armorPenetration of 50; that field is reset on attacks and casts, not
  // here.
  SimIntentPtr sheet = makeIntent(CombatSheetIntent{.actorId = "A", .armorPenetration = 50});
  EXPECT_EQ(sanitizeClientCombatIntent(sheet).get(), sheet.get());
}

// A look type known only to this test, so wear has to work from the member names and not from one
// fixed class.
struct TestLook {
  std::string bodyId = "girl", faceId = "elf", hairId = "short";
  // Two colours are set and the rest are empty, to show that an empty colour stays absent in the
  // intent and does not become 0, which would be black.
  std::optional<int64_t> hairColor = 0xFF0000, skinColor, decalColor, robeColor = 0x00FF00, eyeColor, shoeColor;
  int hairStyle = 4, faceStyle = 0;
};

TEST(IntentBuilders, WearCopiesTheLook) {
  const auto i = SetAppearanceIntent::wear("A", TestLook{});
  EXPECT_EQ(i, (SetAppearanceIntent{.actorId = "A", .bodyId = "girl", .faceId = "elf", .hairId = "short",
                                    .hairColor = 0xFF0000, .robeColor = 0x00FF00, .hairStyle = 4, .faceStyle = 0}));
  // Styles are always set, so a style of 0 travels too.
  EXPECT_EQ(simIntentToJson(i).at("faceStyle"), bj::value(0));
}

}  // namespace
}  // namespace vorthune::test
