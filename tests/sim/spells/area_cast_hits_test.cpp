// One paid cast over many monsters and players: the caster read once for
// the whole cast must give, event for event and draw for draw, what a
// separate hit of the same cast on each target gives, also when the caster's
// sheet, level or life change in the middle of the cast.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imports/spell_balance.h"
#include "sim/combat/combat_authority.h"
#include "sim/combat/combat_uniques_recorder.h"
#include "sim/combat/world_combat_ports.h"
#include "sim/protocol/sim_event_wire.h"
#include "imports/tile_collision.h"
#include "sim/world/headless_dungeon_state.h"

using namespace vorthune;

namespace area_cast_hits_test {

constexpr int64_t kFloor = 100;
// A ranged ice spell (a draw per hit) and a fixed one that scales with the
// sheet's weapon damage and level (no draw: the same for every target).
constexpr const char* kCastCatalogue = R"({"spells": [
  {"id": 9012, "areaRadius": 12, "range": 12, "power": {"flatDamageMin": 20, "flatDamageMax": 90}},
  {"id": 9013, "areaRadius": 12, "range": 12, "power": {"damageMultiplierMin": 1.5, "damageMultiplierMax": 1.5}}
]})";

// Which mid-cast change a world's hooks make, counted in hits.
struct MidCast {
  int64_t newSheetAt = -1;
  int64_t levelUpAt = -1;
  int64_t casterFallsAt = -1;
  // With PvP on, the cast also takes the players standing among the monsters.
  bool hitsPlayers = false;
  // The changes count from the first player hit instead.
  bool amongPlayers = false;
  // The caster learns the node that makes the spell freeze.
  int64_t learnsAt = -1;
  // The caster stalks (the first hit breaks it) and wears on-hit items: a
  // static charge (a chain on the first hit, then its recharge), momentum,
  // deadeye and a bleeding weapon.
  bool stalksWithStaticCharge = false;
};

struct CastArena {
  TileCollision table;
  HeadlessDungeonState w;
  HeadlessWorldCombatPorts ports{w};
  CombatUniquesRecorder uniques;
  std::vector<int64_t> targets;
  std::vector<std::string> players;
  MidCast mid;
  int64_t hooks = 0;
  // Where the counted hits start (far ahead until the player hits when the
  // changes come among them).
  int64_t hookBase = 0;

