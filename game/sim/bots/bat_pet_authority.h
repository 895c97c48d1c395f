#pragma once
// A worn pet fetches ground loot for its owner: it picks the nearest pile it
// may take within its reach, flies there, and a moment later brings that
// pile and the piles around it into the owner's bag. Piles players dropped
// themselves are never fetched. A hungry pet stays home; taking damage
// makes it hungry sooner (the time it eats is counted with the worn gear).
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/protocol/event.h"

namespace vorthune {

using SimEvents = std::vector<SimEventPtr>;

class HeadlessDungeonState;
class HeadlessActor;
namespace items {
class LootAuthority;
}

class BatPetAuthority {
 public:
  static constexpr double kChooseToGrabSeconds = 0.4;
  static constexpr double kAfterGrabSeconds = 0.15;
  static constexpr double kNothingFoundSeconds = 0.5;
  static constexpr double kRetrySeconds = 10;
  static constexpr double kPruneSeconds = 30;
  // The fed time an owner's whole maximum hit points of damage costs.
  static constexpr double kDamageChargeSeconds = 30;

  // The piles a player's own drop put on the ground.
  void notePlayerDrops(const SimEvents& events);
  // A fetch takes piles as the owner's own pickup would, through the loot
  // rules the world step hands in (its filter, codex and recipe reading).
  SimEvents tick(HeadlessDungeonState& world, const items::LootAuthority& loot, double dt);

 private:
  struct Bat {
    std::optional<std::string> target;
    double timer = 0;
    std::map<std::string, double> retry;
  };
  bool feed(HeadlessActor& owner, double dt);
  std::map<std::string, Bat> _bats;
  std::map<std::string, int64_t> _lastHp;
  std::set<std::string> _playerDrops;
  std::set<std::string> _claimed;
  double _pruneIn = kPruneSeconds;
};

}  // namespace vorthune
