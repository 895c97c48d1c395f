#include "components/game/actor_movement_reconcile.h"

namespace vorthune {

bool replication_delta::snapshotReasonIsFullReplace(std::optional<std::string_view> reason) {
  return !reason || *reason == "login" || *reason == "reconnect" || *reason == "recovery" ||
         *reason == "manual_refresh";
}

bool replication_delta::snapshotReasonAppliesToGameplay(std::optional<std::string_view> reason) {
  return !reason || *reason != "online_roster";
}

bool replication_delta::snapshotReasonReplacesMonsters(std::optional<std::string_view> reason) {
  return snapshotReasonIsFullReplace(reason) || *reason == "floor_interest_changed" || *reason == "teleport";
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
  if (authFloorId != localFloorId) return replication_delta::snapshotReasonIsFullReplace(reason);
  return chebyshevDistance(authTileX, authTileY, localTileX, localTileY) > 1;
}

bool actor_movement_reconcile::snapshotReasonSnapsRemotePlayerProxy(std::optional<std::string_view> reason) {
  if (reason && (*reason == "login" || *reason == "online_roster")) return false;
  if (reason && (*reason == "ready" || *reason == "teleport" || *reason == "floor_interest_changed")) return true;
  return replication_delta::snapshotReasonIsFullReplace(reason);
}

}  // namespace vorthune
