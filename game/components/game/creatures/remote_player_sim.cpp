/*
 * Mirrors another player as a combat creature without simulating one. Poses and followVisual place
 * it, while the authority methods set its hit points and bring it back to life. Life and death are
 * held in _dead, downed and hitPoints together, so a method that changes one of the flags sets all
 * three. The movement helpers at the end hand events on to the drawn proxy.
 */
#include "components/game/creatures/remote_player_sim.h"

#include <algorithm>
#include <cmath>

#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/net_player_proxy.h"
#include "components/game/creatures/nameplate_guild_tags.h"
#include "sim/protocol/event_presence.h"

namespace vorthune {

namespace {
// Floor rather than truncation keeps tiles even across zero: -1 px is tile -1, and 31 px is tile
// 1.
int64_t remoteSimTile(double px) { return int64_t(std::floor(px / 16)); }
}  // namespace

RemotePlayerSim::RemotePlayerSim(CreatureManager* manager, std::string actorId, const NetPose& pose,
                                 WorldManager* worldManager)
    : Creature(pose.name, std::max<int64_t>(1, pose.maxHp), manager, pose.appearance.spriteId(), worldManager, 0,
               remoteSimTile(pose.x), remoteSimTile(pose.y), Creature::Options{}),
      peerId(std::move(actorId)),
      floorId(pose.floorId),
      _vitalsGuessed(pose.vitalsOmitted) {
  paint.color = paint.color.withAlpha(0);
  // Runs before the clamp below because a pose that carries vitals sets the maximum here.
  takePose(pose);
  if (pose.hp < 1)
    markDeadFromPose(pose);
  else
    hitPoints = std::clamp<int64_t>(pose.hp, 1, maxHitPoints);
}

engine::Future<void> RemotePlayerSim::onLoad() {
  // Never seen: only its splashes draw.
  paint.color = paint.color.withAlpha(0);
  return Creature::onLoad();
}

void RemotePlayerSim::update(double dt) {
  // Creature::update is not called; only the timed effects and hit visuals advance here, and
  // position comes from outside.
  tickStatusEffects(dt);
  updateDamageAnimations(dt);
  updateHitSplashes(dt);
}

void RemotePlayerSim::render(engine::gfx::Canvas& canvas) { renderHitSplashes(canvas); }

std::optional<std::string> RemotePlayerSim::nameplateGuildTag() const { return peerGuildTag(peerId); }

void RemotePlayerSim::takePose(const NetPose& pose) {
  displayName = retainRemotePlayerName(pose.name, pose.nameOmitted, displayName);
  if (!pose.vitalsOmitted) {
    maxHitPoints = std::max<int64_t>(1, pose.maxHp);
    // Started from a stand-in: the first pose that knows takes its hit points too.
    if (_vitalsGuessed && !_dead && pose.hp >= 1) hitPoints = std::clamp<int64_t>(pose.hp, 1, maxHitPoints);
    // Clearing the flag makes the seeding happen once: after a guess, a pose of 40/100 sets 40 hit
    // points, and a later pose of 35/100 leaves them at 40.
    _vitalsGuessed = false;
  }
  position = {pose.x, pose.y};
  floorId = pose.floorId;
  // A flag the pose omits keeps its last known value instead of falling back to false.
  if (!pose.nightDashOmitted) untargetable = pose.nightDash;
  if (!pose.stalkOmitted) stalk = pose.stalk;
  gridPosition = GridPosition::fromXY(remoteSimTile(pose.x), remoteSimTile(pose.y));
}

void RemotePlayerSim::applyPose(const NetPose& pose) {
  takePose(pose);
  // takePose moves the creature without announcing it, so the notice follows once position, floor
  // and tile agree.
  notifySpatialPositionChanged();
}

void RemotePlayerSim::markDeadFromPose(const NetPose& pose) {
  // Set before takePose, which could otherwise refill guessed hit points from a pose with 1 HP or
  // more.
  _dead = true;
  downed = true;
  hitPoints = 0;
  takePose(pose);
}

void RemotePlayerSim::followVisual(engine::e2d::Vector2 p, int64_t floor) {
  position = p;
  floorId = floor;
  gridPosition = GridPosition::fromXY(remoteSimTile(p.x), remoteSimTile(p.y));
  notifySpatialPositionChanged();
}

void RemotePlayerSim::shatterFreeze() { presentIceShatterOnDamageHit(); }

int64_t RemotePlayerSim::applyAuthorityDamage(int64_t amount, Creature* attacker, int64_t armorPenetration,
                                              DamageElement element) {
  if (_dead || hitPoints < 1) return 0;
  shatterFreeze();
  // The base version is named outright because a plain call would reach the override below, which
  // takes no hit points. The last two arguments also change places.
  return Creature::receiveDamage(amount, attacker, element, armorPenetration);
}

int64_t RemotePlayerSim::receiveDamage(int64_t, Creature*, DamageElement, int64_t) {
  if (_dead && downed) return 0;
  shatterFreeze();
  hitSplashes.emplace_back();
  return 0;
}

void RemotePlayerSim::applyConfirmedDamage(int64_t amount, DamageElement element,
                                           std::optional<engine::gfx::Color> colorOverride) {
  if (amount <= 0 || _dead) return;
  damageNumbers.emplace_back(amount, damageStackIndex(damageNumbers), element, colorOverride);
}

void RemotePlayerSim::applyAuthorityVitals(int64_t hp, int64_t maxHp) {
  // Zero never kills here; death has to come through beginDeath or markDeadFromPose.
  if (_dead || hp <= 0) return;
  _vitalsGuessed = false;
  maxHitPoints = std::max<int64_t>(1, maxHp);
  hitPoints = std::clamp<int64_t>(hp, 0, maxHitPoints);
}

// A second report of the same death changes nothing.
void RemotePlayerSim::beginDeath(Creature*) {
  if (_dead) return;
  _dead = true;
  downed = true;
  hitPoints = 0;
  setTarget(nullptr);
  cancelMovement();
}

void RemotePlayerSim::reviveFromAuthority(int64_t floor, int64_t hp, int64_t maxHp, int64_t tileX, int64_t tileY) {
  _dead = false;
  downed = false;
  _deathFinished = false;
  _vitalsGuessed = false;
  maxHitPoints = std::max<int64_t>(1, maxHp);
  hitPoints = std::clamp<int64_t>(hp, 0, maxHitPoints);
  floorId = floor;
  // The tile's top-left corner in pixels: tile (3, 5) becomes (48, 80).
  position = {double(tileX) * 16, double(tileY) * 16};
  gridPosition = GridPosition::fromXY(tileX, tileY);
  notifySpatialPositionChanged();
}

void RemotePlayerSim::reviveFromDenyDeath() {
  // Undoes a death on the spot, with full hit points and the position unchanged.
  if (!downed) return;
  _dead = false;
  downed = false;
  hitPoints = maxHitPoints;
}

void RemoteMovementPresentation::applyMoveStarted(const MoveStartedEvent& e, int64_t localFloorId,
                                                  NetPlayerProxy* proxy) {
  if (proxy) proxy->applyMoveStarted(e, localFloorId);
}

void RemoteMovementPresentation::applyActorPulled(const ActorPulledEvent& e, int64_t localFloorId,
                                                  NetPlayerProxy* proxy) {
  if (proxy) proxy->applyActorPulled(e, localFloorId);
}

void RemoteMovementPresentation::warpToAuthority(int64_t floorId, std::optional<int64_t> hp, int64_t localFloorId,
                                                 std::optional<int64_t> maxHp, NetPlayerProxy* proxy, int64_t tileX,
                                                 int64_t tileY) {
  // Absent hit points are passed on as absent, not turned into 0.
  if (proxy) proxy->warpToAuthority(floorId, hp, localFloorId, maxHp, tileX, tileY);
}

}  // namespace vorthune
