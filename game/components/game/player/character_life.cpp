// The hero's death and return to life, and its money and bag. The hero is
// never removed from the world by dying; it lies where it fell until it
// respawns or the simulation revives it.
#include <algorithm>

#include "components/game/items/gold_pile.h"
#include "components/game/player/character.h"

namespace vorthune {

void Character::beginDeath(Creature* /*killer*/) {
  if (_dead) return;
  cancelMovement();
  _leaping = false;
  _deniableDeath = true;
  _deathFloorId = viewedFloorId();
  _deathTile = gridPosition;
  _dead = true;
  hitPoints = 0;
  denyDeathImmunitySeconds = 0;
  setTarget(nullptr);
  _clearFollowPeer();
  denyDeathActive = false;
  _keyboardWalkDirection.reset();
  _joystickWalkDirection.reset();
  functionQueue.clear();
  _clickRoute.reset();
  clearCrowdControl();
  clearBleeding();
  clearMagicShield();
  stoneSkinActive = false;
  const int64_t floor = _deathFloorId.value_or(0);
  // The arena shows no bodies.
  if (floor != kArenaFloor) spawnBloodStain();
  setPriority(-10);
  if (onDeath) onDeath();
}

void Character::finishDeath() { _deathFinished = true; }

void Character::_returnToLife(int64_t x, int64_t y) {
  setTarget(nullptr);
  _clearFollowPeer();
  denyDeathActive = false;
  clearCrowdControl();
  clearBleeding();
  clearMagicShield();
  stoneSkinActive = false;
  _keyboardWalkDirection.reset();
  _joystickWalkDirection.reset();
  functionQueue.clear();
  _clickRoute.reset();
  cancelMovement();
  const GridPosition t = GridPosition::fromXY(x, y);
  setGridPositionAndWorldPosition(t, t.absPos());
  setPriority(0);
  onEquipmentChange();
}

void Character::respawn() {
  if (onRespawnRequest) {
    onRespawnRequest();
    return;
  }
  respawnAt(10, 10);
}

void Character::respawnAt(int64_t x, int64_t y) {
  _deniableDeath = false;
  _deathTile.reset();
  _deathFloorId.reset();
  _dead = false;
  _deathFinished = false;
  hitPoints = maxHitPoints;
  mana = maxMana;
  _returnToLife(x, y);
}

void Character::reviveFromAuthority(int64_t hp, int64_t manaNow, int64_t maxHp, int64_t maxManaNow, int64_t tileX,
                                    int64_t tileY) {
  _deniableDeath = false;
  _deathTile.reset();
  _deathFloorId.reset();
  _dead = false;
  _deathFinished = false;
  maxHitPoints = maxHp > 0 ? maxHp : 1;
  hitPoints = std::clamp<int64_t>(hp, 0, maxHitPoints);
  if (maxManaNow > 0) maxMana = maxManaNow;
  mana = std::clamp<int64_t>(manaNow, 0, maxMana);
  _returnToLife(tileX, tileY);
}

// ---- money --------------------------------------------------------------------------------

void Character::addGold(int64_t amount) {
  if (amount > 0) gold += amount;
}

void Character::pickupCurrency(int64_t amount, CurrencyMetal metal) {
  if (amount <= 0) return;
  gold += amount * coinUnitGold(metal);
  goldGainAnimations.push_back({amount, metal, std::nullopt});
}

void Character::showJewelPickup(int64_t count, int64_t itemClassId) {
  // Only the two jewel classes float a number.
  if (count <= 0 || (itemClassId != 8504 && itemClassId != 8505)) return;
  goldGainAnimations.push_back({count, CurrencyMetal::gold, itemClassId});
}

bool Character::addItem(const ItemPtr& item) {
  if (!item) return false;
  if (auto* pile = dynamic_cast<GoldPile*>(item.get())) {
    pickupCurrency(pile->amount, pile->metal);
    return true;
  }
  if (auto metal = coinMetalOf(item->classId)) {
    pickupCurrency(1, *metal);
    return true;
  }
  return inventory.addItem(item);
}

}  // namespace vorthune
