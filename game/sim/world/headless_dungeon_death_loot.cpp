// A killed monster's loot: rolled coins and items on free tiles around the
// kill tile, owned for 15 s by the group that earned the kill; reserved
// drops for one account; and the instance exit a boss kill reveals.
#include <cmath>

#include "core/game_ids.h"
#include "core/numbers.h"
#include "imports/creature_balance.h"
#include "imports/item_balance.h"
#include "sim/items/gear_classes.h"
#include "sim/items/ground_loot_snapshot.h"
#include "sim/items/item_ports.h"
#include "sim/items/wand_infusion.h"
#include "sim/world/boss_chest_authority.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {
// Measured on the simulation clock; applyMonsterDeathLoot adds it to the time of the kill.
constexpr double kKillOwnershipSeconds = 15;
}  // namespace

int64_t HeadlessDungeonState::dropRatePercent() const {
  return WorldRateRules::combinedPercent(dropBonusPercent, _worldRates.dropRate());
}

// The world rate times the ring's multiplier: rate 2 with a ring of 3 gives 6. With no actor, as
// when the killer is unknown, the ring counts as 1.
int64_t HeadlessDungeonState::dropRateMultiplierFor(const HeadlessActor* a) const {
  const int64_t ring = a ? items::GearSlots::ringExpMultiplierFor(a->equipment) : 1;
  return _worldRates.drop() * ring;
}

// Rolls coins and items without placing anything. When there is no balance entry, hit points come
// from the monster itself, experience is 0 and the item table is empty, so the gold roll still
// runs. The multiplier follows the killer passed in, so the same monster can roll differently per
// player.
HeadlessDungeonState::MonsterDrops HeadlessDungeonState::rollMonsterDrops(const HeadlessMonsterSnapshot& m,
                                                                          const CreatureBalanceEntry* entry,
                                                                          const HeadlessActor* killer) {
  const int64_t multiplier = dropRateMultiplierFor(killer);
  const int64_t bonus = dropRatePercent();
  const int64_t hp = entry ? entry->hp : m.maxHp;
  const int64_t experience = entry ? entry->experience : 0;
  const std::optional<int64_t> group = entry ? entry->group : std::nullopt;
  // Both draws use the state's one random source, gold first and items second. Swapping the rolls
  // or adding a draw between them changes the results that follow from the same seed.
  items::UnitDraw unit = [this] { return random.nextDouble(); };
  items::IndexDraw index = [this](int64_t n) { return random.nextInt(n); };
  MonsterDrops out;
  out.coins = items::rollGoldPileAmounts(multiplier, experience, hp, group, unit, index, bonus);
  const std::vector<items::LootTableRow> noRows;
  const std::vector<items::LootDrop> rolled =
      items::rollMonsterItemDrops(entry ? entry->loot : noRows, unit, multiplier,
                                  [](int64_t g) { return ItemBalanceData::idsInGroup(g); }, group, index, bonus);
  // The item table can yield currency as well. Those drops join the gold piles, so callers handle
  // money in one place.
  items::PartitionedLootDrops split = items::partitionCurrencyLootDrops(rolled);
  out.coins.insert(out.coins.end(), split.currencyDrops.begin(), split.currencyDrops.end());
  out.items = std::move(split.itemDrops);
  return out;
}

// Builds the pile's data only; placing it is the caller's job. rollBossLootFor passes an empty key
// and no owners because its piles are not put on the ground there.
items::GroundLootSnapshot HeadlessDungeonState::itemDropSnapshot(const items::LootDrop& drop, int64_t floorId,
                                                                 const std::string& key, int64_t x, int64_t y,
                                                                 const std::vector<std::string>& owners,
                                                                 std::optional<double> ownedUntil) const {
  items::GroundLootSnapshot p;
  p.lootKey = key;
  p.floorId = floorId;
  p.tileX = x;
  p.tileY = y;
  p.itemClassId = drop.itemClassId;
  p.count = drop.count;
  p.materialTier = drop.materialTier;
  // A wand without an element of its own rolls one as it drops.
  p.attackElement = items::SimWandInfusion::resolveElement(drop.itemClassId, std::nullopt);
  p.owners = owners;
  // A deadline without owners would mean nothing, so an unowned pile carries none even if one was
  // passed.
  p.ownedUntilSimSeconds = owners.empty() ? std::nullopt : ownedUntil;
  return p;
}

