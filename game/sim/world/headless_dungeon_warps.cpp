// Warps without walking: back to the land's respawn point, or home.
#include "sim/protocol/event_presence.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/lands.h"

namespace vorthune {

namespace {
void append(SimEvents& out, const SimEvents& more) { out.insert(out.end(), more.begin(), more.end()); }
}  // namespace

const Land* HeadlessDungeonState::landForFloor(int64_t floorId) {
  if (const Land* land = Lands::landOf(floorId)) return land;
  if (const HeadlessInstanceShard* s = shardForFloor(floorId)) return Lands::landOf(s->state().cityFloorId);
  return nullptr;
}

void HeadlessDungeonState::setActorAtRespawnDestination(HeadlessActor& a, const RespawnDestination& to) {
  a.floorId = to.floorId;
  a.worldX = static_cast<double>(pixelOfTile(to.x));
  a.worldY = static_cast<double>(pixelOfTile(to.y));
  a.clearStepContact();
  reconcileActorOccupancy(a.id, ActorOccupancySync::respawn);
}

static SimEvents warpTo(HeadlessDungeonState& w, HeadlessActor& a, const RespawnDestination& to, bool withVitals) {
  const std::string id = a.id;
  w.setActorAtRespawnDestination(a, to);
  TravelEvent travel;
  travel.actorId = id;
  travel.floorId = to.floorId;
  travel.toX = to.x;
  travel.toY = to.y;
  if (withVitals) {
    travel.hp = a.hp;
    travel.maxHp = a.maxHp;
  }
  SimEvents out{makeEvent(std::move(travel))};
  if (SimEventPtr capacity = w.recountFocusedCapacity()) out.push_back(std::move(capacity));
  append(out, w.closeIfInstanceEmpty());
  append(out, w.interestSnapshotsFor(id));
  return out;
}

SimEvents HeadlessDungeonState::applyTeleportToRespawn(const TeleportToRespawnIntent& intent) {
  HeadlessActor* a = actors.find(intent.actorId);
  if (!a || a->hp < 1) return {};
  const RespawnDestination to = RespawnDestinationAuthority::teleportReturn(landForFloor(a->floorId), homeOf(*a));
  return warpTo(*this, *a, to, false);
}

SimEvents HeadlessDungeonState::warpActorHome(HeadlessActor& a) { return warpTo(*this, a, homeOf(a), true); }

}  // namespace vorthune
