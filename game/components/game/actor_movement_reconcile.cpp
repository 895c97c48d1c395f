/*
 * Decides from a snapshot's reason string how much of the client's state the snapshot may
 * overwrite, and which events of a batch go on to the bridge. The pose rules build on
 * snapshotReasonIsFullReplace and add their own exceptions for single reasons. The functions keep
 * no state, so they can be called in any order.
 */
#include "components/game/actor_movement_reconcile.h"

#include "sim/protocol/events.h"

namespace vorthune {

bool replication_delta::snapshotReasonIsFullReplace(std::optional<std::string_view> reason) {
  return !reason || *reason == "login" || *reason == "reconnect" || *reason == "recovery" ||
         *reason == "manual_refresh";
}

bool replication_delta::snapshotReasonAppliesToGameplay(std::optional<std::string_view> reason) {
  // An unknown reason passes here, although it does not count as a full replace.
  return !reason || *reason != "online_roster";
}

bool replication_delta::snapshotReasonReplacesMonsters(std::optional<std::string_view> reason) {
  // Reading *reason is valid here because a missing reason already counts as a full replace and
  // ends the test.
  return snapshotReasonIsFullReplace(reason) || *reason == "floor_interest_changed" || *reason == "teleport";
}

bool replication_delta::onlineDispatchOwns(SimEventKind kind) {
  switch (kind) {
    case EntitySnapshotEvent::kKind:
    case MoveRejectedEvent::kKind:
    case CapturedSummonUpdatedEvent::kKind:
    case EntityDespawnedEvent::kKind:
    case EntityKilledEvent::kKind:
    case ActorHealedEvent::kKind:
    case SpellCastEvent::kKind:
    case ActorRevivedEvent::kKind:
    case MonsterRangedCastEvent::kKind:
    case MonsterHealedEvent::kKind:
    case ActorDamagedEvent::kKind:
    case EntityDamagedEvent::kKind:
    case InstanceClosedEvent::kKind:
    case InstanceBossKilledEvent::kKind: return true;
    // A kind not listed above goes to the bridge, so a kind that online play starts to present
    // itself must be added here or it is handled twice.
    default: return false;
  }
}

std::vector<SimEventPtr> replication_delta::mmoEventsForBridgeReconcile(const std::vector<SimEventPtr>& events) {
  if (events.empty()) return events;
  std::vector<SimEventPtr> kept;
  kept.reserve(events.size());
  for (const SimEventPtr& e : events)
    if (e && !onlineDispatchOwns(e->kind())) kept.push_back(e);
  return kept;
}

TileXY actor_movement_reconcile::authoritativeTileFromWorld(double worldX, double worldY) {
  return {tileOfPixel(worldX), tileOfPixel(worldY)};
}

bool actor_movement_reconcile::snapshotReasonAllowsActorPoseCorrection(std::optional<std::string_view> reason) {
  if (!reason) return true;
  if (*reason == "floor_interest_changed" || *reason == "ready") return false;
  if (*reason == "teleport") return true;
  return replication_delta::snapshotReasonIsFullReplace(reason);
}

bool actor_movement_reconcile::shouldSnapLocalActorToAuthoritativeTile(int64_t authFloorId, int64_t authTileX,
                                                                       int64_t authTileY, int64_t localFloorId,
                                                                       int64_t localTileX, int64_t localTileY,
                                                                       std::optional<std::string_view> reason) {
  if (!snapshotReasonAllowsActorPoseCorrection(reason)) return false;
  // Tile distance means nothing across floors, so only a full replace snaps here. A teleport
  // reason passes the test above but returns false when the floors differ.
  if (authFloorId != localFloorId) return replication_delta::snapshotReasonIsFullReplace(reason);
  // One tile of drift is tolerated, diagonals included: (10,10) against (11,11) is distance 1 and
  // stays, (10,10) against (12,10) is 2 and snaps.
  return chebyshevDistance(authTileX, authTileY, localTileX, localTileY) > 1;
}

bool actor_movement_reconcile::snapshotReasonSnapsRemotePlayerProxy(std::optional<std::string_view> reason) {
  // Login is a full replace, so it must be ruled out before the final test, which would accept it.
  if (reason && (*reason == "login" || *reason == "online_roster")) return false;
  if (reason && (*reason == "ready" || *reason == "teleport" || *reason == "floor_interest_changed")) return true;
  return replication_delta::snapshotReasonIsFullReplace(reason);
}

}  // namespace vorthune
