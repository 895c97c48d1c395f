/*
 * Runs each pet in two phases: choose a pile and announce the flight, then on a later tick grab it
 * with its neighbours through the loot rules. tick first clears the state of actors that left,
 * then for each owner charges damage against the fed time, tests hunger and advances the timer.
 * _claimed keeps two pets from flying to one pile, and _playerDrops bars piles that players put
 * down. notePlayerDrops must see a drop before the tick that could choose it, or the pet may fetch
 * it back.
 */
#include "sim/bots/bat_pet_authority.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sim/items/equip_authority.h"
#include "sim/items/loot_authority.h"
#include "sim/items/pets.h"
#include "sim/protocol/event_items.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

using items::GroundLootSnapshot;
using items::LootAuthority;

const HeadlessInventoryEntry* petItemOf(const HeadlessActor& a) {
  auto it = a.equipment.find(items::kPetSlot);
  if (it == a.equipment.end() || it->second.itemClassId <= 0) return nullptr;
  return ItemBalanceData::kindFor(it->second.itemClassId) == ItemKind::pet ? &it->second : nullptr;
}

const items::PetSpec* specOf(const HeadlessActor& a) {
  const HeadlessInventoryEntry* pet = petItemOf(a);
  return pet ? items::PetCatalog::forItem(pet->itemClassId) : nullptr;
}

int64_t distanceTo(const GroundLootSnapshot& p, int64_t x, int64_t y) {
  return LootAuthority::chebyshevTiles(p.tileX, p.tileY, x, y);
}

// Rounds up, so a pet with any fed time left shows at least 1 percent.
int64_t shownPercent(double fed) { return int64_t(std::ceil(fed * 100 / items::kPetFullSeconds)); }

}  // namespace

void BatPetAuthority::notePlayerDrops(const SimEvents& events) {
  for (const auto& e : events)
    if (auto spawned = eventAs<GroundLootSpawnedEvent>(e)) _playerDrops.insert(spawned->lootKey);
}

// Returns true only when the change is worth an equipment event: the pet ran empty or its shown
// percentage moved.
bool BatPetAuthority::feed(HeadlessActor& owner, double /*dt*/) {
  const auto seen = _lastHp.find(owner.id);
  const std::optional<int64_t> before = seen == _lastHp.end() ? std::nullopt : std::optional<int64_t>(seen->second);
  // Stored before the early returns, so damage taken while the pet is already empty is not charged
  // after it has been fed.
  _lastHp[owner.id] = owner.hp;
  auto it = owner.equipment.find(items::kPetSlot);
  if (it == owner.equipment.end() || !items::PetCatalog::forItem(it->second.itemClassId)) return false;
  const double fed = items::PetCatalog::fedSeconds(it->second.wearRemainingSeconds);
  if (fed <= 0) return false;
  // Time eats through the worn-gear tick; here only the extra cost of damage.
  double charge = 0;
  // Healing costs nothing, and a first sighting has no earlier value to compare. Losing 25 of 100
  // maximum hit points costs 25 * 30 / 100 = 7.5 seconds.
  if (before && *before - owner.hp >= 1 && owner.maxHp >= 1)
    charge = double(*before - owner.hp) * kDamageChargeSeconds / double(owner.maxHp);
  if (charge <= 0) return false;
  const double left = fed - charge;
  it->second.wearRemainingSeconds = left > 0 ? left : 0;
  return left <= 0 || shownPercent(fed) != shownPercent(left);
}

