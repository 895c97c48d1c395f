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
  // its party who are in the world and not yet inside. An opening walks in
  // by a later travel of the opener (the entrance is a separate step), so
  // one that did not bring the opener in waits for that travel.
  SimEvents offerAfterOpen(const OpenInstanceIntent& intent, const SimEvents& opened,
                           const std::vector<std::string>& memberIds, const HeadlessDungeonState& world);
  // After a travel of the actor: the offers of its waiting opening once the
  // actor stands inside it.
  SimEvents offerAfterTravel(const std::string& actorId, const SimEvents& travelled,
                             const std::vector<std::string>& memberIds, const HeadlessDungeonState& world);
  // Every answer consumes the member's offer, refused or not.
  SimEvents applyRespond(const RespondActivitySummonIntent& intent, HeadlessDungeonState& world,
                         const MemberIds& memberIdsFor);
  // The actor's own offer, every offer it made and its waiting opening go.
  void detachActor(const std::string& actorId);
  size_t pendingOffers() const { return _offers.size(); }
  bool awaitsEntry(const std::string& openerId) const { return _openings.find(openerId) != nullptr; }

 private:
  struct Offer {
    std::string hostActorId;
    std::string instanceId;
    int64_t createdAtMs = 0;
  };
  // A story activity opened by an opener not yet inside it.
  struct Opening {
    std::string classId;
    std::string instanceId;
    std::vector<int64_t> floorIds;
  };
  SimEvents offersFor(const std::string& openerId, const Opening& opening, const std::vector<std::string>& memberIds,
                      const HeadlessDungeonState& world);
  Clock _clock;
  InsertionOrderedMap<std::string, Offer> _offers;      // by offered actor id
  InsertionOrderedMap<std::string, Opening> _openings;  // by opener id, at most one each
};

}  // namespace vorthune
