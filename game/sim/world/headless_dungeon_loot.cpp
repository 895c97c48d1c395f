// Ground loot in the world model: where a new pile lands, coin piles that
// merge, the ownership window of monster loot, drops from the bag and from
// equipment, a dead player's stacks and purse, expiry, and the queries the
// loot rules ask.
#include <algorithm>
#include <boost/json.hpp>
#include <cstdlib>

#include "core/game_ids.h"
#include "sim/items/bag_rules.h"
#include "sim/items/equip_authority.h"
#include "sim/items/ground_loot_snapshot.h"
#include "sim/items/item_ports.h"
#include "sim/items/item_row.h"
#include "sim/items/loot_rolls.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/items/loot_authority.h"
#include "sim/world/dungeon_loot_world.h"
#include "sim/world/world_ports.h"

namespace vorthune {

namespace {
// Puts items and coins on the ground, merges coin piles of one metal, and clears away what has
// lain too long. The drop and spawn methods pick a tile with lootTile, take a key from nextLootKey
// and hand the pile to placeLoot, which either stores it or adds it to a pile already on that
// tile. A spawn event and a player-drop mark follow only when the pile was stored under its own
// key. Lifetimes and ownership windows are measured on simClockSeconds, which tickGroundLootExpiry
// advances. The sets playerDroppedLootKeys and lootOwnershipEnds refer to piles by key, so a key
// must not change once it is filed there.
constexpr double kSweepSeconds = 5;
constexpr double kPlayerDroppedLifetime = 180;
constexpr double kMonsterLootLifetime = 60;
// This is a cap and not a lifetime: on the event floor a player's drop falls from 180 to 120
// seconds, while monster loot keeps its shorter 60.
constexpr double kEventFloorLifetimeCap = 120;
constexpr int64_t kEventFloorId = 104;

// Tells whether two piles may merge without changing who can take them. Ownership is judged at the
// given time, so two piles whose windows are both over match whatever their lists say, and an
// owned pile never matches a free one. Between two owned piles the lists are compared as sets: A,
// B, A equals B, A.
bool sameOwners(const items::GroundLootSnapshot& a, const items::GroundLootSnapshot& b, double now) {
  const bool ownedA = items::LootOwnership::isOwned(now, a.ownedUntilSimSeconds, a.owners);
  const bool ownedB = items::LootOwnership::isOwned(now, b.ownedUntilSimSeconds, b.owners);
  if (!ownedA && !ownedB) return true;
  if (ownedA != ownedB) return false;
  std::vector<std::string> x = a.owners, y = b.owners;
  std::sort(x.begin(), x.end());
  x.erase(std::unique(x.begin(), x.end()), x.end());
  std::sort(y.begin(), y.end());
  y.erase(std::unique(y.begin(), y.end()), y.end());
  return x == y;
}

// Gives the merged pile the later of the two ends, so merging does not shorten anyone's window:
// ends of 100 and 130 give 130. If one end is missing the other is used, and a pile without owners
// gets no end at all.
std::optional<double> laterOwnedUntil(const items::GroundLootSnapshot& existing,
                                      const items::GroundLootSnapshot& incoming) {
  if (existing.owners.empty()) return std::nullopt;
  if (!existing.ownedUntilSimSeconds) return incoming.ownedUntilSimSeconds;
  if (!incoming.ownedUntilSimSeconds) return existing.ownedUntilSimSeconds;
  return std::max(*existing.ownedUntilSimSeconds, *incoming.ownedUntilSimSeconds);
}

// Ownership is recorded under a key made from account and name, not under the actor id, so every
// comparison with a pile's owners has to use this same key.
std::string ownerKeyOf(const HeadlessActor& a) { return items::accountKey(a.accountId, a.name); }

// Recipe and chart classes and every entry bound to an account stay with their owner.
bool droppable(const HeadlessInventoryEntry& e) { return !items::isBoundClass(e.itemClassId) && !items::bindingOf(e); }

items::ItemActorRef itemsOf(HeadlessActor& a) {
  return items::ItemActorRef{a.name, a.accountId, a.inventory, a.equipment, a.storyFlags};
}
}  // namespace

std::optional<items::LootActorView> DungeonLootWorld::actor(const std::string& id) const {
  const HeadlessActor* a = _world.actors.find(id);
  if (!a) return std::nullopt;
  return items::LootActorView{a->floorId, a->worldX, a->worldY, ownerKeyOf(*a)};
}
// Ports that override the world may substitute another store here. Loot rules that read through
// this method see that store, while the methods of HeadlessDungeonState below work on groundLoot
// directly.
const items::GroundLootStore& DungeonLootWorld::store() const {
  return _world.portOverrides ? _world.portOverrides->lootStore(_world.groundLoot) : _world.groundLoot;
}
LootFilterConfig DungeonLootWorld::lootFilterFor(const std::string& id) const { return _world.lootFilterFor(id); }
// The answer is the empty set for every actor, so a rule that asks here finds no recipe already
// known.
std::set<int64_t> DungeonLootWorld::knownRecipes(const std::string&) const { return {}; }
bool DungeonLootWorld::canAcceptItem(const std::string& id, const items::GroundLootSnapshot& pile,
                                     const std::vector<items::GroundLootSnapshot>& pending) const {
  return _world.canAcceptItem(id, pile, pending);
}
std::optional<items::ItemActorRef> DungeonLootWorld::items(const std::string& id) const {
  HeadlessActor* a = _world.actors.find(id);
  if (!a) return std::nullopt;
  return itemsOf(*a);
}
// Nothing is learned and no state changes; the empty optional is the answer for every item and
// actor.
std::optional<std::vector<SimEventPtr>> DungeonLootWorld::learnFromLoot(const std::string&, int64_t,
                                                                        const std::optional<std::string>&) const {
  return std::nullopt;
}
double DungeonLootWorld::lootClock() const { return _world.simClockSeconds; }

// The callbacks capture this world by pointer, so the returned ports must not be used after it is
// destroyed.
QuestAuthorityPorts HeadlessDungeonState::questAuthorityPorts() {
  QuestAuthorityPorts p;
  p.progression = [this](const std::string& id) { return progression(id); };
  p.level = [this](const std::string& id) { return level(id); };
  p.rebirths = [this](const std::string& id) { return rebirths(id); };
  p.storyFlag = [this](const std::string& id, const std::string& flag) { return storyFlag(id, flag); };
  // The port has no value argument and passes true, so quest rules can set a story flag through it
  // but cannot clear one.
  p.setStoryFlag = [this](const std::string& id, const std::string& flag) { setStoryFlag(id, flag, true); };
  // The entry is copied out, so the caller holds no pointer into quest records that a later
  // setQuestProgress or clearQuestProgress could change.
  p.questProgress = [this](const std::string& id, const std::string& quest) -> std::optional<QuestProgressEntry> {
    const QuestProgressEntry* e = questProgress(id, quest);
    return e ? std::optional<QuestProgressEntry>(*e) : std::nullopt;
  };
  p.setQuestProgress = [this](const std::string& id, const std::string& quest, const QuestProgressEntry& e) {
    setQuestProgress(id, quest, e);
  };
  p.clearQuestProgress = [this](const std::string& id, const std::string& quest) { clearQuestProgress(id, quest); };
  p.canFitRewardQuantities = [this](const std::string& id, const InsertionOrderedMap<int64_t, int64_t>& q) {
    return canFitRewardQuantities(id, q);
  };
  // The overrides run last, when every default is in place, so that they can replace a default
  // without being overwritten.
  if (portOverrides) portOverrides->adjust(p);
  return p;
}

ShopAuthorityPorts HeadlessDungeonState::shopAuthorityPorts() const {
  ShopAuthorityPorts p;
  p.gold = [this](const std::string& id) { return gold(id); };
  p.vyreCoins = [this](const std::string& id) { return vyreCoins(id); };
  p.canFitCart = [this](const std::string& id, const InsertionOrderedMap<int64_t, int64_t>& cart,
                        const std::string& vendor) { return canFitCart(id, cart, vendor); };
  if (portOverrides) portOverrides->adjust(p);
  return p;
}

// With the counter at 7 this returns L7 and leaves 8. restoreKeptGround parses this same form to
// move the counter on, so the two must change together.
std::string HeadlessDungeonState::nextLootKey() { return "L" + std::to_string(nextLootNumber++); }

// The pile record does not say who dropped it, so the mark is looked up here and written beside
// it. Without it a restored drop would get the 60 second lifetime instead of 180.
boost::json::array HeadlessDungeonState::keptGroundOf(int64_t floorId) const {
  boost::json::array out;
  for (const items::GroundLootSnapshot* p : groundLoot.onFloor(floorId))
    out.push_back(items::keptPileToJson(*p, playerDroppedLootKeys.contains(p->lootKey), simClockSeconds));
  return out;
}

// Puts saved piles back under their old keys where it can. The counter is first raised past the
// highest saved number: with the counter at 3 and saved keys L5 and L12 it becomes 13. Doing this
// for the whole list before placing any pile keeps a newly issued key from matching one that comes
// later in the list.
void HeadlessDungeonState::restoreKeptGround(std::vector<items::KeptPile> piles) {
  // Returns 0 for a key that is not L followed by digits, which leaves the counter where it was.
  // The length limit allows at most 17 digits, so the sum cannot overflow int64_t.
  auto numberOf = [](const std::string& key) -> int64_t {
    if (key.size() < 2 || key.size() > 18 || key[0] != 'L') return 0;
    int64_t n = 0;
    for (size_t i = 1; i < key.size(); ++i) {
      if (key[i] < '0' || key[i] > '9') return 0;
      n = n * 10 + (key[i] - '0');
    }
    return n;
  };
  for (const items::KeptPile& k : piles) nextLootNumber = std::max(nextLootNumber, numberOf(k.pile.lootKey) + 1);
  for (items::KeptPile& k : piles) {
    // A key already on the ground, or repeated in the saved list, is replaced by a new one. This
    // has to come before the key is copied, because the ownership end, the drop mark and the store
    // are all filed under that copy.
    if (groundLoot.containsKey(k.pile.lootKey)) k.pile.lootKey = nextLootKey();
    const std::string key = k.pile.lootKey;
    trackLootOwnership(k.pile);
    if (k.playerDropped) playerDroppedLootKeys.add(key);
    groundLoot.set(key, std::move(k.pile));
  }
}

// Files the end of a pile's ownership window, or removes an old entry when the pile has no owners
// or no end. It has to run whenever a pile is stored or merged, since the expiry tick looks only
// at this index to find windows that are over.
void HeadlessDungeonState::trackLootOwnership(const items::GroundLootSnapshot& p) {
  if (!p.owners.empty() && p.ownedUntilSimSeconds) {
    lootOwnershipEnds.set(p.lootKey, *p.ownedUntilSimSeconds);
  } else {
    lootOwnershipEnds.erase(p.lootKey);
  }
}

// A tile that already holds loot is not free, so a search through this test spreads piles out. The
// bounds are checked only on floors that have an obstacle layer.
bool HeadlessDungeonState::tileFreeForLoot(int64_t floorId, int64_t x, int64_t y) const {
  if (groundLoot.tileHasLoot(floorId, x, y)) return false;
  if (const ObstacleLayer* layer = floorObstacles(floorId)) {
    if (x < 0 || y < 0 || x >= layer->width() || y >= layer->height()) return false;
  }
  WalkExceptions except;
  except.allowStairs = false;
  return canWalkTile(floorId, x, y, except) && !isStairTile(floorId, x, y);
}

TileXY HeadlessDungeonState::lootTile(int64_t floorId, int64_t x, int64_t y) const {
  const auto found = items::firstFreeGroundLootTileExpanding(
      [&](int64_t tx, int64_t ty) { return tileFreeForLoot(floorId, tx, ty); }, x, y);
  // When the search finds nothing the requested tile is returned, even if it is occupied, so a
  // drop is not lost for want of space.
  return found ? TileXY{found->first, found->second} : TileXY{x, y};
}

// Returns true when the pile was merged into one already on its tile, and then the pile's own key
// is not in the store. Returns false when it was stored under that key. Callers rely on this:
// after true they must not look the key up or mark it.
bool HeadlessDungeonState::placeLoot(items::GroundLootSnapshot pile) {
  const double placedAt = pile.placedAtSimSeconds.value_or(simClockSeconds);
  for (const items::GroundLootSnapshot* existing : groundLoot.at(pile.floorId, pile.tileX, pile.tileY)) {
    // Only coin piles of the same metal merge; other loot may lie on the same tile as separate
    // piles.
    if (!items::isSameCurrencyMetalLoot(existing->isCurrency, existing->itemClassId, pile.isCurrency,
                                        pile.itemClassId)) {
      continue;
    }
    if (!sameOwners(*existing, pile, simClockSeconds)) continue;
    items::GroundLootSnapshot merged;
    // The merged pile keeps the key of the pile on the ground, so ownership entries and drop marks
    // already filed under it stay valid.
    merged.lootKey = existing->lootKey;
    merged.floorId = existing->floorId;
    merged.tileX = existing->tileX;
    merged.tileY = existing->tileY;
    const auto metal = coinMetalOf(existing->itemClassId);
    merged.itemClassId = metal ? canonicalCoinClassId(*metal) : existing->itemClassId;
    merged.gold = items::addCounts(existing->gold, pile.gold);
    merged.currencyAmount = items::addCounts(existing->currencyAmount, pile.currencyAmount);
    merged.count = items::addCounts(existing->count, pile.count);
    merged.isCurrency = true;
    // The earlier placement time wins, so adding coins does not prolong a pile's life. With
    // monster coins placed at 100 and more added at 140, the pile still counts from 100 and is due
    // at 160.
    merged.placedAtSimSeconds =
        existing->placedAtSimSeconds ? std::min(*existing->placedAtSimSeconds, placedAt) : placedAt;
    merged.owners = existing->owners;
    merged.ownedUntilSimSeconds = laterOwnedUntil(*existing, pile);
    const std::string key = merged.lootKey;
    groundLoot.set(key, merged);
    trackLootOwnership(merged);
    return true;
  }
  pile.placedAtSimSeconds = placedAt;
  // The key is copied and the ownership filed before the move, which leaves the pile's contents
  // unspecified.
  const std::string key = pile.lootKey;
  trackLootOwnership(pile);
  groundLoot.set(key, std::move(pile));
  return false;
}

// Turns the damage record of a kill into owner keys for the pile. An id without a party counts as
// a party of one. Virtual players are not accepted as players, and ids with no actor in the world
// add no key, so the result can be empty.
std::vector<std::string> HeadlessDungeonState::lootOwnersFor(const InsertionOrderedMap<std::string, int64_t>& damage,
                                                             const std::string& killerId) const {
  auto partyOf = [this](const std::string& id) {
    std::vector<std::string> members = parties ? parties->partyMembersOf(id) : std::vector<std::string>{};
    if (members.empty()) members.push_back(id);
    return members;
  };
  auto isPlayer = [this](const std::string& id) { return actors.contains(id) && !virtualPlayerIds.contains(id); };
  std::vector<std::string> keys;
  for (const std::string& id : items::LootOwnership::ownerActorIds(damage, partyOf, isPlayer, killerId)) {
    if (const HeadlessActor* a = actors.find(id)) keys.push_back(ownerKeyOf(*a));
  }
  return keys;
}

// Moves loot off the closed floors to the given destination and returns one event for each pile
// moved. Tiles are chosen through lootTile, so piles are spread over free tiles around the
// destination.
SimEvents HeadlessDungeonState::relocateClosedInstanceLoot(const RespawnDestination& to,
                                                           const std::vector<int64_t>& floorIds) {
  SimEvents out;
  if (floorIds.empty()) return out;
  const std::set<int64_t> closed(floorIds.begin(), floorIds.end());
  const auto place = [this](int64_t floorId, int64_t x, int64_t y) {
    const TileXY t = lootTile(floorId, x, y);
    return std::pair<int64_t, int64_t>{t.x, t.y};
  };
  for (const items::RelocatedPile& m :
       items::relocateEphemeralInstanceLootToCity(groundLoot, place, {to.floorId, to.x, to.y}, closed))
    out.push_back(makeEvent(items::toRelocatedEvent(m)));
  return out;
}

// Advances the clock first, then ends ownership windows, then sweeps. A zero or negative dt does
// not move time, but windows already over are still released.
SimEvents HeadlessDungeonState::tickGroundLootExpiry(double dt) {
  if (dt > 0) {
    simClockSeconds += dt;
    lootSweepAccumulator += dt;
  }
  SimEvents out;
  if (!lootOwnershipEnds.empty()) {
    // Due keys are gathered first, because erasing entries while walking the index would disturb
    // the loop.
    std::vector<std::string> due;
    for (const auto& [key, end] : lootOwnershipEnds)
      if (end <= simClockSeconds) due.push_back(key);
    for (const std::string& key : due) {
      lootOwnershipEnds.erase(key);
      const items::GroundLootSnapshot* pile = groundLoot.find(key);
      // The pile may have been taken or removed since its end was filed; the index entry has been
      // erased by then either way.
      if (!pile || pile->owners.empty()) continue;
      items::GroundLootSnapshot freed = items::copyWith(*pile, {.clearOwners = true});
      // The freed pile is announced as spawned again under its old key, now without owners, which
      // is how clients learn that it is open to others.
      out.push_back(makeEvent(items::toSpawnedEvent(freed)));
      groundLoot.set(key, std::move(freed));
    }
  }
  // The sweep runs about every five seconds, so a pile can outlast its lifetime a little. Monster
  // loot placed at 100 is 58 seconds old at a sweep at 158 and stays; the next sweep at 163
  // removes it.
  if (lootSweepAccumulator >= kSweepSeconds) {
    lootSweepAccumulator = 0;
    std::vector<std::string> stale;
    for (const auto& [key, pile] : groundLoot.records()) {
      // A pile without a placement time has no age and is not swept.
      if (!pile.placedAtSimSeconds) continue;
      double lifetime = playerDroppedLootKeys.contains(key) ? kPlayerDroppedLifetime : kMonsterLootLifetime;
      if (pile.floorId == kEventFloorId) lifetime = std::min(lifetime, kEventFloorLifetimeCap);
      if (simClockSeconds - *pile.placedAtSimSeconds < lifetime) continue;
      stale.push_back(key);
      // The event is built while the record still exists; the pile itself is removed after the
      // loop so that the walk over the store is not disturbed.
      out.push_back(makeEvent(items::lootRemovedEvent({key, pile.floorId, pile.tileX, pile.tileY})));
    }
    for (const std::string& key : stale) groundLoot.remove(key);
    // Drop marks of piles that left in other ways, such as a pickup, are cleared here too, but
    // only after a sweep that removed something.
    if (!stale.empty()) {
      for (const std::string& key : playerDroppedLootKeys.values())
        if (!groundLoot.containsKey(key)) playerDroppedLootKeys.remove(key);
    }
  }
  return out;
}

// Lays a copy of the entry beneath the actor and leaves the bag or slot untouched; the caller
// takes the items away afterwards. If the coins merge, no event is returned and the older pile
// keeps its own lifetime.
SimEvents HeadlessDungeonState::putOnGroundAtActor(const HeadlessActor& a, const HeadlessInventoryEntry& entry,
                                                   int64_t count) {
  const TileXY tile = lootTile(a.floorId, a.tileX(), a.tileY());
  items::GroundLootSnapshot pile = items::fromInventoryEntry(entry, count, a.floorId, nextLootKey(), tile.x, tile.y);
  const std::string key = pile.lootKey;
  if (placeLoot(pile)) return {};
  playerDroppedLootKeys.add(key);
  return {makeEvent(items::toSpawnedEvent(*groundLoot.find(key)))};
}

// Finds the stack a drop request means. The given index counts only if the entry there still
// matches. If it does not, a request with an instance id searches the whole bag, while one without
// is refused, since another stack of the same class might be dropped instead. If an item moved
// from slot 3 to slot 2, the instance id still finds it. A negative index asks for the first
// match.
std::optional<size_t> HeadlessDungeonState::dropStackIndex(const HeadlessActor& a, const DropItemIntent& i) const {
  const auto matches = [&](const HeadlessInventoryEntry& e) {
    return e.itemClassId == i.itemClassId && e.count > 0 && (!i.itemInstanceId || e.itemInstanceId == i.itemInstanceId);
  };
  if (i.inventoryIndex >= 0) {
    if (i.inventoryIndex < int64_t(a.inventory.size()) && matches(a.inventory[size_t(i.inventoryIndex)])) {
      return size_t(i.inventoryIndex);
    }
    if (!i.itemInstanceId) return std::nullopt;
  }
  for (size_t k = 0; k < a.inventory.size(); ++k)
    if (matches(a.inventory[k])) return k;
  return std::nullopt;
}

SimEvents HeadlessDungeonState::applyDropItem(const DropItemIntent& intent) {
  HeadlessActor* a = actors.find(intent.actorId);
  if (!a) return {};
  const auto index = dropStackIndex(*a, intent);
  if (!index) return {};
  HeadlessInventoryEntry& stack = a->inventory[*index];
  if (!droppable(stack)) return {};
  // A count below 1 means the whole stack, and a count above the stack is refused rather than cut
  // down. From 40 items, 0 drops 40, 15 leaves 25, and 41 does nothing.
  const int64_t count = intent.count < 1 ? stack.count : intent.count;
  if (count <= 0 || count > stack.count) return {};
  // The pile must be made before the stack shrinks or is erased, because stack refers straight
  // into the bag.
  SimEvents out = putOnGroundAtActor(*a, stack, count);
  stack.count -= count;
  if (stack.count < 1) a->inventory.erase(a->inventory.begin() + std::ptrdiff_t(*index));
  // This event goes out even when the drop merged and gave no spawn event, since the bag has
  // changed in either case.
  out.push_back(makeEvent(items::EquipAuthority::equipmentChangedEvent(a->id, itemsOf(*a))));
  return out;
}

SimEvents HeadlessDungeonState::applyDropEquippedItem(const DropEquippedItemIntent& intent) {
  HeadlessActor* a = actors.find(intent.actorId);
  if (!a) return {};
  auto slot = a->equipment.find(intent.slotIndex);
  if (slot == a->equipment.end()) return {};
  const HeadlessInventoryEntry entry = slot->second;
  // The slot must still hold the class, and the instance if one is named, that the request was
  // made for. A request that arrives after the slot changed does nothing.
  if (entry.itemClassId != intent.itemClassId || entry.count <= 0) return {};
  if (intent.itemInstanceId && entry.itemInstanceId != intent.itemInstanceId) return {};
  if (!droppable(entry)) return {};
  SimEvents out = putOnGroundAtActor(*a, entry, entry.count);
  a->equipment.erase(slot);
  out.push_back(makeEvent(items::EquipAuthority::equipmentChangedEvent(a->id, itemsOf(*a))));
  return out;
}

SimEvents HeadlessDungeonState::spawnGroundLootFromStack(int64_t floorId, int64_t x, int64_t y,
                                                         const HeadlessInventoryEntry& entry) {
  const TileXY tile = lootTile(floorId, x, y);
  // A dead player's item keeps its identity: instance id, wear and shards.
  items::GroundLootSnapshot pile =
      items::fromInventoryEntry(entry, entry.count, floorId, nextLootKey(), tile.x, tile.y);
  // Coins are brought to one form so that placeLoot can merge them by metal. If a coin were worth
  // 100 gold, a stack of 12 would give a currency amount of 12 and 1200 gold. The instance id,
  // wear and shards are cleared because a merged pile has no single item to carry them.
  if (const auto metal = coinMetalOf(entry.itemClassId)) {
    pile.itemClassId = canonicalCoinClassId(*metal);
    pile.currencyAmount = entry.count;
    pile.gold = entry.count * coinUnitGold(*metal);
    pile.isCurrency = true;
    pile.itemInstanceId.reset();
    pile.wearRemainingSeconds.reset();
    pile.appliedShardClassIds.clear();
  }
  const std::string key = pile.lootKey;
  if (placeLoot(pile)) return {};
  playerDroppedLootKeys.add(key);
  return {makeEvent(items::toSpawnedEvent(*groundLoot.find(key)))};
}

SimEvents HeadlessDungeonState::spawnGroundCurrencyPile(const items::CurrencyDrop& drop, int64_t floorId, int64_t x,
                                                        int64_t y, const CurrencyPileOptions& o) {
  if (drop.count <= 0) return {};
  const TileXY tile = lootTile(floorId, x, y);
  items::GroundLootSnapshot pile = currencyDropSnapshot(drop, floorId, nextLootKey(), tile.x, tile.y);
  // Owners and end must be set before placeLoot, which uses them to decide on merging and to file
  // the end of the window.
  pile.owners = o.owners;
  pile.ownedUntilSimSeconds = o.ownedUntilSimSeconds;
  const std::string key = pile.lootKey;
  if (placeLoot(pile)) return {};
  // Only a pile marked here gets the 180 second lifetime; an unmarked one is swept as monster loot
  // after 60.
  if (o.playerDropped) playerDroppedLootKeys.add(key);
  return {makeEvent(items::toSpawnedEvent(*groundLoot.find(key)))};
}

LootFilterConfig HeadlessDungeonState::lootFilterFor(const std::string& actorId) const {
  const HeadlessActor* a = actors.find(actorId);
  return a ? a->lootFilter : LootFilterConfig{};
}

}  // namespace vorthune
