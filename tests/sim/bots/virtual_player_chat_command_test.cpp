// The bot chat commands, the class names players type and the server's
// clean-up of a spawn request.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "imports/creature_balance.h"

#include "sim/bots/virtual_player_chat_command.h"
#include "sim/bots/virtual_player_profile.h"
#include "sim/protocol/intent_policy.h"

namespace vorthune {
namespace {

// The tests compare this text whole, so a change of wording or spacing in the parser's message
// must be made here too. Groups 0 and 10, just outside the range at either end, both have to
// produce it.
constexpr std::string_view kGearText =
    "Gear group must be 1\u20139. Usage: /spawn <class> <level> <proficiency> <gearGroup>  e.g. /spawn tank 70 100 4"
    "   |   /spawn necro 70 100 4 goblin";
// Expected when a necromancer line stops after the gear group: that class needs a fifth word, the
// summon, where a tank line may end earlier.
constexpr std::string_view kNecroText =
    "Usage: /spawn necromancer <level> <proficiency> <gearGroup> <summon>  e.g. /spawn necro 70 100 4 goblin";

TEST(VirtualPlayerChatCommand, LinesGiveTheirCommandOrUsage) {
  struct Case {
    std::string_view line;
    VirtualPlayerChatKind kind;
    // No value here means the command must carry no message at all, which is not the same as an
    // empty one.
    std::optional<std::string_view> message;
  };
  const Case cases[] = {
      {"/spawn", VirtualPlayerChatKind::usage, kVirtualPlayerUsage},
      {"/spawn tank 0", VirtualPlayerChatKind::usage, kVirtualPlayerUsage},
      {"/spawn tank 70 -1", VirtualPlayerChatKind::usage, kVirtualPlayerUsage},
      {"/spawn tank abc", VirtualPlayerChatKind::usage, kVirtualPlayerUsage},
      // Past the integer range: the usage text, never an exception.
      {"/spawn tank 99999999999999999999", VirtualPlayerChatKind::usage, kVirtualPlayerUsage},
      {"/spawn tank 70 100 10", VirtualPlayerChatKind::usage, kGearText},
      {"/spawn tank 70 100 0", VirtualPlayerChatKind::usage, kGearText},
      {"/spawn necro 70 100 4", VirtualPlayerChatKind::usage, kNecroText},
      {"/spawn wizard", VirtualPlayerChatKind::usage,
       "Unknown bot class \"wizard\". Try tank, fire, ice, death, nature, energy, sword, axe, archer, stalker, "
       "necro, vamp."},
      {"/despawn anything", VirtualPlayerChatKind::despawn, std::nullopt},
      {"  /DespawnBot", VirtualPlayerChatKind::despawn, std::nullopt},
  };
  for (const Case& c : cases) {
    // All rows share the same assertions, so the trace is what tells which chat line failed.
    SCOPED_TRACE(c.line);
    const auto cmd = parseVirtualPlayerChatCommand(c.line);
    // The checks below dereference the result, so an empty one has to end the test here.
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->kind, c.kind);
    EXPECT_EQ(cmd->message, c.message ? std::optional<std::string>(std::string(*c.message)) : std::nullopt);
  }
  // An empty result means the line is not a bot command. That differs from a usage result, which
  // claims the line but answers it with help.
  for (std::string_view notOurs : {"hello", "/party invite x", "/", "", "   "}) {
    EXPECT_FALSE(parseVirtualPlayerChatCommand(notOurs)) << notOurs;
  }
}

TEST(VirtualPlayerChatCommand, SpawnCarriesOnlyTheValuesGiven) {
  const auto tank = parseVirtualPlayerChatCommand("/Spawn TANK");
  ASSERT_TRUE(tank);
  EXPECT_EQ(tank->kind, VirtualPlayerChatKind::spawn);
  EXPECT_EQ(tank->classId, "brawler");
  // The optionals are tested for presence, not value, so even a level filled in as 0 would fail.
  // Omitted values have to stay unset.
  EXPECT_FALSE(tank->level || tank->weaponProficiency || tank->equipmentGroup || tank->summonCreatureId);

  // Numbers go through the same forms as parseChatInteger: 0x46 is 4 * 16 + 6 = 70, and a leading
  // plus is accepted. Words after the gear group do not become a summon for this class.
  const auto full = parseVirtualPlayerChatCommand("/spawn fire 0x46 +100 4 ignored words");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->classId, "fireMage");
  EXPECT_EQ(full->level, 70);
  EXPECT_EQ(full->weaponProficiency, 100);
  EXPECT_EQ(full->equipmentGroup, 4);
  EXPECT_FALSE(full->summonCreatureId);

  const auto necro = parseVirtualPlayerChatCommand("/spawnbot necro 70 100 4 goblin");
  ASSERT_TRUE(necro);
  EXPECT_EQ(necro->classId, "necromancer");
  EXPECT_EQ(necro->summonCreatureId, 1148);
}

