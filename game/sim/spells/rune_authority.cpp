// Rune use: one charge of an elemental rune strikes a living target through
// the combat rules; the magic wall rune raises a short wall on an aimed tile.
// Every refusal is silent.
#include <algorithm>
#include <cstdlib>

#include "core/spell_ids.h"
#include "imports/item_balance.h"
#include "imports/spell_balance.h"
#include "sim/combat/combat_authority.h"
#include "sim/items/equip_authority.h"
#include "sim/spells/spell_access.h"
#include "sim/spells/spell_authority.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace rune_detail {

// Returns the first row of this class with a charge left. The index holds only until the inventory
// changes, so callers pay with it once and then drop it.
std::optional<size_t> runeRow(const HeadlessActor& a, int64_t itemClassId) {
  for (size_t i = 0; i < a.inventory.size(); ++i) {
    if (a.inventory[i].itemClassId == itemClassId && a.inventory[i].count > 0) return i;
  }
  return std::nullopt;
}

// Erases the row when its last charge goes, which shifts the later rows down. The row must come
// from runeRow, which proves that it exists and holds a charge.
void payCharge(HeadlessActor& a, size_t row) {
  a.inventory[row].count -= 1;
  if (a.inventory[row].count <= 0) a.inventory.erase(a.inventory.begin() + std::ptrdiff_t(row));
}

// Call this after payCharge, so that the event is built from the inventory with the charge gone.
SimEventPtr equipmentEvent(HeadlessActor& a) {
  return makeEvent(items::EquipAuthority::equipmentChangedEvent(
      a.id, items::ItemActorRef{a.name, a.accountId, a.inventory, a.equipment, a.storyFlags}));
}

SimEvents magicWallRune(const UseRuneIntent& intent, HeadlessDungeonState& state, HeadlessActor& a) {
  if (!intent.centerTileX || !intent.centerTileY) return {};
  const auto row = runeRow(a, intent.itemClassId);
  if (!row) return {};
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(spell_ids::kMagicWall);
  const int64_t range = e ? e->range : 7;
  const int64_t x = *intent.centerTileX, y = *intent.centerTileY;
  // Reach is the longer of the two axis distances: with range 7 an offset of (7, 7) is in reach
  // and (8, 0) is not.
  if (std::max(std::llabs(x - a.tileX()), std::llabs(y - a.tileY())) > range) return {};
  if (!state.isStaticWalkable(a.floorId, x, y)) return {};
  // Payment waits until every check has passed, so a refused aim costs no charge.
  payCharge(a, *row);
  state.applyMagicWallOverlay(x, y, a.floorId, e ? e->buffDurationSeconds : 15.0);
  SimEvents out;
  out.push_back(equipmentEvent(a));
  return out;
}

}  // namespace rune_detail

bool RuneAuthority::_hasLivingTarget(const UseRuneIntent& intent, const HeadlessDungeonState& state) {
  // An entity id decides alone: if that monster is dead or gone, the actor id is not tried.
  // applyUseRune picks its target in the same order, and the two must stay in step.
  if (intent.entityId) {
    const HeadlessMonsterSnapshot* m = state.monster(*intent.entityId);
    return m && m->alive && m->hp > 0;
  }
  if (intent.targetActorId) {
    const HeadlessActor* a = state.actorState(*intent.targetActorId);
    return a && a->hp > 0;
  }
  return false;
}

SimEvents RuneAuthority::applyUseRune(const UseRuneIntent& intent, HeadlessDungeonState& state,
                                      CombatAuthorityPortsBase& ports) {
  HeadlessActor* a = state.actorState(intent.actorId);
  if (!a || a->hp <= 0) return {};
  const ItemBalanceEntry* item = ItemBalanceData::entryFor(intent.itemClassId);
  if (!item || item->kind != ItemKind::rune) return {};
  // The wall branches off before the element and living-target checks, because it is aimed at a
  // tile.
  if (RuneSpells::spellFor(intent.itemClassId) == spell_ids::kMagicWall) {
    return rune_detail::magicWallRune(intent, state, *a);
  }
  if (!item->attackElement || *item->attackElement == "physical") return {};
  const std::string element = *item->attackElement;
  const auto row = rune_detail::runeRow(*a, intent.itemClassId);
  if (!row || !_hasLivingTarget(intent, state)) return {};
  // The charge is paid before the strike, so it is spent whatever the strike then does.
  rune_detail::payCharge(*a, *row);
  SimEventPtr equipment = rune_detail::equipmentEvent(*a);
  AttackFlags flags;
  flags.fromPaidRune = true;
  SimEvents out;
  if (intent.entityId) {
    AttackEntityIntent i;
    i.actorId = a->id;
    i.entityId = *intent.entityId;
    i.attackKind = "rune";
    i.element = element;
    i.armorPenetration = 0;
    out = CombatAuthority::applyAttackEntity(i, ports, &state, flags);
  } else {
    // Without an entity id, _hasLivingTarget passes only when targetActorId is set, so it can be
    // dereferenced here.
    AttackActorIntent i;
    i.actorId = a->id;
    i.targetActorId = *intent.targetActorId;
    i.attackKind = "rune";
    i.element = element;
    i.armorPenetration = 0;
    out = CombatAuthority::applyAttackActor(i, ports, &state, flags);
  }
  out.push_back(equipment);
  return out;
}

}  // namespace vorthune