SimEvents BatPetAuthority::tick(HeadlessDungeonState& world, const LootAuthority& loot, double dt) {
  for (auto it = _bats.begin(); it != _bats.end();) {
    if (world.actorState(it->first)) {
      ++it;
      continue;
    }
    // The claim must go with the bat, or no other pet could choose that pile again.
    if (it->second.target) _claimed.erase(*it->second.target);
    it = _bats.erase(it);
  }
  std::erase_if(_lastHp, [&](const auto& kv) { return !world.actorState(kv.first); });
  _pruneIn -= dt;
  if (_pruneIn <= 0) {
    _pruneIn = kPruneSeconds;
    // Forgets the marks of piles that have left the ground, so the set does not grow with each
    // drop.
    std::erase_if(_playerDrops, [&](const std::string& key) { return !world.groundLoot.find(key); });
  }
  SimEvents out;
  if (world.actors.empty()) return out;
  const double now = world.worldSeconds;
  const auto dropBat = [&](const std::string& id) {
    auto it = _bats.find(id);
    if (it == _bats.end()) return;
    if (it->second.target) _claimed.erase(*it->second.target);
    _bats.erase(it);
  };
  // The pickups of this tick reach the world only after it: a pile one pet
  // took must not be taken again by the next.
  std::set<std::string> taken;
  for (auto&& [id, owner] : world.actors) {
    // dropBat also discards the timer and the retry list, so a pet that returns to work looks for
    // a pile at once.
    if (!petItemOf(owner) || owner.hp <= 0 || owner.connectionLost || !owner.ready) {
      dropBat(id);
      continue;
    }
    // Charged before the hunger test below, so that test already sees this tick's damage.
    if (feed(owner, dt)) {
      out.push_back(makeEvent(items::EquipAuthority::equipmentChangedEvent(
          id, items::ItemActorRef{owner.name, owner.accountId, owner.inventory, owner.equipment, owner.storyFlags})));
    }
    const items::PetSpec* spec = specOf(owner);
    const HeadlessInventoryEntry* pet = petItemOf(owner);
    if (!spec || items::PetCatalog::isHungry(pet->wearRemainingSeconds)) {
      dropBat(id);
      continue;
    }
    Bat& bat = _bats[id];
    // One timer paces both phases. It is set anew after each action, so time beyond its end is not
    // carried over.
    bat.timer -= dt;
    if (bat.timer > 0) continue;
    const int64_t ox = LootAuthority::tileIndex(owner.worldX), oy = LootAuthority::tileIndex(owner.worldY);
    if (!bat.target) {
      std::erase_if(bat.retry, [&](const auto& kv) { return kv.second <= now; });
      std::vector<const GroundLootSnapshot*> near;
      for (const GroundLootSnapshot* p : world.groundLoot.onFloor(owner.floorId)) {
        if (p->lootKey.empty() || distanceTo(*p, ox, oy) > spec->reachTiles) continue;
        if (_claimed.count(p->lootKey) || _playerDrops.count(p->lootKey) || bat.retry.count(p->lootKey) ||
            taken.count(p->lootKey))
          continue;
        near.push_back(p);
      }
      // Ties on distance fall to the smaller key, so the choice does not depend on the order of
      // the floor's piles. mayTake is then asked from the nearest outward, only until one pile
      // passes.
      std::sort(near.begin(), near.end(), [&](const auto* a, const auto* b) {
        const int64_t da = distanceTo(*a, ox, oy), db = distanceTo(*b, ox, oy);
        return da != db ? da < db : a->lootKey < b->lootKey;
      });
      const auto chosen = std::find_if(near.begin(), near.end(),
                                       [&, &id = id](const GroundLootSnapshot* p) { return loot.mayTake(id, *p); });
      if (chosen == near.end()) {
        bat.timer = kNothingFoundSeconds;
        continue;
      }
      const GroundLootSnapshot& pile = **chosen;
      bat.target = pile.lootKey;
      bat.timer = kChooseToGrabSeconds;
      _claimed.insert(pile.lootKey);
      BatPetFetchEvent fetch;
      fetch.actorId = id;
      fetch.lootKey = pile.lootKey;
      fetch.floorId = pile.floorId;
      fetch.tileX = pile.tileX;
      fetch.tileY = pile.tileY;
      out.push_back(makeEvent(std::move(fetch)));
      continue;
    }
    // The key is copied because the reset destroys the stored string. Target and claim are
    // released before the checks, so the bat is free again whatever the grab brings.
    const std::string key = *bat.target;
    bat.target.reset();
    _claimed.erase(key);
    bat.timer = kAfterGrabSeconds;
    SimEvents grabbed;
    const GroundLootSnapshot* pile = world.groundLoot.find(key);
    // The pile may have gone and the owner may have walked on since the choice. One more tile is
    // allowed than when choosing: with a reach of 5, a pile 6 tiles away can still be grabbed.
    if (pile && !taken.count(key) && pile->floorId == owner.floorId &&
        distanceTo(*pile, ox, oy) <= spec->reachTiles + 1) {
      std::vector<const GroundLootSnapshot*> order{pile};
      // The sweep is measured from the chosen pile, not from the owner, and leaves out piles other
      // pets are flying to. The chosen pile stays first in the order.
      if (spec->sweepTiles >= 1) {
        std::vector<const GroundLootSnapshot*> swept;
        for (const GroundLootSnapshot* p : world.groundLoot.onFloor(owner.floorId)) {
          if (p == pile || p->lootKey.empty() || _claimed.count(p->lootKey) || _playerDrops.count(p->lootKey) ||
              taken.count(p->lootKey))
            continue;
          if (distanceTo(*p, pile->tileX, pile->tileY) <= spec->sweepTiles) swept.push_back(p);
        }
        std::sort(swept.begin(), swept.end(), [&](const auto* a, const auto* b) {
          const int64_t da = distanceTo(*a, pile->tileX, pile->tileY), db = distanceTo(*b, pile->tileX, pile->tileY);
          return da != db ? da < db : a->lootKey < b->lootKey;
        });
        order.insert(order.end(), swept.begin(), swept.end());
      }
      grabbed = items::lootEvents(loot.pickupInOrder(id, order));
      // Only piles reported as removed are marked, so one that stays on the ground remains open to
      // the next pet.
      for (const auto& e : grabbed)
        if (auto gone = eventAs<LootRemovedFromGroundEvent>(e)) taken.insert(gone->lootKey);
    }
    // A grab without any event benches the pile for a while; otherwise the pet could keep choosing
    // the same nearest pile.
    if (grabbed.empty()) bat.retry[key] = now + kRetrySeconds;
    out.insert(out.end(), std::make_move_iterator(grabbed.begin()), std::make_move_iterator(grabbed.end()));
  }
  return out;
}

}  // namespace vorthune
