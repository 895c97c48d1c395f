#pragma once
// A stash request id already answered for an actor is answered again instead
// of applied twice (the place and amounts are the stash rules' checks,
// sim/shops/stash_authority.h).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/ordered_map.h"
#include "sim/protocol/event.h"
#include "sim/protocol/event_payloads.h"
#include "sim/protocol/intent.h"

namespace vorthune {

class StashRequestGuard {
 public:
  // Answers kept for replays; the oldest goes first.
  static constexpr size_t kReplayLimit = 128;
  // The answer already given to this actor's request id, or null.
  SimEventPtr replay(const std::string& actorId, const std::string& requestId) const;
  void remember(const std::string& actorId, const std::string& requestId, SimEventPtr answer);
  size_t remembered() const { return _answers.size(); }

 private:
  static std::string key(const std::string& actorId, const std::string& requestId) {
    return actorId + '\n' + requestId;
  }
  InsertionOrderedMap<std::string, SimEventPtr> _answers;
};

}  // namespace vorthune
