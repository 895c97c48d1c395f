/*
 * Decides when a door may flip and reports each flip as an event. Every rule first derives the
 * door's kind from the walls around it, because the kind fixes which tiles face the door and which
 * occupants hold it open. The rules keep no state: gids and walls are read from the map and
 * occupancy from a callback. Manual toggles and approach opening flip the door directly, while
 * automatic closing first has the world push monsters off the tile.
 */
#include "sim/door_authority.h"

#include <cstdlib>

namespace vorthune {

namespace {

// Without a layer nothing blocks, but a tile outside the layer counts as wall, so a door at the
// map's edge still finds one there.
bool staticBlocking(const ObstacleLayer* obstacles, int64_t x, int64_t y) {
  if (!obstacles) return false;
  if (!obstacles->inBounds(x, y)) return true;
  return !obstacles->isWalkable(x, y);
}

// The start tile first, then its four orthogonal neighbours, each when it
// holds an open door.
std::vector<TileXY> openDoorCandidates(const DoorAuthorityMap& map, int64_t floorId, int64_t x, int64_t y) {
  // The order here is also the order in which doors close and their events are sent.
  static constexpr TileXY kAround[5] = {{0, 0}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}};
  std::vector<TileXY> out;
  for (TileXY d : kAround)
    if (isOpenDoorGid(map.doorGidAt(floorId, x + d.x, y + d.y))) out.push_back({x + d.x, y + d.y});
  return out;
}

SimEventPtr toggledEvent(int64_t floorId, int64_t x, int64_t y, int64_t gid) {
  DoorToggledEvent e;
  e.floorId = floorId;
  e.tileX = x;
  e.tileY = y;
  e.gid = gid;
  return makeEvent(std::move(e));
}

// The event carries the gid the map returns after the flip; when the map reports no door, no event
// is added.
void flipInto(DoorAuthority::Events& out, DoorAuthorityMap& map, int64_t floorId, int64_t x, int64_t y) {
  if (auto gid = map.toggleDoor(floorId, x, y)) out.push_back(toggledEvent(floorId, x, y, *gid));
}

void closeInto(DoorAuthority::Events& out, DoorAuthorityMap& map, DoorWorld& world, int64_t floorId, TileXY door,
               int64_t refX, int64_t refY) {
  // Monsters leave the doorway before it shuts, so their moves come first.
  for (auto& e : world.pushMonstersOffDoorTile(floorId, door.x, door.y, refX, refY)) out.push_back(std::move(e));
  flipInto(out, map, floorId, door.x, door.y);
}

// The result keeps a reference to the caller's callback, so it must not outlive that argument. An
// empty callback reads as nobody there.
DoorFacing::IsOccupied onFloor(const DoorAuthority::IsOccupied& isOccupied, int64_t floorId) {
  return [&isOccupied, floorId](int64_t x, int64_t y) { return isOccupied && isOccupied(floorId, x, y); };
}

}  // namespace

bool DoorFacing::wallInDir(int64_t x, int64_t y, int64_t dx, int64_t dy, const IsDoorAt& isDoorAt,
                           const ObstacleLayer* obstacles) {
  // With twin doors at x 4 and 5, looking east from 4 steps over 5 and tests 6 for a wall.
  int64_t cx = x + dx, cy = y + dy;
  // A double door looks past its twin to the wall behind it. The walk stays
  // inside the layer, so it ends.
  while (obstacles && obstacles->inBounds(cx, cy) && isDoorAt && isDoorAt(cx, cy)) {
    cx += dx;
    cy += dy;
  }
  return staticBlocking(obstacles, cx, cy);
}

DoorKind DoorFacing::kindAt(int64_t x, int64_t y, const IsDoorAt& isDoorAt, const ObstacleLayer* obstacles) {
  const bool n = wallInDir(x, y, 0, -1, isDoorAt, obstacles);
  const bool s = wallInDir(x, y, 0, 1, isDoorAt, obstacles);
  const bool w = wallInDir(x, y, -1, 0, isDoorAt, obstacles);
  const bool e = wallInDir(x, y, 1, 0, isDoorAt, obstacles);
  // Walls north and south make a side door, and this pair wins even when all four sides are
  // walled. Without a full pair, a single wall to the north or south decides for front before west
  // and east are compared. A door with no walls is front.
  if (n && s) return DoorKind::side;
  if (w && e) return DoorKind::front;
  if (n != s) return DoorKind::front;
  return (w != e) ? DoorKind::side : DoorKind::front;
}

// A front door is passed along y and a side door along x. isFacing repeats this geometry by hand,
// so the two must change together.
std::array<TileXY, 2> DoorFacing::approachTiles(int64_t x, int64_t y, DoorKind kind) {
  if (kind == DoorKind::front) return {TileXY{x, y - 1}, TileXY{x, y + 1}};
  return {TileXY{x - 1, y}, TileXY{x + 1, y}};
}

bool DoorFacing::isFacing(int64_t doorX, int64_t doorY, DoorKind kind, int64_t x, int64_t y) {
  if (x == doorX && y == doorY) return true;
  if (kind == DoorKind::front) return x == doorX && (y == doorY - 1 || y == doorY + 1);
  return y == doorY && (x == doorX - 1 || x == doorX + 1);
}

