// An area cast with no rule hook, trap, momentum or stealth to act on it
// takes the plain hit steps. They must leave the world as the general steps
// leave it and report the same, event for event and draw for draw: frozen,
// armoured, dying and dead monsters, summons, a wall, the tree's freeze and
// damage, the Inferno's follow-up blasts and a second cast on the same pool.
// The live world's hooks count as not set for a caster they cannot act on.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "imports/spell_balance.h"
#include "sim/character_build/build_rule_hooks.h"
#include "sim/combat/combat_authority.h"
#include "sim/combat/combat_uniques_recorder.h"
#include "sim/combat/world_combat_ports.h"
#include "sim/protocol/sim_event_wire.h"
#include "sim/spells/spell_authority.h"
#include "imports/tile_collision.h"
#include "sim/world/headless_dungeon_state.h"

using namespace vorthune;

namespace plain_area_hits_test {

constexpr int64_t kFloor = 100;
// A drawn ice damage (9012), a fixed one that follows the sheet (9013) and
// the Inferno with its Great Fireball blasts (9030, 9003).
constexpr const char* kCatalogue = R"({"spells": [
  {"id": 9012, "areaRadius": 12, "range": 12, "power": {"flatDamageMin": 20, "flatDamageMax": 90}},
  {"id": 9013, "areaRadius": 12, "range": 12, "power": {"damageMultiplierMin": 1.5, "damageMultiplierMax": 1.5}},
  {"id": 9030, "areaRadius": 3, "range": 12, "buffDurationSeconds": 1, "tickMaxTicks": 3,
   "power": {"flatDamageMin": 200, "flatDamageMax": 400}},
  {"id": 9003, "areaRadius": 2, "range": 12, "power": {"flatDamageMin": 200, "flatDamageMax": 400}}
]})";

// The rule hooks of the world: none, or the live world's with a caster who
// wears nothing they read, a unique that scales spells (8839, 25 %), or
// nothing while the owner of a summon in the area wears shared fate (9672).
enum class Hooks { none, live, liveSpellUnique, liveSharedFate };

struct Case {
  const char* what;
  int64_t spellId;
  std::vector<const char*> nodes;  // the caster's tree
  bool aimedAtMonster = false;
  Hooks hooks = Hooks::none;
};

// The other player's wolf at tile 28,15 under shared fate (monster 18 is
// behind the wall).
constexpr int64_t kFateWolf = 118;

void wear(HeadlessActor& a, int64_t slot, int64_t classId) {
  HeadlessInventoryEntry e;
  e.itemClassId = classId;
  e.count = 1;
  e.itemInstanceId = "itm_" + std::to_string(classId) + "_" + std::to_string(slot);
  a.equipment[slot] = e;
}

struct Arena {
  TileCollision table;
  HeadlessDungeonState w;
  HeadlessWorldCombatPorts ports{w};
  // Answers a test gives in place of the uniques in force.
  CombatUniquesRecorder given;
  std::vector<int64_t> monsters;

