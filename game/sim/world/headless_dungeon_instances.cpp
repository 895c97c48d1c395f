// Instance closing, completion cooldowns and instance timers.
#include <cmath>

#include "imports/dungeon_class_import.h"
#include "sim/protocol/event_instance.h"
#include "sim/protocol/event_presence.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

// Per-tile maps are keyed by floor and tile: a key lies on the floors when
// its floor is one of them (no text to read back).
template <class Map>
void removeKeysOnFloors(Map& map, const std::vector<int64_t>& floors) {
  // Walks the key list rather than the map itself, because entries are erased inside the loop.
  for (const FloorTile& key : map.keys()) {
    if (std::find(floors.begin(), floors.end(), key.floorId) != floors.end()) map.erase(key);
  }
}

}  // namespace

double HeadlessDungeonState::completionCooldownRemaining(const std::string& classId) const {
  const double* left = completionCooldowns.find(classId);
  return left && *left > 0 ? *left : 0;
}

void HeadlessDungeonState::evictInstanceFloorRuntime(const std::vector<int64_t>& floorIds) {
  // An instance going away changes the timer of whoever stood in it.
  markAllActorsChanged();
  // Tested after the marking above, so actors are marked as changed even when there are no floors
  // to clear.
  if (floorIds.empty()) return;
  for (int64_t id : monsters.keys()) {
    const HeadlessMonsterSnapshot* m = monsters.find(id);
    if (std::find(floorIds.begin(), floorIds.end(), m->floorId) == floorIds.end()) continue;
    unregisterMonster(id);
  }
  // Monsters were unregistered first, while their floors were still known to occupancy, authority
  // and collision. Keep that order.
  for (int64_t floor : floorIds) {
    occupancy.clearFloor(floor);
    _authority->unregisterFloor(floor);
    _collision->unregisterFloor(floor);
  }
  removeKeysOnFloors(walkBlockOverlays, floorIds);
}

SimEvents HeadlessDungeonState::closeShard(const std::string& shardId) {
  HeadlessInstanceShard* found = instanceShards.find(shardId);
  if (!found) return {};
  // A copy, not a reference: the shard is erased further down, while floors and st, which point
  // into this copy, are still read for the closing events.
  const HeadlessInstanceShard shard = *found;
  const std::vector<int64_t>& floors = shard.shard.floorIds;
  const HeadlessInstanceState& st = shard.state();
  const DungeonClassDef* def = DungeonClasses::byId(st.classId);
  // An unknown class gets no cooldown, but the instance still closes.
  const int64_t cooldown = def ? def->completionCooldownSeconds : 0;

  SimEvents out;
  std::vector<std::string> moved;
  for (auto [id, a] : actors) {
    // HP is not looked at, so dead actors are sent out along with the living.
    if (!shard.shard.ownsFloor(a.floorId)) continue;
    const RespawnDestination home = homeOf(a);
    const RespawnDestination to =
        storyNpcs ? RespawnDestinationAuthority::instanceReturn(st.classId, home, *storyNpcs) : home;
    a.floorId = to.floorId;
    a.worldX = static_cast<double>(pixelOfTile(to.x));
    a.worldY = static_cast<double>(pixelOfTile(to.y));
    // Step contact belongs to the place just left, so it is cleared with the move.
    a.clearStepContact();
    moved.push_back(id);
    TravelEvent travel;
    travel.actorId = id;
    travel.floorId = to.floorId;
    travel.toX = to.x;
    travel.toY = to.y;
    out.push_back(makeEvent(std::move(travel)));
  }
  // Claims after every move: an earlier claim must not be displaced by a body
  // still lying on the old floor.
  for (const std::string& id : moved) reconcileActorOccupancy(id, ActorOccupancySync::teleport);
  const RespawnDestination lootTo =
      storyNpcs ? RespawnDestinationAuthority::instanceLootReturn(st.classId, st.cityFloorId, *storyNpcs)
                : RespawnDestination{st.cityFloorId, st.cityX, st.cityY};
  // Loot is moved out before the eviction clears the floors it lies on.
  append(out, relocateClosedInstanceLoot(lootTo, floors));
  evictInstanceFloorRuntime(floors);
  instanceShards.erase(shardId);
  // If the closed shard had the focus, the last remaining key takes it over, or nothing when none
  // is left. Another shard's focus is untouched.
  if (focusedShardId && *focusedShardId == shardId) {
    focusedShardId.reset();
    const auto ids = instanceShards.keys();
    if (!ids.empty()) focusedShardId = ids.back();
  }
  // The cooldown starts only after a boss kill. An instance that runs out of time with the boss
  // alive can be opened again without this wait.
  if (st.bossKilled && cooldown > 0) {
    completionCooldowns.set(st.classId, static_cast<double>(cooldown));
    InstanceCapacityChangedEvent e;
    e.classId = st.classId;
    e.playersInside = 0;
    e.maxCapacity = st.maxCapacity;
    e.cooldownRemainingSeconds = static_cast<double>(cooldown);
    out.push_back(makeEvent(std::move(e)));
  }
  InstanceClosedEvent closed;
  closed.instanceId = shardId;
  closed.floorIds = floors;
  out.push_back(makeEvent(std::move(closed)));
  // Snapshots come last, when the shard and its floors are gone and all moved actors have claimed
  // their tiles, so they show the final state.
  for (const std::string& id : moved) append(out, interestSnapshotsFor(id));
  return out;
}