// The number of coins goes into currencyAmount and their worth into gold, while count stays 1
// because the pile is one object. Thirty coins of a metal worth 100 each give currencyAmount 30,
// gold 3000 and count 1.
items::GroundLootSnapshot HeadlessDungeonState::currencyDropSnapshot(const items::CurrencyDrop& drop, int64_t floorId,
                                                                     const std::string& key, int64_t x,
                                                                     int64_t y) const {
  items::GroundLootSnapshot p;
  p.lootKey = key;
  p.floorId = floorId;
  p.tileX = x;
  p.tileY = y;
  p.itemClassId = canonicalCoinClassId(drop.metal);
  p.gold = drop.count * coinUnitGold(drop.metal);
  p.currencyAmount = drop.count;
  p.count = 1;
  p.isCurrency = true;
  return p;
}

// The account key goes into both the bound name and the reservation. No owners or deadline are
// set, so unlike kill loot this pile gets no time limit here.
items::GroundLootSnapshot HeadlessDungeonState::reservedSnapshot(const std::string& accountKey, int64_t floorId,
                                                                 int64_t classId, const std::string& key, int64_t x,
                                                                 int64_t y) const {
  items::GroundLootSnapshot p;
  p.lootKey = key;
  p.floorId = floorId;
  p.tileX = x;
  p.tileY = y;
  p.itemClassId = classId;
  p.count = 1;
  p.boundPlayerName = accountKey;
  p.reservedFor = accountKey;
  return p;
}

// Places one reserved item on the tile lootTile picks for the given position. Only when placeLoot
// returns a false value is the pile read back from groundLoot under its key and announced;
// otherwise the result is empty.
SimEvents HeadlessDungeonState::spawnReservedLoot(const std::string& accountKey, int64_t floorId, int64_t classId,
                                                  int64_t x, int64_t y) {
  const TileXY tile = lootTile(floorId, x, y);
  items::GroundLootSnapshot pile = reservedSnapshot(accountKey, floorId, classId, nextLootKey(), tile.x, tile.y);
  // Kept apart because the pile itself is handed to placeLoot before the key is needed again.
  const std::string key = pile.lootKey;
  if (placeLoot(pile)) return {};
  return {makeEvent(items::toSpawnedEvent(*groundLoot.find(key)))};
}

// Returns null unless the floor belongs to an instance, its boss is still alive and the creature
// is that boss. The bossKilled flag makes this happen once per instance: a second kill of the same
// creature returns null and does not reveal the exit again.
SimEventPtr HeadlessDungeonState::revealExitIfBossKilled(int64_t creatureId, int64_t floorId) {
  HeadlessInstanceShard* shard = shardForFloor(floorId);
  if (!shard || shard->shard.state.bossKilled || shard->state().bossCreatureId != creatureId) return nullptr;
  shard->shard.state.bossKilled = true;
  revealPendingInstanceExit(*shard);
  InstanceBossKilledEvent e;
  e.creatureId = creatureId;
  return makeEvent(std::move(e));
}

// Uses the number before raising it: at 7 it returns C7 and the next call C8.
std::string HeadlessDungeonState::nextBossChestKey() { return "C" + std::to_string(nextBossChestNumber++); }

// Rolls one player's own share of a boss and returns it as piles with empty keys; nothing is
// placed on the floor. The tile passed in is merely recorded in the piles. Events from skin
// unlocks go to the events argument, not into the share, so the caller has to forward both.
std::vector<items::GroundLootSnapshot> HeadlessDungeonState::rollBossLootFor(const HeadlessActor& actor,
                                                                             const HeadlessMonsterSnapshot& m,
                                                                             SimEvents& events,
                                                                             const items::BossSummonRecord* summon,
                                                                             int64_t x, int64_t y) {
  const CreatureBalanceEntry* entry = CreatureBalanceData::entryFor(m.spriteId);
  const MonsterDrops drops = rollMonsterDrops(m, entry, &actor);
  std::vector<items::GroundLootSnapshot> share;
  for (const items::CurrencyDrop& c : drops.coins) {
    // A roll can come out with no coins; such an entry would make an empty pile.
    if (c.count > 0) share.push_back(currencyDropSnapshot(c, m.floorId, "", x, y));
  }
  for (const items::LootDrop& d : drops.items) share.push_back(itemDropSnapshot(d, m.floorId, "", x, y));
  const std::string account = items::accountKey(actor.accountId, actor.name);
  // The recipe hook is optional and may be unset. Virtual players get neither recipes nor skin
  // unlocks, though they roll the ordinary coins and items.
  if (rollForgeRecipeDrops && !virtualPlayerIds.contains(actor.id)) {
    for (int64_t recipe : rollForgeRecipeDrops(*this, actor, entry, m.floorId))
      share.push_back(reservedSnapshot(account, m.floorId, recipe, "", x, y));
  }
  // After the player's loot rolls, from the same source.
  if (rollForgeSkinUnlocks && !virtualPlayerIds.contains(actor.id)) {
    // The hook needs an actor it can change, while the parameter is const, so the stored one is
    // looked up by id. If it has left the map, the unlock roll is skipped.
    if (HeadlessActor* a = actors.find(actor.id)) {
      SimEvents e = rollForgeSkinUnlocks(*this, *a, entry, summon != nullptr);
      events.insert(events.end(), std::make_move_iterator(e.begin()), std::make_move_iterator(e.end()));
    }
  }
  // Extras for the player who summoned this boss, on top of the normal rolls. The trophy is picked
  // from the loot table and so needs a balance entry; the token depends only on the items used in
  // the summoning.
  if (summon && summon->summonerActorId == actor.id) {
    if (entry) {
      if (auto trophy = items::BossLootRules::summonerTrophy(entry->loot))
        share.push_back(itemDropSnapshot(*trophy, m.floorId, "", x, y));
    }
    if (auto token = items::BossLootRules::summonerTokenItemId(summon->itemIds))
      share.push_back(itemDropSnapshot(items::LootDrop{*token, 1, 0}, m.floorId, "", x, y));
  }
  return share;
}

