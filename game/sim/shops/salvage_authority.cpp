/*
 * Turns one bag row, or the held units of its class, into gold and materials, and answers with
 * events for the client. applySalvageItem checks the actor, the salvager's reach, the row and the
 * balance entry, then hands the row to the helper for its kind: jewel, shard, Offer Altair item or
 * gear. A SalvageRun carries the request through these steps. The helpers take units from the
 * actor's bag before they grant yields through the world, and end in succeeded; refusals end in
 * failed, which also writes a rate-limited log line.
 */
#include "sim/shops/salvage_authority.h"

#include <algorithm>
#include <limits>
#include <string>

#include "core/ordered_map.h"
#include "core/rng.h"
#include "core/world_sim_log.h"
#include "imports/item_balance.h"
#include "sim/character_build/elemental_shards.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/items/bag_rules.h"
#include "sim/items/equip_authority.h"
#include "sim/quests/npc_authority.h"
#include "sim/protocol/event_items.h"
#include "sim/salvage.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

using items::InventoryRowLookup;
using items::InventoryPotionPolicy;

// Lives for one call and mostly refers to the caller's objects, so it must not outlive them. The
// actor may be null until applySalvageItem has tested it; from then on the kind helpers
// dereference it unchecked.
struct SalvageRun {
  const SalvageItemIntent& intent;
  HeadlessDungeonState& world;
  HeadlessActor* actor;
  Rng& random;
};

std::string orNull(const std::optional<std::string>& v) {
  return v ? SalvageAuthority::loggable(*v) : std::string("null");
}

// One refusal line per actor and world second: a client that floods
// refusals fills no log. A world runs on one thread, so the record is kept
// per thread.
bool refusalLogAllowed(const std::string& actorId, double now) {
  // The time is stored only when a line is allowed, so a steady flood still logs about once a
  // second instead of going silent for good. A clock that moved back, as with another world on the
  // same thread, allows the line. At 512 actors a new one empties the whole record, which bounds
  // its size at the cost of a few early repeats.
  thread_local InsertionOrderedMap<std::string, double> lastLogged;
  const double* last = lastLogged.find(actorId);
  if (last && now - *last < 1.0 && now >= *last) return false;
  if (!last && lastLogged.size() >= 512) lastLogged.clear();
  lastLogged.set(actorId, now);
  return true;
}

// The event goes out even when the log line is held back. `withActor` adds the bag and position to
// that line and must stay false while the actor may be null. `consumed` tells the batch how many
// units this answer accounts for, one by default.
SimEvents failed(const SalvageRun& run, const char* reason, bool withActor, int64_t consumed = 1) {
  const SalvageItemIntent& in = run.intent;
  if (refusalLogAllowed(in.actorId, run.world.worldSeconds)) {
    std::string line = "salvage refused actorId=" + SalvageAuthority::loggable(in.actorId) + " reason=" + reason +
                       " index=" + std::to_string(in.inventoryIndex) + " itemClassId=" +
                       (in.itemClassId ? std::to_string(*in.itemClassId) : "null") +
                       " itemInstanceId=" + orNull(in.itemInstanceId) +
                       " salvageAll=" + (in.salvageAll ? "true" : "false");
    const HeadlessActor* a = withActor ? run.actor : nullptr;
    if (a) {
      std::string grants;
      for (const auto& [npcId, left] : a->npcAccessRemaining) grants += (grants.empty() ? "" : ",") + npcId;
      line += " bagRows=" + std::to_string(a->inventory.size()) + " grants=[" + grants + "] floor=" +
              std::to_string(a->floorId) + " tile=" + std::to_string(a->tileX()) + "," + std::to_string(a->tileY());
    } else {
      line += " bagRows=null grants=null floor=null tile=null";
    }
    WorldSimLog::info(line);
  }
  ItemSalvagedEvent e;
  e.actorId = in.actorId;
  e.batchId = in.batchId;
  e.consumedCount = consumed;
  e.failureReason = reason;
  return {makeEvent(std::move(e))};
}

// Call this after the bag has changed, since the equipment event is built from the actor's present
// state. Grants are spread into one class id per unit: a class granted 3 times over appears three
// times in `grantClassIds`.
SimEvents succeeded(const SalvageRun& run, int64_t classId, int64_t group, int64_t gold,
                    const std::vector<salvage::SalvageGrant>& grants, int64_t consumed) {
  ItemSalvagedEvent e;
  e.actorId = run.intent.actorId;
  e.success = true;
  e.group = group;
  e.goldGained = gold;
  for (const salvage::SalvageGrant& g : grants)
    for (int64_t i = 0; i < g.count; ++i) e.grantClassIds.push_back(g.classId);
  e.batchId = run.intent.batchId;
  e.itemClassId = classId;
  e.consumedCount = consumed;
  HeadlessActor& a = *run.actor;
  return {makeEvent(std::move(e)),
          makeEvent(items::EquipAuthority::equipmentChangedEvent(
              a.id, items::ItemActorRef{a.name, a.accountId, a.inventory, a.equipment, a.storyFlags}))};
}

