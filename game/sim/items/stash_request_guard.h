#pragma once
// What every stash request must pass before the stash rules see it. A stash
// intent carries no authority: the actor is the caller's own (never the
// intent's field), the stash tile must exist on the actor's floor next to the
// actor, gold amounts must be positive and covered, and a request id already
// answered for that actor is answered again instead of applied twice.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/ordered_map.h"
#include "sim/protocol/event.h"
#include "sim/protocol/event_payloads.h"
#include "sim/protocol/intent.h"

namespace vorthune {

struct StashActorPlace {
  int64_t floorId = 0;
  int64_t tileX = 0, tileY = 0;
};

class StashRequestGuard {
 public:
  // Answers kept for replays; the oldest goes first.
  static constexpr size_t kReplayLimit = 128;
  using StashGidAt = std::function<int64_t(int64_t floorId, int64_t x, int64_t y)>;

  // The refusal of a request, none when it may go on to the rules.
  static std::optional<StashResultCode> precheck(const StashIntent& intent, const StashActorPlace& actor,
                                                 const StashGidAt& stashGidAt, int64_t carriedGold,
                                                 int64_t stashGold);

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
