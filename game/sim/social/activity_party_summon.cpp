/*
 * Turns the events of an opener's intents into summon offers and settles the members' answers. Two
 * maps carry state between calls: the opening that waits for its opener to walk in, and one
 * outstanding offer per member. offerAfterOpen either makes the offers at once or stores the
 * opening, which offerAfterTravel takes up later; both end in offersFor. applyRespond takes the
 * member's offer out and has the world move the member, while detachActor clears an actor's traces
 * from both maps.
 */
#include "sim/social/activity_party_summon.h"

#include <algorithm>

#include "sim/friend_teleport.h"
#include "sim/protocol/event_instance.h"
#include "sim/protocol/event_presence.h"
#include "sim/protocol/event_social.h"
#include "sim/social/party_authority.h"
#include "sim/story_activities.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

SimEvents rejected(const std::string& actorId, std::string reason) {
  ActivitySummonRejectedEvent e;
  e.actorId = actorId;
  e.reason = std::move(reason);
  return {makeEvent(std::move(e))};
}

bool holds(const std::vector<int64_t>& floorIds, int64_t floorId) {
  return std::find(floorIds.begin(), floorIds.end(), floorId) != floorIds.end();
}

// Both the actor and the floor must match: a travel of someone else in the same list does not
// count, nor does this actor's travel to a floor outside the list. An empty floor list matches
// nothing.
bool enteredOneOf(const SimEvents& events, const std::string& actorId, const std::vector<int64_t>& floorIds) {
  return std::any_of(events.begin(), events.end(), [&](const SimEventPtr& e) {
    auto t = eventAs<TravelEvent>(e);
    return t && t->actorId == actorId && holds(floorIds, t->floorId);
  });
}

}  // namespace

// Calling an empty std::function throws, so the fallback is chosen here and _clock is later called
// without a check.
ActivityPartySummonAuthority::ActivityPartySummonAuthority(Clock clock)
    : _clock(clock ? std::move(clock) : Clock(&FriendTeleportRequests::systemUtcMs)) {}

SimEvents ActivityPartySummonAuthority::offerAfterOpen(const OpenInstanceIntent& intent, const SimEvents& opened,
                                                       const std::vector<std::string>& memberIds,
                                                       const HeadlessDungeonState& world) {
  if (!ZezavuStoryActivities::byDungeonClassId(intent.classId)) return {};
  std::shared_ptr<const InstanceOpenedEvent> instance;
  for (const auto& e : opened) {
    // The loop does not stop at a match, so with several openings of this class in the list the
    // last one counts.
    if (auto o = eventAs<InstanceOpenedEvent>(e); o && o->classId == intent.classId) instance = o;
  }
  if (!instance || instance->instanceId.empty()) return {};
  Opening opening{intent.classId, instance->instanceId, instance->floorIds};
  // Only an opener who really walked in calls the others after it; until
  // then the opening waits for its travel (a newer opening replaces it).
  if (!enteredOneOf(opened, intent.actorId, opening.floorIds)) {
    _openings.set(intent.actorId, std::move(opening));
    return {};
  }
  // An immediate entry also drops an older opening of this actor that still waits; otherwise a
  // later travel to its floors would send out offers for that older instance.
  _openings.erase(intent.actorId);
  return offersFor(intent.actorId, opening, memberIds, world);
}

SimEvents ActivityPartySummonAuthority::offerAfterTravel(const std::string& actorId, const SimEvents& travelled,
                                                         const std::vector<std::string>& memberIds,
                                                         const HeadlessDungeonState& world) {
  const Opening* waiting = _openings.find(actorId);
  if (!waiting || !enteredOneOf(travelled, actorId, waiting->floorIds)) return {};
  // Copied before the erase, because the pointer leads to the map's own entry and offersFor still
  // needs the values.
  const Opening opening = *waiting;
  _openings.erase(actorId);
  return offersFor(actorId, opening, memberIds, world);
}

SimEvents ActivityPartySummonAuthority::offersFor(const std::string& openerId, const Opening& opening,
                                                  const std::vector<std::string>& memberIds,
                                                  const HeadlessDungeonState& world) {
  const ZezavuStoryActivity* activity = ZezavuStoryActivities::byDungeonClassId(opening.classId);
  if (!activity) return {};
  const std::string fromName = partyDisplayName(world, openerId);
  const int64_t now = _clock();
  SimEvents out;
  for (const std::string& id : memberIds) {
    if (id == openerId) continue;
    const HeadlessActor* member = world.actorState(id);
    // With instance floors 7 and 8, a member standing on 8 is already inside and gets no offer;
    // neither does one the world does not know.
    if (!member || holds(opening.floorIds, member->floorId)) continue;
    // Offers are keyed by the member, so a new one takes the place of an earlier one, whoever made
    // it, and the 60 seconds start again.
    _offers.set(id, Offer{openerId, opening.instanceId, now});
    ActivitySummonOfferedEvent e;
    e.fromActorId = openerId;
    e.fromName = fromName;
    e.toActorId = id;
    e.classId = opening.classId;
    e.activityTitle = activity->title;
    e.instanceId = opening.instanceId;
    e.expiresInSeconds = kOfferSeconds;
    out.push_back(makeEvent(std::move(e)));
  }
  return out;
}

SimEvents ActivityPartySummonAuthority::applyRespond(const RespondActivitySummonIntent& intent,
                                                     HeadlessDungeonState& world, const MemberIds& memberIdsFor) {
  std::optional<Offer> offer = _offers.take(intent.actorId);
  if (!offer) return rejected(intent.actorId, "no_summon");
  // A decline is settled before the age and party checks, so even a late one is reported with the
  // host's id rather than rejected.
  if (!intent.accept) {
    ActivitySummonDeclinedEvent e;
    e.hostActorId = offer->hostActorId;
    e.memberActorId = intent.actorId;
    e.memberName = partyDisplayName(world, intent.actorId);
    return {makeEvent(std::move(e))};
  }
  // Exactly 60 s old still counts; one moment more does not.
  if (_clock() - offer->createdAtMs > kOfferSeconds * 1000) return rejected(intent.actorId, "summon_expired");
  // Membership is asked for now, under the host's id, because the party may have changed since the
  // offer was made.
  const std::vector<std::string> members = memberIdsFor(offer->hostActorId);
  if (std::find(members.begin(), members.end(), intent.actorId) == members.end()) {
    return rejected(intent.actorId, "not_in_party");
  }
  auto carried = world.teleportIntoActivityInstance(intent.actorId, offer->hostActorId, offer->instanceId);
  // A set reason means the member was not brought in; it is passed on as the rejection and the
  // events of the attempt are left out.
  if (carried.reason) return rejected(intent.actorId, *carried.reason);
  return std::move(carried.events);
}

void ActivityPartySummonAuthority::detachActor(const std::string& actorId) {
  _offers.erase(actorId);
  _openings.erase(actorId);
  // The map is keyed by the offered member, so offers this actor made as host can only be found by
  // walking all of it.
  for (const std::string& member : _offers.keys()) {
    if (const Offer* o = _offers.find(member); o && o->hostActorId == actorId) _offers.erase(member);
  }
}

}  // namespace vorthune
