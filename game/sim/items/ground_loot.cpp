/*
 * Keeps the ground piles of a world and decides who may pick them up. Each record lives once in
 * _records; the tile and floor indexes hold only its key, and set and remove keep all three in
 * step while noting which floors changed. The lookups go from index to record and return pointers
 * into the store. The free functions search for a free tile, move piles out of closed instances
 * and resolve a pickup request. Ownership and filter rules work on plain values and leave the
 * store alone.
 */
#include "sim/items/ground_loot.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/game_ids.h"
#include "imports/item_balance.h"
#include "sim/items/gear_classes.h"
#include "sim/items/item_ports.h"
#include "sim/items/loot_rolls.h"

namespace vorthune::items {

void GroundLootStore::set(const std::string& key, GroundLootSnapshot record) {
  // The old record is copied before the overwrite, because unindex needs its former floor and tile
  // after _records already holds the new one.
  std::optional<GroundLootSnapshot> previous;
  if (const auto* p = _records.find(key)) previous = *p;
  // Tile and floor are read here because the record is moved into _records below.
  TileKey tile{record.floorId, record.tileX, record.tileY};
  int64_t floor = record.floorId;
  _changedFloors.insert(floor);
  // A pile that changes floor marks both floors, so the one it left is also reported as changed.
  if (previous) _changedFloors.insert(previous->floorId);
  _records.set(key, std::move(record));
  if (previous) {
    // An update on the same tile leaves the index buckets alone, so the pile keeps its place in
    // the order that at and firstAt follow.
    if (previous->floorId == std::get<0>(tile) && previous->tileX == std::get<1>(tile) &&
        previous->tileY == std::get<2>(tile))
      return;
    unindex(key, *previous);
  }
  _tileIndex[tile].add(key);
  _floorIndex[floor].add(key);
}

// Needs the record as it was when indexed, since its floor and tile select the buckets to clean.
void GroundLootStore::unindex(const std::string& key, const GroundLootSnapshot& r) {
  TileKey tile{r.floorId, r.tileX, r.tileY};
  if (auto it = _tileIndex.find(tile); it != _tileIndex.end()) {
    it->second.remove(key);
    // Empty buckets are erased because tileHasLoot tests only whether a bucket exists; an empty
    // one left behind would report loot on a bare tile.
    if (it->second.empty()) _tileIndex.erase(it);
  }
  if (auto it = _floorIndex.find(r.floorId); it != _floorIndex.end()) {
    it->second.remove(key);
    if (it->second.empty()) _floorIndex.erase(it);
  }
}

std::optional<GroundLootSnapshot> GroundLootStore::remove(const std::string& key) {
  auto r = _records.take(key);
  if (r) {
    unindex(key, *r);
    _changedFloors.insert(r->floorId);
  }
  return r;
}

std::vector<const GroundLootSnapshot*> GroundLootStore::at(int64_t floorId, int64_t tileX, int64_t tileY) const {
  std::vector<const GroundLootSnapshot*> out;
  auto it = _tileIndex.find({floorId, tileX, tileY});
  if (it == _tileIndex.end()) return out;
  it->second.forEach([&](const std::string& k) {
    if (const auto* r = _records.find(k)) out.push_back(r);
  });
  return out;
}

std::vector<const GroundLootSnapshot*> GroundLootStore::onFloor(int64_t floorId) const {
  std::vector<const GroundLootSnapshot*> out;
  auto it = _floorIndex.find(floorId);
  if (it == _floorIndex.end()) return out;
  it->second.forEach([&](const std::string& k) {
    if (const auto* r = _records.find(k)) out.push_back(r);
  });
  return out;
}

// Returns the earliest key in the tile's bucket that still has a record, or null for a bare tile.
// The walk visits the remaining keys too but ignores them once first is set.
const GroundLootSnapshot* GroundLootStore::firstAt(int64_t floorId, int64_t tileX, int64_t tileY) const {
  auto it = _tileIndex.find({floorId, tileX, tileY});
  if (it == _tileIndex.end()) return nullptr;
  const GroundLootSnapshot* first = nullptr;
  it->second.forEach([&](const std::string& k) {
    if (!first) first = _records.find(k);
  });
  return first;
}

bool GroundLootStore::tileHasLoot(int64_t floorId, int64_t tileX, int64_t tileY) const {
  return _tileIndex.count({floorId, tileX, tileY}) > 0;
}

// Searches square rings outward from the start tile, up to 8 tiles away, and gives nullopt if
// nothing in that 17 by 17 square is free. The nearest ring wins; within a ring the order is
// fixed, so equal input and an equal test give the same tile.
std::optional<std::pair<int64_t, int64_t>> firstFreeGroundLootTileExpanding(const TileFreeTest& free, int64_t x,
                                                                            int64_t y) {
  if (free(x, y)) return std::make_pair(x, y);
  for (int64_t r = 1; r <= 8; ++r) {
    // The top and bottom rows include the corners and the side columns below leave them out, so no
    // tile is tested twice. From (10, 10) with r = 1 this tries (9, 9), (9, 11), (10, 9), (10,
    // 11), (11, 9), (11, 11), then (9, 10) and (11, 10).
    for (int64_t k = -r; k <= r; ++k) {
      if (free(x + k, y - r)) return std::make_pair(x + k, y - r);
      if (free(x + k, y + r)) return std::make_pair(x + k, y + r);
    }
    for (int64_t j = -r + 1; j <= r - 1; ++j) {
      if (free(x - r, y + j)) return std::make_pair(x - r, y + j);
      if (free(x + r, y + j)) return std::make_pair(x + r, y + j);
    }
  }
  return std::nullopt;
}

bool isMapFixtureItemGid(int64_t gid, const std::function<bool(int64_t)>& isStairItemGid) {
  if (isDoorGid(gid) || gid == 6109) return true;
  return isStairItemGid && isStairItemGid(gid);
}

std::vector<RelocatedPile> relocateEphemeralInstanceLootToCity(GroundLootStore& store, const LootTilePlacer& place,
                                                               LootDestination to,
                                                               const std::set<int64_t>& closedFloorIds) {
  // Keys are gathered first because set changes the records this loop walks.
  std::vector<std::string> keys;
  for (const auto& [key, pile] : store.records()) {
    // Both conditions must hold: a floor id above -1000 is left alone even when it is listed as
    // closed.
    if (pile.floorId <= -1000 && closedFloorIds.count(pile.floorId)) keys.push_back(key);
  }
  // Sorting makes the placement order independent of when the piles were dropped. The order is
  // textual, so "p10" comes before "p2".
  std::sort(keys.begin(), keys.end());
  std::vector<RelocatedPile> out;
  for (const auto& key : keys) {
    GroundLootSnapshot pile = *store.find(key);
    // The origin is recorded before the pile's floor and tile are overwritten.
    RelocatedPile moved{key, pile.floorId, pile.tileX, pile.tileY, {}};
    auto [tx, ty] = place(to.floorId, to.tileX, to.tileY);
    pile.floorId = to.floorId;
    pile.tileX = tx;
    pile.tileY = ty;
    moved.pile = pile;
    // Stored before the next pile is placed, so a placer that consults the store sees the piles
    // already moved.
    store.set(key, std::move(pile));
    out.push_back(std::move(moved));
  }
  return out;
}

namespace {
constexpr double kPickupReach = 40.0;
bool withinReach(const PickupActorPosition& a, int64_t tileX, int64_t tileY) {
  // Distance runs to the tile's corner, at 16 world units per tile. For tile (10, 10) the corner
  // is (160, 160); an actor at (184, 192) is 24 and 32 away, which makes exactly 40 and still
  // counts.
  double dx = a.worldX - double(tileX) * 16.0;
  double dy = a.worldY - double(tileY) * 16.0;
  return std::hypot(dx, dy) <= kPickupReach;
}
}  // namespace

const GroundLootSnapshot* resolveGroundLootForPickup(const PickupActorPosition& actor, int64_t tileX, int64_t tileY,
                                                     const std::optional<std::string>& lootKey,
                                                     const GroundLootStore& store) {
  // A given key decides alone: the pile's own tile is measured, the tile arguments are ignored,
  // and a failed key does not fall back to them. An empty key counts as none.
  if (lootKey && !lootKey->empty()) {
    const auto* pile = store.find(*lootKey);
    if (!pile || pile->floorId != actor.floorId || !withinReach(actor, pile->tileX, pile->tileY)) return nullptr;
    return pile;
  }
  const auto* pile = store.firstAt(actor.floorId, tileX, tileY);
  if (!pile || !withinReach(actor, tileX, tileY)) return nullptr;
  return pile;
}

// Credits damage to whole groups and returns the members of the group with the highest total. If A
// deals 30 and B 20 in one party while C deals 45 alone, the party's 50 beats C and both A and B
// own the pile.
std::vector<std::string> LootOwnership::ownerActorIds(const InsertionOrderedMap<std::string, int64_t>& damageByActor,
                                                      const PartyOf& partyOf, const IsPlayer& isPlayer,
                                                      const std::string& killerId) {
  auto groupOf = [&](const std::string& id) {
    // The actor comes first in the list, so a solo player, or a missing partyOf, still yields a
    // group of one.
    std::vector<std::string> g{id};
    if (partyOf) {
      for (const auto& m : partyOf(id)) {
        if (!m.empty() && isPlayer(m) && std::find(g.begin(), g.end(), m) == g.end()) g.push_back(m);
      }
    }
    // Sorted so that members of one party produce the same key whichever of them dealt the damage.
    std::sort(g.begin(), g.end());
    return g;
  };
  auto keyOf = [](const std::vector<std::string>& g) {
    std::string k;
    for (size_t i = 0; i < g.size(); ++i) {
      // The zero byte separates the ids; without it {"ab", "c"} and {"a", "bc"} would share a key.
      if (i) k += '\0';
      k += g[i];
    }
    return k;
  };
  struct Group {
    std::vector<std::string> ids;
    int64_t total = 0;
  };
  InsertionOrderedMap<std::string, Group> groups;
  for (const auto& [id, damage] : damageByActor) {
    if (damage <= 0 || id.empty() || !isPlayer(id)) continue;
    auto g = groupOf(id);
    auto key = keyOf(g);
    auto& slot = groups.putIfAbsent(key, Group{g, 0});
    // Saturates at INT64_MAX. The comparison subtracts instead of adding, so it cannot overflow
    // itself, as total is at least 0 here.
    slot.total = damage > INT64_MAX - slot.total ? INT64_MAX : slot.total + damage;
  }
  // With no damage by players, the killer's group owns the pile; if the killer is no player
  // either, the empty list leaves it free to all.
  if (groups.empty()) {
    if (killerId.empty() || !isPlayer(killerId)) return {};
    return groupOf(killerId);
  }
  const std::string* bestKey = nullptr;
  const Group* best = nullptr;
  auto hasKiller = [&](const Group& g) {
    return std::find(g.ids.begin(), g.ids.end(), killerId) != g.ids.end();
  };
  for (const auto& [key, g] : groups) {
    if (!best) {
      bestKey = &key;
      best = &g;
      continue;
    }
    // Higher total wins, then the group holding the killer, then the smaller key. The last step
    // makes ties independent of the order of damageByActor.
    bool wins = false;
    if (g.total != best->total) {
      wins = g.total > best->total;
    } else if (hasKiller(g) != hasKiller(*best)) {
      wins = hasKiller(g);
    } else {
      wins = key < *bestKey;
    }
    if (wins) {
      bestKey = &key;
      best = &g;
    }
  }
  return best->ids;
}

// No owners means unowned, owners without an end time means owned for good, and at exactly
// ownedUntil the window has closed.
bool LootOwnership::isOwned(double now, std::optional<double> ownedUntil, const std::vector<std::string>& owners) {
  if (owners.empty()) return false;
  if (!ownedUntil) return true;
  return now < *ownedUntil;
}

// One candidate key among the owners is enough to let the actor in.
bool LootOwnership::ownedByAnother(const std::vector<std::string>& candidateKeys,
                                   const std::vector<std::string>& owners, double nowSimSeconds,
                                   std::optional<double> ownedUntilSimSeconds) {
  if (!isOwned(nowSimSeconds, ownedUntilSimSeconds, owners)) return false;
  for (const auto& c : candidateKeys) {
    if (std::find(owners.begin(), owners.end(), c) != owners.end()) return false;
  }
  return true;
}

bool LootFilterRules::passes(const GroundLootSnapshot& pile, const LootFilterConfig& f,
                             const std::set<int64_t>* knownRecipes, const KnowsRecipe& knowsRecipe) {
  // Money is settled first, so the item rules below don't apply to a pile with gold, even if it
  // also names an item class.
  if (pile.gold >= 1 || groundLootIsCurrency(pile.isCurrency, pile.itemClassId)) return f.pickGold;
  if (f.skipKnownRecipes && knownRecipes && isRecipeItem(pile.itemClassId)) {
    bool known = knowsRecipe ? knowsRecipe(*knownRecipes, pile.itemClassId) : knownRecipes->count(pile.itemClassId) > 0;
    if (known) return false;
  }
  const auto* e = ItemBalanceData::entryFor(pile.itemClassId);
  // A class without balance data passes, since none of the later rules can judge it.
  if (!e) return true;
  if (e->unique && !f.pickUniques) return false;
  // The consumables switch is final for these kinds, so the group limit does not touch them.
  if (e->kind == ItemKind::healing || e->kind == ItemKind::ammo || e->kind == ItemKind::scroll ||
      e->kind == ItemKind::rune)
    return f.pickConsumables;
  // Groups below 1 are exempt. With minGroup 5, group 4 is refused, while 5 and 0 pass.
  if (f.minGroup > 0 && e->group >= 1 && e->group < f.minGroup) return false;
  if (!f.excludedWandElements.empty() && e->kind == ItemKind::weapon && e->weaponFamily &&
      WeaponFamilies::tryParse(*e->weaponFamily) == WeaponFamily::wand) {
    // The element rolled on the pile takes precedence over the class's default; a wand with
    // neither passes.
    auto el = pile.attackElement ? pile.attackElement : e->attackElement;
    if (el && f.excludedWandElements.count(*el)) return false;
  }
  if (f.minMaterialTier > 0 && e->kind == ItemKind::weapon && pile.materialTier < f.minMaterialTier) return false;
  return true;
}

}  // namespace vorthune::items
