#pragma once
// What a player's death costs: experience (with the killer's share), a tenth
// of the purse as coin piles, the bag unless a necklace keeps it, and for a
// hostile player killed by another one piece of equipment.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/world/world_state_fwd.h"

namespace vorthune {

struct HeadlessInventoryEntry;

class Rng;

// What a death asks of its neighbours: the arena, the worn rites and
// soul anchor, reputation, rebirths and the combat sheet.
class DeathRules {
 public:
  virtual ~DeathRules() = default;
  // A death inside a running arena match costs nothing and leaves no marker.
  virtual bool arenaMatchActive(const HeadlessDungeonState& world, const HeadlessActor& victim) const = 0;
  // The share of experience the worn gear spares, in percent points.
  virtual double soulAnchorReduction(const HeadlessActor& victim) const = 0;
  // The most levels a death may take (0: no cap).
  virtual int64_t riteDeathCap(const HeadlessActor& victim) const = 0;
  virtual bool shouldDropHostileEquipment(const HeadlessDungeonState& world, const std::optional<std::string>& killerId,
                                          const HeadlessActor& victim) const = 0;
  // A killer's share of the lost experience after its rebirths.
  virtual int64_t applyRebirthScaling(int64_t share, int64_t rebirths) const = 0;
  // Told once the victim has lost experience; what it says goes out too.
  virtual SimEvents afterExperienceLost(HeadlessDungeonState& world, HeadlessActor& victim) const = 0;
};

struct DeathConsequencesAuthority {
  static constexpr int64_t kLosslessFloorId = 104;

  static SimEvents applyNormalPlayerDeath(HeadlessDungeonState& world, HeadlessActor& victim,
                                          const std::optional<std::string>& killerActorId, const DeathRules& rules);
  static int64_t xpLossForExperience(int64_t experience, int64_t reduction, int64_t maxLevelsLost);
  static int64_t deathXpLossReductionFor(const HeadlessActor& actor, const DeathRules& rules);
  static int64_t maxDeathLevelsLostFor(const HeadlessActor& actor, const DeathRules& rules);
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
