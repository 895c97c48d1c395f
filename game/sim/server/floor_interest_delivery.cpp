/*
 * Works out which events of a batch each receiver gets, from the floors it is interested in, its
 * position and its party. forBatch turns events into rows, each tying an event to a floor, and
 * index groups the rows by floor, subject and party. allowedFor then gathers a receiver's
 * candidates from those groups and lets allowedIn decide on each. Events without a row go to
 * everyone. Floor scopes come from a per-tick cache shared through FloorInterestScopes, and a
 * separate check judges a client's request for a floor's map.
 */
#include "sim/server/floor_interest_delivery.h"

#include <algorithm>
#include <utility>

#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/event_presence.h"
#include "sim/protocol/event_quest.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

bool InterestArea::contains(int64_t eventFloorId, const std::vector<int64_t>& scope, int64_t actorFloorId,
                            double eventX, double eventY, double actorX, double actorY) {
  // The actor's own floor passes without a lookup; other floors are found by binary search, so the
  // scope must be sorted ascending.
  if (eventFloorId != actorFloorId && !std::binary_search(scope.begin(), scope.end(), eventFloorId)) return false;
  const double dx = actorX - eventX, dy = actorY - eventY;
  // Compares squares, which spares the square root; a point exactly on the radius is inside.
  return dx * dx + dy * dy <= kRadiusSquared;
}

// Returns the refusal's code, or nothing when the request is accepted.
std::optional<std::string> FloorInterestAuthority::validateRequest(int64_t actorFloorId,
                                                                   const std::vector<int64_t>& instanceFloorIds,
                                                                   int64_t requestedFloorId, const std::string& mapPath,
                                                                   const StaticMapPath& staticMapPath) {
  if (mapPath.empty()) return "invalid_map_path";
  if (requestedFloorId != actorFloorId) return "floor_mismatch";
  bool procedural = false;
  if (mapPath.rfind("proc://", 0) == 0) {
    const size_t slash = mapPath.find('/', 7);
    procedural = (slash == std::string::npos ? mapPath.size() : slash) > 7;
  }
  const bool ownInstance =
      std::find(instanceFloorIds.begin(), instanceFloorIds.end(), requestedFloorId) != instanceFloorIds.end();
  if (!procedural && !ownInstance) {
    // Outside the actor's instance the path must equal the one known for that floor; without a
    // lookup or an entry the request is refused.
    auto path = staticMapPath ? staticMapPath(requestedFloorId) : std::nullopt;
    if (!path || *path != mapPath) return "invalid_map_path";
    return std::nullopt;
  }
  if (!ownInstance) return "unauthorized_instance";
  return std::nullopt;
}

const std::vector<int64_t>& FloorInterestScopes::of(HeadlessDungeonState& world, const std::string& actorId,
                                                    int64_t floorId, int64_t tick) {
  // Actors that left stop being asked for; a bounded map forgets them.
  if (tick != _tick && _entries.size() > 4096) _entries.clear();
  _tick = tick;
  Entry& e = _entries[actorId];
  // Derived once per actor and tick, and again within the tick if the actor has changed floor.
  if (e.tick != tick || e.floorId != floorId) {
    e.floors = world.deriveFloorInterestScopeFor(actorId);
    e.tick = tick;
    e.floorId = floorId;
  }
  return e.floors;
}

