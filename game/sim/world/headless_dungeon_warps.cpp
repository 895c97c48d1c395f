// Moves without walking: respawn at home, warps back to the land's respawn
// point, teleports next to a party member or a consenting friend, voyages.
#include "core/codec/wire_text.h"
#include "core/world_sim_log.h"
#include "sim/lands.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_presence.h"
#include "sim/protocol/event_social.h"
#include "sim/protocol/event_world.h"
#include "sim/ship_travel.h"
#include "sim/spells/spell_ticks.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/protocol/intent_social.h"
#include "sim/world/world_neighbours.h"

namespace vorthune {

namespace {

std::string trimmed(const std::string& s) { return std::string(codec::trimWhiteSpace(s)); }

// A floor without a land counts as mainland, so two such floors compare as the same land.
std::string landIdOf(const Land* land) { return land ? std::string(land->id) : "mainland"; }

SimEventPtr friendRejected(const std::string& actorId, const std::string& friendId, const std::string& name,
                           const std::string& reason) {
  FriendTeleportRejectedEvent e;
  e.actorId = actorId;
  e.friendId = friendId;
  e.friendName = name;
  e.reason = reason;
  return makeEvent(std::move(e));
}

SimEventPtr voyageRejected(const std::string& actorId, const std::string& landId, const std::string& reason) {
  ShipVoyageRejectedEvent e;
  e.actorId = actorId;
  e.landId = landId;
  e.reason = reason;
  return makeEvent(std::move(e));
}

}  // namespace

// An instance floor that has no land of its own takes the land of the city floor it was entered
// from. The result is null if neither lookup finds one.
const Land* HeadlessDungeonState::landForFloor(int64_t floorId) {
  if (const Land* land = Lands::landOf(floorId)) return land;
  if (const HeadlessInstanceShard* s = shardForFloor(floorId)) return Lands::landOf(s->state().cityFloorId);
  return nullptr;
}

// The new floor and position are stored before the occupancy is reconciled, because that call is
// given only the id and has to find the new place on the actor.
void HeadlessDungeonState::setActorAtRespawnDestination(HeadlessActor& a, const RespawnDestination& to) {
  a.floorId = to.floorId;
  a.worldX = static_cast<double>(pixelOfTile(to.x));
  a.worldY = static_cast<double>(pixelOfTile(to.y));
  a.clearStepContact();
  reconcileActorOccupancy(a.id, ActorOccupancySync::respawn);
}

// --- Respawn and warps ------------------------------------------------------

SimEvents HeadlessDungeonState::applyRespawn(const RespawnIntent& intent) {
  HeadlessActor* a = actors.find(intent.actorId);
  // A living actor or an unknown id gets no events at all, not a rejection.
  if (!a || a->hp > 0) return {};
  const std::string id = a->id;
  a->deathRevivalRemaining = 0;
  // Worked out first because the arena needs the destination to judge whether this respawn would
  // leave a match.
  const RespawnDestination to = homeOf(*a);
  SimEvents arena = neighbours().settleArenaIfEscaping(*this, id, to.floorId, to.x, to.y, "warp");
  if (!arena.empty()) return arena;  // the arena revives and places its players itself
  // Looked up again after each call that hands the whole world to a neighbour, since the earlier
  // pointer may no longer hold.
  a = actors.find(id);
  if (!a) return {};
  // Pending impacts and corpse status go before the vitals are refilled, so nothing left over from
  // the death is still attached when the actor stands up.
  clearPendingMonsterRangedImpactsFor(id);
  DotAuthority::clearActorCorpseStatus(*a, *this);
  neighbours().clearActorCorpseStatus(*this, id);
  a = actors.find(id);
  if (!a) return {};
  // The report is kept because its event is built only after the actor has been healed and placed.
  const FightStatusReport fight = a->clearFightStatus();
  neighbours().refillVitalsToClassCap(*a);
  setActorAtRespawnDestination(*a, to);

  FightStatusEvent status;
  status.actorId = fight.actorId;
  status.remainingSeconds = fight.remainingSeconds;
  // The revived event is built after the refill and the placement, so it is made from the actor's
  // final state.
  SimEvents out{makeEvent(std::move(status)), a->revivedEvent()};
  if (SimEventPtr capacity = recountFocusedCapacity()) out.push_back(std::move(capacity));
  append(out, closeIfInstanceEmpty());
  append(out, interestSnapshotsFor(id));
  return out;
}

// Shared by the return to the respawn point and the warp home. Unlike applyRespawn, it carries on
// after the arena has settled and puts the arena's events ahead of its own. With withVitals it
// also drops pending ranged impacts and reports hp and maxHp; it does not heal.
static SimEvents warpTo(HeadlessDungeonState& w, HeadlessActor& a, const RespawnDestination& to, bool withVitals) {
  const std::string id = a.id;
  SimEvents out = w.neighbours().settleArenaIfEscaping(w, id, to.floorId, to.x, to.y, "warp");
  HeadlessActor* actor = w.actors.find(id);
  // The arena's events still go out even if the actor is gone by now.
  if (!actor) return out;
  if (withVitals) w.clearPendingMonsterRangedImpactsFor(id);
  w.setActorAtRespawnDestination(*actor, to);
  TravelEvent travel;
  travel.actorId = id;
  travel.floorId = to.floorId;
  travel.toX = to.x;
  travel.toY = to.y;
  if (withVitals) {
    travel.hp = actor->hp;
    travel.maxHp = actor->maxHp;
  }
  out.push_back(makeEvent(std::move(travel)));
  if (SimEventPtr capacity = w.recountFocusedCapacity()) out.push_back(std::move(capacity));
  append(out, w.closeIfInstanceEmpty());
  append(out, w.interestSnapshotsFor(id));
  return out;
}

SimEvents HeadlessDungeonState::applyTeleportToRespawn(const TeleportToRespawnIntent& intent) {
  HeadlessActor* a = actors.find(intent.actorId);
  if (!a) return {};
  // A dead actor cannot simply be moved; it goes through the full respawn, which also revives it.
  if (a->hp < 1) {
    RespawnIntent respawn;
    respawn.actorId = intent.actorId;
    return applyRespawn(respawn);
  }
  // A warp out of a fight would end it for free: refused, like every other
  // escape (stones, voyages, friend teleports).
  if (a->fightStatusRemaining > 0 || actorInCombat(*a)) return {};
  // The land comes from the current floor, or from the instance's city floor, and the actor's home
  // is passed along as the other input to the choice.
  const RespawnDestination to = RespawnDestinationAuthority::teleportReturn(landForFloor(a->floorId), homeOf(*a));
  return warpTo(*this, *a, to, false);
}

// Checks neither life nor fight status, so whoever calls it decides whether the warp is allowed.
SimEvents HeadlessDungeonState::warpActorHome(HeadlessActor& a) { return warpTo(*this, a, homeOf(a), true); }

// --- Teleports to players ---------------------------------------------------

HeadlessDungeonState::FriendTeleportPlan HeadlessDungeonState::planTeleportToPlayer(const HeadlessActor& a,
                                                                                    const HeadlessActor& target,
                                                                                    const std::string& name) {
  // Only plans, and moves nobody. The plan comes back with either a reason or a landing, not both:
  // a refusal returns before a landing is sought, and a failed search for one becomes the reason
  // no_landing.
  FriendTeleportPlan plan;
  plan.targetActorId = target.id;
  const std::string targetName = trimmed(target.name);
  // The target's own name is preferred; one made only of blanks gives way to the name the caller
  // passed in.
  plan.friendName = targetName.empty() ? name : targetName;
  FriendTeleportContext c;
  c.actorAlive = a.hp > 0;
  c.actorFightStatus = a.fightStatusRemaining > 0;
  c.actorEngaged = actorEngagedWithMonsters(a);
  c.targetAlive = target.hp > 0;
  c.targetFightStatus = target.fightStatusRemaining > 0;
  c.targetEngaged = actorEngagedWithMonsters(target);
  c.targetInArena = neighbours().hasActiveArenaMatch(*this, target.id);
  c.targetOnEventFloor = target.floorId == 104;
  c.targetInInstance = shardForFloor(target.floorId) != nullptr;
  c.targetInHiddenPocket = hiddenPocketAt(target.floorId, target.tileX(), target.tileY()) != nullptr;
  // Both sides go through the same lookup, so someone inside an instance is compared by the land
  // of its city.
  c.actorLandId = landIdOf(landForFloor(a.floorId));
  c.targetLandId = landIdOf(landForFloor(target.floorId));
  plan.reason = FriendTeleport::rejectionFor(c);
  if (plan.reason) return plan;
  // The search starts from the target's tile and uses the obstacles of the target's floor, not
  // those of the floor the traveller leaves.
  plan.landing = TeleportStoneAuthority::snapLanding(target.floorId, floorObstacles(target.floorId), target.tileX(),
                                                     target.tileY());
  if (!plan.landing) plan.reason = "no_landing";
  return plan;
}

HeadlessDungeonState::FriendTeleportPlan HeadlessDungeonState::planFriendTeleport(const HeadlessActor& a,
                                                                                  const std::string& friendId,
                                                                                  const std::string& friendName) {
  FriendTeleportPlan plan;
  plan.friendName = trimmed(friendName);
  FriendPresence presence;
  if (friendPresenceFor) {
    // The server's own friend list and connections decide, never the
    // client's id or name.
    presence = friendPresenceFor(a.id, friendId);
  } else {
    // Without a presence lookup, the friend is matched by the trimmed name among the non-virtual
    // actors, and friendId plays no part.
    std::vector<std::pair<std::string, std::string>> names;
    for (const auto& [id, other] : actors) {
      if (!virtualPlayerIds.contains(id)) names.emplace_back(id, other.name);
    }
    presence = FriendTeleport::presenceByName(a.id, plan.friendName, names);
  }
  switch (presence.status) {
    case FriendPresence::Status::notFriends: plan.reason = "not_friends"; return plan;
    case FriendPresence::Status::offline: plan.reason = "friend_offline"; return plan;
    case FriendPresence::Status::otherWorld: plan.reason = "friend_other_world"; return plan;
    case FriendPresence::Status::online: break;
  }
  // Online is not enough: presence must name an actor that exists in this world, otherwise the
  // friend is reported as offline.
  const HeadlessActor* target = presence.actorId ? actors.find(*presence.actorId) : nullptr;
  if (!target) {
    plan.reason = "friend_offline";
    return plan;
  }
  // Compared after the lookup, on the actor actually found, so a friend id or name that leads back
  // to the traveller is caught as well.
  if (target->id == a.id) {
    plan.targetActorId = a.id;
    plan.reason = "self";
    return plan;
  }
  return planTeleportToPlayer(a, *target, plan.friendName);
}

SimEvents HeadlessDungeonState::teleportNextTo(HeadlessActor& a, const FriendTeleportPlan& plan) {
  const std::string id = a.id;
  // The plan must have a landing, as it is read here without a check. Both callers test for it
  // first.
  const TeleportStoneLanding to = *plan.landing;
  const std::string friendId = plan.targetActorId.value_or("");
  const std::string friendName = plan.friendName;
  // The callback captures copies, so it depends on neither the plan nor the actor reference by the
  // time relocateActor runs it.
  return relocateActor(a, to.floorId, to.x, to.y, [this, id, to, friendId, friendName]() {
    FriendTeleportEvent e;
    e.actorId = id;
    e.friendActorId = friendId;
    e.friendName = friendName;
    e.goldSpent = 0;
    // Looked up afresh when the event is built. The teleport is free, so goldAfter is simply the
    // current balance, or 0 if the actor is gone.
    const HeadlessActor* mover = actors.find(id);
    e.goldAfter = mover ? mover->gold : 0;
    e.floorId = to.floorId;
    e.toX = to.x;
    e.toY = to.y;
    return SimEvents{makeEvent(std::move(e))};
  });
}

SimEvents HeadlessDungeonState::applyTeleportToPartyMember(const TeleportToPartyMemberIntent& intent) {
  HeadlessActor* a = actors.find(intent.actorId);
  if (!a) return {};
  // May be null. That is not answered until membership is settled, so an id outside the party gets
  // not_in_party whether or not its actor is present.
  const HeadlessActor* member = actors.find(intent.memberActorId);
  const std::string name = member ? trimmed(member->name) : "";
  auto reject = [&](const std::string& reason) {
    return SimEvents{friendRejected(a->id, intent.memberActorId, name, reason)};
  };
  if (intent.memberActorId == a->id) return reject("self");
  // Membership comes from the server's party rules, not from the intent.
  const std::vector<std::string> members = parties ? parties->partyMembersOf(a->id) : std::vector<std::string>{};
  if (std::find(members.begin(), members.end(), intent.memberActorId) == members.end()) return reject("not_in_party");
  if (!member) return reject("friend_offline");
  // An asleep hunter cannot let anyone in: a party would be a way to land
  // next to it unasked.
  if (asleepInAutoHunt(member->id)) return reject("unavailable");
  const FriendTeleportPlan plan = planTeleportToPlayer(*a, *member, name);
  if (plan.reason) return reject(*plan.reason);
  if (!plan.landing) return reject("no_landing");
  // Party members are joined at once, with no request to accept, unlike the friend teleport below.
  return teleportNextTo(*a, plan);
}

SimEvents HeadlessDungeonState::applyTeleportToFriend(const TeleportToFriendIntent& intent) {
  HeadlessActor* a = actors.find(intent.actorId);
  if (!a) return {};
  // This first plan only weeds out requests that would fail now. Nobody moves here, and its
  // landing is not kept, since the friend has yet to answer.
  const FriendTeleportPlan plan = planFriendTeleport(*a, intent.friendId, intent.friendName);
  const HeadlessActor* target = plan.targetActorId ? actors.find(*plan.targetActorId) : nullptr;
  if (plan.reason || !target) {
    // If the plan gave no reason but its target cannot be found, the answer falls back to
    // friend_offline.
    return {friendRejected(a->id, intent.friendId, plan.friendName, plan.reason.value_or("friend_offline"))};
  }
  // Filed under the friend who must answer. The friend id is kept with it so that
  // applyRespondFriendTeleport can run the same lookup again.
  friendTeleportRequests.open(target->id, intent.friendId, a->id);
  FriendTeleportRequestSentEvent sent;
  sent.actorId = a->id;
  sent.friendName = plan.friendName;
  sent.fare = 0;
  FriendTeleportRequestedEvent asked;
  asked.fromActorId = a->id;
  const std::string fromName = trimmed(a->name);
  asked.fromName = fromName.empty() ? "Adventurer" : fromName;
  asked.toActorId = target->id;
  asked.expiresInSeconds = FriendTeleport::kRequestSeconds;
  return {makeEvent(std::move(sent)), makeEvent(std::move(asked))};
}

SimEvents HeadlessDungeonState::applyRespondFriendTeleport(const RespondFriendTeleportIntent& intent) {
  const HeadlessActor* responder = actors.find(intent.actorId);
  if (!responder) return {};
  // Only the addressed friend can answer: anyone else finds no request.
  FriendTeleportRequests::Taken taken = friendTeleportRequests.take(responder->id, intent.requesterActorId);
  // This refusal goes to the responder, who has no matching request. The later ones go to the
  // requester, who is waiting for an answer.
  if (!taken.request) return {friendRejected(responder->id, "", "", taken.reason)};
  HeadlessActor* requester = actors.find(intent.requesterActorId);
  if (!requester) return {};
  const std::string responderName = trimmed(responder->name);
  if (!intent.accept) {
    FriendTeleportDeclinedEvent e;
    e.actorId = requester->id;
    e.friendName = responderName;
    return {makeEvent(std::move(e))};
  }
  // Everything is checked again: the friend may have moved since the request.
  const FriendTeleportPlan plan = planFriendTeleport(*requester, taken.request->friendId, responderName);
  // The fresh plan must still lead to the one who accepted. If the stored friend id now resolves
  // to another actor, consent does not carry over, and the requester gets friend_offline when the
  // plan holds no other reason.
  if (!plan.reason && plan.targetActorId == responder->id && plan.landing) return teleportNextTo(*requester, plan);
  return {friendRejected(requester->id, taken.request->friendId, plan.friendName,
                         plan.reason.value_or("friend_offline"))};
}

// --- Voyages ----------------------------------------------------------------

SimEvents HeadlessDungeonState::applySailShip(const SailShipIntent& intent) {
  HeadlessActor* a = actors.find(intent.actorId);
  if (!a) return {};
  // The actor must be alive and allowed to use the captain before the land asked for is even
  // looked up.
  if (a->hp <= 0 || !neighbours().actorMayUseShipCaptain(*this, *a)) {
    return {voyageRejected(a->id, intent.landId, "not_at_captain")};
  }
  const ShipPort* port = ShipTravel::portFor(intent.landId);
  if (!port) return {voyageRejected(a->id, intent.landId, "unknown_land")};
  const HeadlessActor& actor = *a;
  // Refers to the actor as it is now, so it is used only for the check below, before the lookup is
  // repeated.
  auto hasFlag = [&actor](std::string_view flag) { return actor.storyFlags.isTrue(std::string(flag)); };
  if (auto refusal = ShipTravel::rejectionFor(landForFloor(a->floorId), a->gold, hasFlag, actorMayVisitGuildIsle(*a),
                                              actorInCombat(*a), *port)) {
    return {voyageRejected(a->id, intent.landId, *refusal)};
  }
  const int64_t portFloor = port->floorId();
  // The landing is settled before any gold is taken, so a port with no free spot costs nothing.
  const auto landing = TeleportStoneAuthority::snapLanding(portFloor, floorObstacles(portFloor), port->x, port->y);
  if (!landing) return {voyageRejected(a->id, intent.landId, "no_landing")};

  const std::string id = a->id;
  HeadlessInstanceShard* left = shardForFloor(a->floorId);
  // The shard left behind is remembered by id, not by pointer, because settling the arena and
  // moving come before it is needed again.
  const std::string leftShardId = left ? left->id() : "";
  SimEvents out = neighbours().settleArenaIfEscaping(*this, id, landing->floorId, landing->x, landing->y, "warp");
  a = actors.find(id);
  if (!a) return out;
  // Charged once every refusal is behind and the actor has been found again. With a fare of 50, an
  // actor holding 120 gold ends with 70, and the voyage event reports 50 spent and 70 left.
  a->gold -= ShipTravel::kVoyageGold;
  a->floorId = landing->floorId;
  a->worldX = static_cast<double>(pixelOfTile(landing->x));
  a->worldY = static_cast<double>(pixelOfTile(landing->y));
  a->clearStepContact();
  reconcileActorOccupancy(id, ActorOccupancySync::teleport);
  WorldSimLog::info("ship voyage actor=" + id + " land=" + std::string(port->land->id) + " to=" +
                    std::to_string(landing->floorId) + ":" + std::to_string(landing->x) + "," +
                    std::to_string(landing->y));

  ShipVoyageEvent voyage;
  voyage.actorId = id;
  voyage.landId = std::string(port->land->id);
  voyage.goldSpent = ShipTravel::kVoyageGold;
  voyage.goldAfter = a->gold;
  voyage.floorId = landing->floorId;
  voyage.toX = landing->x;
  voyage.toY = landing->y;
  out.push_back(makeEvent(std::move(voyage)));
  // Sent besides the voyage event with the same landing, so the move is also announced as ordinary
  // travel.
  TravelEvent travel;
  travel.actorId = id;
  travel.floorId = landing->floorId;
  travel.toX = landing->x;
  travel.toY = landing->y;
  out.push_back(makeEvent(std::move(travel)));
  // Recounts the instance the actor sailed from, or the focused one if it was in none. Either
  // lookup may give null, and then no capacity event is sent.
  HeadlessInstanceShard* counted = leftShardId.empty() ? focusShard() : shardById(leftShardId);
  if (counted) {
    if (SimEventPtr capacity = refreshInstanceCapacity(*counted)) out.push_back(std::move(capacity));
  }
  append(out, closeIfInstanceEmpty());
  append(out, interestSnapshotsFor(id));
  if (const HeadlessActor* moved = actors.find(id)) append(out, signEventsAfterStep(*moved));
  return out;
}

}  // namespace vorthune
