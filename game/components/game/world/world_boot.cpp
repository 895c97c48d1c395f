/*
 * Works out, from an optional save and the floor catalogue, the floor, tile and basic attributes a
 * character starts with. The functions keep no state and form a chain: the floor result is passed
 * to the character step, where a replacement tile outranks the saved one.
 */
#include "components/game/world/world_boot.h"

#include "components/game/map/map_layer.h"

namespace vorthune {

bool insideArenaBounds(int64_t floorId, int64_t x, int64_t y) {
  return floorId == kArenaFloorId && x > 76 && x <= 108 && y > 86 && y <= 109;
}

LoginWorldPose resolveLoginWorldPose(bool liveInstanceFloor, int64_t floorId, int64_t x, int64_t y,
                                     bool hasActiveArenaMatch, LoginWorldPose home) {
  // This test comes first, so an event floor goes to `home` even during an arena match. The arena
  // case below ignores `home` and always yields floor 101, tile (101, 107).
  if ((floorId <= -1000 && !liveInstanceFloor) || floorId == kNightReignEventFloorId) return home;
  if (!hasActiveArenaMatch && insideArenaBounds(floorId, x, y)) return {101, 101, 107};
  return {floorId, x, y};
}

WorldStartFloor resolveWorldStartFloor(const std::optional<WorldSaveStart>& save, const WorldFloorRegistry& floors) {
  auto registered = [&](int64_t id) { return floors.isRegistered(id); };
  WorldStartFloor out;
  int64_t f = floors.migrate(save ? save->floorId : 101);
  if (save && (insideArenaBounds(f, save->tile.x, save->tile.y) || f == kNightReignEventFloorId)) {
    out.tile = TileXY{101, 107};
    f = 101;
  }
  // An unregistered floor -1500 yields tile (101, 107) from the default home, but the floor comes
  // from `cityFloorId()`, not from the pose.
  if (!registered(f) && f <= -1000) {
    LoginWorldPose pose = resolveLoginWorldPose(false, f, save ? save->tile.x : 101, save ? save->tile.y : 107);
    out.tile = TileXY{pose.gridX, pose.gridY};
    out.clearActiveInstance = save && save->hasActiveInstance;
    f = floors.cityFloorId();
  }
  // Also catches an unregistered 101 or city floor. With an empty catalogue `f` stays
  // unregistered.
  if (!registered(f)) {
    if (registered(floors.cityFloorId())) f = floors.cityFloorId();
    else if (auto first = floors.firstRegistered()) f = *first;
  }
  out.floorId = f;
  return out;
}

WorldStartCharacter resolveWorldStartCharacter(const std::optional<WorldSaveStart>& save,
                                               const WorldStartFloor& floor) {
  WorldStartCharacter c;
  if (save) {
    if (!save->name.empty()) c.name = save->name;
    c.spriteId = save->spriteId;
    c.experience = save->experience;
    c.equipStartingKit = false;
    c.tile = save->tile;
  }
  if (floor.tile) c.tile = *floor.tile;
  c.worldX = double(c.tile.x) * 16;
  c.worldY = double(c.tile.y) * 16;
  return c;
}

TileXY walkableStartTile(const MapLayer* obstacles, TileXY tile, TileXY floorStart) {
  // Without an obstacle layer the tile is kept; `floorStart` is returned without being tested
  // itself.
  if (!obstacles || obstacles->isWalkable(tile.x, tile.y)) return tile;
  return floorStart;
}

std::string worldChatGreeting(bool connected) {
  return connected ? "Chat ready. Enter to talk. /y yell, /w Name whisper." : "Chat ready (solo). Enter to talk.";
}

}  // namespace vorthune