// Units to salvage: the whole class with `all`, else one. Zero means nothing is held, which the
// callers refuse as not_salvageable.
int64_t stackUnits(const HeadlessActor& a, int64_t classId, bool all) {
  const int64_t held = InventoryRowLookup::heldUnits(a.inventory, classId);
  if (held <= 0) return 0;
  return all ? held : 1;
}

// Room means the potion policy accepts the amount, and there is either a row of that potion to
// join or a free row. `freesRow` counts a row the salvage is about to empty: with 20 rows in a bag
// of 20, 20 - 1 < 20 still passes.
bool canReceivePotion(const HeadlessActor& a, int64_t potionClassId, int64_t amount, bool freesRow) {
  if (amount <= 0 || !InventoryPotionPolicy::canAddToInventory(amount, a.inventory, potionClassId)) return false;
  for (const HeadlessInventoryEntry& r : a.inventory)
    if (r.itemClassId == potionClassId) return true;
  return int64_t(a.inventory.size()) - (freesRow ? 1 : 0) < a.inventorySize();
}

// Salvages as many of the requested jewels as the potion cap has room for and leaves the rest in
// the bag; `fit` is the number reported as consumed.
SimEvents salvageJewel(const SalvageRun& run, int64_t index, int64_t classId) {
  HeadlessActor& a = *run.actor;
  const int64_t requested = stackUnits(a, classId, run.intent.salvageAll);
  if (requested == 0) return failed(run, "not_salvageable", false);
  const int64_t potion = salvage::salvageJewelPotionGrants(classId, 1).front().classId;
  const int64_t room = items::kPotionCap - InventoryPotionPolicy::carriedCountForClass(a.inventory, potion);
  // Each jewel takes room for 5 potions, and a part of that is not granted. With 4 jewels
  // requested and room for 12 potions, 12 / 5 gives 2, so two jewels become 10 potions. This 5 and
  // the one below must agree with the yield of salvageJewelPotionGrants, which makes the actual
  // grant.
  const int64_t fit = room <= 0 ? 0 : std::min(requested, room / 5);
  if (fit == 0) return failed(run, "potion_cap", false, requested);
  const bool freesRow = fit >= InventoryRowLookup::heldUnits(a.inventory, classId);
  if (!canReceivePotion(a, potion, fit * 5, freesRow)) return failed(run, "bag_full", false, fit);
  // Consuming comes first because the room check may have counted on the row this empties.
  InventoryRowLookup::consumeUnits(a.inventory, index, fit);
  const std::vector<salvage::SalvageGrant> grants = salvage::salvageJewelPotionGrants(classId, fit);
  for (const salvage::SalvageGrant& g : grants) run.world.grantItemToActor(a.id, g.classId, g.count);
  return succeeded(run, classId, 0, 0, grants, fit);
}

// Each unit rolls its own jewels, so salvaging a stack draws from the random source unit by unit,
// in the order of the loop.
SimEvents salvageShard(const SalvageRun& run, int64_t index, int64_t classId) {
  HeadlessActor& a = *run.actor;
  const int64_t units = stackUnits(a, classId, run.intent.salvageAll);
  if (units == 0) return failed(run, "not_salvageable", false);
  const salvage::SalvageRoll roll = [&](int64_t n) { return run.random.nextInt(n); };
  int64_t gold = 0;
  // `rolled` keeps each result in order for the event, while `summed` merges them so that each
  // class is granted once. Two units that roll one A, then one A and one B, give A, A, B in the
  // event and grants of 2 A and 1 B.
  std::vector<salvage::SalvageGrant> rolled, summed;
  for (int64_t u = 0; u < units; ++u) {
    gold = items::addCounts(gold, salvage::salvageGoldForRegularShard(classId));
    for (const salvage::SalvageGrant& g : salvage::salvageRegularShardJewels(classId, roll)) {
      rolled.push_back(g);
      auto it = std::find_if(summed.begin(), summed.end(), [&](const auto& s) { return s.classId == g.classId; });
      if (it == summed.end()) {
        summed.push_back(g);
      } else {
        it->count += g.count;
      }
    }
  }
  InventoryRowLookup::consumeUnits(a.inventory, index, units);
  for (const salvage::SalvageGrant& g : summed) run.world.grantItemToActor(a.id, g.classId, g.count);
  return succeeded(run, classId, 0, gold, rolled, units);
}

