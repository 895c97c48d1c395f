/*
 * Fight records turn into chests and chests into bag contents here, all of it kept on the dungeon
 * state. noteMonsterDamage and noteSupport feed w.bossContributions while a boss lives;
 * onBossKilled takes that record out, rolls a share per qualified player and stores the chest in
 * w.bossChests. From then on applyOpen empties one share at a player's request, and tick
 * announces, warns and finally expires the chest. Both hand out loot through grantShare, so a full
 * bag is treated alike in either path. The world clock, w.worldSeconds, times all of it, and
 * callers get the outcome as events.
 */
#include "sim/world/boss_chest_authority.h"

#include <algorithm>

#include "imports/creature_balance.h"
#include "sim/items/boss_loot_rules.h"
#include "sim/protocol/event_items.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace boss_chest_detail {

// False also for an id that is no longer in the world, so a player who logged out counts as having
// left the floor.
bool onFloor(const HeadlessDungeonState& w, const std::string& actorId, int64_t floorId) {
  const HeadlessActor* a = w.actors.find(actorId);
  return a && a->floorId == floorId;
}

// Written for one recipient: eligible and itemCount depend on actorId, so one player's event can't
// be reused for another. An owner who has emptied the share stays eligible, with a count of 0,
// because the key remains in contents.
SimEventPtr chestEvent(const HeadlessDungeonState& w, const items::BossLootChest& c, const std::string& actorId) {
  BossChestEvent e;
  e.actorId = actorId;
  e.chestKey = c.key;
  e.floorId = c.floorId;
  e.tileX = c.tileX;
  e.tileY = c.tileY;
  e.creatureId = c.creatureId;
  e.secondsRemaining = c.expiresAtSeconds - w.worldSeconds;
  e.eligible = c.contents.contains(actorId);
  e.itemCount = c.itemCountFor(actorId);
  return makeEvent(std::move(e));
}

SimEventPtr opened(const std::string& actorId, const std::string& key, std::string reason, int64_t taken,
                   int64_t remaining, bool expired) {
  BossChestOpenedEvent e;
  e.actorId = actorId;
  e.chestKey = key;
  // An empty reason is what marks success, and it has to be read before the move on the next line.
  e.ok = reason.empty();
  e.reason = std::move(reason);
  e.takenCount = taken;
  e.remainingCount = remaining;
  e.expired = expired;
  return makeEvent(std::move(e));
}

SimEventPtr removed(const items::BossLootChest& c) {
  BossChestRemovedEvent e;
  e.chestKey = c.key;
  e.floorId = c.floorId;
  return makeEvent(std::move(e));
}

// Forgets players who left the floor, then tells the ones who are new on it.
void tellFloor(const HeadlessDungeonState& w, items::BossLootChest& c, SimEvents& out) {
  // Forgetting a player who left means the chest is announced again when that player comes back
  // while it still stands.
  for (const std::string& id : c.informedActorIds.values())
    if (!onFloor(w, id, c.floorId)) c.informedActorIds.remove(id);
  std::vector<std::string> fresh;
  for (const auto& [id, a] : w.actors) {
    if (a.floorId != c.floorId || w.virtualPlayerIds.contains(id)) continue;
    if (c.informedActorIds.add(id)) fresh.push_back(id);
  }
  // Sorted by id, so the order of events doesn't hang on the order in which w.actors yields its
  // entries.
  std::sort(fresh.begin(), fresh.end());
  for (const std::string& id : fresh) out.push_back(chestEvent(w, c, id));
}

// Grants what the bag takes; the share keeps the rest.
int64_t grantShare(const items::LootAuthority& loot, const std::string& actorId,
                   std::vector<items::GroundLootSnapshot>& share, SimEvents& out) {
  auto [grants, left] = loot.grantPersonalLoot(actorId, share);
  for (const items::LootOutcome& o : grants)
    if (const auto* g = std::get_if<items::LootGrant>(&o)) out.push_back(makeEvent(items::lootGrantedEvent(*g)));
  // Counted in piles, not in units: a share of 5 piles with 2 left over gives 3. The count must be
  // taken before share is overwritten.
  const int64_t taken = int64_t(share.size()) - int64_t(left.size());
  share = std::move(left);
  return taken;
}

// The monster whose spell summoned the minion (0: none), from the world's
// summon registry. An id, not an optional: asked
// on every credited hit, and the optional went back through memory in parts
// (a stalled load each time).
int64_t spellSummonerOf(HeadlessDungeonState& w, int64_t minion) {
  return w.monsterSpellSummons.summonerOf(minion).value_or(0);
}

}  // namespace boss_chest_detail

