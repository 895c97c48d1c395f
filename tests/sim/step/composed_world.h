#pragma once
// A world composed as the solo host composes it: the built families, the
// world's neighbours and the rule hooks, stepped by the world step. Tests of
// rules a player meets drive it with intents and whole steps.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "../monsters/monster_fixture.h"
#include "imports/spell_balance.h"
#include "sim/step/mutable_world_sim.h"
#include "sim/step/world_step_rules.h"

namespace vorthune::composed_world {

using monster_test::all;
using monster_test::kFloor;

// A spell catalogue for the life of one test.
struct SpellRows {
  explicit SpellRows(const char* json) { SpellBalanceData::loadFromJsonString(json); }
  ~SpellRows() { SpellBalanceData::reset(); }
};

// One such world; a test that compares two players under one same draw of
// the dice builds two of these with the same seeds.
struct ComposedWorld {
  ComposedWorld() {
    LayerMatrix ground(12, 8), obstacles(12, 8);
    for (int64_t y = 0; y < 8; ++y)
      for (int64_t x = 0; x < 12; ++x) ground.set(x, y, 1);
    w.ensureFloorMap(kFloor, CachedFloorMap(12, 8, {{"ground", ground}, {"obstacles", obstacles}}), {}, &table);
    rules.installRuleHooks(w, ports);
  }
  HeadlessDungeonState::Options options() {
    HeadlessDungeonState::Options o;
    o.randomSeed = 7;
    o.combatRandomSeed = 11;
    o.neighbours = &rules.worldNeighbours();
    return o;
  }
  HeadlessActor& player(const std::string& id, int64_t x, int64_t y) {
    w.addActor(HeadlessActor(id, kFloor, double(x * 16), double(y * 16)));
    w.syncActorOccupancy(id);
    return *w.actorState(id);
  }
  int64_t monster(int64_t x, int64_t y, int64_t damage) {
    HeadlessDungeonState::MonsterSpawn s;
    s.floorId = kFloor;
    s.tileX = x;
    s.tileY = y;
    s.hp = 100000;
    s.damage = damage;
    s.speed = 32;
    s.ai = MonsterAiType::melee;
    s.attackRangeTiles = 1;
    return w.spawnMonster(s);
  }
  SimEvents run(double seconds, double dt = 0.05) {
    SimEvents out;
    for (double t = 0; t + 1e-9 < seconds; t += dt) {
      sim._tick(dt);
      SimEvents e = sim._takeEvents();
      out.insert(out.end(), e.begin(), e.end());
    }
    return out;
  }
  SimEvents submit(SimIntentPtr intent) {
    sim.submitIntent(intent);
    return sim._takeEvents();
  }
  SimEvents cast(const std::string& caster, int64_t spellId, std::optional<int64_t> entityId = std::nullopt,
                 std::optional<std::string> targetActorId = std::nullopt) {
    CastSpellIntent i;
    i.actorId = caster;
    i.spellId = spellId;
    i.entityId = entityId;
    i.targetActorId = std::move(targetActorId);
    return submit(makeIntent(i));
  }
  SimEvents attack(const std::string& attacker, const std::string& target) {
    AttackActorIntent i;
    i.actorId = attacker;
    i.targetActorId = target;
    i.attackKind = "melee";
    return submit(makeIntent(i));
  }

  BuiltWorldStepRules rules;
  TileCollision table;
  HeadlessDungeonState w{options()};
  HeadlessWorldCombatPorts ports{w};
  MutableWorldSim sim{w, ports, rules.families()};
};

class ComposedWorldTest : public ::testing::Test, public ComposedWorld {};

}  // namespace vorthune::composed_world
