#pragma once
// A small arena for combat tests: a 24 x 6 floor with one wall at (4, 1),
// non-PvP ground on column 23 with a stair at (23, 5), the world's combat
// ports, and a handful of catalogue rows (weapons, arrows, a potion).
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "../first_event.h"
#include "core/rng.h"
#include "imports/item_balance.h"
#include "sim/combat/combat_authority.h"
#include "sim/combat/combat_math.h"
#include "sim/combat/combat_uniques_recorder.h"
#include "sim/combat/world_combat_ports.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/event_presence.h"
#include "imports/tile_collision.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune::combat_test {

inline constexpr int64_t kFloor = 100;
inline constexpr int64_t kSword = 9900001, kBow = 9900002, kWand = 9900003, kFireWand = 9900004,
                         kFreeWand = 9900005, kArrow = 9900006, kPotion = 9900007, kNecklace = 9900008,
                         kAxe2h = 9900009, kKeepsake = 9900010;

inline LayerMatrix matrix(int64_t w, int64_t h, int64_t fill) {
  LayerMatrix m(w, h);
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) m.set(x, y, fill);
  return m;
}

class CombatWorld : public ::testing::Test {
 protected:
  TileCollision table;
  // Fixed seeds: a damage roll that changes from run to run makes a test
  // pass or fail by luck.
  static HeadlessDungeonState::Options seeded() {
    HeadlessDungeonState::Options o;
    o.randomSeed = 11;
    o.combatRandomSeed = 12;
    return o;
  }
  HeadlessDungeonState w{seeded()};
  HeadlessWorldCombatPorts ports{w};
  // The answers a test gives the attack rules, in force from its first one
  // on (over whatever uniques were in force).
  CombatUniquesRecorder uniques;
  CombatNeighboursRecorder neighbours;
  CombatUniquesRecorder::Answers& giveUniques() {
    if (ports.combat.uniques != &uniques) uniques.over(std::exchange(ports.combat.uniques, &uniques));
    return uniques.give;
  }
  CombatNeighboursRecorder::Answers& giveNeighbours() {
    ports.combat.neighbours = &neighbours;
    return neighbours.give;
  }

  void SetUp() override {
    LayerMatrix ground = matrix(24, 6, 1), obstacles = matrix(24, 6, 0), items = matrix(24, 6, 0);
    for (int64_t y = 0; y < 6; ++y) ground.set(23, y, 6110);
    obstacles.set(4, 1, 1);
    items.set(23, 5, 2004);
    LayerMap layers{{"ground", ground}, {"obstacles", obstacles}, {"items", items}};
    w.ensureFloorMap(kFloor, CachedFloorMap(24, 6, layers), {}, &table);
    auto& rows = ItemBalanceData::byId();
    auto add = [&](int64_t id, ItemKind kind, auto&& edit) {
      ItemBalanceEntry e;
      e.id = id;
      e.kind = kind;
      edit(e);
      rows.set(id, e);
    };
    add(kSword, ItemKind::weapon, [](ItemBalanceEntry& e) { e.weaponFamily = "sword"; });
    add(kBow, ItemKind::weapon, [](ItemBalanceEntry& e) {
      e.weaponFamily = "distance";
      e.usesAmmo = true;
    });
    add(kWand, ItemKind::weapon, [](ItemBalanceEntry& e) {
      e.weaponFamily = "wand";
      e.manaPerShot = 40;
      e.attackElement = "physical";
    });
    add(kFireWand, ItemKind::weapon, [](ItemBalanceEntry& e) {
      e.weaponFamily = "wand";
      e.manaPerShot = 5;
      e.attackElement = "fire";
    });
    add(kFreeWand, ItemKind::weapon, [](ItemBalanceEntry& e) { e.weaponFamily = "wand"; });
    add(kArrow, ItemKind::ammo, [](ItemBalanceEntry&) {});
    add(kPotion, ItemKind::healing, [](ItemBalanceEntry& e) { e.healHp = 50; });
    add(kNecklace, ItemKind::necklace, [](ItemBalanceEntry& e) {
      e.keepsBagOnMonsterDeath = true;
      e.maxDeathLevelsLost = 3;
    });
    add(kAxe2h, ItemKind::weapon, [](ItemBalanceEntry& e) {
      e.weaponFamily = "axe2h";
      e.twoHanded = true;
    });
    add(kKeepsake, ItemKind::generic, [](ItemBalanceEntry& e) { e.keepOnDeath = true; });
  }
  void TearDown() override {
    for (int64_t id = kSword; id <= kKeepsake; ++id) ItemBalanceData::byId().erase(id);
  }

  // Adding an actor may move the others: look them up again afterwards.
  HeadlessActor& actor(const std::string& id) { return *w.actorState(id); }
  // A player with PvP on who has fought another lately, so no peaceful
  // standing shields it (unless the fixture keeps `peacefulPlayers`).
  HeadlessActor& player(const std::string& id, int64_t x, int64_t y) {
    w.addActor(HeadlessActor(id, kFloor, double(x * 16), double(y * 16)));
    HeadlessActor& a = *w.actorState(id);
    a.pvpEnabled = true;
    if (!peacefulPlayers) a.lastPlayerAttackAt = codec::WireTime::fromEpochMs(w.utcNowMs());
    return a;
  }
  bool peacefulPlayers = false;
  void equip(HeadlessActor& a, int64_t slot, int64_t classId, int64_t count = 1) {
    HeadlessInventoryEntry e;
    e.itemClassId = classId;
    e.count = count;
    e.itemInstanceId = "itm_" + std::to_string(classId) + "_" + std::to_string(slot);
    a.equipment[slot] = e;
  }
  int64_t monster(int64_t x, int64_t y, int64_t hp = 1000, int64_t armor = 0) {
    HeadlessDungeonState::MonsterSpawn s;
    s.floorId = kFloor;
    s.tileX = x;
    s.tileY = y;
    s.hp = hp;
    s.armor = armor;
    s.experienceReward = 12;
    return w.spawnMonster(s);
  }
  SimEvents hitMonster(const std::string& actorId, int64_t entityId, const std::string& kind = "melee",
                       const AttackFlags& flags = {}, std::optional<int64_t> spellId = std::nullopt) {
    AttackEntityIntent i;
    i.actorId = actorId;
    i.entityId = entityId;
    i.attackKind = kind;
    i.spellId = spellId;
    return CombatAuthority::applyAttackEntity(i, ports, &w, flags);
  }
  SimEvents hitPlayer(const std::string& actorId, const std::string& targetId, const std::string& kind = "melee",
                      const AttackFlags& flags = {}, std::optional<int64_t> spellId = std::nullopt) {
    AttackActorIntent i;
    i.actorId = actorId;
    i.targetActorId = targetId;
    i.attackKind = kind;
    i.spellId = spellId;
    return CombatAuthority::applyAttackActor(i, ports, &w, flags);
  }
  // The next basic swing is due.
  void nextSwing() { w.worldSeconds += 3.0; }
};

template <class T>
std::vector<std::shared_ptr<const T>> all(const SimEvents& events) {
  std::vector<std::shared_ptr<const T>> out;
  for (const auto& e : events)
    if (auto t = eventAs<T>(e)) out.push_back(t);
  return out;
}

using test_events::first;

}  // namespace vorthune::combat_test
