#pragma once
// An invisible admin's events are cut from what other clients receive,
// except its chat and its leaving; the admin's own client sees everything.
#include <set>
#include <string>

#include "sim/server/replication_delta.h"

namespace vorthune {

class HeadlessDungeonState;

struct AdminInvisibility {
  // The world keeps this set as actors hide and show themselves.
  static const std::set<std::string>& hiddenActorIds(const HeadlessDungeonState& world);
  // Whether the event is cut for every receiver but the hidden actor it
  // names ("actorId").
  static bool cutForOthers(const EncodedSimEvent& event, const std::set<std::string>& hidden);
};

}  // namespace vorthune
