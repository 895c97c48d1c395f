#pragma once
// Who may harm whom: protected ground, sanctuaries, spawn protection and
// the hostility between players; and the client's tap-to-select rule.
// Pure decisions; the world model feeds them its facts.
#include <cstdint>
#include <functional>
#include <optional>

namespace vorthune::hostility {

// Spawn protection, or a non-PvP tile that is not a stair tile.
bool isProtected(bool onNonPvpTile, bool onStairTile, double spawnProtectionSeconds);

// The ground kept safe apart from the quest masters' sanctuaries, which the
// world model asks of its masters' table first.
bool isSanctuaryTile(int64_t floorId, int64_t x, int64_t y, bool onDoorTile);
// Whether a door tile is a sanctuary on the floor (the door flag above is
// read on no other floor, so a caller may skip looking it up).
bool doorTilesAreSanctuaryOn(int64_t floorId);
// Whether any tile of the floor can be a sanctuary apart from the quest
// masters' (false: isSanctuaryTile holds only where those say so). The walk
// test of every monster step asks, and most floors hold none.
bool floorMayHoldSanctuary(int64_t floorId);

struct PlayerPair {
  bool attackerProtected = false;
  bool victimProtected = false;
  bool victimAsleepInAutoHunt = false;
  bool sameActor = false;
  bool victimPeacefullyProtected = false;
  bool attackerPvpEnabled = false;
};
// Only the attacker's PvP switch counts; a sleeping hunter is fair game.
bool actorVsActorHostileAllowed(const PlayerPair& pair, bool ignorePeacefulProtection = false);

// Tapping the selected creature again clears the selection.
template <class T>
std::optional<T> targetAfterTap(const std::optional<T>& current, const T& tapped) {
  if (current && *current == tapped) return std::nullopt;
  return tapped;
}

}  // namespace vorthune::hostility
