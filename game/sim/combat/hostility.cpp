/*
 * Decides protection, sanctuary and hostility from plain values passed in. The floors named by
 * isSanctuaryTile and floorMayHoldSanctuary must stay in step, since a caller may ask the floor
 * test first and skip the tile test when it says no.
 */
#include "sim/combat/hostility.h"

#include "sim/lands.h"
#include "sim/ship_travel.h"

namespace vorthune::hostility {

bool isProtected(bool onNonPvpTile, bool onStairTile, double spawnProtectionSeconds) {
  return spawnProtectionSeconds > 0 || (onNonPvpTile && !onStairTile);
}

bool isSanctuaryTile(int64_t floorId, int64_t x, int64_t y, bool onDoorTile) {
  if (ShipTravel::inHarbourSanctuary(floorId, x, y)) return true;
  if (GauntletIsle::isSanctuary(floorId, x, y)) return true;
  if (HauntedArena::isSanctuary(floorId, x, y)) return true;
  if (doorTilesAreSanctuaryOn(floorId)) return onDoorTile;
  return false;
}

// Door tiles are safe on the two activity floors.
bool doorTilesAreSanctuaryOn(int64_t floorId) {
  return floorId == GauntletIsle::floorId() || floorId == HauntedArena::floorId();
}

bool floorMayHoldSanctuary(int64_t floorId) {
  return floorId == ShipTravel::kHarbourSanctuaryFloorId || floorId == GauntletIsle::floorId() ||
         floorId == HauntedArena::floorId();
}

bool actorVsActorHostileAllowed(const PlayerPair& p, bool ignorePeacefulProtection) {
  if (p.attackerProtected || p.victimProtected) return false;
  // Sleep is decided after protection but before peace, so a sleeping victim can be attacked even
  // with the attacker's PvP switch off.
  if (p.victimAsleepInAutoHunt) return !p.sameActor;
  if (!ignorePeacefulProtection && p.victimPeacefullyProtected) return false;
  return !p.sameActor && p.attackerPvpEnabled;
}

}  // namespace vorthune::hostility
