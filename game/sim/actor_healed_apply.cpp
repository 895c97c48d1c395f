/*
 * Merges the vitals in a heal event with those the actor has, and finds the bag stack to consume;
 * both only compute and change nothing they are given.
 */
#include "sim/actor_healed_apply.h"

#include <algorithm>

#include "core/spell_ids.h"

namespace vorthune {

HealedVitals resolveActorHealedVitals(int64_t currentMana, int64_t currentMaxHp, int64_t currentMaxMana,
                                      int64_t eventHp, std::optional<int64_t> eventMana, int64_t eventMaxHp,
                                      std::optional<int64_t> eventMaxMana) {
  HealedVitals v;
  v.maxHp = std::max(currentMaxHp, eventMaxHp);
  v.hp = std::clamp<int64_t>(eventHp, 0, std::max<int64_t>(0, v.maxHp));
  v.maxMana = (eventMaxMana && *eventMaxMana > 0 && *eventMaxMana > currentMaxMana) ? *eventMaxMana : currentMaxMana;
  // Clamped to the maximum just raised: with maxima of 100 now and 120 in the event, event mana of
  // 130 gives 120. Without event mana the current value stays, unclamped.
  v.mana = eventMana ? std::clamp<int64_t>(*eventMana, 0, std::max<int64_t>(0, v.maxMana)) : currentMana;
  return v;
}

int64_t indexOfInventoryStackToConsume(const std::vector<std::pair<int64_t, int64_t>>& entries, int64_t itemClassId) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].second == itemClassId && entries[i].first > 0) return static_cast<int64_t>(i);
  return -1;
}

}  // namespace vorthune