// Returns nothing when no event needs filtering. Rows keep pointers to strings inside the events
// and subjects, and the plan keeps the party map and the world, so all of these must outlive it.
std::optional<FloorInterestDeliveryPlan> FloorInterestDeliveryPlan::forBatch(
    const std::vector<SimEventPtr>& events, HeadlessDungeonState& world, FloorInterestScopes& scopes, int64_t tick,
    const PartyOf* partyOf, const std::vector<const std::string*>* subjects, const FallenOn* fallenOn) {
  FloorInterestDeliveryPlan plan(world, scopes, tick);
  plan._partyOf = partyOf;
  using Kind = Row::Kind;
  // Where an actor or a monster is now: the floor its fight event shows on.
  auto fightAbout = [&](size_t i, const std::string& actorId) {
    // An actor no longer in the world gives no row, which leaves the event unfiltered.
    // onSubjectsFloor keeps the row out of _rowsAbout, since its floor is the one the subject
    // stands on.
    if (const HeadlessActor* a = world.actorState(actorId))
      plan._rows.push_back(
          {.index = i, .floorId = a->floorId, .kind = Kind::fight, .subject = &actorId, .onSubjectsFloor = true});
  };
  auto fightOn = [&](size_t i, int64_t entityId) {
    if (const HeadlessMonsterSnapshot* m = world.monster(entityId))
      plan._rows.push_back({.index = i, .floorId = m->floorId, .kind = Kind::fight});
  };
  auto onFloor = [&](size_t i, int64_t floorId, const std::string* subject = nullptr) {
    plan._rows.push_back({.index = i, .floorId = floorId, .kind = Kind::fight, .subject = subject});
  };
  for (size_t i = 0; i < events.size(); ++i) {
    const SimEvent& e = *events[i];
    if (const auto* m = eventAs<EntitySnapshotEvent>(e)) {
      plan._rows.push_back({.index = i,
                            .floorId = m->floorId,
                            .kind = Kind::nearby,
                            .x = m->worldX,
                            .y = m->worldY,
                            .owner = m->disposition.ownerActorId ? &*m->disposition.ownerActorId : nullptr});
    } else if (const auto* n = eventAs<NpcSnapshotEvent>(e)) {
      // Tiles become world units of 16 per tile, to be measured against the receiver's worldX and
      // worldY: tile 10 lies at 160.
      plan._rows.push_back({.index = i,
                            .floorId = n->floorId,
                            .kind = Kind::nearby,
                            .x = double(n->tileX * 16),
                            .y = double(n->tileY * 16)});
    } else if (const auto* step = eventAs<MoveStartedEvent>(e)) {
      // A step carries no position or subject, so it reaches receivers with its floor in scope at
      // whatever distance.
      plan._rows.push_back({.index = i, .floorId = step->floorId, .kind = Kind::step});
    } else if (const auto* hit = eventAs<ActorDamagedEvent>(e)) {
      fightAbout(i, hit->actorId);
    } else if (const auto* heal = eventAs<ActorHealedEvent>(e)) {
      fightAbout(i, heal->actorId);
    } else if (const auto* shield = eventAs<ActorShieldEvent>(e)) {
      fightAbout(i, shield->actorId);
    } else if (const auto* cast = eventAs<SpellCastEvent>(e)) {
      fightAbout(i, cast->actorId);
    } else if (const auto* struck = eventAs<EntityDamagedEvent>(e)) {
      fightOn(i, struck->entityId);
    } else if (const auto* mended = eventAs<MonsterHealedEvent>(e)) {
      fightOn(i, mended->entityId);
    } else if (const auto* shot = eventAs<MonsterRangedCastEvent>(e)) {
      plan._rows.push_back({.index = i, .floorId = shot->floorId, .kind = Kind::fight});
    } else if (const auto* kill = eventAs<EntityKilledEvent>(e)) {
      // Where it fell (the corpse stays a while), and to its killer anywhere.
      const std::string* killer = kill->actorId.empty() ? nullptr : &kill->actorId;
      if (const HeadlessMonsterSnapshot* m = world.monster(kill->entityId)) {
        onFloor(i, m->floorId, killer);
      } else if (killer) {
        // With the monster gone, the killer's present floor stands in for the place of the kill.
        fightAbout(i, *killer);
      }
    } else if (const auto* gone = eventAs<EntityDespawnedEvent>(e)) {
      // The world has let it go already: the floor it fell on, when known.
      if (const HeadlessMonsterSnapshot* m = world.monster(gone->entityId)) {
        onFloor(i, m->floorId);
      } else if (fallenOn) {
        // If neither the world nor fallenOn knows the floor, no row is made and everyone hears of
        // the despawn.
        if (const auto at = fallenOn->find(gone->entityId); at != fallenOn->end()) onFloor(i, at->second);
      }
    } else if (const auto* pile = eventAs<GroundLootSpawnedEvent>(e)) {
      onFloor(i, pile->floorId);
    } else if (const auto* taken = eventAs<LootRemovedFromGroundEvent>(e)) {
      onFloor(i, taken->floorId);
    } else if (const auto* moved = eventAs<GroundLootRelocatedEvent>(e)) {
      onFloor(i, moved->fromFloorId);
      // Both floors must learn of the move, so one event may have two rows; allowedFor removes the
      // repeat for a receiver that sees both.
      if (moved->floorId != moved->fromFloorId) onFloor(i, moved->floorId);
    } else if (subjects && i < subjects->size() && (*subjects)[i]) {
      // For the remaining event types the caller may name a subject, at the same position in
      // subjects as the event has in the batch.
      fightAbout(i, *(*subjects)[i]);
    }
  }
  if (plan._rows.empty()) return std::nullopt;
  plan._events = events;
  // Must follow the assignment of _events, whose size index uses for its flags.
  plan.index();
  return plan;
}