// Pays gold only, a fixed amount for each unit, with no rolls and no items.
SimEvents salvageOfferAltairItem(const SalvageRun& run, int64_t index, int64_t classId) {
  HeadlessActor& a = *run.actor;
  const int64_t units = stackUnits(a, classId, run.intent.salvageAll);
  if (units == 0) return failed(run, "not_salvageable", false);
  InventoryRowLookup::consumeUnits(a.inventory, index, units);
  const int64_t each = salvage::salvageGoldForOfferAltairItem(classId);
  // Dividing the limit by the price tests for overflow without multiplying first. At 100 gold
  // each, 3 units pay 300; a product beyond a quarter of the int64 range is held at that quarter.
  // The test for a positive price also keeps the division away from zero.
  const int64_t gold = each > 0 && units > std::numeric_limits<int64_t>::max() / 4 / each
                           ? std::numeric_limits<int64_t>::max() / 4
                           : units * each;
  return succeeded(run, classId, 0, gold, {}, units);
}

// Gear goes one row at a time: `salvageAll` is not consulted here and the consumed count is 1.
SimEvents salvageGear(const SalvageRun& run, int64_t index, const ItemBalanceEntry& entry, bool unique) {
  HeadlessActor& a = *run.actor;
  // A copy, not a reference: the erase below destroys or shifts the row, and the refund, the rolls
  // and the event still read it.
  const HeadlessInventoryEntry row = a.inventory[size_t(index)];
  a.inventory.erase(a.inventory.begin() + std::ptrdiff_t(index));
  const salvage::ItemInvestment refund =
      salvage::SalvageInvestment::of(row.appliedShardClassIds, row.attackElement, row.craft, row.enhanceLevel,
                                     row.itemClassId)
          .refund();
  const salvage::SalvageRoll roll = [&](int64_t n) { return run.random.nextInt(n); };
  std::vector<salvage::SalvageGrant> grants = salvage::salvageGemRefunds(row.enhanceLevel, entry.group, roll, unique);
  // What was invested in the item joins the rolled gems in one list, so the grants and the event
  // cover both. Refund entries of zero or less are left out.
  for (const auto& [classId, count] : refund.items)
    if (count > 0) grants.push_back({classId, count});
  for (const salvage::SalvageGrant& g : grants) run.world.grantItemToActor(a.id, g.classId, g.count);
  const int64_t gold = items::addCounts(salvage::salvageGoldForGroup(entry.group, unique), refund.gold);
  return succeeded(run, row.itemClassId, entry.group, gold, grants, 1);
}

}  // namespace

// The limit counts bytes of the input, not of the result: one control byte can become four
// characters, so a tab turns into \x09. Line breaks are escaped so that a client's text can't
// start a new log line.
std::string SalvageAuthority::loggable(std::string_view text, size_t maxLength) {
  std::string out;
  for (char c : text.substr(0, maxLength)) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      // The cast matters where char is signed: bytes from 0x80 up would be negative there, and
      // UTF-8 text would be escaped as control characters.
      out += "\\r";
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      out += "\\x";
      const char* hex = "0123456789abcdef";
      out += hex[(static_cast<unsigned char>(c) >> 4) & 0xf];
      out += hex[static_cast<unsigned char>(c) & 0xf];
    } else {
      out += c;
    }
  }
  if (text.size() > maxLength) out += "...";
  return out;
}

SimEvents SalvageAuthority::applySalvageItem(const SalvageItemIntent& intent, HeadlessDungeonState& world,
                                             Rng& random) {
  SalvageRun run{intent, world, world.actorState(intent.actorId), random};
  // An unknown actor gets the same reason as one out of reach, and is logged without the actor's
  // details because there are none to read.
  if (!run.actor) return failed(run, "not_at_salvager", false);
  if (!NpcAuthority::actorMayUseCapability(*run.actor, NpcCapability::salvageMachine, world))
    return failed(run, "not_at_salvager", true);
  const int64_t index = InventoryRowLookup::resolve(run.actor->inventory, intent.inventoryIndex, intent.itemInstanceId,
                                                    intent.itemClassId);
  if (index < 0) return failed(run, "item_not_found", true);
  // The class comes from the row that was found, not from the intent, whose class id is optional.
  // The index stays valid only until the bag changes, so nothing may alter the bag between here
  // and the helper's own removal.
  const int64_t classId = run.actor->inventory[size_t(index)].itemClassId;
  const ItemBalanceEntry* entry = ItemBalanceData::entryFor(classId);
  if (!entry) return failed(run, "not_salvageable", true);
  if (salvage::isSalvageableJewel(classId)) return salvageJewel(run, index, classId);
  if (ElementalShardCatalog::isSalvageableShardId(classId)) return salvageShard(run, index, classId);
  if (salvage::isOfferAltairSalvageItem(classId)) return salvageOfferAltairItem(run, index, classId);
  // Gear is tried last, after the stackable kinds have returned, and is the one kind where being
  // unique affects both acceptance and yield.
  const bool unique = UniqueItemRules::isUniqueClass(classId);
  if (salvage::salvageGearKindAccepted(entry->kind, unique)) return salvageGear(run, index, *entry, unique);
  return failed(run, "not_salvageable", true);
}

}  // namespace vorthune
