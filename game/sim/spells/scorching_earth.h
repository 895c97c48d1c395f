#pragma once
// The burning ground zones of the ground field spells (scorching earth,
// the mana drain field, frozen ground): their numbers and their tick.
#include <cstdint>
#include <string>

#include "sim/combat/combat_ports.h"

namespace vorthune {

class HeadlessDungeonState;

struct ScorchingEarth {
  // Replaces the owner's zone.
  static void applyZone(HeadlessDungeonState& state, int64_t centerTileX, int64_t centerTileY, int64_t damagePerTick,
                        const std::string& element, int64_t floorId, double seconds, bool manaDrain,
                        int64_t manaRestorePercent, int64_t radiusTiles, const std::string& ownerActorId,
                        int64_t spellId);
  // base x the field's multiplier, rounded, at least 1; the base for spells
  // without one.
  static int64_t damagePerTickForSpell(int64_t spellId, int64_t base);
  static double tickIntervalSecondsForSpell(int64_t spellId);
  static int64_t tickLimitForSpell(int64_t spellId);
  static double slowFactorForSpell(int64_t spellId);
  static bool slowsTargets(int64_t spellId);
  static int64_t manaDrainRestoreForTick(int64_t largestHit, int64_t maxMana);
  // The zones' step: every due tick of every zone, then the spent zones go.
  static SimEvents tickZones(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports, double dt);
};

}  // namespace vorthune