  explicit CastArena(const MidCast& m) : mid(m), hookBase(m.amongPlayers ? int64_t(1) << 40 : 0) {
    w.combatRandom.reseed(20261216);  // both arenas draw the same numbers
    LayerMatrix ground(40, 40), obstacles(40, 40);
    for (int64_t y = 0; y < 40; ++y)
      for (int64_t x = 0; x < 40; ++x) ground.set(x, y, 1);
    LayerMap layers{{"ground", ground}, {"obstacles", obstacles}};
    w.ensureFloorMap(kFloor, CachedFloorMap(40, 40, layers), {}, &table);
    for (const char* id : {"mage", "other"}) {
      w.addActor(HeadlessActor(id, kFloor, 16 * 20, 16 * 20));
      w.actorState(id)->pvpEnabled = false;
    }
    w.actorState("mage")->hunterClassId = "iceMage";
    w.actorState("mage")->experience = 5000;
    w.actorState("mage")->pvpEnabled = mid.hitsPlayers;
    // 24 players: some fall to one hit, some wear armour, some are frozen or
    // stunned; one is dead, one protected after spawning, one on another
    // floor, and the caster itself and "other" stand in the list too.
    for (int64_t n = 0; n < 24; ++n) {
      const std::string id = "p" + std::to_string(n);
      // Within a spell's reach of the caster at (20, 20), below the monsters.
      w.addActor(HeadlessActor(id, n == 5 ? kFloor + 1 : kFloor, double(16 * (12 + n % 12)), double(16 * (23 + n / 12))));
      HeadlessActor& p = *w.actorState(id);
      p.pvpEnabled = n % 2 == 0;
      // Most have fought lately; the rest are peaceful, and so shielded.
      if (n % 5 != 3) p.lastPlayerAttackAt = codec::WireTime::fromEpochMs(w.utcNowMs());
      p.hp = p.maxHp = n % 4 == 0 ? 12 : 300 + n;
      p.armor = n % 3 == 0 ? 25 : 0;
      if (n % 6 == 1) p.freezeRemainingSeconds = 4;
      if (n % 7 == 2) p.stunnedSeconds = 2;
      if (n == 9) p.hp = 0;
      if (n == 11) p.spawnProtectionSeconds = 10;
      players.push_back(id);
    }
    players.push_back("mage");
    players.push_back("other");
    // 200 monsters: some die from one hit, some wear armour, two are
    // player summons (the caster's own and another's), some are frozen,
    // two are dead already.
    for (int64_t n = 0; n < 200; ++n) {
      HeadlessDungeonState::MonsterSpawn s;
      s.floorId = kFloor;
      s.tileX = 10 + n % 20;
      s.tileY = 10 + n / 20;
      s.hp = n % 7 == 0 ? 15 : 400 + n;
      s.armor = n % 5 == 0 ? 30 : 0;
      s.experienceReward = 3;
      if (n == 17) s.disposition = {std::string("mage"), std::string("wolf"), std::nullopt};
      if (n == 18) s.disposition = {std::string("other"), std::string("wolf"), std::nullopt};
      const int64_t id = w.spawnMonster(s);
      if (n % 23 == 0) ports.applyMonsterFreeze(id, 5);
      if (n == 40 || n == 41) w.monster(id)->alive = false;
      targets.push_back(id);
    }
    // Echoes draw and hit again; the spell bonus hook changes the caster's
    // state at set hits, as a rule run by a hit might.
    CombatUniquesRecorder::Answers& u = uniques.give;
    ports.combat.uniques = &uniques;
    if (mid.stalksWithStaticCharge) {
      w.actorState("mage")->stalk = true;
      u.staticChainTargets = [](const HeadlessActor&) { return 3.0; };
      u.staticDamagePercent = [](const HeadlessActor&) { return 50.0; };
      u.momentumDamagePercentPerStack = [](const HeadlessActor&) { return 5.0; };
      u.deadeyeDamagePercent = [](const HeadlessActor&) { return 20.0; };
      u.damageBleedPercent = [](const HeadlessActor&) { return 30.0; };
    }
    u.echoChancePercent = [](const HeadlessActor&) { return 30.0; };
    u.echoDamagePercent = [](const HeadlessActor&) { return 50.0; };
    u.spellDamagePercent = [this](const HeadlessActor&) {
      const int64_t n = hooks++ - hookBase;
      if (n == mid.newSheetAt) {
        CombatSheetSnapshot sheet = CombatSheetSnapshot::defaultFor("mage", 40);
        sheet.totalDamage = 90;
        sheet.equippedWeaponDamage = 70;
        for (const char* e : {"ice", "fire", "earth", "blood", "death", "lightning"}) sheet.elementProficiency[e] = 40;
        w.setCombatSheet("mage", sheet);
      }
      if (n == mid.levelUpAt) w.actorState("mage")->experience += 5'000'000;
      if (n == mid.casterFallsAt) w.actorState("mage")->hp = 0;
      if (n == mid.learnsAt) w.actorState("mage")->skillPoints.set("hoarfrost_1", 1);
      return 10.0;
    };
  }

