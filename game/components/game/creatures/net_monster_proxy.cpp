/*
 * Shows a monster whose truth arrives as poses from elsewhere. applyPose stores the target place,
 * floor and vitals and picks how the change is shown; update then moves the drawn position towards
 * that target each frame. Steps and slides go to the base's motion playback, while other changes
 * snap or ease. Tile lookups follow the target, not the drawn place. Once dead, the figure ignores
 * poses and update only advances its hit splashes.
 */
#include "components/game/creatures/net_monster_proxy.h"
#include "components/game/map/ghost_actor.h"

#include <algorithm>
#include <cmath>

#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/creature_monster_view.h"
#include "components/game/creatures/monster.h"

namespace vorthune {

namespace {
// Floors instead of truncating, so -1 px lies on tile -1 and not on tile 0; 40 px lies on tile 2.
int64_t tileOf(double px) { return int64_t(std::floor(px / 16)); }
}  // namespace

NetMonsterProxy::NetMonsterProxy(int64_t entityId, CreatureManager* manager, const NetEntityPose& first,
                                 WorldManager* worldManager)
    : Creature(first.name, first.maxHp > 0 ? first.maxHp : 1, manager, first.spriteId, worldManager, 0,
               tileOf(first.x), tileOf(first.y), Creature::Options{}),
      floorId(first.floorId),
      ownerActorId(first.ownerActorId),
      summonId(first.summonId),
      _talkNpcId(first.talkNpcId),
      _targetPosition(first.x, first.y),
      _bridge(std::make_unique<CreatureMonsterView>(*this)) {
  netEntityId = entityId;
  // The maximum was raised to at least 1 above, since std::clamp needs a low bound that does not
  // exceed the high one.
  hitPoints = std::clamp<int64_t>(first.hp, 0, maxHitPoints);
  // A figure first seen mid-step starts at the step's origin while _targetPosition already holds
  // its end, so update closes the gap.
  position = engine::e2d::Vector2(first.fromX.value_or(first.x), first.fromY.value_or(first.y));
  setFacing(first.facingX);
  applyFacingFlip();
}

NetMonsterProxy::~NetMonsterProxy() = default;

void NetMonsterProxy::syncPresentationGrid() {
  // Targeting and tile lookups see the tile the server placed it on, not
  // the one it is drawn over mid-step; no listener is told.
  if (_dead) return;
  // With a target x of 48 the tile is 3, even while the figure is still drawn at 40.
  gridPosition = GridPosition::fromXY(tileOf(_targetPosition.x), tileOf(_targetPosition.y));
}

// Zero keeps the old side, so a purely vertical step does not turn the figure.
void NetMonsterProxy::setFacing(int64_t facingX) {
  if (facingX < 0)
    _facing = -1;
  else if (facingX >= 1)
    _facing = 1;
}

void NetMonsterProxy::applyFacingFlip() {
  // A sheet mirrored at draw time needs no twin strip.
  if (!sprite || sprite->mirrorAtDraw) return;
  mirroredStrip = faceLeft();
}

void NetMonsterProxy::applyVitals(int64_t hp, int64_t maxHp) {
  const auto [h, m] = authoritativeMonsterVitals(hp, maxHp);
  maxHitPoints = m;
  hitPoints = h;
}

void NetMonsterProxy::applyPose(const NetEntityPose& pose) {
  if (!pose.alive) {
    // Repeated not-alive poses do nothing more, and the rest of such a pose is ignored, so the
    // figure dies where it was last drawn.
    if (!_dead) {
      hitPoints = 0;
      beginDeath(manager ? manager->character() : nullptr);
    }
    return;
  }
  if (_dead) return;  // a dead proxy never comes back
  // Read before floorId is overwritten below, because the choice of visual kind compares both
  // floors.
  const int64_t previousFloor = floorId;
  displayName = pose.name;
  ownerActorId = pose.ownerActorId;
  summonId = pose.summonId;
  _talkNpcId = pose.talkNpcId;
  floorId = pose.floorId;
  applyVitals(pose.hp, pose.maxHp);
  setFacing(pose.facingX);
  _targetPosition = engine::e2d::Vector2(pose.x, pose.y);
  const double fromX = pose.fromX.value_or(position.x), fromY = pose.fromY.value_or(position.y);
  const bool ownedSummon = pose.ownerActorId && pose.summonId;
  // This must see the drawn position before a branch below changes it.
  _lastKind = snapshotPoseVisualKind(previousFloor, ownedSummon, pose.fromX, pose.fromY, pose.moving, pose.floorId,
                                     position.x, position.y, pose.x, pose.y);
  switch (_lastKind) {
    case SnapshotPoseVisualKind::gridStep:
    case SnapshotPoseVisualKind::longSlide: {
      AuthoritativeMotionSample s;
      s.sequence = pose.motionSequence;
      s.tick = double(pose.simulationTick);
      s.floorId = pose.floorId;
      s.fromX = fromX;
      s.fromY = fromY;
      s.toX = pose.x;
      s.toY = pose.y;
      s.speed = pose.speed > 0 ? pose.speed : 32;
      s.authoritative = true;
      applyAuthoritativeMotionSample(s);
      break;
    }
    // Clearing the linger as well stops the walk cycle from running on after the jump.
    case SnapshotPoseVisualKind::snap:
      clearMovementState();
      _walkLinger = 0;
      _walkAnimating = false;
      position = _targetPosition;
      break;
    case SnapshotPoseVisualKind::vitalsOnly:
      // A small gap is closed by the per-frame easing.
      if ((_targetPosition - position).length() > kEaseJumpPx) position = _targetPosition;
      break;
  }
  syncPresentationGrid();
  applyFacingFlip();
  notifySpatialPositionChanged();
}

void NetMonsterProxy::setShowOnThisFloor(bool show) {
  if (show == _showOnThisFloor) return;
  _showOnThisFloor = show;
  // While hidden, update leaves the tile alone, so it is refreshed on showing; hiding takes the
  // hero's target off this figure.
  if (show) {
    syncPresentationGrid();
    return;
  }
  if (Creature* hero = manager ? manager->character() : nullptr; hero && hero->target() == this)
    hero->setTarget(nullptr);
}

void NetMonsterProxy::beginDeath(Creature* killer) {
  if (_dead) return;
  // The death removes it from the manager, which may hold the last owner.
  const auto keep = weak_from_this().lock();
  cancelMovement();
  _walkLinger = 0;
  _walkAnimating = false;
  spawnKillBurst(floorId);
  // The base leaves the one blood stain, detaches the numbers and finishes
  // the death at once.
  Creature::beginDeath(killer);
}

void NetMonsterProxy::update(double dt) {
  const auto keep = weak_from_this().lock();
  // Kept so that the last line can tell listeners only when this frame moved the figure.
  const double px = position.x, py = position.y;
  if (_dead) {
    updateHitSplashes(dt);
    return;
  }
  const bool playback = authoritativeMotionActive();
  if (playback) {
    advanceAuthoritativeMotion(dt);
  } else {
    // The share closed depends on elapsed time: a 0.016 s frame closes about 15% of the gap. Gaps
    // over 48 px jump, and those within 0.01 px are left.
    const engine::e2d::Vector2 d = _targetPosition - position;
    const double gap = d.length();
    if (gap > kEaseJumpPx)
      position = _targetPosition;
    else if (gap > 0.01)
      position = position + d * (1 - std::exp(-kEaseRate * dt));
  }
  if (_showOnThisFloor) syncPresentationGrid();
  tickStatusEffects(dt);
  const bool walking = playback && moving();
  // The 0.12 s linger bridges short pauses between steps, which would otherwise reset the cycle to
  // frame 0.
  _walkLinger = walking ? kWalkLingerSeconds : std::max(0.0, _walkLinger - dt);
  _walkAnimating = walking || _walkLinger > 0;
  if (sprite) {
    const int64_t n = std::max<int64_t>(1, sprite->frameCount);
    if (_walkAnimating) {
      _walkPhase += int64_t(std::round(dt / 0.85 * 100));
      while (_walkPhase > 99) _walkPhase -= 100;
      // The phase runs from 0 to 99: at 50 a four-frame strip shows frame 2, at 99 frame 3.
      frameIndex = std::min<int64_t>(n - 1, int64_t(std::floor(double(_walkPhase) / 100 * double(n))));
    } else {
      _walkPhase = 0;
      frameIndex = 0;
    }
    walkProgress = _walkPhase;
    applyFacingFlip();
  }
  updateDamageAnimations(dt);
  updateHitSplashes(dt);
  notifySpatialPositionChangedIfMoved(px, py);
}

void NetMonsterProxy::render(engine::gfx::Canvas& canvas) {
  // A proxy on a lower floor shows through see-through holes in the ghost pass.
  if (_showOnThisFloor || LowerFloorGhostRender::active()) Creature::render(canvas);
}

// A ghost drawn through a hole cannot be hit, because only the shown floor counts here.
bool NetMonsterProxy::containsLocalPoint(engine::e2d::Vector2 point) const {
  return _showOnThisFloor && Creature::containsLocalPoint(point);
}

void NetMonsterProxy::onTapDown() {
  if (!_showOnThisFloor || _dead) return;
  Creature::onTapDown();
}

}  // namespace vorthune