SimEvents HeadlessDungeonState::closeIfInstanceEmpty() {
  SimEvents out;
  if (instanceShards.empty()) return out;
  // Runs on every drain: one walk over the actors that stops as soon as
  // every open instance is known to hold a living one.
  const std::vector<std::string> ids = instanceShards.keys();
  std::vector<const HeadlessInstanceShard*> open;
  for (const std::string& id : ids) open.push_back(instanceShards.find(id));
  // One mark per instance, with unknown counting those still unmarked. With three open, the first
  // living actor found inside one brings unknown from 3 to 2; at 0 the walk ends.
  std::vector<uint8_t> living(ids.size(), 0);
  size_t unknown = ids.size();
  for (const auto& [actorId, a] : actors) {
    if (unknown == 0) break;
    // A dead actor does not keep an instance open, so one holding only bodies is closed once it
    // has been entered.
    if (a.hp < 1) continue;
    for (size_t i = 0; i < open.size(); ++i) {
      if (!living[i] && open[i] && open[i]->shard.ownsFloor(a.floorId)) {
        living[i] = 1;
        --unknown;
      }
    }
  }
  for (size_t i = 0; i < ids.size(); ++i) {
    if (living[i]) continue;
    // Found again: closing an earlier one may have moved the others.
    const HeadlessInstanceShard* s = instanceShards.find(ids[i]);
    // An opened but never entered instance waits for its opener.
    if (s && (actors.empty() || s->entered)) append(out, closeShard(ids[i]));
  }
  return out;
}

SimEvents HeadlessDungeonState::applyCloseInstance(const std::string& actorId,
                                                   const std::optional<std::string>& instanceId) {
  HeadlessInstanceShard* s = nullptr;
  // A given id is final: if it matches nothing, no other shard is tried. Without one, the actor's
  // own shard comes first, then the focused one, then the sole open one.
  if (instanceId) {
    s = instanceShards.find(*instanceId);
  } else {
    s = shardForActor(actorId);
    if (!s) s = focusShard();
    if (!s && instanceShards.size() == 1) s = &(*instanceShards.begin()).second;
  }
  const HeadlessActor* a = actors.find(actorId);
  // Any one of three grounds is enough: being an admin, having opened the instance, or standing on
  // one of its floors.
  const bool allowed = s && ((a && a->admin) || s->shard.openedByActorId == actorId ||
                             (a && s->shard.ownsFloor(a->floorId)));
  // A refusal is answered with an InstanceClosedEvent that has no fields filled in, and no shard
  // is touched.
  if (!allowed) return {makeEvent(InstanceClosedEvent{})};
  return closeShard(s->id());
}

