#pragma once
// The world model's answers to the combat ports, and the combat bookkeeping
// of that world. One object per world model, living as long as it; the
// world step hands it to every combat, spell and monster rule set.
#include <string>
#include <vector>

#include "sim/combat/combat_ports.h"
#include "sim/combat/combat_state.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

class HeadlessWorldCombatPorts final : public CombatAuthorityPortsBase {
 public:
  explicit HeadlessWorldCombatPorts(HeadlessDungeonState& world) : _w(world) {}

  HeadlessDungeonState* worldState() override { return &_w; }
  CombatWorldState* combatState() override { return &combat; }
  std::optional<ActorSnapshot> actor(const std::string& actorId) override { return _w.actor(actorId); }
  bool actorViewsAreWorldRecords() const override { return true; }
  void forEachActorOnFloor(int64_t floorId, const ActorVisit& visit) override;
  HeadlessMonsterSnapshot* monster(int64_t entityId) override { return _w.monster(entityId); }
  void forEachMonsterOnFloor(int64_t floorId, const MonsterVisit& visit) override;
  void forEachMonsterOnFloorIn(int64_t floorId, const ProcTileBox& box, const MonsterVisit& visit) override;
  bool canWalkTile(int64_t floorId, int64_t x, int64_t y) override { return _w.canWalkTile(floorId, x, y); }
  std::optional<ActorHitApply> applyActorHit(const std::string& actorId, int64_t damage,
                                             const ActorHitOptions& options) override;
  int64_t applyMonsterDamage(int64_t entityId, int64_t damage, bool sharedFate = true) override;
  void recordMonsterHit(int64_t entityId, const std::string& actorId, int64_t damage) override {
    _w.recordMonsterHit(entityId, actorId, damage);
  }
  void grantCombatSkillXp(const std::string& actorId, CombatSkill skill) override {
    _w.grantCombatSkillXp(actorId, skill);
  }
  void grantCombatSkillXpTo(HeadlessActor* record, const std::string& actorId, CombatSkill skill) override {
    if (record) {
      _w.grantCombatSkillXpTo(*record, skill);
    } else {
      _w.grantCombatSkillXp(actorId, skill);
    }
  }
  bool setActorHp(const std::string& actorId, int64_t hp) override;
  std::optional<CombatSheetSnapshot> combatSheet(const std::string& actorId) override {
    return _w.combatSheet(actorId);
  }
  std::optional<CombatSheetSnapshot> defaultCombatSheet(const std::string& actorId) override {
    return _w.defaultCombatSheet(actorId);
  }

  bool magicWallAt(int64_t floorId, int64_t x, int64_t y) override { return _w.magicWallAt(floorId, x, y); }
  bool projectileLineClear(int64_t floorId, int64_t x0, int64_t y0, int64_t x1, int64_t y1) override;
  std::pair<int64_t, int64_t> projectileImpactTile(int64_t floorId, int64_t x0, int64_t y0, int64_t x1,
                                                   int64_t y1) override;
  CombatWorldState combat;

 private:
  HeadlessDungeonState& _w;
  // The records a box query found; each query borrows it while it visits.
  std::vector<HeadlessMonsterSnapshot*> _nearRecords;
};

// The world's combat random source.
Rng& worldCombatRandom(HeadlessDungeonState& world);

}  // namespace vorthune