  explicit Arena(const Case& c) {
    w.combatRandom.reseed(20261217);
    LayerMatrix ground(40, 40), obstacles(40, 40);
    for (int64_t y = 0; y < 40; ++y)
      for (int64_t x = 0; x < 40; ++x) ground.set(x, y, 1);
    // A wall between the centre and the right-hand monsters of two rows.
    for (int64_t y = 12; y <= 13; ++y) obstacles.set(25, y, 1);
    LayerMap layers{{"ground", ground}, {"obstacles", obstacles}};
    w.ensureFloorMap(kFloor, CachedFloorMap(40, 40, layers), {}, &table);
    for (const char* id : {"mage", "other"}) w.addActor(HeadlessActor(id, kFloor, 16 * 20, 16 * 20));
    HeadlessActor& mage = *w.actorState("mage");
    mage.hunterClassId = "iceMage";
    mage.experience = 5000;
    for (const char* node : c.nodes) mage.skillPoints.set(node, 1);
    for (int64_t n = 0; n < 200; ++n) {
      HeadlessDungeonState::MonsterSpawn s;
      s.floorId = kFloor;
      s.tileX = 10 + n % 20;
      s.tileY = 10 + n / 20;
      s.hp = n % 7 == 0 ? 15 : 400 + n;
      s.armor = n % 5 == 0 ? 30 : 0;
      s.resistances.iceResistancePercent = n % 9 == 0 ? 40 : 0;
      s.resistances.stunReductionPercent = n % 4 == 0 ? 50 : 0;
      s.experienceReward = 3;
      s.name = n % 2 ? "wolf" : "ghoul";
      if (n == 17) s.disposition = {std::string("mage"), std::string("wolf"), std::nullopt};
      if (n == 18 || (n == kFateWolf && c.hooks == Hooks::liveSharedFate)) {
        s.disposition = {std::string("other"), std::string("wolf"), std::nullopt};
      }
      const int64_t id = w.spawnMonster(s);
      if (n % 23 == 0) ports.applyMonsterFreeze(id, 5);
      if (n % 11 == 3) w.monster(id)->slowRemainingSeconds = 2;
      if (n == 40 || n == 41) w.monster(id)->alive = false;
      monsters.push_back(id);
    }
    if (c.hooks == Hooks::none) return;
    BuildRuleHooks::install(w.rules);
    ports.combat.uniques = &BuildRuleHooks::wornUniques();
    if (c.hooks == Hooks::liveSpellUnique) wear(mage, 1, 8839);
    if (c.hooks == Hooks::liveSharedFate) {
      // Beside its wolf in plain sight of the centre, and both may fight.
      HeadlessActor& owner = *w.actorState("other");
      wear(owner, 4, 9672);
      owner.worldX = 16 * 28;
      owner.worldY = 16 * 16;
      owner.pvpEnabled = mage.pvpEnabled = true;
    }
  }

  CastSpellIntent cast(const Case& c) const {
    CastSpellIntent i;
    i.actorId = "mage";
    i.spellId = c.spellId;
    i.centerTileX = 20;
    i.centerTileY = 15;
    if (c.aimedAtMonster) {
      i.centerTileX.reset();
      i.centerTileY.reset();
      i.entityId = monsters[105];
    }
    return i;
  }

  // What the casts leave behind: each monster's life, controls and credit,
  // the caster's training and target, the other player's life (the shared
  // fate owner) and the random source.
  auto state() const {
    std::vector<std::tuple<int64_t, bool, double, double, double, double, double, int64_t, int64_t>> out;
    for (int64_t id : monsters) {
      const HeadlessMonsterSnapshot& m = *w.monster(id);
      const auto* credit = w.monsterHitCredit.damageFor(id);
      const int64_t credited = credit && credit->find("mage") ? *credit->find("mage") : -1;
      out.emplace_back(m.hp, m.alive, m.freezeRemainingSeconds, m.stunRemainingSeconds, m.slowRemainingSeconds,
                       m.snareRemainingSeconds, m.burning.remainingSeconds, m.burning.damagePerTick, credited);
    }
    const HeadlessActor& mage = *w.actorState("mage");
    return std::make_tuple(out, mage.combatSkills, mage.targetEntityId, mage.targetMemorySeconds, mage.hp, mage.mana,
                           w.actorState("other")->hp);
  }
};

class PlainAreaHitsTest : public ::testing::Test {
 protected:
  void SetUp() override { SpellBalanceData::loadFromJsonString(kCatalogue); }
  void TearDown() override {
    CombatAuthority::_setPlainMonsterHits(true);
    SpellBalanceData::reset();
  }
};

