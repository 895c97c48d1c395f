#pragma once
// The combat rules' window on the world: every combat rule set reaches
// actors, monsters, tiles and hits only through these ports. The world model
// answers them (world_combat_ports.h); tests may supply a ports-only fake.
// The base holds the freeze bookkeeping, the damaged-this-tick set and the
// projectile defaults of a ports object without a world behind it.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <unordered_set>
#include <string>
#include <utility>

#include "sim/combat/actor_hit_apply.h"
#include "sim/world/headless_monster.h"
#include "sim/progression/combat_sheet.h"
#include "sim/progression/combat_skills.h"
#include "sim/world/actor_snapshot.h"
#include "sim/world/world_state_fwd.h"

namespace vorthune {

class Rng;
struct CombatWorldState;

// A rectangle of tiles, both corners included.
struct ProcTileBox {
  int64_t minX = 0, minY = 0, maxX = -1, maxY = -1;
  static ProcTileBox around(int64_t x, int64_t y, int64_t radius) {
    const int64_t r = std::clamp<int64_t>(radius, 0, int64_t(1) << 30);
    return {x - r, y - r, x + r, y + r};
  }
  bool empty() const { return maxX < minX || maxY < minY; }
  bool contains(int64_t x, int64_t y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
  // The smallest box holding both.
  ProcTileBox joined(const ProcTileBox& o) const;
};

class CombatAuthorityPortsBase {
 public:
  virtual ~CombatAuthorityPortsBase() = default;

  // The world model behind the ports (none for a ports-only object).
  virtual HeadlessDungeonState* worldState() { return nullptr; }
  // True when actor() answers exactly the fields of that world's record, so
  // a caller holding the record may read it instead of asking again.
  virtual bool actorViewsAreWorldRecords() const { return false; }
  // The combat bookkeeping of that world (none: no procs, no swing clock).
  virtual CombatWorldState* combatState() { return nullptr; }

  virtual std::optional<ActorSnapshot> actor(const std::string& actorId) = 0;
  using ActorVisit = std::function<void(const ActorSnapshot&)>;
  virtual void forEachActorOnFloor(int64_t floorId, const ActorVisit& visit) = 0;
  // The live record: changes made to it stay.
  virtual HeadlessMonsterSnapshot* monster(int64_t entityId) = 0;
  using MonsterVisit = std::function<void(HeadlessMonsterSnapshot&)>;
  // Every living monster of the floor, in registration order.
  virtual void forEachMonsterOnFloor(int64_t floorId, const MonsterVisit& visit) = 0;
  // The same, limited to the monsters whose tile lies in the box (what the
  // secondary hits of one attack can reach). The world answers from its
  // floor index without visiting the rest.
  virtual void forEachMonsterOnFloorIn(int64_t floorId, const ProcTileBox& box, const MonsterVisit& visit);
  virtual bool canWalkTile(int64_t floorId, int64_t x, int64_t y) = 0;

  virtual std::optional<ActorHitApply> applyActorHit(const std::string& actorId, int64_t damage,
                                                     const ActorHitOptions& options) = 0;
  // The hp actually removed (0 for a missing, dead or immune monster).
  virtual int64_t applyMonsterDamage(int64_t entityId, int64_t damage, bool sharedFate = true) = 0;
  virtual void recordMonsterHit(int64_t entityId, const std::string& actorId, int64_t damage) = 0;
  virtual void grantCombatSkillXp(const std::string& actorId, CombatSkill skill) = 0;
  // The same for a caller holding the world's record of the actor (none:
  // asked by id), so a cast's many hits need not look it up each time.
  virtual void grantCombatSkillXpTo(HeadlessActor* record, const std::string& actorId, CombatSkill skill) {
    (void)record;
    grantCombatSkillXp(actorId, skill);
  }
  virtual bool setActorHp(const std::string& actorId, int64_t hp) = 0;
  virtual std::optional<CombatSheetSnapshot> combatSheet(const std::string& actorId) = 0;
  virtual std::optional<CombatSheetSnapshot> defaultCombatSheet(const std::string& actorId) = 0;

  // Freeze: set (replacing any remaining freeze), clear, test.
  void applyMonsterFreeze(int64_t entityId, double seconds);
  void clearMonsterFreeze(int64_t entityId);
  bool isMonsterFrozen(int64_t entityId);

  void beginCombatTick() { monstersDamagedThisTick.clear(); }
  void recordMonsterDamagedThisTick(int64_t entityId, int64_t damage) {
    if (damage > 0) monstersDamagedThisTick.insert(entityId);
  }
  // Asked by id only; a hash set keeps each hit's insert off a tree walk.
  std::unordered_set<int64_t> monstersDamagedThisTick;

  // Without a world: no magic walls, every line clear, the target tile.
  virtual bool magicWallAt(int64_t floorId, int64_t x, int64_t y);
  virtual bool projectileLineClear(int64_t floorId, int64_t x0, int64_t y0, int64_t x1, int64_t y1);
  virtual std::pair<int64_t, int64_t> projectileImpactTile(int64_t floorId, int64_t x0, int64_t y0, int64_t x1,
                                                           int64_t y1);
};

}  // namespace vorthune
