#pragma once
// Heal rules shared by the bridge and the online replication: the vitals a
// heal leaves (maxima never shrink), whether it is the player's own leech,
// and which bag stack a potion heal consumes.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorthune {

struct HealedVitals {
  int64_t hp = 0, mana = 0, maxHp = 1, maxMana = 0;
};

HealedVitals resolveActorHealedVitals(int64_t currentMana, int64_t currentMaxHp, int64_t currentMaxMana,
                                      int64_t eventHp, std::optional<int64_t> eventMana, int64_t eventMaxHp,
                                      std::optional<int64_t> eventMaxMana);
// The first (count, classId) entry of that class with a count above 0, or -1.
int64_t indexOfInventoryStackToConsume(const std::vector<std::pair<int64_t, int64_t>>& countsAndClasses,
                                       int64_t itemClassId);

}  // namespace vorthune
