#pragma once
// A small floor for monster tests, drawn as rows of text ('#' a wall, '.'
// open ground), with seeded random sources, the world's combat ports and
// helpers that place players and monsters by tile.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "imports/creature_balance.h"
#include "sim/combat/world_combat_ports.h"
#include "sim/monsters/monster_authority.h"
#include "sim/monsters/monster_authority_detail.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_presence.h"
#include "imports/tile_collision.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune::monster_test {

inline constexpr int64_t kFloor = 100;

inline HeadlessDungeonState::Options seeded() {
  HeadlessDungeonState::Options o;
  o.randomSeed = 7;
  o.combatRandomSeed = 11;
  return o;
}

class MonsterWorld : public ::testing::Test {
 protected:
  TileCollision table;
  HeadlessDungeonState w{seeded()};
  HeadlessWorldCombatPorts ports{w};
  PathFrameBudget budget{PathFrameBudget::kSimStep};

  // A fresh world for the next case of a table (the ports follow it).
  void reset() {
    ports.~HeadlessWorldCombatPorts();
    w.~HeadlessDungeonState();
    new (&w) HeadlessDungeonState(seeded());
    new (&ports) HeadlessWorldCombatPorts(w);
    budget.remaining = PathFrameBudget::kSimStep;
  }
  // Rows of the floor ('o' protected ground); every row must have the same width.
  void floor(const std::vector<std::string>& rows, int64_t floorId = kFloor) {
    const int64_t h = int64_t(rows.size()), wd = int64_t(rows.front().size());
    LayerMatrix ground(wd, h), obstacles(wd, h);
    for (int64_t y = 0; y < h; ++y)
      for (int64_t x = 0; x < wd; ++x) {
        ground.set(x, y, rows[size_t(y)][size_t(x)] == 'o' ? 6110 : 1);
        obstacles.set(x, y, rows[size_t(y)][size_t(x)] == '#' ? 1 : 0);
      }
    LayerMap layers{{"ground", ground}, {"obstacles", obstacles}};
    ASSERT_TRUE(w.ensureFloorMap(floorId, CachedFloorMap(wd, h, layers), {}, &table));
  }
  void openFloor(int64_t width, int64_t height, int64_t floorId = kFloor) {
    floor(std::vector<std::string>(size_t(height), std::string(size_t(width), '.')), floorId);
  }
  HeadlessActor& player(const std::string& id, int64_t x, int64_t y, int64_t floorId = kFloor) {
    w.addActor(HeadlessActor(id, floorId, double(x * 16), double(y * 16)));
    w.syncActorOccupancy(id);
    return *w.actorState(id);
  }
  HeadlessActor& actor(const std::string& id) { return *w.actorState(id); }
  int64_t monster(int64_t x, int64_t y, MonsterAiType ai = MonsterAiType::melee, int64_t floorId = kFloor) {
    HeadlessDungeonState::MonsterSpawn s;
    s.floorId = floorId;
    s.tileX = x;
    s.tileY = y;
    s.hp = 100;
    s.damage = 10;
    s.speed = 32;
    s.ai = ai;
    s.attackRangeTiles = ai == MonsterAiType::ranged ? 7 : 1;
    return w.spawnMonster(s);
  }
  HeadlessMonsterSnapshot& m(int64_t id) { return *w.monster(id); }
  SimEvents step(double dt = 0.05) { return MonsterAuthority::tick(w, ports, nullptr, budget, dt); }
  // A player with 1,000 hit points under a monster's DoT of 3 a second for
  // 5 s (spell 7 of monster 1).
  HeadlessActor& playerUnderDot(const std::string& id, int64_t x, int64_t y) {
    HeadlessActor& a = player(id, x, y);
    a.maxHp = a.hp = 1000;
    w.monsterDots.apply(id, fiveSecondDot());
    return a;
  }
  static MonsterDotState fiveSecondDot() {
    MonsterDotState dot;
    dot.monsterId = 1;
    dot.spellId = 7;
    dot.damageMin = dot.damageMax = 3;
    dot.tickInterval = 1;
    dot.totalTicks = MonsterDotState::ticksFor(5, 1);
    return dot;
  }
  SimEvents steps(int n, double dt = 0.05) {
    SimEvents all;
    for (int i = 0; i < n; ++i) {
      budget.remaining = PathFrameBudget::kSimStep;
      SimEvents e = step(dt);
      all.insert(all.end(), e.begin(), e.end());
    }
    return all;
  }
  // A context for calling one rule of the step directly.
  struct Direct {
    SimEvents events;
    std::unordered_map<int64_t, monster_step::FloorIndex> floors;
    std::vector<std::pair<int64_t, HeadlessActor*>> candidates;
  };
  monster_step::Context context(Direct& d, double dt = 0.05) {
    for (auto [id, a] : w.actors) {
      d.floors[a.floorId].actors.push_back(&a);
      d.floors[a.floorId].protection.push_back({a.floorId, a.tileX(), a.tileY(), w.isActorProtected(&a)});
    }
    for (auto [id, mm] : w.monsters)
      if (mm.alive) d.floors[mm.floorId].roster.push_back(id);
    return monster_step::Context{w, ports, MonsterSpellSeam::neutral(), budget, d.events, w.combatRandom,
                                 dt, d.floors, d.candidates};
  }
};

template <class T>
std::vector<std::shared_ptr<const T>> all(const SimEvents& events) {
  std::vector<std::shared_ptr<const T>> out;
  for (const auto& e : events)
    if (auto t = eventAs<T>(e)) out.push_back(t);
  return out;
}

}  // namespace vorthune::monster_test