// Looks at the door tile and its two approach tiles only; someone standing diagonally or beside
// the frame does not hold the door.
bool DoorFacing::holdsOpen(int64_t doorX, int64_t doorY, const IsOccupied& isOccupied, DoorKind kind) {
  if (!isOccupied) return false;
  if (isOccupied(doorX, doorY)) return true;
  for (TileXY t : approachTiles(doorX, doorY, kind))
    if (isOccupied(t.x, t.y)) return true;
  return false;
}

DoorKind DoorAuthority::kindOf(const DoorAuthorityMap& map, int64_t floorId, int64_t x, int64_t y) {
  auto isDoorAt = [&map, floorId](int64_t cx, int64_t cy) { return isDoorGid(map.doorGidAt(floorId, cx, cy)); };
  return DoorFacing::kindAt(x, y, isDoorAt, map.obstacleLayer(floorId));
}

DoorAuthority::Events DoorAuthority::applyToggleDoor(const TravelActor* actor, DoorAuthorityMap& map,
                                                     const ToggleDoorIntent& intent, const IsOccupied& isOccupied) {
  Events out;
  if (!actor) return out;
  const int64_t gid = map.doorGidAt(intent.floorId, intent.tileX, intent.tileY);
  if (!isDoorGid(gid)) return out;
  // The actor's own recorded floor and tile are compared with the intent, so a door cannot be
  // toggled from another floor or from a tile that doesn't face it.
  if (actor->floorId != intent.floorId) return out;
  const DoorKind kind = kindOf(map, intent.floorId, intent.tileX, intent.tileY);
  if (!DoorFacing::isFacing(intent.tileX, intent.tileY, kind, actor->tileX(), actor->tileY())) return out;
  // Occupancy matters only for closing; a closed door opens whoever stands near it.
  if (isOpenDoorGid(gid) &&
      DoorFacing::holdsOpen(intent.tileX, intent.tileY, onFloor(isOccupied, intent.floorId), kind))
    return out;
  flipInto(out, map, intent.floorId, intent.tileX, intent.tileY);
  return out;
}

DoorAuthority::Events DoorAuthority::applyApproachOpenDoor(const TravelActor* actor, DoorAuthorityMap& map,
                                                           int64_t doorX, int64_t doorY, int64_t floorId,
                                                           int64_t actorX, int64_t actorY) {
  Events out;
  if (!actor || !actor->alive() || actor->floorId != floorId) return out;
  // Only a closed door passes, so a repeated approach cannot flip an open one shut.
  if (!isClosedDoorGid(map.doorGidAt(floorId, doorX, doorY))) return out;
  if (!DoorFacing::isFacing(doorX, doorY, kindOf(map, floorId, doorX, doorY), actorX, actorY)) return out;
  flipInto(out, map, floorId, doorX, doorY);
  return out;
}

DoorAuthority::Events DoorAuthority::applyAutoCloseOnPlayerStep(const TravelActor* actor, DoorAuthorityMap& map,
                                                                int64_t floorId, int64_t fromX, int64_t fromY,
                                                                const IsOccupied& isOccupied, DoorWorld& world,
                                                                int64_t toX, int64_t toY) {
  Events out;
  if (!actor || actor->hp < 1 || actor->floorId != floorId) return out;
  const auto occupied = onFloor(isOccupied, floorId);
  for (TileXY door : openDoorCandidates(map, floorId, fromX, fromY)) {
    // The door being stepped into stays open, whatever the occupancy callback says.
    if (door.x == toX && door.y == toY) continue;
    const DoorKind kind = kindOf(map, floorId, door.x, door.y);
    if (DoorFacing::holdsOpen(door.x, door.y, occupied, kind)) continue;
    const bool leftDoorTile = door.x == fromX && door.y == fromY;
    // For a front door at (5, 5), a step from (5, 4) to (5, 3) turns away and closes it. Leaving
    // the door tile itself counts even when the new tile still faces the door, as (5, 6) does,
    // provided nothing holds it open.
    const bool turnedAway = DoorFacing::isFacing(door.x, door.y, kind, fromX, fromY) &&
                            !DoorFacing::isFacing(door.x, door.y, kind, toX, toY);
    if (leftDoorTile || turnedAway) closeInto(out, map, world, floorId, door, toX, toY);
  }
  return out;
}

DoorAuthority::Events DoorAuthority::applyAutoCloseOnPlayerDeath(const TravelActor* actor, DoorAuthorityMap& map,
                                                                 int64_t floorId, const IsOccupied& isOccupied,
                                                                 DoorWorld& world, int64_t x, int64_t y) {
  Events out;
  // Unlike the step rule, this one has no hit point test, since the actor it serves has died.
  if (!actor || actor->floorId != floorId) return out;
  const auto occupied = onFloor(isOccupied, floorId);
  for (TileXY door : openDoorCandidates(map, floorId, x, y)) {
    const DoorKind kind = kindOf(map, floorId, door.x, door.y);
    if (!DoorFacing::isFacing(door.x, door.y, kind, x, y)) continue;  // the death tile itself counts as facing
    if (DoorFacing::holdsOpen(door.x, door.y, occupied, kind)) continue;
    // The death tile stands in for the step's target as the reference point of the monster push.
    closeInto(out, map, world, floorId, door, x, y);
  }
  return out;
}

}  // namespace vorthune