TEST(VirtualPlayerChatCommand, IntegersTakeASignAndHexAndRefuseOverflow) {
  EXPECT_EQ(parseChatInteger("42"), 42);
  EXPECT_EQ(parseChatInteger("-7"), -7);
  EXPECT_EQ(parseChatInteger("+0x1F"), 31);
  // The lowest 64-bit value has a magnitude one above the highest positive one, so the same digits
  // are accepted with a minus and refused without it on the next line.
  EXPECT_EQ(parseChatInteger("-9223372036854775808"), INT64_MIN);
  EXPECT_FALSE(parseChatInteger("9223372036854775808"));
  EXPECT_FALSE(parseChatInteger("0x"));
  EXPECT_FALSE(parseChatInteger("--1"));
  EXPECT_FALSE(parseChatInteger("+-1"));
  // The whole text must be a number; a valid start such as 12 is not enough.
  EXPECT_FALSE(parseChatInteger("12a"));
  EXPECT_FALSE(parseChatInteger(""));
}

TEST(VirtualPlayerProfile, TypedClassNamesResolveToTheRoster) {
  // Case, spaces and underscores do not matter, and the short form "fire" leads to the same id.
  for (std::string_view typed : {"Fire Mage", "fire_mage", "FIREMAGE", "fire", " fireMage "}) {
    EXPECT_EQ(VirtualPlayerProfile::resolveRosterClass(std::string(typed)), "fireMage") << typed;
  }
  EXPECT_EQ(VirtualPlayerProfile::resolveRosterClass("bow"), "archer");
  EXPECT_EQ(VirtualPlayerProfile::resolveRosterClass("Necro"), "necromancer");
  for (std::string_view typed : {"none", "hunter", "", "  "}) {
    EXPECT_FALSE(VirtualPlayerProfile::resolveRosterClass(std::string(typed))) << typed;
  }
  EXPECT_FALSE(VirtualPlayerProfile::resolveRosterClass(std::nullopt));
  EXPECT_EQ(VirtualPlayerProfile::displayName("brawler"), "Brawler");
  // An id outside the roster still gets a profile, which keeps that id and has a minimum range of
  // 1 tile.
  EXPECT_EQ(VirtualPlayerProfile::forClass("nobody").classId, "nobody");
  EXPECT_EQ(VirtualPlayerProfile::forClass("nobody").minRangeTiles, 1);
  EXPECT_TRUE(VirtualPlayerProfile::forClass("necromancer").keepsSummon);
}

// Out-of-range numbers are pulled to the nearest limit instead of being refused: level 1,000,000
// becomes 10000, proficiency -5 becomes 0 and group 12 becomes 9. The chat parser, by contrast,
// answers group 10 with usage text.
TEST(VirtualPlayerProfile, ServerCleanUpClampsAClientsSpawn) {
  SpawnVirtualPlayerIntent in;
  in.actorId = "p1";
  in.classId = "TANK";
  in.level = 1'000'000;
  in.weaponProficiency = -5;
  in.equipmentGroup = 12;
  in.summonCreatureId = 77;
  const SpawnVirtualPlayerIntent out = sanitizeSpawnVirtualPlayerIntent(in);
  EXPECT_EQ(out.classId, "brawler");
  EXPECT_EQ(out.level, 10000);
  EXPECT_EQ(out.weaponProficiency, 0);
  EXPECT_EQ(out.equipmentGroup, 9);
  EXPECT_FALSE(out.summonCreatureId);
  // The clean-up returns its result separately, so the same input serves again with only the class
  // changed. An unknown class comes out as an empty string.
  in.classId = "wizard";
  EXPECT_EQ(sanitizeSpawnVirtualPlayerIntent(in).classId, "");
}

// Creature ids the catalogue holds, the goblins' own names, then names and
// class names whole or (for keys of three letters or more) in part.
TEST(VirtualPlayerChatCommand, SummonNamesResolveThroughTheCatalogue) {
  // The catalogue is shared static state, so it must be loaded before any name is resolved.
  CreatureBalanceData::loadFromDecoded(boost::json::parse(R"({"creatures":[
      {"id":12,"class_name":"rat","display_name":"Cave Rat"},
      {"id":40,"class_name":"infected_mouse","display_name":"Infected Mouse"},
      {"id":41,"class_name":"mouse_king","display_name":"Mouse King"}]})"));
  struct Case {
    std::string_view text;
    std::optional<int64_t> id;
  };
  // Goblin names give 1148 and 1149 although the loaded list has neither, while 999 is refused as
  // absent. "mouse" is part of two class names, infected_mouse and mouse_king, and must give 40.
  // "ra" is part of "rat" but too short for a partial match.
  const Case cases[] = {
      {"40", 40},          {"0x28", 40},           {"goblin", 1148},    {"Goblin-Fighter", 1148},
      {"occultist", 1149}, {"infected mouse", 40}, {"MOUSE_KING", 41},  {"mouse", 40},
      {"cave rat", 12},    {"rat", 12},            {"ra", std::nullopt}, {"999", std::nullopt},
      {"creature_41", 41}, {"  ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(resolveSummonCreatureId(c.text), c.id) << c.text;
  // The words after the gear group are joined into one name, so the message quotes "dragon lord"
  // in full.
  const auto bad = parseVirtualPlayerChatCommand("/spawn necro 70 100 4 dragon lord");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->message, "Unknown summon \"dragon lord\". Use a creature id or name (e.g. goblin, 1148, infected mouse).");
  // Leaves an empty catalogue, so these three creatures do not reach later tests in the same
  // process.
  CreatureBalanceData::loadFromDecoded(boost::json::parse(R"({"creatures":[]})"));
}

}  // namespace
}  // namespace vorthune
