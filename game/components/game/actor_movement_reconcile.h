#pragma once
// When a snapshot puts the local player or a remote player's figure back on
// its authoritative tile, and when it leaves them where they are drawn.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sim/protocol/event.h"
#include "core/tile_geometry.h"

namespace vorthune {

namespace replication_delta {
// Full snapshots: no reason, "login", "reconnect", "recovery", "manual_refresh".
bool snapshotReasonIsFullReplace(std::optional<std::string_view> reason);
// Every reason but the roster refresh ("online_roster").
bool snapshotReasonAppliesToGameplay(std::optional<std::string_view> reason);
// Full snapshots, "floor_interest_changed" and "teleport" bring the monsters.
bool snapshotReasonReplacesMonsters(std::optional<std::string_view> reason);
// The 14 kinds the replication presents itself while online (monster poses,
// deaths and despawns, hits, heals, revivals, casts, refused moves, captured
// summons, closed instances and their bosses): the bridge never sees them then.
bool onlineDispatchOwns(SimEventKind kind);
// A world server's batch as the bridge reconciles it: the same events in the
// same order without the kinds above; an empty batch comes back as it is.
std::vector<SimEventPtr> mmoEventsForBridgeReconcile(const std::vector<SimEventPtr>& events);
}  // namespace replication_delta

namespace actor_movement_reconcile {
TileXY authoritativeTileFromWorld(double worldX, double worldY);
bool snapshotReasonAllowsActorPoseCorrection(std::optional<std::string_view> reason);
bool shouldSnapLocalActorToAuthoritativeTile(int64_t authFloorId, int64_t authTileX, int64_t authTileY,
                                             int64_t localFloorId, int64_t localTileX, int64_t localTileY,
                                             std::optional<std::string_view> reason);
bool snapshotReasonSnapsRemotePlayerProxy(std::optional<std::string_view> reason);
}  // namespace actor_movement_reconcile

}  // namespace vorthune
