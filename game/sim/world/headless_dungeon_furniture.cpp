// Doors toggled by players and signs read by tapping or walking up to them.
#include "sim/protocol/event_presence.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

bool HeadlessDungeonState::isDoorTileOccupied(int64_t floorId, int64_t x, int64_t y) const {
  return occupancy.occupantAt(floorId, x, y) || occupancy.hasPassThroughAt(floorId, x, y);
}

bool HeadlessDungeonState::isDoorHeldByPlayer(int64_t floorId, int64_t x, int64_t y,
                                              const std::string& exceptActorId) const {
  if (occupancy.hasPassThroughAt(floorId, x, y, exceptActorId)) return true;
  auto holder = occupancy.occupantAt(floorId, x, y);
  if (!holder || *holder == exceptActorId) return false;
  const HeadlessActor* other = actors.find(*holder);
  return other && other->alive() && other->floorId == floorId;
}

SimEvents HeadlessDungeonState::applyToggleDoor(const ToggleDoorIntent& intent) {
  const HeadlessActor* a = actors.find(intent.actorId);
  if (a) {
    if (auto reason = doorPassRejection(*a, intent.floorId, intent.tileX, intent.tileY)) {
      return {moveRejected(*a, *reason)};
    }
  }
  std::optional<TravelActor> view;
  if (a) view = travelView(*a);
  // A toggler on an approach tile does not hold the door itself, or no door
  // could ever be closed; a toggler standing in the doorway does.
  const std::string selfId = intent.actorId;
  return DoorAuthority::applyToggleDoor(view ? &*view : nullptr, doorMap(), intent,
                                        [this, &selfId, &intent](int64_t floorId, int64_t x, int64_t y) {
                                          if (x == intent.tileX && y == intent.tileY)
                                            return isDoorTileOccupied(floorId, x, y);
                                          auto holder = occupancy.occupantAt(floorId, x, y);
                                          if (holder && *holder != selfId) return true;
                                          return occupancy.hasPassThroughAt(floorId, x, y, selfId);
                                        });
}

std::optional<SignReadNotice> HeadlessDungeonState::applyReadSign(const ReadSignIntent& intent) const {
  const HeadlessActor* a = actors.find(intent.actorId);
  if (!a || a->floorId != intent.floorId) return std::nullopt;
  const std::vector<MapSign>* signs = signsByFloor.find(a->floorId);
  if (!signs) return std::nullopt;
  return SignAuthority::readOnTap(a->id, intent.tileX, intent.tileY, *signs, a->tileX(), a->tileY());
}

WorldOutcomes HeadlessDungeonState::signOutcomesAfterPlayerStep(const std::string& actorId, int64_t floorId,
                                                                int64_t x, int64_t y) {
  static const std::vector<MapSign> kNone;
  const std::vector<MapSign>* found = signsByFloor.find(floorId);
  const std::vector<MapSign>& signs = found ? *found : kNone;
  std::optional<std::string> last;
  if (const std::string* k = lastSignByActor.find(actorId)) last = *k;
  WorldOutcomes out;
  auto next = SignAuthority::lastSignKeyAfterStep(actorId, floorId, last, out, signs, x, y);
  if (next) {
    lastSignByActor.set(actorId, *next);
  } else {
    lastSignByActor.erase(actorId);
  }
  return out;
}

}  // namespace vorthune