SimEvents HeadlessDungeonState::tickInstanceLifecycle(double seconds) {
  SimEvents out;
  // Written as a negated comparison so that NaN is turned away along with zero and negative time.
  if (!(seconds > 0) || completionCooldowns.empty()) return out;
  for (const std::string& classId : completionCooldowns.keys()) {
    // With 1.5 seconds left, a tick of 2 gives 0, so the entry is erased and the end announced; a
    // tick of 1 just stores 0.5.
    const double left = std::max(0.0, *completionCooldowns.find(classId) - seconds);
    if (left > 0) {
      completionCooldowns.set(classId, left);
      continue;
    }
    completionCooldowns.erase(classId);
    if (const DungeonClassDef* def = DungeonClasses::byId(classId)) {
      InstanceCapacityChangedEvent e;
      e.classId = classId;
      e.playersInside = 0;
      e.maxCapacity = def->maxCapacity;
      e.cooldownRemainingSeconds = 0;
      out.push_back(makeEvent(std::move(e)));
    }
  }
  return out;
}

SimEvents HeadlessDungeonState::tickDungeonTimers(double seconds) {
  SimEvents out;
  if (!(seconds > 0) || instanceShards.empty()) return out;
  for (const std::string& id : instanceShards.keys()) {
    HeadlessInstanceShard* s = instanceShards.find(id);
    // Looked up by id on each turn, because closing a shard earlier in the loop changes the map. A
    // limit of 0 means the instance is untimed.
    if (!s || s->state().timeLimitSeconds == 0) continue;
    HeadlessInstanceState& st = s->shard.state;
    if (st.remainingSeconds <= 0) {
      append(out, closeShard(id));
      continue;
    }
    // With 0.4 seconds left, a tick of 1 gives 0 and the instance closes in this same tick. The
    // upper bound also pulls a remainder above the limit back down to it.
    st.remainingSeconds = std::clamp(st.remainingSeconds - seconds, 0.0, static_cast<double>(st.timeLimitSeconds));
    // st refers into the shard that closeShard erases, so it must not be read after this call.
    if (st.remainingSeconds <= 0) append(out, closeShard(id));
  }
  return out;
}

std::optional<double> HeadlessDungeonState::dungeonTimerRemainingFor(const HeadlessActor& a) {
  const HeadlessInstanceShard* s = shardForFloor(a.floorId);
  if (!s || s->state().timeLimitSeconds < 1 || !(s->state().remainingSeconds > 0)) return std::nullopt;
  return s->state().remainingSeconds;
}

SimEvents HeadlessDungeonState::syncDungeonTimerVisibility(const std::vector<HeadlessActor*>& some, bool everyone) {
  SimEvents out;
  // Nothing timed and nothing shown: no actor can see a change.
  if (instanceShards.empty() && dungeonTimerShown.empty()) return out;
  auto timerEvent = [&](const std::string& id, double remaining) {
    DungeonTimerEvent e;
    e.actorId = id;
    e.remainingSeconds = remaining;
    out.push_back(makeEvent(std::move(e)));
  };
  for (const HeadlessActor* a : some) {
    const std::string& id = a->id;
    const auto remaining = dungeonTimerRemainingFor(*a);
    // Rounded up, so 12.9 and 12.3 both show 13 and no second event is sent between them. A
    // remainder of 0.2 still shows 1, leaving 0 to mean "no timer".
    const int64_t visible = remaining ? static_cast<int64_t>(std::ceil(*remaining)) : 0;
    if (visible < 1) {
      // The erase succeeds just once per shown timer, so the hiding event is not repeated.
      if (dungeonTimerShown.erase(id)) timerEvent(id, 0);
      continue;
    }
    const int64_t* shown = dungeonTimerShown.find(id);
    if (shown && *shown == visible) continue;
    dungeonTimerShown.set(id, visible);
    timerEvent(id, *remaining);
  }
  // Departed actors are not reached through the list of live ones, so the full pass drops their
  // entries here, without an event.
  if (everyone && !dungeonTimerShown.empty()) {
    for (const std::string& id : dungeonTimerShown.keys()) {
      if (!actors.contains(id)) dungeonTimerShown.erase(id);
    }
  }
  return out;
}

}  // namespace vorthune