  AttackEntityIntent cast(int64_t spellId) const {
    AttackEntityIntent i;
    i.actorId = "mage";
    i.attackKind = "spell";
    i.spellId = spellId;
    i.element = "ice";
    return i;
  }
  static AttackFlags flagsFor(size_t n) {
    AttackFlags f;
    f.fromPaidSpell = true;
    f.areaDamageScale = 0.5 + double(n % 3) * 0.25;
    return f;
  }
  AttackActorIntent castAt(int64_t spellId, const std::string& target) const {
    const AttackEntityIntent c = cast(spellId);
    AttackActorIntent i;
    i.actorId = c.actorId;
    i.targetActorId = target;
    i.attackKind = c.attackKind;
    i.spellId = c.spellId;
    i.element = c.element;
    return i;
  }
  // Every target through a hit of its own, the monsters first as the area
  // spell takes them.
  SimEvents eachAlone(int64_t spellId) {
    SimEvents out;
    for (size_t n = 0; n < targets.size(); ++n) {
      AttackEntityIntent i = cast(spellId);
      i.entityId = targets[n];
      append(out, CombatAuthority::applyAttackEntity(i, ports, &w, flagsFor(n)));
    }
    if (mid.amongPlayers) hookBase = hooks;
    for (size_t n = 0; n < players.size(); ++n) {
      append(out, CombatAuthority::applyAttackActor(castAt(spellId, players[n]), ports, &w, flagsFor(n)));
    }
    return out;
  }
  // Every target through one reading of the caster (pooled: the monster
  // hits take their event blocks from one pool, as an area spell's do).
  SimEvents oneCast(int64_t spellId, bool pooled = false) {
    SimEvents out;
    AttackerHitContext caster = CombatAuthority::openAttackerHits(cast(spellId), ports, &w, true);
    if (pooled) CombatAuthority::reserveMonsterHits(caster, targets.size());
    for (size_t n = 0; n < targets.size(); ++n) CombatAuthority::hitMonsterWith(caster, targets[n], flagsFor(n), out);
    if (mid.amongPlayers) hookBase = hooks;
    for (size_t n = 0; n < players.size(); ++n) CombatAuthority::hitActorWith(caster, players[n], flagsFor(n), out);
    return out;
  }
  std::vector<int64_t> hps() const {
    std::vector<int64_t> out;
    for (int64_t id : targets) out.push_back(w.monster(id)->hp);
    for (const std::string& id : players) out.push_back(w.actorState(id)->hp);
    return out;
  }
  int64_t playerEvents(const SimEvents& events) const {
    int64_t n = 0;
    for (const SimEventPtr& e : events) n += e->kind() == SimEventKind::actorDamaged;
    return n;
  }
};

class AreaCastHitsTest : public ::testing::Test {
 protected:
  void SetUp() override { SpellBalanceData::loadFromJsonString(kCastCatalogue); }
  void TearDown() override { SpellBalanceData::reset(); }
};

TEST_F(AreaCastHitsTest, OneReadingOfTheCasterHitsEveryTargetAsItsOwnHitWould) {
  struct Case {
    const char* what;
    int64_t spellId;
    MidCast mid;
  };
  const Case cases[] = {
      {"a drawn damage", 9012, {}},
      {"a fixed damage", 9013, {}},
      {"a sheet set mid-cast", 9013, {60, -1, -1}},
      {"a level gained mid-cast", 9013, {-1, 90, -1}},
      {"both, and the drawn damage", 9012, {30, 120, -1}},
      {"the caster falls mid-cast", 9012, {-1, -1, 150}},
      {"players, a drawn damage", 9012, {-1, -1, -1, true}},
      {"players, a fixed damage", 9013, {-1, -1, -1, true}},
      {"players, a sheet set among them", 9013, {4, -1, -1, true, true}},
      {"players, a level gained among them", 9013, {-1, 6, -1, true, true}},
      {"players, the caster falls among them", 9012, {-1, -1, 8, true, true}},
      {"a node learned mid-cast", 9012, {-1, -1, -1, false, false, 70}},
      {"players, a node learned among them", 9012, {-1, -1, -1, true, true, 5}},
      {"a stalker with a static charge", 9012, {-1, -1, -1, false, false, -1, true}},
      {"players, a stalker with a static charge", 9013, {-1, -1, -1, true, false, -1, true}},
  };
  for (const Case& c : cases) {
    CastArena alone(c.mid), together(c.mid);
    const SimEvents expected = alone.eachAlone(c.spellId);
    const SimEvents got = together.oneCast(c.spellId);
    ASSERT_GT(expected.size(), 200u) << c.what;
    // The player cases do hit players (each a damage event of its own).
    if (c.mid.hitsPlayers) {
      EXPECT_GT(alone.playerEvents(expected), 5) << c.what;
    }
    ASSERT_EQ(got.size(), expected.size()) << c.what;
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(simEventsToWireText({got[i]}), simEventsToWireText({expected[i]})) << c.what << ", event " << i;
    }
    EXPECT_EQ(together.hps(), alone.hps()) << c.what;
    EXPECT_TRUE(together.w.combatRandom == alone.w.combatRandom) << c.what;
    EXPECT_EQ(together.hooks, alone.hooks) << c.what;
    EXPECT_EQ(together.w.actorState("mage")->combatSkills, alone.w.actorState("mage")->combatSkills) << c.what;
    if (c.mid.stalksWithStaticCharge) {
      // The stealth ended once and the charge chained once, in both.
      auto count = [](const SimEvents& events, SimEventKind kind) {
        int64_t n = 0;
        for (const SimEventPtr& e : events) n += e->kind() == kind;
        return n;
      };
      int64_t stalkEnds = 0;
      for (const SimEventPtr& e : got) {
        stalkEnds += e->kind() == SimEventKind::spellCast && static_cast<const SpellCastEvent&>(*e).spellId == 9033;
      }
      EXPECT_FALSE(together.w.actorState("mage")->stalk) << c.what;
      EXPECT_EQ(stalkEnds, 1) << c.what;
      EXPECT_GT(count(got, SimEventKind::entityDamaged), count(CastArena({}).oneCast(c.spellId), SimEventKind::entityDamaged))
          << c.what;
    }
  }
}

