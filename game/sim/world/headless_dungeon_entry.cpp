// Stepping into instances without a stair: party summons, entry tiles locked
// below a class's level, and a valid place for a player who logs in.
#include <array>

#include "sim/protocol/event_presence.h"
#include "sim/protocol/event_social.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/world_neighbours.h"

namespace vorthune {

namespace {

// The arena area of floor 103 and the event floor, as the login rule reads them.
constexpr int64_t kArenaFloor = 103;
constexpr int64_t kEventFloor = 104;
// The lower bounds are exclusive and the upper ones inclusive, so the area is x 77 to 108 and y 87
// to 109.
bool inArenaArea(int64_t x, int64_t y) { return x > 76 && x <= 108 && y > 86 && y <= 109; }

}  // namespace

// On refusal the result carries a reason code and no events; on success the reason is empty. All
// checks come before the first write, so a refused summons leaves the actor where it was.
HeadlessDungeonState::SummonsResult HeadlessDungeonState::teleportIntoActivityInstance(const std::string& actorId,
                                                                                      const std::string& hostActorId,
                                                                                      const std::string& instanceId) {
  HeadlessInstanceShard* shard = instanceShards.find(instanceId);
  // The empty list is ruled out here because the first floor is taken with front() further down.
  if (!shard || !shard->generated || shard->generated->floorIds.empty()) return {"activity_closed", {}};
  HeadlessActor* a = actors.find(actorId);
  if (!a || a->hp < 1) return {"unavailable", {}};
  if (shard->shard.ownsFloor(a->floorId)) return {"already_inside", {}};
  // Must follow the already_inside test: an actor in the target instance is also on an instance
  // floor and would otherwise be told it is busy.
  if (shardForFloor(a->floorId) || neighbours().hasActiveArenaMatch(*this, actorId)) return {"busy", {}};
  const HeadlessInstanceState& st = shard->state();
  if (levelOf(*a) < InstanceEntranceAuthority::requiredLevelForClass(st.classId)) return {"level_required", {}};
  if (actorInCombat(*a)) return {"in_combat", {}};
  // The actor is not inside yet and so not in the count. With a capacity of 5, a summons is
  // accepted at 4 players and refused at 5.
  if (playerCountOn(*shard) >= st.maxCapacity) return {"instance_full", {}};

  const int64_t floorId = shard->generated->floorIds.front();
  const TileXY start = shard->generated->entranceStart;
  a->floorId = floorId;
  a->worldX = static_cast<double>(pixelOfTile(start.x));
  a->worldY = static_cast<double>(pixelOfTile(start.y));
  a->clearStepContact();
  reconcileActorOccupancy(actorId, ActorOccupancySync::teleport);
  shard->entered = true;

  ActivitySummonAcceptedEvent accepted;
  accepted.actorId = actorId;
  accepted.hostActorId = hostActorId;
  accepted.instanceId = shard->id();
  accepted.classId = st.classId;
  accepted.seed = st.seed;
  accepted.floorIds = shard->shard.floorIds;
  accepted.cityFloorId = st.cityFloorId;
  accepted.cityX = st.cityX;
  accepted.cityY = st.cityY;
  accepted.levelCount = st.levelCount;
  accepted.maxCapacity = st.maxCapacity;
  accepted.floorId = floorId;
  accepted.toX = start.x;
  accepted.toY = start.y;
  TravelEvent travel;
  travel.actorId = actorId;
  travel.floorId = floorId;
  travel.toX = start.x;
  travel.toY = start.y;
  // The accepted event, which lists the instance's floors, goes ahead of the travel event that
  // names one of them.
  SimEvents out{makeEvent(std::move(accepted)), makeEvent(std::move(travel))};
  // Runs after the actor's floor was changed, so the newcomer is included in the count.
  if (SimEventPtr capacity = refreshInstanceCapacity(*shard)) out.push_back(std::move(capacity));
  append(out, interestSnapshotsFor(actorId));
  return {std::nullopt, std::move(out)};
}

// Finds which instance class a tile opens. Stairs on the floor are asked first; after them, the
// city tiles recorded by running instances. Story dungeons and classes with a static entrance
// elsewhere are left out of the second search, so their recorded tile does not act as an entrance.
std::optional<std::string> HeadlessDungeonState::instanceEntryClassAt(int64_t floorId, int64_t x, int64_t y) {
  for (const DungeonStair& link : stairsOnFloor(floorId)) {
    if (link.x == x && link.y == y && link.opensInstance) return link.opensInstance;
  }
  auto hasStaticEntry = [this](const std::string& classId) {
    for (const DungeonFloor* entry : staticFloors()) {
      // Links on floor 100 do not count as a static entrance. A class whose only link is there can
      // still be entered at its instance's recorded tile.
      if (entry->id == 100) continue;
      for (const DungeonStair& link : entry->stairs) {
        if (link.opensInstance == classId) return true;
      }
    }
    return false;
  };
  for (const auto& [id, shard] : instanceShards) {
    const HeadlessInstanceState& st = shard.state();
    if (st.cityFloorId != floorId || st.cityX != x || st.cityY != y) continue;
    if (_story->isStoryDungeon(st.classId)) continue;
    if (hasStaticEntry(st.classId)) continue;
    return st.classId;
  }
  return std::nullopt;
}

std::optional<int64_t> HeadlessDungeonState::lockedTeleportLevelAt(const HeadlessActor& a, int64_t floorId, int64_t x,
                                                                  int64_t y) {
  const std::optional<std::string> classId = instanceEntryClassAt(floorId, x, y);
  if (!classId) return std::nullopt;
  return InstanceEntranceAuthority::lockedEntryLevel(levelOf(a), *classId);
}

// Moves the actor off an entry tile locked for its level. False covers two cases: the tile was not
// locked, or no free tile was found. Only the pose is written, so the caller has to clear the step
// contact and renew the claim.
bool HeadlessDungeonState::stepOffLockedTeleport(HeadlessActor& a) {
  if (!lockedTeleportLevelAt(a, a.floorId, a.tileX(), a.tileY())) return false;
  static constexpr std::array<TileXY, 8> kDirections{{
      {0, 1}, {1, 0}, {-1, 0}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}}};
  WalkExceptions except;
  except.allowStairs = false;
  except.actorId = a.id;
  const int64_t ax = a.tileX(), ay = a.tileY();
  // Looks along eight straight lines, not over full squares, for at most 24 tiles, nearest ring
  // first. From 50,50 the second ring tries 50,52 and 52,52 but not 51,52.
  for (int64_t ring = 1; ring <= 3; ++ring) {
    for (TileXY d : kDirections) {
      const int64_t x = ax + d.x * ring, y = ay + d.y * ring;
      // A tile that opens any instance is passed over, even one the actor's level would allow.
      if (!canWalkTile(a.floorId, x, y, except) || instanceEntryClassAt(a.floorId, x, y)) continue;
      a.worldX = static_cast<double>(pixelOfTile(x));
      a.worldY = static_cast<double>(pixelOfTile(y));
      return true;
    }
  }
  return false;
}

