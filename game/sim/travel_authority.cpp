/*
 * Turns one actor's travel request into a landing tile with two flags, or into nullopt when the
 * request is refused. TravelAuthority::validate tries the home portal first, then splits on
 * whether the requested floor is the actor's own: a step to a near tile, or a floor change through
 * an instance portal, the way back from an instance, or a stair link. The rules take the actor's
 * position from the ports, not from the request. Landings on another floor are tested against that
 * floor's obstacle layer before they are returned.
 */
#include "sim/travel_authority.h"

#include <algorithm>

#include "imports/stairs.h"

namespace vorthune {

namespace {

// The comparisons are strict: a request for -1000 counts as an instance floor, one for -999 does
// not.
constexpr int64_t kInstanceFloorBelow = -999;

// A null layer makes every tile standable, so a floor without obstacle data never blocks a
// landing.
bool canStand(const ObstacleLayer* layer, int64_t x, int64_t y) { return !layer || layer->isWalkable(x, y); }

// The ports' stair wins over the one in the floor entry; the entry may be null.
std::optional<TravelStairLink> destinationStair(const TravelPorts& ports, const TravelFloorEntry* entry,
                                                int64_t floorId, int64_t x, int64_t y) {
  if (auto s = ports.stairAt(floorId, x, y)) return s;
  if (entry)
    if (const TravelStairLink* s = entry->stairAt(x, y)) return *s;
  return std::nullopt;
}

// A nullopt here is not yet a refusal, since validate goes on to the other rules. A request for
// the actor's own floor is left alone so that a player standing on the portal can still step off
// it.
std::optional<TravelResolution> resolveHomePortal(const TravelIntent& intent, const TravelPorts& ports) {
  if (intent.floorId == ports.actorFloorId()) return std::nullopt;
  auto link = ports.stairAt(ports.actorFloorId(), ports.actorTileX(), ports.actorTileY());
  if (!link || !link->toHome) return std::nullopt;
  // The requested floor does not matter: a home portal always leads home.
  const RespawnDestination home = ports.actorHome();
  const TravelFloorEntry* entry = ports.registeredFloor(home.floorId);
  std::optional<TileXY> fallback;
  if (entry) fallback = TileXY{entry->startX, entry->startY};
  auto landing = TravelAuthority::snapWalkable(fallback, ports.obstacles(home.floorId), home.x, home.y);
  if (!landing) return std::nullopt;
  return TravelResolution{home.floorId, landing->x, landing->y,
                          ports.isNonPvpTile(home.floorId, landing->x, landing->y), false};
}

// Diagonal steps count as distance 1, and the actor's own tile as 0, so both pass if the tile is
// walkable for this actor.
std::optional<TravelResolution> validateSameFloor(const TravelIntent& intent, const TravelPorts& ports) {
  const int64_t floor = ports.actorFloorId();
  if (chebyshevDistance(ports.actorTileX(), ports.actorTileY(), intent.toX, intent.toY) > 1) return std::nullopt;
  if (!ports.canWalkTile(floor, intent.toX, intent.toY, ports.actorId())) return std::nullopt;
  return TravelResolution{floor, intent.toX, intent.toY, false, false};
}

// Several links may share a tile. They keep the ports' order, which decides the link findStairLink
// falls back on.
std::vector<TravelStairLink> linksAt(const TravelPorts& ports, int64_t floor, int64_t x, int64_t y) {
  std::vector<TravelStairLink> out;
  for (auto& l : ports.stairsOnFloor(floor))
    if (l.x == x && l.y == y) out.push_back(std::move(l));
  return out;
}

// A link to exactly the wanted floor wins. Otherwise only the tile's first link is considered, and
// only for instance travel. The caller then goes to that link's toFloor, not to the wanted floor:
// with a link to instance floor -1001, a request for -1200 leads to -1001.
std::optional<TravelStairLink> findStairLink(const TravelPorts& ports, int64_t floor, int64_t x, int64_t y,
                                             int64_t wantedFloor) {
  const auto links = linksAt(ports, floor, x, y);
  for (const auto& l : links)
    if (l.toFloor == wantedFloor) return l;
  if (links.empty()) return std::nullopt;
  const TravelStairLink& first = links.front();
  if (first.opensInstance && wantedFloor < kInstanceFloorBelow) return first;
  const TravelGeneratedInstance* inst = ports.generatedInstance();
  if (inst && inst->hasFloor(first.toFloor) && (inst->hasFloor(wantedFloor) || wantedFloor < kInstanceFloorBelow))
    return first;
  return std::nullopt;
}

std::optional<TileXY> resolveLinkLanding(const TravelPorts& ports, const TravelFloorEntry* entry,
                                         const TravelStairLink& link) {
  const ObstacleLayer* layer = ports.obstacles(link.toFloor);
  int64_t x = link.toX, y = link.toY;
  const auto dest = destinationStair(ports, entry, link.toFloor, x, y);
  if (dest) {
    x = dest->x;
    y = dest->y;
  }
  // A teleport may land on the target tile itself, with the floor's start tile as fallback. A
  // stair lands beside its counterpart, on the side given by the direction and facings, and has no
  // fallback.
  if (link.isTeleport()) {
    std::optional<TileXY> fallback;
    if (entry) fallback = TileXY{entry->startX, entry->startY};
    return TravelAuthority::snapWalkable(fallback, layer, x, y);
  }
  std::optional<std::string_view> destFacing, linkFacing;
  if (dest && dest->facing) destFacing = *dest->facing;
  if (link.facing) linkFacing = *link.facing;
  const StairFacing arrival = stairArrivalSide(link.dir == "up", destFacing, linkFacing);
  const TileXY landing =
      stairAdjacentLanding([layer](int64_t cx, int64_t cy) { return canStand(layer, cx, cy); }, x, y, arrival);
  // The adjacent landing is tested again, so a blocked one refuses the travel instead of putting
  // the actor inside an obstacle.
  if (!canStand(layer, landing.x, landing.y)) return std::nullopt;
  return landing;
}

// Being within the class's range of the city portal is enough, as is standing on a link that opens
// the same class. Either way the actor arrives on the instance's first floor, even if the request
// named another floor below -999.
std::optional<TravelResolution> resolveInstancePortalTravel(const TravelIntent& intent, const TravelPorts& ports,
                                                            int64_t floor, int64_t ax, int64_t ay) {
  const auto portal = ports.activeInstancePortal();
  const TravelGeneratedInstance* inst = ports.generatedInstance();
  if (!portal || !inst || inst->floorIds.empty()) return std::nullopt;
  const bool nearPortal = floor == portal->cityFloorId &&
                          chebyshevDistance(ax, ay, portal->cityX, portal->cityY) <=
                              ports.cityEntryOriginChebyshev(portal->classId);
  std::optional<TravelStairLink> viaLink;
  for (auto& l : linksAt(ports, floor, ax, ay)) {
    if (l.opensInstance && *l.opensInstance == portal->classId) {
      viaLink = std::move(l);
      break;
    }
  }
  if (!nearPortal && !viaLink) return std::nullopt;
  const int64_t first = inst->floorIds.front();
  if (intent.floorId != first && !(intent.floorId < kInstanceFloorBelow)) return std::nullopt;
  auto landing = TravelAuthority::snapWalkable(inst->entranceStart, ports.obstacles(first), inst->entranceStart.x,
                                               inst->entranceStart.y);
  if (!landing) return std::nullopt;
  // The last flag is set only when the actor stands on a non-teleport link; nearness alone leaves
  // it false.
  return TravelResolution{first, landing->x, landing->y, false, viaLink && !viaLink->isTeleport()};
}

// Unlike entering, leaving needs the exact entrance tile of the instance's first floor and a
// request naming the city floor.
std::optional<TravelResolution> resolveInstanceReturnTravel(const TravelIntent& intent, const TravelPorts& ports,
                                                            int64_t floor, int64_t ax, int64_t ay) {
  const auto portal = ports.activeInstancePortal();
  const TravelGeneratedInstance* inst = ports.generatedInstance();
  if (!portal || !inst || inst->floorIds.empty()) return std::nullopt;
  if (floor != inst->floorIds.front() || ax != inst->entranceStart.x || ay != inst->entranceStart.y)
    return std::nullopt;
  if (intent.floorId != portal->cityFloorId) return std::nullopt;
  const TileXY portalTile{portal->cityX, portal->cityY};
  auto landing = TravelAuthority::snapWalkable(portalTile, ports.obstacles(portal->cityFloorId), portalTile.x,
                                               portalTile.y);
  if (!landing) return std::nullopt;
  return TravelResolution{portal->cityFloorId, landing->x, landing->y, false, false};
}

std::optional<TravelResolution> validateCrossFloor(const TravelIntent& intent, const TravelPorts& ports) {
  const int64_t floor = ports.actorFloorId(), ax = ports.actorTileX(), ay = ports.actorTileY();
  if (auto r = resolveInstancePortalTravel(intent, ports, floor, ax, ay)) return r;
  if (auto r = resolveInstanceReturnTravel(intent, ports, floor, ax, ay)) return r;
  auto link = findStairLink(ports, floor, ax, ay, intent.floorId);
  // A link that opens an instance is served only by resolveInstancePortalTravel, which has already
  // declined by this point.
  if (!link || link->opensInstance) return std::nullopt;
  const int64_t target = link->toFloor;
  const TravelFloorEntry* entry = ports.registeredFloor(target);
  auto landing = resolveLinkLanding(ports, entry, *link);
  if (!landing) return std::nullopt;
  // The stair tile counts for the non-PvP flag as well as the landing: if the stair lies inside
  // such a zone and the landing one tile outside it, the flag is still true.
  TileXY stairTile{link->toX, link->toY};
  if (auto dest = destinationStair(ports, entry, target, link->toX, link->toY)) stairTile = {dest->x, dest->y};
  const bool nonPvp = ports.isNonPvpTile(target, landing->x, landing->y) ||
                      ports.isNonPvpTile(target, stairTile.x, stairTile.y);
  return TravelResolution{target, landing->x, landing->y, nonPvp, !link->isTeleport()};
}

}  // namespace

// The pointer refers into `stairs` and lasts only while that container is unchanged; of duplicates
// on a tile the first wins.
const TravelStairLink* TravelFloorEntry::stairAt(int64_t x, int64_t y) const {
  for (const auto& s : stairs)
    if (s.x == x && s.y == y) return &s;
  return nullptr;
}

bool TravelGeneratedInstance::hasFloor(int64_t floorId) const {
  return std::find(floorIds.begin(), floorIds.end(), floorId) != floorIds.end();
}

// The snapped tile is tested before use because snapLanding is handed the original tile as its
// last argument, which may itself be blocked. The fallback gets the same test.
std::optional<TileXY> TravelAuthority::snapWalkable(std::optional<TileXY> fallback, const ObstacleLayer* layer,
                                                    int64_t x, int64_t y) {
  auto standable = [layer](int64_t cx, int64_t cy) { return canStand(layer, cx, cy); };
  const TileXY t = snapLanding(TileXY{x, y}, standable, TileXY{x, y});
  if (standable(t.x, t.y)) return t;
  if (fallback && standable(fallback->x, fallback->y)) return fallback;
  return std::nullopt;
}

// The home portal must come first: its request may name any other floor, which the cross-floor
// rules would judge by the link's own target.
std::optional<TravelResolution> TravelAuthority::validate(const TravelIntent& intent, const TravelPorts& ports) {
  if (intent.actorId != ports.actorId()) return std::nullopt;
  if (auto r = resolveHomePortal(intent, ports)) return r;
  if (intent.floorId == ports.actorFloorId()) return validateSameFloor(intent, ports);
  return validateCrossFloor(intent, ports);
}

}  // namespace vorthune