// A cast's event pool serves a later cast once its events are gone. What
// the later cast reports must not depend on what the earlier one left in
// the blocks (freeze statuses, kills, another damage): the same casts with
// a fresh block for every hit report the same, event for event.
TEST_F(AreaCastHitsTest, ACastOnAUsedEventPoolReportsWhatFreshBlocksReport) {
  for (const MidCast& mid : {MidCast{-1, -1, -1, false, false, 70}, MidCast{-1, -1, -1, true, false, -1, true}}) {
    CastArena reused(mid), fresh(mid);
    fresh.eachAlone(9012);
    // The first cast left statuses and kills behind in its blocks; its
    // events are dropped here, which frees its pool for the next cast.
    int64_t statuses = 0, kills = 0;
    for (const SimEventPtr& e : reused.oneCast(9012, true)) {
      kills += e->kind() == SimEventKind::entityKilled;
      if (e->kind() == SimEventKind::entityDamaged) statuses += static_cast<const EntityDamagedEvent&>(*e).statusKind.has_value();
    }
    EXPECT_GT(kills, 0);
    EXPECT_GT(statuses, 0);
    // The later casts report no status: a block that kept one must lose it.
    for (CastArena* a : {&reused, &fresh}) {
      a->w.actorState("mage")->skillPoints.erase("hoarfrost_1");
      a->uniques.give.damageBleedPercent = {};
    }
    for (int64_t spellId : {int64_t(9013), int64_t(9012)}) {
      const SimEvents got = reused.oneCast(spellId, true);
      const SimEvents expected = fresh.eachAlone(spellId);
      ASSERT_EQ(got.size(), expected.size()) << spellId;
      for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(simEventsToWireText({got[i]}), simEventsToWireText({expected[i]})) << spellId << ", event " << i;
      }
      EXPECT_EQ(reused.hps(), fresh.hps()) << spellId;
    }
  }
}

// The changes the cases make are real: each moves what the later targets
// take, so a reading that missed them would differ from the hits alone.
TEST_F(AreaCastHitsTest, TheMidCastChangesMoveTheLaterHits) {
  CastArena plain({}), resheeted({60, -1, -1}), levelled({-1, 90, -1}), fallen({-1, -1, 150});
  const std::vector<int64_t> before = [&] {
    plain.eachAlone(9013);
    return plain.hps();
  }();
  resheeted.eachAlone(9013);
  levelled.eachAlone(9013);
  fallen.eachAlone(9013);
  EXPECT_NE(resheeted.hps(), before);
  EXPECT_NE(levelled.hps(), before);
  EXPECT_NE(fallen.hps(), before);
  // The learned node freezes the later targets, which the events report.
  CastArena unlearned({}), learned({-1, -1, -1, false, false, 70});
  auto freezes = [](const SimEvents& events) {
    int64_t n = 0;
    for (const SimEventPtr& e : events) {
      if (e->kind() != SimEventKind::entityDamaged) continue;
      n += static_cast<const EntityDamagedEvent&>(*e).statusKind == std::optional<std::string>("freeze");
    }
    return n;
  };
  EXPECT_EQ(freezes(unlearned.eachAlone(9012)), 0);
  EXPECT_GT(freezes(learned.eachAlone(9012)), 50);
}

}  // namespace area_cast_hits_test
