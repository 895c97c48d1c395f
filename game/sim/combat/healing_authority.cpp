/*
 * Resolves one use of a healing item as a chain of checks followed by a commit. The actor, the
 * place, the item row, the rolled amounts and a usable stack must all pass before hit points or
 * mana are written. The stack is lowered only if one of the two was applied, and the single event
 * reports the values after the change. The health roll comes before the mana roll and both before
 * the bag search, so reordering them alters the random sequence.
 */
#include "sim/combat/healing_authority.h"

#include <algorithm>

#include "core/rng.h"
#include "imports/item_balance.h"
#include "sim/combat/combat_math.h"
#include "sim/combat/heal_math.h"
#include "sim/progression/skill_loadout.h"
#include "sim/items/bag_rules.h"
#include "sim/items/item_ports.h"
#include "sim/items/item_row.h"
#include "sim/protocol/event_combat.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/world_neighbours.h"

namespace vorthune {

int64_t HealingAuthority::_roll(Rng& random, int64_t fixed, std::optional<int64_t> min, std::optional<int64_t> max) {
  // Bounds of 10 and 14 ask for nextInt(5) and add 10. Missing, equal or reversed bounds give the
  // fixed amount and draw nothing from the generator.
  if (min && max && *min < *max) return *min + random.nextInt(*max - *min + 1);
  return fixed;
}

SimEvents HealingAuthority::applyUseHealingItem(const UseHealingItemIntent& intent, HeadlessDungeonState& world,
                                                Rng& random) {
  HeadlessActor* a = world.actorState(intent.actorId);
  if (!a || a->hp <= 0) return {};
  const bool arena = world.neighbours().hasActiveArenaMatch(world, a->id);
  if (!items::ItemUseGate::healingAllowed(a->floorId, a->tileX(), a->tileY(), arena)) return {};
  const ItemBalanceEntry* row = ItemBalanceData::entryFor(intent.itemClassId);
  if (!row || row->kind != ItemKind::healing) return {};
  int64_t hpGain = std::max<int64_t>(_roll(random, row->healHp, row->healHpMin, row->healHpMax), 0);
  // The percent part is added to the roll in whole numbers, rounding down: 15 percent of 250 adds
  // 37.
  if (row->healHpPercentOfMax > 0 && a->maxHp > 0) hpGain += row->healHpPercentOfMax * a->maxHp / 100;
  int64_t manaGain = std::max<int64_t>(_roll(random, row->healMana, row->healManaMin, row->healManaMax), 0);
  if (row->healManaPercentOfMax > 0 && a->maxMana > 0) manaGain += row->healManaPercentOfMax * a->maxMana / 100;
  if (hpGain <= 0 && manaGain <= 0) return {};
  const double effectiveness = a->skills()->healingEffectivenessPercent();
  hpGain = combat_math::scaledMaxVital(hpGain, effectiveness);
  manaGain = combat_math::scaledMaxVital(manaGain, effectiveness);
  // The first stack of that class the player may use: unbound, or bound to him.
  const std::string accountKey = items::accountKey(a->accountId, a->name);
  auto stack = std::find_if(a->inventory.begin(), a->inventory.end(), [&](const HeadlessInventoryEntry& e) {
    if (e.itemClassId != intent.itemClassId || e.count <= 0) return false;
    const auto binding = items::bindingOf(e);
    return !binding || *binding == accountKey;
  });
  // The iterator is used again when the count is lowered, so nothing in between may add or remove
  // bag entries.
  if (stack == a->inventory.end()) return {};
  bool applied = false;
  // Each vital is tested on its own, so an item that restores both is still drunk when only one of
  // them is short.
  if (hpGain > 0 && a->hp < a->maxHp) {
    // The class bonus is worked out from the hit points before the heal, and the world's bonuses
    // are then applied to its result.
    const int64_t heal = world.scaleActorHealingReceivedBonuses(
        *a, heal_math::scaleIncomingHealForClassIds(
                hpGain, a->hp, a->hunterClassId ? std::optional<std::string_view>(*a->hunterClassId) : std::nullopt,
                a->maxHp, a->skillPoints));
    a->hp = std::clamp<int64_t>(a->hp + heal, 0, a->maxHp);
    applied = true;
  }
  if (manaGain > 0 && a->mana < a->maxMana) {
    // Without vitals rules the gain stays uncut. The item counts as used whatever the cut leaves.
    const int64_t gain = world.rules.vitals ? world.rules.vitals->cutManaGain(*a, manaGain) : manaGain;
    a->mana = std::clamp<int64_t>(a->mana + gain, 0, a->maxMana);
    applied = true;
  }
  if (!applied) return {};
  stack->count -= 1;
  if (stack->count <= 0) a->inventory.erase(stack);
  ActorHealedEvent e;
  e.actorId = a->id;
  e.hp = a->hp;
  e.maxHp = a->maxHp;
  e.mana = a->mana;
  e.maxMana = a->maxMana;
  e.itemClassId = intent.itemClassId;
  return {makeEvent(std::move(e))};
}

}  // namespace vorthune
