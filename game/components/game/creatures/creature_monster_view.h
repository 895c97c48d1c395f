/*
 * Forwards the bridge's questions and orders to one creature and keeps no state besides the
 * reference to it. Optional values that are absent mostly turn into plain defaults on the way out.
 * The calls that need the creature's manager are defined in the source file, so this header does
 * not have to include it.
 */
#pragma once
// What the simulation bridge reaches a monster creature through, shared by
// the monsters of this program's simulation and the proxies of a world
// server's: vitals, statuses, death and the numbers it shows. The floor,
// spawn node and motion differ and stay with each kind.
#include "components/game/creatures/creature.h"
#include "components/game/bridge_ports.h"

namespace vorthune {

class CreatureMonsterView : public BridgeMonster {
 public:
  // Only a reference is stored, so the creature must outlive its view.
  explicit CreatureMonsterView(Creature& c) : _c(c) {}
  bool dying() const override { return _c.dead(); }
  double remainingStunSeconds() const override { return _c.stunSeconds(); }
  void applyFreeze(double s) override { _c.applyFreeze(s); }
  void applyStun(double s) override { _c.applyStun(s); }
  void applyResolvedStun(double s, bool confusion) override { _c.applyResolvedStun(s, confusion); }
  void applyConfusionStun(double s) override { _c.applyConfusionStun(s); }
  void applySlow(double s, double factor) override { _c.applySlow(s, factor); }
  void applySnare(double s) override { _c.applySnare(s); }
  // The creature itself is passed as the first argument, since this call names nobody who caused
  // the bleeding.
  void applyBleeding(double s) override { _c.applyBleeding(&_c, s); }
  void clearCrowdControl() override { _c.clearCrowdControl(); }

  // A creature without a network id reports 0 here, just as one without a floor reports 0 in
  // floorId.
  int64_t entityId() const override { return _c.netEntityId.value_or(0); }
  bool dead() const override { return _c.dead(); }
  bool deathFinished() const override { return _c.deathFinished(); }
  int64_t hitPoints() const override { return _c.hitPoints; }
  int64_t maxHitPoints() const override { return _c.maxHitPoints; }
  // Both values are written as given, with no clamping, so the caller must pass a pair that fits
  // together.
  void setVitals(int64_t hp, int64_t maxHp) override {
    _c.maxHitPoints = maxHp;
    _c.hitPoints = hp;
  }
  int64_t floorId() const override { return _c.fxFloorId().value_or(0); }
  double worldX() const override { return _c.position.x; }
  double worldY() const override { return _c.position.y; }
  int64_t tileX() const override { return _c.gridPosition.x(); }
  int64_t tileY() const override { return _c.gridPosition.y(); }
  std::optional<std::pair<int64_t, int64_t>> reservedTile() const override {
    if (auto r = _c.reservedDestination()) return std::pair{r->x(), r->y()};
    return std::nullopt;
  }
  int64_t spriteId() const override { return _c.creatureId; }
  std::optional<std::string> spawnNodeKey() const override { return std::nullopt; }
  bool frozen() const override { return _c.isFrozen(); }
  void beginDeath() override;
  void finishDeath() override { _c.finishDeath(); }
  void presentDamage(int64_t amount, const std::string& element, bool crit) override;
  void presentHeal(int64_t amount) override;
  void endFreezeWithShatter() override { _c.presentIceShatterOnDamageHit(); }

 protected:
  Creature& _c;
};

}  // namespace vorthune
