// Following another player and stepping off a tile another player stands
// on. The peers are the presence layer's figures; the hero only walks, so
// every step still goes to the simulation as an ordinary move start.
#include <cmath>

#include "components/game/player/character.h"
#include "components/game/map/world_manager.h"

namespace vorthune {

// A dying hero or a null peer leaves the present follow as it was. Otherwise queued actions and
// the old walk are dropped first, so that the path planned at once does not compete with them.
void Character::startFollowPeer(FollowablePeerPtr peer) {
  if (dying() || !peer) return;
  _followPeer = std::move(peer);
  functionQueue.clear();
  _dropClickRoute();
  cancelMovement();
  _followRepathSeconds = 0;
  _pathTowardFollowPeer();
}

// Picks the closest peer on the hero's floor by its shown position. When that is the one already
// followed, or nobody qualifies, the follow ends; when another player has come closer, the follow
// switches to that one.
void Character::toggleFollowNearestPeer() {
  if (dying()) return;
  FollowablePeerPtr nearest;
  const std::optional<int64_t> floor = viewedFloorId();
  double best = 0;
  for (const FollowablePeerPtr& p : _world().remotePeers()) {
    if (!p || !p->hasPose() || (floor && !p->onFloor(*floor))) continue;
    const engine::e2d::Vector2 at = p->shownPosition();
    const double d = std::hypot(at.x - position.x, at.y - position.y);
    // On equal distances the first one met wins.
    if (!nearest || d < best) {
      nearest = p;
      best = d;
    }
  }
  if (!nearest || nearest == _followPeer) {
    clearFollowPeer();
    return;
  }
  startFollowPeer(nearest);
}

void Character::_pathTowardFollowPeer() {
  if (!_followPeer) return;
  const TileXY p = _followPeer->authGridTile();
  if (manager) {
    const GridPosition goal = GridPosition::fromXY(p.x, p.y);
    // The peer's own tile is avoided, so the walk ends beside it, and stairs are avoided so that
    // following never plans a floor change.
    PathFinder::AvoidTest avoid = [this, p](int64_t x, int64_t y) {
      return (x == p.x && y == p.y) || isStairTile(x, y);
    };
    manager->findPathAndMoveNearby(goal, *this, avoid, 2, 3, 2);
  }
  // Set even when no path was found, so a peer out of reach is not planned for again on every
  // frame.
  _followRepathSeconds = kFollowRepathSeconds;
}

void Character::_tickFollowPeer(double dt) {
  if (!_followPeer) return;
  if (isStunned()) {
    cancelMovement();
    return;
  }
  const std::optional<int64_t> floor = viewedFloorId();
  if (!_followPeer->inWorld() || !_followPeer->hasPose() || (floor && !_followPeer->onFloor(*floor))) {
    clearFollowPeer();
    return;
  }
  // The timer runs on below zero during a walk, so a new path may be planned as soon as the hero
  // stands still with an empty queue.
  _followRepathSeconds -= dt;
  if (_followRepathSeconds > 0 || moving()) return;
  if (!moveQueue.isEmpty()) return;
  const TileXY p = _followPeer->authGridTile();
  const int64_t dx = std::abs(p.x - gridPosition.x()), dy = std::abs(p.y - gridPosition.y());
  if (dx <= 1 && dy <= 1) {
    // A neighbour is close enough; only its own tile is to be left.
    if (dx == 0 && dy == 0) _stepOffRemoteTile(p);
    return;
  }
  _pathTowardFollowPeer();
}

void Character::_unstickFromRemotePlayers() {
  if (dying() || moving() || !moveQueue.isEmpty()) return;
  const std::optional<int64_t> floor = viewedFloorId();
  for (const FollowablePeerPtr& p : _world().remotePeers()) {
    if (!p || !p->hasPose() || (floor && !p->onFloor(*floor))) continue;
    const TileXY t = p->authGridTile();
    if (t.x == gridPosition.x() && t.y == gridPosition.y()) {
      _stepOffRemoteTile(t);
      return;
    }
  }
}

// Tries the straight neighbours before the diagonals and takes the first free one: from (5, 5)
// that is (6, 5), then (4, 5). With none free the hero stays.
void Character::_stepOffRemoteTile(TileXY tile) {
  static constexpr TileXY kOffsets[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  const std::shared_ptr<PathFinder> planner = manager ? manager->planner() : nullptr;
  if (!planner) return;
  PathFinder::AvoidTest stairs = [this](int64_t x, int64_t y) { return isStairTile(x, y); };
  for (const TileXY& o : kOffsets) {
    const int64_t x = tile.x + o.x, y = tile.y + o.y;
    if (!planner->canMoveTo(x, y, stairs)) continue;
    moveTo(x, y);
    return;
  }
}

}  // namespace vorthune
