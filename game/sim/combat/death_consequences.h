#pragma once
// What a player's death costs: experience (with the killer's share), a tenth
// of the purse as coin piles, the bag unless a necklace keeps it, and for a
// hostile player killed by another one piece of equipment.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/world/world_state_fwd.h"

namespace vorthune {

struct HeadlessInventoryEntry;

class Rng;

// The neighbours' answers (none: no arena, no rites, no soul anchor, no
// hostile reputation, no rebirth scaling, no combat sheet rebuild).
struct DeathRules {
  std::function<bool(const HeadlessDungeonState&, const HeadlessActor&)> arenaMatchActive;
  std::function<double(const HeadlessActor&)> soulAnchorReduction;
  std::function<int64_t(const HeadlessActor&)> riteDeathCap;
  std::function<bool(const HeadlessDungeonState&, const std::optional<std::string>& killerId, const HeadlessActor&)>
      shouldDropHostileEquipment;
  std::function<int64_t(int64_t share, int64_t rebirths)> applyRebirthScaling;
  std::function<SimEvents(HeadlessDungeonState&, HeadlessActor&)> afterExperienceLost;
};

struct DeathConsequencesAuthority {
  static constexpr int64_t kLosslessFloorId = 104;

  static SimEvents applyNormalPlayerDeath(HeadlessDungeonState& world, HeadlessActor& victim,
                                          const std::optional<std::string>& killerActorId,
                                          const DeathRules& rules = {});
  static int64_t xpLossForExperience(int64_t experience, int64_t reduction, int64_t maxLevelsLost);
  static int64_t deathXpLossReductionFor(const HeadlessActor& actor, const DeathRules& rules = {});
  static int64_t maxDeathLevelsLostFor(const HeadlessActor& actor, const DeathRules& rules = {});
  static int64_t goldDropForPurse(int64_t gold);
  static int64_t killerXpForLoss(int64_t xpLost);
  // Weapon, second weapon, armour, helmet, trousers, boots; one instance once.
  static std::vector<std::pair<int64_t, HeadlessInventoryEntry>> eligibleHostileDrops(const HeadlessActor& actor);
  static bool killedByPlayer(const HeadlessDungeonState& world, const HeadlessActor& victim,
                             const std::optional<std::string>& killerActorId);
  static bool _keptOnDeath(const HeadlessInventoryEntry& entry);
  static void _unequipDropped(HeadlessActor& actor, int64_t slot, const HeadlessInventoryEntry& entry);
  static SimEvents _dropRandomHostileEquipment(HeadlessDungeonState& world, HeadlessActor& victim, int64_t tileX,
                                               int64_t tileY, Rng& random);
};

}  // namespace vorthune