bool BossChestAuthority::inContributionRange(const HeadlessDungeonState& w, const std::string& actorId,
                                             const HeadlessMonsterSnapshot& m) {
  // Distance is the larger of the two axis offsets, limit included: with a reach of 10, a player
  // at (5,5) counts for a boss at (15,9), but not for one at (16,5).
  const HeadlessActor* a = w.actors.find(actorId);
  if (!a || a->floorId != m.floorId) return false;
  return items::LootAuthority::chebyshevTiles(a->tileX(), a->tileY(), m.tileX(), m.tileY()) <=
         items::BossLootRules::kContributionReachTiles;
}

void BossChestAuthority::noteMonsterDamage(HeadlessDungeonState& w, int64_t entityId, const std::string& actorId,
                                           int64_t amount) {
  if (amount <= 0 || actorId.empty()) return;
  // A boss's spell-summoned minion is fought on the boss's behalf.
  if (const int64_t summoner = boss_chest_detail::spellSummonerOf(w, entityId); summoner > 0) entityId = summoner;
  // After the redirect above this is the boss itself, so the range is measured to the boss and not
  // to the minion that was hit.
  const HeadlessMonsterSnapshot* m = w.monsters.find(entityId);
  if (!m || !isBoss(w, *m) || !inContributionRange(w, actorId, *m)) return;
  w.bossContributions.record(entityId, actorId, amount, w.worldSeconds);
}

void BossChestAuthority::noteSupport(HeadlessDungeonState& w, int64_t amount, const std::string& supporterId,
                                     const std::string& beneficiaryId) {
  // Support counts only toward bosses already on record; a heal given before the first credited
  // hit leaves no trace.
  if (amount <= 0 || w.bossContributions.isEmpty()) return;
  for (int64_t boss : w.bossContributions.bossEntityIds()) {
    const HeadlessMonsterSnapshot* m = w.monsters.find(boss);
    // The supporter has to be in range; where the beneficiary stands isn't checked. One heal near
    // two recorded bosses can be credited in full to both.
    if (!m || !inContributionRange(w, supporterId, *m)) continue;
    const items::BossFightRecord* fight = w.bossContributions.recordOf(boss);
    const bool fighting = fight && fight->contains(beneficiaryId);
    // The second case covers a beneficiary who has no entry in the fight yet but is the one the
    // boss is after.
    if (fighting || m->targetActorId == beneficiaryId)
      w.bossContributions.record(boss, supporterId, amount, w.worldSeconds);
  }
}

bool BossChestAuthority::isBoss(const HeadlessDungeonState& w, const HeadlessMonsterSnapshot& m) {
  // Comes first, so an owned summon is no boss even when its sprite's balance row has the boss
  // role.
  if (m.isOwnedSummon()) return false;
  if (const CreatureBalanceEntry* row = CreatureBalanceData::entryFor(m.spriteId);
      row && row->role == CreatureProgressionRole::boss)
    return true;
  return (!w.instanceBossEntityIds.empty() && w.instanceBossEntityIds.contains(m.entityId)) ||
         (!w.bossSummonRecords.empty() && w.bossSummonRecords.contains(m.entityId));
}

std::optional<SimEvents> BossChestAuthority::onBossKilled(HeadlessDungeonState& w, const HeadlessMonsterSnapshot& m) {
  // Asked before the takes below, because isBoss looks the monster up in bossSummonRecords and
  // would miss a summoned boss once its record is gone. Both takes run before the early return, so
  // no record outlives its monster.
  const bool boss = isBoss(w, m);
  const std::optional<items::BossSummonRecord> summon = w.bossSummonRecords.take(m.entityId);
  const items::BossFightRecord fight = w.bossContributions.take(m.entityId);
  if (!boss) return std::nullopt;

  auto onBossFloor = [&w, &m](const std::string& id) { return boss_chest_detail::onFloor(w, id, m.floorId); };
  items::BossLootRules::PartyOf partyOf;
  // Without a party service partyOf stays an empty function.
  if (w.parties) partyOf = [&w](const std::string& id) { return w.parties->partyMembersOf(id); };
  std::optional<std::string> summoner;
  if (summon) summoner = summon->summonerActorId;
  const std::set<std::string> eligible =
      items::BossLootRules::eligibleActors(m.maxHp, fight, onBossFloor, partyOf, summoner, w.worldSeconds);
  std::vector<std::string> kept;  // std::set is already in text order
  for (const std::string& id : eligible)
    if (w.actors.contains(id) && !w.virtualPlayerIds.contains(id)) kept.push_back(id);
  if (kept.empty()) return std::nullopt;

  items::BossLootChest chest;
  chest.key = w.nextBossChestKey();
  chest.floorId = m.floorId;
  chest.tileX = m.tileX();
  chest.tileY = m.tileY();
  chest.creatureId = m.spriteId;
  SimEvents out;
  // Rolls run in id order, and each may add events of its own to out ahead of the chest's
  // announcement.
  for (const std::string& id : kept) {
    const HeadlessActor* a = w.actors.find(id);
    chest.contents.set(id, w.rollBossLootFor(*a, m, out, summon ? &*summon : nullptr, chest.tileX, chest.tileY));
  }
  chest.expiresAtSeconds = w.worldSeconds + items::BossLootChest::kLifetimeSeconds;
  if (!chest.isEmpty()) {
    // Copied first, since the chest is moved away in the next statement. tellFloor then works on
    // the stored chest, so that the players it marks as informed are remembered there.
    const std::string key = chest.key;
    items::BossLootChest& stored = w.bossChests.set(key, std::move(chest));
    boss_chest_detail::tellFloor(w, stored, out);
  }
  // Eligible players were there: no ground loot, even when every share is empty.
  return out;
}