void FloorInterestDeliveryPlan::index() {
  std::vector<uint8_t> filtered(_events.size(), 0);
  // Each floor's rows counted, then laid in its stretch in their order.
  for (const Row& r : _rows) ++_floorStretch[r.floorId].second;
  uint32_t at = 0;
  // Turns counts into starts and resets the counts for refilling: floors with 2 and 3 rows become
  // stretches starting at 0 and 2.
  for (auto& [floorId, stretch] : _floorStretch) stretch = {std::exchange(at, at + stretch.second), 0};
  _rowsByFloor.resize(_rows.size());
  for (uint32_t k = 0; k < _rows.size(); ++k) {
    const Row& r = _rows[k];
    filtered[r.index] = 1;
    auto& [first, count] = _floorStretch[r.floorId];
    // The count doubles as the next free slot, and is back at the floor's full number when the
    // loop ends.
    _rowsByFloor[first + count++] = k;
    if (r.kind != Row::Kind::fight || !r.subject) continue;
    // Lets a subject find its event from a floor outside its scope, such as a killer who has since
    // moved away.
    if (!r.onSubjectsFloor) _rowsAbout[*r.subject].push_back(k);
    if (!_partyOf) continue;
    if (const auto party = _partyOf->find(*r.subject); party != _partyOf->end())
      _rowsOfParty[party->second].push_back(k);
  }
  for (uint32_t i = 0; i < filtered.size(); ++i)
    if (!filtered[i]) _unfiltered.push_back(i);
}

// Fills out with event positions in batch order. On false out is empty and means no filtering, not
// that nothing is allowed.
bool FloorInterestDeliveryPlan::allowedFor(const std::string& actorId, std::vector<uint32_t>& out) {
  out.clear();
  const HeadlessActor* a = _world->actorState(actorId);
  if (!a) return false;  // not in the world: every event of the batch
  const Scope s{&_scopes->of(*_world, actorId, a->floorId, _tick), a->floorId, a->worldX, a->worldY};
  out.assign(_unfiltered.begin(), _unfiltered.end());
  const auto rowsOf = [](const auto& index, const auto& key) -> std::span<const uint32_t> {
    const auto it = index.find(key);
    return it == index.end() ? std::span<const uint32_t>() : std::span<const uint32_t>(it->second);
  };
  // Only stretches of floors in scope are visited, so rows on other floors cost this receiver
  // nothing here.
  for (int64_t floorId : *s.floors) {
    if (const auto it = _floorStretch.find(floorId); it != _floorStretch.end())
      addRows(std::span(_rowsByFloor).subspan(it->second.first, it->second.second), s, actorId, out);
  }
  if (!_rowsAbout.empty()) addRows(rowsOf(_rowsAbout, std::string_view(actorId)), s, actorId, out);
  if (_partyOf && !_rowsOfParty.empty()) {
    if (const auto party = _partyOf->find(actorId); party != _partyOf->end())
      addRows(rowsOf(_rowsOfParty, std::string_view(party->second)), s, actorId, out);
  }
  // A kill by the receiver, or its party's fight, on a floor of its scope is found twice.
  std::sort(out.begin(), out.end());
  // unique drops only neighbouring repeats, so it relies on the sort: 5, 2, 5 becomes 2, 5, 5 and
  // then 2, 5.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return true;
}

void FloorInterestDeliveryPlan::addRows(std::span<const uint32_t> rows, const Scope& s, const std::string& actorId,
                                        std::vector<uint32_t>& out) const {
  for (uint32_t k : rows) {
    const Row& r = _rows[k];
    // Candidates are row numbers; what goes out is the number of the event behind the row.
    if (allowedIn(r, s, actorId)) out.push_back(uint32_t(r.index));
  }
}

bool FloorInterestDeliveryPlan::sameParty(const std::string& a, const std::string& b) const {
  // Without a party map, or when either actor has no party, the answer is no, so two actors
  // without a party do not match.
  if (!_partyOf) return false;
  const auto pa = _partyOf->find(a);
  if (pa == _partyOf->end()) return false;
  const auto pb = _partyOf->find(b);
  return pb != _partyOf->end() && pa->second == pb->second;
}

// Outside the scope only a fight about the receiver or a party member passes. With scope 2 and 3,
// a party member's fight on floor 7 is delivered, while a step there is not.
bool FloorInterestDeliveryPlan::allowedIn(const Row& r, const Scope& s, const std::string& actorId) const {
  // The scope first: on its floors a fight needs no party lookup.
  if (!std::binary_search(s.floors->begin(), s.floors->end(), r.floorId))
    return r.kind == Row::Kind::fight && r.subject && (*r.subject == actorId || sameParty(*r.subject, actorId));
  if (r.kind != Row::Kind::nearby) return true;
  // An owner keeps getting its creature's snapshots at any distance, as long as the floor is in
  // scope.
  if (r.owner && *r.owner == actorId) return true;
  // The floor has passed by now, so this comes down to the distance.
  return InterestArea::contains(r.floorId, *s.floors, s.floorId, r.x, r.y, s.x, s.y);
}

}  // namespace vorthune
