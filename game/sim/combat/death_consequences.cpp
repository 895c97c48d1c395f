/*
 * Turns one player death into changes on the victim and the events that report them.
 * applyNormalPlayerDeath drives it: after a run of exemptions it settles experience, then gold,
 * the bag and worn equipment, taking amounts from the small static functions and outside decisions
 * from DeathRules. The victim is changed in place, and the events are returned in the order of the
 * changes. Order matters because the necklace that can cap the loss and keep the bag may be used
 * up by the same death, so its effects are read before it is removed.
 */
#include "sim/combat/combat_helpers.h"
#include "sim/combat/death_consequences.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/numbers.h"
#include "core/rng.h"
#include "imports/item_balance.h"
#include "sim/combat/world_combat_ports.h"
#include "sim/items/equip_authority.h"
#include "sim/items/loot_rolls.h"
#include "sim/progression/character_progress.h"
#include "sim/protocol/event_combat.h"

namespace vorthune {

using combat_detail::hookOr;
using combat_detail::scaleToPercent;

namespace {

constexpr int64_t kNecklaceSlot = 0;

// Null for an empty slot, an item without a balance row or an item of another kind, so callers
// need a single test.
const ItemBalanceEntry* necklaceOf(const HeadlessActor& a) {
  auto it = a.equipment.find(kNecklaceSlot);
  if (it == a.equipment.end()) return nullptr;
  const ItemBalanceEntry* row = ItemBalanceData::entryFor(it->second.itemClassId);
  return row && row->kind == ItemKind::necklace ? row : nullptr;
}

int64_t necklaceCap(const HeadlessActor& a) {
  const ItemBalanceEntry* n = necklaceOf(a);
  return n ? n->maxDeathLevelsLost : 0;
}

int64_t riteCap(const HeadlessActor& a, const DeathRules& r) { return r.riteDeathCap(a); }

// The necklace goes when it saved the bag or when it limited the loss.
bool consumeDeathProtection(HeadlessActor& a, bool bagSaved, const DeathRules& r) {
  if (!bagSaved) {
    const int64_t n = necklaceCap(a);
    if (n < 1) return false;
    // A rite cap that is as tight or tighter makes the necklace unnecessary, so it stays: with
    // both at 2 it is kept, with necklace 1 and rite 2 it is spent.
    const int64_t rite = riteCap(a, r);
    if (rite > 0 && n >= rite) return false;
  }
  if (!necklaceOf(a)) return false;
  a.equipment.erase(kNecklaceSlot);
  return true;
}

items::ItemActorRef itemsOf(HeadlessActor& a) {
  return items::ItemActorRef{a.name, a.accountId, a.inventory, a.equipment, a.storyFlags};
}


}  // namespace

// The base loss is 4 percent less the reduction, so 10000 experience with reduction 1 loses 300,
// and a reduction of 4 or more loses nothing. The division truncates: at 4 percent, anything under
// 25 experience costs 0. A cap of 0 or less means no cap.
int64_t DeathConsequencesAuthority::xpLossForExperience(int64_t exp, int64_t reduction, int64_t capLevels) {
  if (exp < 1) return 0;
  const int64_t percent = std::max<int64_t>(4 - std::max<int64_t>(reduction, 0), 0);
  // Percent of a large total: widen before the product can overflow.
  const int64_t loss = std::clamp<int64_t>(int64_t((__int128)percent * exp / 100), 0, exp);
  if (capLevels > 0 && loss > 0) {
    const int64_t level = CharacterProgress::levelFromExperience(exp);
    // The cap limits the loss to what lies above the start of the level capLevels lower, at least
    // level 1. If that start is 9800, a victim with 10000 loses 200 instead of 400.
    const int64_t floorXp = CharacterProgress::experienceForLevel(std::max<int64_t>(level - capLevels, 1));
    return std::min(loss, std::max<int64_t>(exp - floorXp, 0));
  }
  return loss;
}

int64_t DeathConsequencesAuthority::deathXpLossReductionFor(const HeadlessActor& a, const DeathRules& r) {
  return roundHalfAway(r.soulAnchorReduction(a));
}

int64_t DeathConsequencesAuthority::maxDeathLevelsLostFor(const HeadlessActor& a, const DeathRules& r) {
  const int64_t n = necklaceCap(a), rite = riteCap(a, r);
  // Zero stands for no cap, so a plain minimum of the two would let a missing cap cancel the other
  // one.
  if (n > 0 && rite > 0) return std::min(n, rite);
  if (n > 0) return n;
  return rite > 0 ? rite : 0;
}

int64_t DeathConsequencesAuthority::goldDropForPurse(int64_t gold) {
  if (gold < 1) return 0;
  // Integer division: a purse of 19 drops 1, and one below 10 drops nothing.
  return std::clamp<int64_t>(gold / 10, 0, gold);
}

int64_t DeathConsequencesAuthority::killerXpForLoss(int64_t xpLost) {
  if (xpLost < 1) return 0;
  // The share is 40 percent, truncated: a loss of 300 gives 120, a loss of 2 gives 0.
  return std::clamp<int64_t>(int64_t((__int128)xpLost * 40 / 100), 0, xpLost);
}

bool DeathConsequencesAuthority::killedByPlayer(const HeadlessDungeonState& w, const HeadlessActor& victim,
                                                const std::optional<std::string>& killer) {
  return killer && !killer->empty() && w.isOpenWorldPlayerPair(*killer, victim.id);
}

bool DeathConsequencesAuthority::_keptOnDeath(const HeadlessInventoryEntry& e) {
  const ItemBalanceEntry* row = ItemBalanceData::entryFor(e.itemClassId);
  // An item without a balance row counts as not kept.
  return row && row->keepOnDeath;
}

std::vector<std::pair<int64_t, HeadlessInventoryEntry>> DeathConsequencesAuthority::eligibleHostileDrops(
    const HeadlessActor& a) {
  std::vector<std::pair<int64_t, HeadlessInventoryEntry>> out;
  std::set<std::string> seen;
  for (int64_t slot : {1, 3, 2, 8, 9, 10}) {
    auto it = a.equipment.find(slot);
    if (it == a.equipment.end() || it->second.itemClassId <= 0) continue;
    const auto kind = ItemBalanceData::kindFor(it->second.itemClassId);
    if (!kind || !(*kind == ItemKind::weapon || *kind == ItemKind::armor || *kind == ItemKind::helmet ||
                   *kind == ItemKind::trousers || *kind == ItemKind::boots)) {
      continue;
    }
    const auto& id = it->second.itemInstanceId;
    // One instance worn in two slots is listed once, under the slot visited first, so it does not
    // get a double chance in the draw. Entries without an instance id are not compared.
    if (id && !id->empty() && !seen.insert(*id).second) continue;
    out.emplace_back(slot, it->second);
  }
  return out;
}

void DeathConsequencesAuthority::_unequipDropped(HeadlessActor& a, int64_t slot, const HeadlessInventoryEntry& e) {
  a.equipment.erase(slot);
  // A two-handed weapon can fill both slots 1 and 3. Clearing just the drawn slot would leave the
  // victim wearing a weapon that also lies on the ground.
  if (!ItemBalanceData::twoHanded(e.itemClassId) || (slot != 1 && slot != 3)) return;
  const int64_t other = slot == 1 ? 3 : 1;
  auto it = a.equipment.find(other);
  if (it == a.equipment.end()) return;
  const bool sameInstance = e.itemInstanceId && it->second.itemInstanceId == e.itemInstanceId;
  // The class comparison also catches a second entry that has no matching instance id.
  if (sameInstance || it->second.itemClassId == e.itemClassId) a.equipment.erase(it);
}

SimEvents DeathConsequencesAuthority::_dropRandomHostileEquipment(HeadlessDungeonState& w, HeadlessActor& v,
                                                                  int64_t x, int64_t y, Rng& random) {
  const auto candidates = eligibleHostileDrops(v);
  if (candidates.empty()) return {};
  // The candidates are copies, so erasing from the equipment does not disturb the chosen entry.
  const auto& [slot, entry] = candidates[size_t(random.nextInt(int64_t(candidates.size())))];
  const HeadlessInventoryEntry dropped = entry;
  _unequipDropped(v, slot, dropped);
  return w.spawnGroundLootFromStack(v.floorId, x, y, dropped);
}

SimEvents DeathConsequencesAuthority::applyNormalPlayerDeath(HeadlessDungeonState& w, HeadlessActor& v,
                                                             const std::optional<std::string>& killer,
                                                             const DeathRules& rules) {
  if (!v.ready || w.virtualPlayerIds.contains(v.id)) return {};
  if (rules.arenaMatchActive(w, v)) return {};
  if (v.floorId == kLosslessFloorId) return {};
  if (w.asleepInAutoHunt(v.id)) return {};
  // A victim without a rebirth pays nothing; like the exits above, this comes before any change.
  if (v.rebirths <= 0) return {};

  SimEvents out;
  // Must come before consumeDeathProtection, since the level cap reads the necklace from its slot.
  const int64_t xpLoss =
      xpLossForExperience(v.experience, deathXpLossReductionFor(v, rules), maxDeathLevelsLostFor(v, rules));
  // A bag holding nothing but kept items is not at risk, so it does not use up a necklace for
  // saving it.
  const bool bagAtRisk = std::any_of(v.inventory.begin(), v.inventory.end(),
                                     [](const HeadlessInventoryEntry& e) { return !_keptOnDeath(e); });
  // The necklace does not keep the bag when the killer counts as an open-world player opponent.
  const bool necklaceKeepsBag = !v.admin && !killedByPlayer(w, v, killer) && necklaceOf(v) &&
                                necklaceOf(v)->keepsBagOnMonsterDeath;
  bool equipmentChanged = !v.admin && consumeDeathProtection(v, necklaceKeepsBag && bagAtRisk, rules);
  if (xpLoss > 0) {
    const int64_t before = v.experience;
    v.experience = CharacterProgress::clampExperience(std::clamp<int64_t>(before - xpLoss, 0, before));
    ExperienceLostEvent e;
    e.actorId = v.id;
    e.experienceBefore = before;
    e.experienceAfter = v.experience;
    e.xpLost = xpLoss;
    out.push_back(makeEvent(std::move(e)));
    append(out, rules.afterExperienceLost(w, v));
    // The killer's share of what the victim lost.
    if (killedByPlayer(w, v, killer)) {
      int64_t share = killerXpForLoss(xpLoss);
      const HeadlessActor* k = w.actorState(*killer);
      // A killer whose actor is not found is scaled as having 0 rebirths.
      share = rules.applyRebirthScaling(share, k ? k->rebirths : 0);
      if (share > 0) append(out, w.grantExperience(*killer, share, share));
    }
  }
  // Read once, so that coins, bag and equipment land on the same tile.
  const int64_t tx = v.tileX(), ty = v.tileY();
  if (const int64_t drop = goldDropForPurse(v.gold); drop >= 1) {
    GoldDroppedOnDeathEvent g;
    g.actorId = v.id;
    g.goldBefore = v.gold;
    v.gold -= drop;
    g.goldAfter = v.gold;
    g.goldDropped = drop;
    out.push_back(makeEvent(std::move(g)));
    HeadlessDungeonState::CurrencyPileOptions o;
    o.playerDropped = true;
    for (const items::CurrencyDrop& pile : items::decomposeGoldValue(drop)) {
      append(out, w.spawnGroundCurrencyPile(pile, v.floorId, tx, ty, o));
    }
  }
  // The admin test covers bag, necklace and equipment; experience and gold above are charged
  // without it.
  if (!v.admin && !necklaceKeepsBag && bagAtRisk) {
    std::vector<HeadlessInventoryEntry> removed;
    // Swapping empties the bag first, so kept items can be put back, in their old order, while the
    // loop walks the removed ones. Entries with no valid class or count are discarded without
    // loot.
    removed.swap(v.inventory);
    for (HeadlessInventoryEntry& e : removed) {
      if (_keptOnDeath(e)) {
        v.inventory.push_back(std::move(e));
      } else if (e.itemClassId > 0 && e.count > 0) {
        append(out, w.spawnGroundLootFromStack(v.floorId, tx, ty, e));
      }
    }
    equipmentChanged = true;
  }
  bool dropped = false;
  if (!v.admin && rules.shouldDropHostileEquipment(w, killer, v)) {
    SimEvents d = _dropRandomHostileEquipment(w, v, tx, ty, worldCombatRandom(w));
    dropped = !d.empty();
    append(out, std::move(d));
  }
  // Sent after the last change, so one event covers the used necklace, the emptied bag and the
  // dropped piece.
  if (dropped || equipmentChanged) {
    out.push_back(makeEvent(items::EquipAuthority::equipmentChangedEvent(v.id, itemsOf(v))));
  }
  return out;
}

}  // namespace vorthune
