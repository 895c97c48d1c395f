#pragma once
// The narrower audience of the Zorer Iziru's events on a shard: a player's
// own enlistment, run, warning and result go to that player alone, a run's
// markers only to the players in its quadrant, and monster snapshots of the
// event floor only to those on it (other floors' snapshots to everyone but
// them). Built once per batch; none when no event needs a rule.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/protocol/event.h"

namespace vorthune {

class HeadlessDungeonState;

class NightReignDeliveryPlan {
 public:
  static std::optional<NightReignDeliveryPlan> forBatch(const std::vector<SimEventPtr>& events,
                                                        const HeadlessDungeonState& world);
  // Clears keep[i] for every event this receiver must not get.
  void keepAllowed(const std::string& actorId, std::vector<uint8_t>& keep) const;
  // The allowed events in order (the list itself when all pass).
  std::vector<SimEventPtr> filter(const std::vector<SimEventPtr>& events, const std::string& actorId) const;

 private:
  enum class Kind { actor, quadrant, onEventFloor, offEventFloor };
  struct Rule {
    Kind kind = Kind::actor;
    std::string actorId;
    int64_t quadrant = -1;
  };
  explicit NightReignDeliveryPlan(const HeadlessDungeonState& world) : _world(&world) {}
  // `onFloor` and `quadrant` tell where the receiver stands.
  static bool decide(const Rule& rule, const std::string& actorId, bool onFloor, std::optional<int64_t> quadrant);
  const HeadlessDungeonState* _world;
  std::vector<std::optional<Rule>> _rules;
};

}  // namespace vorthune
