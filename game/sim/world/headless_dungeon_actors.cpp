// Actors on floors: joining and leaving, tile claims, relocation, floor
// listings, interest snapshots and idle pass-through.
#include "sim/quests/npc_authority.h"
#include <algorithm>

#include "sim/protocol/event_presence.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/world_neighbours.h"

namespace vorthune {

// Adds the actor or replaces the one with the same id. A filter parked under that id overrides the
// one the caller passed in. The occupancy claim comes after the map insert because
// reconcileActorOccupancy finds the actor by id and does nothing more than a release when it finds
// none.
void HeadlessDungeonState::addActor(HeadlessActor a) {
  if (auto parked = parkedLootFilters.take(a.id)) a.lootFilter = std::move(*parked);
  // Copied out because the actor is moved into the map below while the id is still needed for
  // occupancy.
  const std::string id = a.id;
  if (a.invisible) {
    _invisibleActorIds.insert(id);
  } else {
    _invisibleActorIds.erase(id);
  }
  actors.set(id, std::move(a));
  // The insert can shift dense indexes and actor addresses, so the table must be rebuilt. Old
  // marks cannot be carried over, hence all actors count as changed too.
  _changes.tableStale = _changes.everyone = true;
  reconcileActorOccupancy(id, ActorOccupancySync::spawn);
  recountFocusedCapacity();
}

// Clears what is kept under this id beside the actor itself: virtual player links, hunt session,
// invite setting, idle record, outfits, neighbour state and the claimed tile. A new per-actor
// record needs its own line here, or it outlives the actor and meets the next one that joins with
// the same id.
void HeadlessDungeonState::removeActor(const std::string& actorId) {
  unregisterVirtualPlayer(actorId);
  autoHuntSessions.erase(actorId);
  autoAcceptPartyInviteIds.remove(actorId);
  idlePassThrough.forget(actorId);
  outfitLedger.forgetActor(actorId);
  neighbours().forgetActor(actorId);
  occupancy.release(actorId);
  actors.erase(actorId);
  _invisibleActorIds.erase(actorId);
  _changes.tableStale = _changes.everyone = true;
  recountFocusedCapacity();
}

// Renumbers the actors by their order in the map, so three actors get 0, 1 and 2, and
// table[a.denseIndex] points back to a. The marks are wiped because they refer to the old
// numbering. addActor and removeActor set the everyone flag together with tableStale, so the wiped
// marks lose no change.
void HeadlessDungeonState::rebuildActorTable() {
  _changes.table.clear();
  for (auto&& [id, a] : actors) {
    a.denseIndex = static_cast<uint32_t>(_changes.table.size());
    _changes.table.push_back(&a);
  }
  _changes.marked.assign(_changes.table.size(), 0);
  _changes.markedList.clear();
  _changes.tableStale = false;
}

// Does nothing while all actors already count as changed, or when the id is unknown. The flag
// array keeps an index from entering the list twice, however often one actor changes.
void HeadlessDungeonState::markActorChanged(const std::string& actorId) {
  if (allActorsChanged()) return;
  const HeadlessActor* a = actors.find(actorId);
  if (!a || _changes.marked[a->denseIndex]) return;
  _changes.marked[a->denseIndex] = 1;
  _changes.markedList.push_back(a->denseIndex);
}

// Returns a vector that belongs to the state, so the caller must be done with it before actors are
// added or removed, or before this is called again. Marks made in the order 5, 2, 9 come back as
// actors 2, 5, 9. With the everyone flag set the whole table is returned and the marks are not
// looked at.
const std::vector<HeadlessActor*>& HeadlessDungeonState::changedActors() {
  if (_changes.tableStale) rebuildActorTable();
  if (_changes.everyone) return _changes.table;
  // Dense indexes follow `actors` order, so sorted marks are in that order.
  std::sort(_changes.markedList.begin(), _changes.markedList.end());
  _changes.ordered.clear();
  for (uint32_t i : _changes.markedList) _changes.ordered.push_back(_changes.table[i]);
  return _changes.ordered;
}

// Resets the listed flags instead of sweeping the whole array, so the cost follows the number of
// marks.
void HeadlessDungeonState::clearChangedActors() {
  // Must come before the everyone flag is dropped: from then on markActorChanged may index the
  // flag array by denseIndex, which has to match the current table.
  if (_changes.tableStale) rebuildActorTable();
  for (uint32_t i : _changes.markedList) _changes.marked[i] = 0;
  _changes.markedList.clear();
  _changes.everyone = false;
}

// The three containers share the bot's id as key and are filled together here and emptied together
// in unregisterVirtualPlayer.
void HeadlessDungeonState::registerVirtualPlayer(const std::string& botId, const std::string& opponentId,
                                                 const std::string& ownerId) {
  virtualPlayerIds.add(botId);
  virtualPlayerOpponents.set(botId, opponentId);
  virtualPlayerOwners.set(botId, ownerId);
}

// removeActor calls this for whichever actor leaves, so it has to accept ids that were not
// registered as virtual players.
void HeadlessDungeonState::unregisterVirtualPlayer(const std::string& actorId) {
  virtualPlayerIds.remove(actorId);
  virtualPlayerOpponents.erase(actorId);
  virtualPlayerOwners.erase(actorId);
}

// The number is used first and raised afterwards, so two calls in a row give different ids.
// Nothing is registered yet; that takes registerVirtualPlayer.
std::string HeadlessDungeonState::allocateVirtualPlayerId() {
  return kVirtualPlayerPrefix + std::to_string(nextVirtualPlayerNumber++);
}

// Creates the actor when the id is unknown, otherwise moves it. The given pose is a request: if
// the tile is refused, trySyncActorOccupancy writes the held tile back over it, so callers should
// read the pose again afterwards.
void HeadlessDungeonState::upsertActorPose(const std::string& actorId, int64_t floorId, double worldX, double worldY) {
  HeadlessActor* a = actors.find(actorId);
  if (!a) {
    addActor(HeadlessActor(actorId, floorId, worldX, worldY));
    return;
  }
  // The pose is written before the sync because the sync reads floor and tile from the actor, not
  // from arguments.
  a->floorId = floorId;
  a->worldX = worldX;
  a->worldY = worldY;
  a->clearStepContact();
  trySyncActorOccupancy(actorId);
}

// Brings the tile claim in line with the actor's present pose; unlike trySyncActorOccupancy it
// does not write the pose. Dead and invisible actors hold no tile. The pass-through flag is tested
// before the mode, so such an actor gets a pass-through claim even on a spawn or teleport.
void HeadlessDungeonState::reconcileActorOccupancy(const std::string& actorId, ActorOccupancySync mode) {
  const HeadlessActor* a = actors.find(actorId);
  // Every claim below releases the actor's old tile first.
  if (!a || !a->alive() || a->invisible) {
    occupancy.release(actorId);
    return;
  }
  markShardEnteredFor(*a);
  const int64_t x = a->tileX(), y = a->tileY();
  if (a->passThrough) {
    occupancy.claimPassThrough(a->floorId, actorId, x, y);
    return;
  }
  switch (mode) {
    case ActorOccupancySync::spawn:
      occupancy.claimForSpawn(a->floorId, actorId, x, y);
      break;
    case ActorOccupancySync::teleport:
    case ActorOccupancySync::respawn:
    case ActorOccupancySync::pull:
      occupancy.claimForTeleport(a->floorId, actorId, x, y);
      break;
    case ActorOccupancySync::reconcile:
      occupancy.reconcileAuthoritativeOccupancy(a->floorId, actorId, x, y);
      break;
  }
}

// Tries an ordinary move of the claim to the actor's tile. True means pose and occupancy agree,
// which includes a dead or invisible actor whose tile was released. False means the actor is
// unknown or the move was refused.
bool HeadlessDungeonState::trySyncActorOccupancy(const std::string& actorId) {
  HeadlessActor* a = actors.find(actorId);
  if (!a) return false;
  if (!a->alive() || a->invisible) {
    occupancy.release(actorId);
    return true;
  }
  markShardEnteredFor(*a);
  if (occupancy.tryMoveOccupant(a->floorId, actorId, a->tileX(), a->tileY())) return true;
  // On refusal the actor goes back to the tile it still holds, floor included. If it holds tile
  // 10,10 and asks for a refused 11,10, its pose returns to 10,10. With no held tile the requested
  // pose stays.
  if (auto held = occupancy.locationOf(actorId)) {
    a->floorId = held->floorId;
    a->worldX = static_cast<double>(pixelOfTile(held->x));
    a->worldY = static_cast<double>(pixelOfTile(held->y));
    a->clearStepContact();
  }
  return false;
}

SimEvents HeadlessDungeonState::relocateActorTo(const std::string& actorId, int64_t floorId, int64_t tileX,
                                                int64_t tileY) {
  HeadlessActor* a = actors.find(actorId);
  if (!a) return {};
  return relocateActor(*a, floorId, tileX, tileY);
}

// Moves an actor at once and returns the resulting events in order: arena settlement, arrival,
// travel, capacity, instance closing, interest snapshots, signs. The pose and claim are updated
// before the travel event and all later steps, so these work from the new place.
SimEvents HeadlessDungeonState::relocateActor(HeadlessActor& actorRef, int64_t floorId, int64_t tileX, int64_t tileY,
                                              const Arrival& arrival) {
  // The arrival callback may change the actor map: keep the id, not the reference.
  const std::string actorId = actorRef.id;
  // Leaving a live arena match settles it before anything else.
  SimEvents out = neighbours().settleArenaIfEscaping(*this, actorId, floorId, tileX, tileY, "warp");
  // Settling the match runs code outside this class, so the actor's presence is checked again
  // before the callback.
  if (arrival && actors.contains(actorId)) {
    SimEvents b = arrival();
    out.insert(out.end(), b.begin(), b.end());
  }
  // The callback may have removed or re-stored the actor, so it is looked up afresh. If it is
  // gone, the events gathered so far are still returned and no move takes place.
  HeadlessActor* a = actors.find(actorId);
  if (!a) return out;
  a->floorId = floorId;
  a->worldX = static_cast<double>(pixelOfTile(tileX));
  a->worldY = static_cast<double>(pixelOfTile(tileY));
  a->clearStepContact();
  reconcileActorOccupancy(actorId, ActorOccupancySync::teleport);

  TravelEvent travel;
  travel.actorId = actorId;
  travel.floorId = floorId;
  travel.toX = tileX;
  travel.toY = tileY;
  out.push_back(makeEvent(std::move(travel)));
  if (SimEventPtr capacity = recountFocusedCapacity()) out.push_back(std::move(capacity));
  // Runs after the pose change, so the departing actor no longer stands on the floor it left.
  SimEvents closed = closeIfInstanceEmpty();
  out.insert(out.end(), closed.begin(), closed.end());
  SimEvents interest = interestSnapshotsFor(actorId);
  out.insert(out.end(), interest.begin(), interest.end());
  if (const HeadlessActor* moved = actors.find(actorId)) append(out, signEventsAfterStep(*moved));
  return out;
}

// Collects the actor's own floor, its neighbours, the lower floors seen through it, and possibly a
// whole instance. The sources may overlap, so the list is sorted and made unique: 7, 6, 8, 6
// becomes 6, 7, 8. An unknown actor gets an empty scope.
std::vector<int64_t> HeadlessDungeonState::deriveFloorInterestScopeFor(const std::string& actorId) {
  const HeadlessActor* a = actors.find(actorId);
  if (!a) return {};
  std::vector<int64_t> scope{a->floorId};
  for (int64_t f : neighboringFloorIdsFor(a->floorId)) scope.push_back(f);
  for (int64_t f : seeThroughLowerFloorIdsFor(a->floorId)) scope.push_back(f);
  const std::vector<int64_t> instance = instanceFloorIdsFor(actorId);
  // The instance's floors are added only while the actor stands on one of them; being linked to an
  // instance is not enough.
  if (std::find(instance.begin(), instance.end(), a->floorId) != instance.end()) {
    scope.insert(scope.end(), instance.begin(), instance.end());
  }
  std::sort(scope.begin(), scope.end());
  scope.erase(std::unique(scope.begin(), scope.end()), scope.end());
  return scope;
}

SimEventPtr HeadlessDungeonState::entitySnapshotEvent(const HeadlessMonsterSnapshot& m) {
  EntitySnapshotEvent e;
  fillMonsterSnapshotBase(e, m);
  e.motionSequence = m.motionSequence;
  // A step counts as under way only with time left and both origin coordinates present. Otherwise
  // origin and speed keep the event's defaults and the monster reads as standing still.
  e.moving = m.stepRemaining > 0 && m.stepFromX && m.stepFromY;
  if (e.moving) {
    e.fromX = m.stepFromX;
    e.fromY = m.stepFromY;
    e.speed = m.stepSpeed;
  }
  return makeEvent(std::move(e));
}

// Snapshots of the living monsters within the interest radius, followed by those of NPCs. Its
// floors are the actor's own, the neighbours and the see-through lower ones; unlike
// deriveFloorInterestScopeFor it does not add the rest of an instance.
SimEvents HeadlessDungeonState::interestSnapshotsFor(const std::string& actorId) {
  const HeadlessActor* a = actors.find(actorId);
  if (!a) return {};
  std::vector<int64_t> visible = seeThroughLowerFloorIdsFor(a->floorId);
  for (int64_t f : neighboringFloorIdsFor(a->floorId)) visible.push_back(f);
  SimEvents out;
  for (const auto& [id, m] : monsters) {
    if (!m.alive) continue;
    if (m.floorId != a->floorId && std::find(visible.begin(), visible.end(), m.floorId) == visible.end()) continue;
    const double dx = m.worldX - a->worldX;
    const double dy = m.worldY - a->worldY;
    // The floors are not considered: a monster below counts by plain distance.
    if (dx * dx + dy * dy <= kInterestRadiusSquared) out.push_back(entitySnapshotEvent(m));
  }
  for (NpcSnapshotEvent& npc : NpcAuthority::interestSnapshotsForActor(*this, actorId))
    out.push_back(std::make_shared<NpcSnapshotEvent>(std::move(npc)));
  return out;
}

// Applies what the idle tracker asks for and keeps three things in step: the tracker, the actor's
// passThrough flag and the occupancy claim. An event goes out only where the flag is written, so
// listeners see the changes and not the steady state.
SimEvents HeadlessDungeonState::tickIdlePassThrough() {
  SimEvents out;
  const double now = simClockSeconds;
  auto passEvent = [&](const std::string& id, bool value) {
    ActorPassThroughEvent e;
    e.actorId = id;
    e.passThrough = value;
    out.push_back(makeEvent(std::move(e)));
  };
  for (auto [id, a] : actors) {
    // Dead and invisible actors hold no tile, so their idle record is dropped. A flag left set is
    // cleared and announced here, since the tracker is not asked about them.
    if (!a.alive() || a.invisible) {
      idlePassThrough.forget(id);
      if (a.passThrough) {
        a.passThrough = false;
        passEvent(id, false);
      }
      continue;
    }
    switch (idlePassThrough.observe(id, a.floorId, a.passThrough, a.tileX(), a.tileY(), now)) {
      case IdlePassThroughChange::none:
        break;
      case IdlePassThroughChange::becomePassThrough:
        // If occupancy already has a pass-through claim, only the flag and event are missing.
        // Otherwise the claim is made on the tile actually held, not on the pose. Without a held
        // tile the break leaves the switch, the flag stays off and the loop goes on with the next
        // actor.
        if (!occupancy.isPassThrough(id)) {
          auto held = occupancy.locationOf(id);
          if (!held) break;
          occupancy.claimPassThrough(held->floorId, id, held->x, held->y);
        }
        a.passThrough = true;
        passEvent(id, true);
        break;
      case IdlePassThroughChange::trySolid:
        // Becoming solid can be refused. Then flag and claim both stay pass-through and no event
        // is sent.
        if (occupancy.trySolidify(id)) {
          a.passThrough = false;
          passEvent(id, false);
        }
        break;
    }
  }
  return out;
}

}  // namespace vorthune
