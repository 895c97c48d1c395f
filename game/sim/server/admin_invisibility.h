#pragma once
// An invisible admin's events are cut from what other clients receive,
// except its chat and its leaving; the admin's own client sees everything.
#include <set>
#include <string>

#include "sim/server/replication_delta.h"

namespace vorthune {

class HeadlessDungeonState;

struct AdminInvisibility {
  static std::set<std::string> hiddenActorIds(const HeadlessDungeonState& world);
  // The list itself when nothing is hidden from this receiver.
  static const EncodedEvents& filterWire(const EncodedEvents& events, const std::set<std::string>& hidden,
                                         const std::string& receiverActorId, EncodedEvents& scratch);
};

}  // namespace vorthune