// Corrects the saved place of a player who logs in. An instance floor that no longer runs and the
// event floor lead home; the arena area without an active match leads to a fixed tile on floor
// 101. Any other place is kept.
void HeadlessDungeonState::applyLoginSpawnIfInstanceGone(const std::string& actorId) {
  HeadlessActor* a = actors.find(actorId);
  if (!a) return;
  const int64_t floorId = a->floorId, x = a->tileX(), y = a->tileY();
  const bool liveInstanceFloor = shardForFloor(floorId) != nullptr;
  RespawnDestination pose{floorId, x, y};
  // The bound is strict: floor -1000 without a running instance sends the player home, floor -999
  // does not.
  if ((floorId < -999 && !liveInstanceFloor) || floorId == kEventFloor) {
    pose = homeOf(*a);
  } else if (floorId == kArenaFloor && inArenaArea(x, y) && !neighbours().hasActiveArenaMatch(*this, actorId)) {
    pose = RespawnDestination{101, 101, 107};
  }
  const bool changed = pose.floorId != floorId || pose.x != x || pose.y != y;
  // Written even if the place is kept, which sets the actor exactly on its tile's pixel position.
  a->floorId = pose.floorId;
  a->worldX = static_cast<double>(pixelOfTile(pose.x));
  a->worldY = static_cast<double>(pixelOfTile(pose.y));
  // Needs the final pose in place, since it reads the tile from the actor. In this way the new
  // destination is also checked for a locked entrance.
  const bool stepped = stepOffLockedTeleport(*a);
  if (changed || stepped) {
    a->clearStepContact();
    reconcileActorOccupancy(actorId, ActorOccupancySync::respawn);
  }
}

}  // namespace vorthune