// Turns a kill into loot along one of two paths: a boss chest, or piles around the kill tile. Both
// end by checking for the instance exit. The monster must still be in the map when this runs,
// since its position and kind are read from there.
SimEvents HeadlessDungeonState::applyMonsterDeathLoot(const EntityKilledEvent& kill,
                                                      const InsertionOrderedMap<std::string, int64_t>& damageByActor,
                                                      const std::set<std::string>& creditedActorIds) {
  (void)creditedActorIds;  // candidates of the chart traces, once those rules exist
  const HeadlessMonsterSnapshot* found = monsters.find(kill.entityId);
  if (!found || monsterSpellSummons.isMinion(kill.entityId))
    return {};
  // One death, one loot: a second kill report of the same monster drops nothing.
  if (!deathLootDropped.add(kill.entityId)) return {};
  // A copy, because the chest code and the hooks below receive the whole state and could change
  // the monster map while the data is still needed.
  const HeadlessMonsterSnapshot m = *found;
  const CreatureBalanceEntry* entry = CreatureBalanceData::entryFor(m.spriteId);
  if (auto chest = BossChestAuthority::onBossKilled(*this, m)) {
    // The chest replaces the ground loot; an instance boss still opens the way out.
    if (SimEventPtr boss = revealExitIfBossKilled(m.spriteId, m.floorId)) chest->push_back(std::move(boss));
    return *chest;
  }
  // May be null, when the kill names no actor or that actor has left. Coins and items still drop,
  // with the ring multiplier at 1; the recipe drops are skipped.
  const HeadlessActor* killer = kill.actorId.empty() ? nullptr : actors.find(kill.actorId);
  const MonsterDrops drops = rollMonsterDrops(m, entry, killer);
  const std::vector<std::string> owners = lootOwnersFor(damageByActor, kill.actorId);
  // A kill at second 120 keeps its piles owned until second 135. With no owners there is no
  // deadline.
  const std::optional<double> until =
      owners.empty() ? std::nullopt : std::optional<double>(simClockSeconds + kKillOwnershipSeconds);
  const int64_t kx = m.tileX(), ky = m.tileY();
  SimEvents out;
  for (const items::CurrencyDrop& c : drops.coins) {
    SimEvents e = spawnGroundCurrencyPile(c, m.floorId, kx, ky, {owners, until, false});
    out.insert(out.end(), e.begin(), e.end());
  }
  for (const items::LootDrop& d : drops.items) {
    // Asked again for every item, after the previous pile was placed, so the choice can take the
    // piles already lying there into account.
    const TileXY tile = lootTile(m.floorId, kx, ky);
    items::GroundLootSnapshot pile = itemDropSnapshot(d, m.floorId, nextLootKey(), tile.x, tile.y, owners, until);
    const std::string key = pile.lootKey;
    if (!placeLoot(pile)) out.push_back(makeEvent(items::toSpawnedEvent(*groundLoot.find(key))));
  }
  // Recipes are reserved for the killer's account, not shared with the owners of the other piles.
  if (killer && rollForgeRecipeDrops) {
    const std::string account = items::accountKey(killer->accountId, killer->name);
    for (int64_t recipe : rollForgeRecipeDrops(*this, *killer, entry, m.floorId)) {
      SimEvents e = spawnReservedLoot(account, m.floorId, recipe, kx, ky);
      out.insert(out.end(), e.begin(), e.end());
    }
  }
  if (SimEventPtr boss = revealExitIfBossKilled(m.spriteId, m.floorId)) out.push_back(std::move(boss));
  return out;
}

}  // namespace vorthune
