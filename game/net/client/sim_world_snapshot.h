#pragma once
// One world snapshot as the session received it, and the merge that lets a
// roster-only snapshot refresh the online list without touching the world.
#include <boost/json/object.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/floor_dynamic_delta.h"

namespace vorthune {

struct SimWorldSnapshot {
  int64_t tick = 0;
  std::string actorId;
  int64_t baselineSeq = 0;
  std::optional<std::string> snapshotReason;
  std::vector<int64_t> scopeFloorIds;
  bool replayExhausted = false;
  std::vector<FloorDynamicDelta> floorDynamics;
  std::optional<boost::json::object> actor;
  std::vector<boost::json::object> groundLoot, entities, players, onlinePlayers;
  bool hasOnlinePlayers = false;
  std::optional<boost::json::object> instance;

  const std::vector<boost::json::object>& rosterPlayers() const {
    return onlinePlayers.empty() ? players : onlinePlayers;
  }
  // The message's fields; `tick` and `fallbackActorId` come from the session.
  // Throws codec::WireError for a key of the wrong JSON kind.
  static SimWorldSnapshot fromWire(const boost::json::object& message, int64_t tick,
                                   const std::string& fallbackActorId);
};

// The roster's tick, actor (else the previous one) and online players (when
// it carried them); everything else from the previous snapshot.
SimWorldSnapshot mergeHudRosterSnapshot(const std::optional<SimWorldSnapshot>& previous,
                                        const SimWorldSnapshot& roster);

}  // namespace vorthune
