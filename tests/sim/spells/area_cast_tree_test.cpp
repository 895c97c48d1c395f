// A cast reads the caster's tree once per loadout: the execute node, life
// steal and a node learned in the middle of a hit must still count exactly
// where a fresh reading would count them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "imports/spell_balance.h"
#include "sim/combat/combat_authority.h"
#include "sim/combat/combat_uniques_recorder.h"
#include "sim/combat/world_combat_ports.h"
#include "imports/tile_collision.h"
#include "sim/world/headless_dungeon_state.h"

using namespace vorthune;

namespace area_cast_tree_test {

constexpr int64_t kFloor = 100;
// A fixed damage (no draw): every difference between two casts is the tree's.
constexpr const char* kCatalogue = R"({"spells": [
  {"id": 9013, "areaRadius": 12, "range": 12, "power": {"damageMultiplierMin": 1.5, "damageMultiplierMax": 1.5}}
]})";

struct TreeArena {
  TileCollision table;
  HeadlessDungeonState w;
  HeadlessWorldCombatPorts ports{w};
  CombatUniquesRecorder uniques;
  std::vector<int64_t> targets;
  int64_t hooks = 0;

  // Twelve monsters at a fifth of their hit points: below the execute line.
  TreeArena(const char* classId, const std::string& learnedNode, int64_t learnsAtHook) {
    w.combatRandom.reseed(7);
    LayerMatrix ground(40, 40), obstacles(40, 40);
    for (int64_t y = 0; y < 40; ++y)
      for (int64_t x = 0; x < 40; ++x) ground.set(x, y, 1);
    LayerMap layers{{"ground", ground}, {"obstacles", obstacles}};
    w.ensureFloorMap(kFloor, CachedFloorMap(40, 40, layers), {}, &table);
    w.addActor(HeadlessActor("mage", kFloor, 16 * 20, 16 * 20));
    HeadlessActor& mage = *w.actorState("mage");
    mage.hunterClassId = classId;
    mage.experience = 5000;
    // A strong weapon: the hits stay well above the paid spell's floor.
    CombatSheetSnapshot sheet = CombatSheetSnapshot::defaultFor("mage", 40);
    sheet.totalDamage = 400;
    sheet.equippedWeaponDamage = 400;
    w.setCombatSheet("mage", sheet);
    if (learnsAtHook == 0) mage.skillPoints.set(learnedNode, 1);
    for (int64_t n = 0; n < 12; ++n) {
      HeadlessDungeonState::MonsterSpawn s;
      s.floorId = kFloor;
      s.tileX = 14 + n;
      s.tileY = 18;
      s.hp = 10000;
      const int64_t id = w.spawnMonster(s);
      w.monster(id)->hp = 2000;
      targets.push_back(id);
    }
    // The spell bonus hook teaches the node during a hit, before the tree
    // adds its own bonuses to that hit.
    uniques.give.spellDamagePercent = [this, learnedNode, learnsAtHook](const HeadlessActor&) {
      if (++hooks == learnsAtHook) w.actorState("mage")->skillPoints.set(learnedNode, 1);
      return 0.0;
    };
    ports.combat.uniques = &uniques;
  }

  SimEvents cast() {
    AttackEntityIntent i;
    i.actorId = "mage";
    i.attackKind = "spell";
    i.spellId = 9013;
    i.element = "ice";
    AttackerHitContext caster = CombatAuthority::openAttackerHits(i, ports, &w, true);
    CombatAuthority::reserveMonsterHits(caster, targets.size());
    SimEvents out;
    AttackFlags f;
    f.fromPaidSpell = true;
    for (int64_t id : targets) CombatAuthority::hitMonsterWith(caster, id, f, out);
    return out;
  }

  std::vector<int64_t> damages() {
    std::map<int64_t, int64_t> by;
    for (const SimEventPtr& e : cast()) {
      if (e->kind() == SimEventKind::entityDamaged) {
        const auto& d = static_cast<const EntityDamagedEvent&>(*e);
        by[d.entityId] += d.damageDealt;
      }
    }
    std::vector<int64_t> out;
    for (int64_t id : targets) out.push_back(by[id]);
    return out;
  }
};

// The spell of these casts, for the length of one test.
struct Catalogue {
  Catalogue() { SpellBalanceData::loadFromJsonString(kCatalogue); }
  ~Catalogue() { SpellBalanceData::reset(); }
};

TEST(AreaCastTreeTest, AnExecuteNodeLearnedDuringAHitCountsFromThatHit) {
  const Catalogue catalogue;
  const std::vector<int64_t> never = TreeArena("deathMage", "soul_harvest_1", -1).damages();
  const std::vector<int64_t> always = TreeArena("deathMage", "soul_harvest_1", 0).damages();
  ASSERT_EQ(never.size(), 12u);
  // The node's 20 % execute lifts every hit on these targets.
  for (size_t n = 0; n < never.size(); ++n) EXPECT_GT(always[n], never[n]) << n;
  // Learned by the hook of the fourth hit: the fourth hit already executes.
  const std::vector<int64_t> midway = TreeArena("deathMage", "soul_harvest_1", 4).damages();
  for (size_t n = 0; n < midway.size(); ++n) EXPECT_EQ(midway[n], n < 3 ? never[n] : always[n]) << n;
}

TEST(AreaCastTreeTest, LifeStealHealsFromTheHitThatLearnsIt) {
  const Catalogue catalogue;
  struct Case {
    const char* what;
    int64_t learnsAtHook;
    bool heals;
  } cases[] = {{"no node", -1, false}, {"node from the start", 0, true}, {"node learned on the last hit", 12, true}};
  for (const Case& c : cases) {
    TreeArena a("vampire", "sanguine_thirst", c.learnsAtHook);
    HeadlessActor& mage = *a.w.actorState("mage");
    mage.hp = 40;
    const SimEvents events = a.cast();
    int64_t vitals = 0;
    for (const SimEventPtr& e : events) vitals += e->kind() != SimEventKind::entityDamaged &&
                                                   e->kind() != SimEventKind::entitySnapshot;
    EXPECT_EQ(a.w.actorState("mage")->hp > 40, c.heals) << c.what;
    // A report of the restored hit points per healing hit: the last hit
    // alone when the node comes with it.
    if (c.learnsAtHook == 0) {
      EXPECT_GT(vitals, 1) << c.what;
    } else {
      EXPECT_EQ(vitals, c.heals ? 1 : 0) << c.what;
    }
  }
}

}  // namespace area_cast_tree_test
