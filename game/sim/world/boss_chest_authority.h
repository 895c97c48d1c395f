#pragma once
// Boss chests: the world records who fights each boss (credited hits and
// heals within 10 tiles, deaths), and a slain boss leaves one chest at its
// tile holding a personal share for every player that qualified. Each owner
// opens it to take its share into the bag; 30 s before the end a warning
// goes out, and after 120 s what is left goes to the owners still in the
// world as far as their bags take it. Shares of absent players and piles no
// bag takes are lost then, by design: the chest is a reward for being there.
#include <optional>
#include <string>

#include "sim/items/loot_authority.h"
#include "sim/protocol/intent_movement.h"
#include "sim/world/world_state_fwd.h"

namespace vorthune {

struct BossChestAuthority {
  static void noteMonsterDamage(HeadlessDungeonState& world, int64_t entityId, const std::string& actorId,
                                int64_t amount);
  // Support toward every boss on record that the beneficiary fights (or that targets it).
  static void noteSupport(HeadlessDungeonState& world, int64_t amount, const std::string& supporterId,
                          const std::string& beneficiaryId);
  static bool isBoss(const HeadlessDungeonState& world, const HeadlessMonsterSnapshot& monster);
  // The chest's events, or none when the monster is no boss or nobody
  // qualified (the caller then drops ordinary ground loot).
  static std::optional<SimEvents> onBossKilled(HeadlessDungeonState& world, const HeadlessMonsterSnapshot& monster);
  static SimEvents applyOpen(const OpenBossChestIntent& intent, HeadlessDungeonState& world,
                             const items::LootAuthority& loot);
  // Once per world step: tells arriving players, warns, expires.
  static SimEvents tick(HeadlessDungeonState& world, const items::LootAuthority& loot);

  static bool inContributionRange(const HeadlessDungeonState& world, const std::string& actorId,
                                  const HeadlessMonsterSnapshot& monster);
};

}  // namespace vorthune