TEST_F(PlainAreaHitsTest, PlainHitsLeaveWhatTheGeneralStepsLeave) {
  const Case cases[] = {
      {"a drawn damage", 9012, {}},
      {"a fixed damage", 9013, {}},
      {"the tree's freeze and damage", 9012, {"hoarfrost_1", "hailstone_1"}},
      {"aimed at a monster", 9012, {"hoarfrost_1"}, true},
      {"the Inferno's blasts", 9030, {}, true},
      {"live hooks, no unique", 9012, {}, false, Hooks::live},
      {"live hooks, the tree's freeze and damage", 9012, {"hoarfrost_1", "hailstone_1"}, false, Hooks::live},
      {"live hooks, the Inferno's blasts", 9030, {}, true, Hooks::live},
      {"live hooks, a unique that scales spells", 9012, {"hoarfrost_1", "hailstone_1"}, false,
       Hooks::liveSpellUnique},
      {"live hooks, a summon under shared fate", 9012, {}, false, Hooks::liveSharedFate},
  };
  for (const Case& c : cases) {
    Arena plain(c), general(c);
    // Two casts each: the second takes its events from the first's pool
    // once those are dropped, and finds the first's kills and freezes.
    for (int round = 0; round < 2; ++round) {
      CombatAuthority::_setPlainMonsterHits(true);
      const SimEvents got = SpellAuthority::attackArea(plain.cast(c), plain.ports);
      CombatAuthority::_setPlainMonsterHits(false);
      const SimEvents expected = SpellAuthority::attackArea(general.cast(c), general.ports);
      ASSERT_GT(expected.size(), 20u) << c.what;
      ASSERT_EQ(got.size(), expected.size()) << c.what << ", round " << round;
      for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(simEventsToWireText({got[i]}), simEventsToWireText({expected[i]}))
            << c.what << ", round " << round << ", event " << i;
      }
      EXPECT_TRUE(plain.state() == general.state()) << c.what << ", round " << round;
      EXPECT_TRUE(plain.w.combatRandom == general.w.combatRandom) << c.what << ", round " << round;
    }
  }
}

// The cases above do take the plain steps, and a hook on the caster's hits
// sends the cast back to the general ones.
AttackerHitContext::Plain verdictOf(Arena& a, const AttackFlags& f, size_t monster = 50) {
  AttackEntityIntent i;
  i.actorId = "mage";
  i.attackKind = "spell";
  i.spellId = 9012;
  i.element = "ice";
  AttackerHitContext c = CombatAuthority::openAttackerHits(i, a.ports, &a.w, true);
  SimEvents out;
  CombatAuthority::hitMonsterWith(c, a.monsters[monster], f, out);
  return c.plain;
}

TEST_F(PlainAreaHitsTest, OnlyACastNoHookCanActOnIsPlain) {
  Arena a(Case{"plain", 9012, {"hoarfrost_1"}});
  AttackFlags paid;
  paid.fromPaidSpell = true;
  auto verdict = [&a](const AttackFlags& f) { return verdictOf(a, f); };
  using Plain = AttackerHitContext::Plain;
  EXPECT_EQ(verdict(paid), Plain::yes);
  AttackFlags echo = paid;
  echo.echo = true;
  EXPECT_EQ(verdict(echo), Plain::unknown);
  a.given.give.echoChancePercent = [](const HeadlessActor&) { return 0.0; };
  a.ports.combat.uniques = &a.given;
  EXPECT_EQ(verdict(paid), Plain::no);
  a.ports.combat.uniques = nullptr;
  a.w.actorState("mage")->stalk = true;
  EXPECT_EQ(verdict(paid), Plain::no);
  a.w.actorState("mage")->stalk = false;
  CombatAuthority::_setPlainMonsterHits(false);
  EXPECT_EQ(verdict(paid), Plain::no);
}

// The live hooks are inert for a caster who wears nothing they read; a
// unique they read, or hooks replaced without their inert answer, are not.
// A summon whose owner wears shared fate takes the general steps alone.
TEST_F(PlainAreaHitsTest, LiveHooksInertForTheCasterCountAsNotSet) {
  using Plain = AttackerHitContext::Plain;
  AttackFlags paid;
  paid.fromPaidSpell = true;
  Arena live(Case{"live", 9012, {}, false, Hooks::live});
  EXPECT_EQ(verdictOf(live, paid), Plain::yes);
  live.given.over(live.ports.combat.uniques);
  live.ports.combat.uniques = &live.given;
  EXPECT_EQ(verdictOf(live, paid), Plain::no);

  Arena unique(Case{"unique", 9012, {}, false, Hooks::liveSpellUnique});
  EXPECT_EQ(verdictOf(unique, paid), Plain::no);

  Arena fate(Case{"fate", 9012, {}, false, Hooks::liveSharedFate});
  EXPECT_EQ(verdictOf(fate, paid), Plain::yes);
  EXPECT_EQ(verdictOf(fate, paid, kFateWolf), Plain::unknown);
}

}  // namespace plain_area_hits_test