SimEvents BossChestAuthority::applyOpen(const OpenBossChestIntent& in, HeadlessDungeonState& w,
                                        const items::LootAuthority& loot) {
  using boss_chest_detail::opened;
  const HeadlessActor* a = w.actors.find(in.actorId);
  // A missing or dead actor gets no answer at all, while the refusals below each carry a reason.
  if (!a || a->hp < 1) return {};
  items::BossLootChest* chest = w.bossChests.find(in.chestKey);
  if (!chest) return {opened(a->id, in.chestKey, "gone", 0, 0, false)};
  if (a->floorId != chest->floorId ||
      items::LootAuthority::chebyshevTiles(a->tileX(), a->tileY(), chest->tileX, chest->tileY) >
          items::BossLootChest::kOpenReachTiles)
    return {opened(a->id, chest->key, "too_far", 0, 0, false)};
  std::vector<items::GroundLootSnapshot>* share = chest->contents.find(a->id);
  // Sealed means no share was ever made for this player; an owner who has already emptied one gets
  // past this check.
  if (!share) return {opened(a->id, chest->key, "sealed", 0, 0, false)};

  const std::string actorId = a->id;
  const bool wasEmpty = share->empty();
  SimEvents out;
  const int64_t taken = boss_chest_detail::grantShare(loot, actorId, *share, out);
  const int64_t remaining = int64_t(share->size());
  // Taking part of a share is a success: 2 of 5 piles gives an empty reason with 3 remaining. Only
  // a non-empty share of which nothing fits answers bag_full, and opening an empty share again
  // succeeds with 0 taken.
  out.push_back(opened(actorId, chest->key, taken >= 1 || wasEmpty ? "" : "bag_full", taken, remaining, false));
  if (chest->isEmpty()) {
    // The event reads the chest, so it is built before the erase destroys it.
    out.push_back(boss_chest_detail::removed(*chest));
    w.bossChests.erase(in.chestKey);
  } else {
    out.push_back(boss_chest_detail::chestEvent(w, *chest, actorId));
  }
  return out;
}

SimEvents BossChestAuthority::tick(HeadlessDungeonState& w, const items::LootAuthority& loot) {
  if (w.bossChests.empty()) return {};
  SimEvents out;
  for (const std::string& key : w.bossChests.keys()) {
    items::BossLootChest* chest = w.bossChests.find(key);
    if (!chest) continue;
    const double remaining = chest->expiresAtSeconds - w.worldSeconds;
    // A chest with exactly 0 seconds left has expired.
    if (remaining > 0) {
      boss_chest_detail::tellFloor(w, *chest, out);
      // The flag keeps the warning to one per chest, although this holds on every later step.
      if (!chest->warned && remaining <= items::BossLootChest::kWarnSeconds) {
        chest->warned = true;
        BossChestExpiringEvent e;
        e.chestKey = chest->key;
        e.floorId = chest->floorId;
        e.secondsRemaining = remaining;
        out.push_back(makeEvent(std::move(e)));
      }
      continue;
    }
    std::vector<std::string> owners = chest->contents.keys();
    std::sort(owners.begin(), owners.end());
    for (const std::string& id : owners) {
      std::vector<items::GroundLootSnapshot>& share = *chest->contents.find(id);
      // Owners who are away or have nothing left get no event; an absent owner's share goes with
      // the chest.
      if (share.empty() || !w.actors.contains(id)) continue;
      const int64_t taken = boss_chest_detail::grantShare(loot, id, share, out);
      // Marked expired and sent without a reason even if the bag took nothing; the remaining count
      // tells the owner what is lost.
      out.push_back(boss_chest_detail::opened(id, key, "", taken, int64_t(share.size()), true));
    }
    out.push_back(boss_chest_detail::removed(*chest));
    w.bossChests.erase(key);
  }
  return out;
}

}  // namespace vorthune
