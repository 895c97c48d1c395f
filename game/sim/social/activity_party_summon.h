#pragma once
// When a party member walks into a story activity it opened, the other
// members are offered to follow for 60 seconds; an accepted offer brings the
// member to the instance's entrance. Offers live only while the world runs.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/ordered_map.h"
#include "sim/protocol/event.h"
#include "sim/protocol/intent_movement.h"
#include "sim/protocol/intent_social.h"

namespace vorthune {

class HeadlessDungeonState;
using SimEvents = std::vector<SimEventPtr>;

class ActivityPartySummonAuthority {
 public:
  static constexpr int64_t kOfferSeconds = 60;
  using Clock = std::function<int64_t()>;  // UTC milliseconds
  using MemberIds = std::function<std::vector<std::string>(const std::string& actorId)>;

  // No clock: the system's UTC clock.
  explicit ActivityPartySummonAuthority(Clock clock = {});

  // After the opener's "open_instance" was handled: offers to the members of
  // its party who are in the world and not yet inside.
  SimEvents offerAfterOpen(const OpenInstanceIntent& intent, const SimEvents& opened,
                           const std::vector<std::string>& memberIds, const HeadlessDungeonState& world);
  // Every answer consumes the member's offer, refused or not.
  SimEvents applyRespond(const RespondActivitySummonIntent& intent, HeadlessDungeonState& world,
                         const MemberIds& memberIdsFor);
  // The actor's own offer and every offer it made go.
  void detachActor(const std::string& actorId);
  size_t pendingOffers() const { return _offers.size(); }

 private:
  struct Offer {
    std::string hostActorId;
    std::string instanceId;
    int64_t createdAtMs = 0;
  };
  Clock _clock;
  InsertionOrderedMap<std::string, Offer> _offers;  // by offered actor id
};

}  // namespace vorthune
