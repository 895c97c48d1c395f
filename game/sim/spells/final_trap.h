#pragma once
// Final Trap: a trap on the caster's tile that the caster's hits charge per
// victim and that springs on every enemy in reach, spending mana to turn the
// charges into damage. Whichever way it ends, its cooldown starts then.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/combat/combat_ports.h"
#include "sim/protocol/intent_combat.h"

namespace vorthune {

class HeadlessActor;
class HeadlessDungeonState;

struct FinalTrap {
  static constexpr int64_t kMaxCharges = 20;
  static constexpr int64_t kManaPerCharge = 50;
  static int64_t radiusTiles();
  static double durationSeconds();
  static bool isChargingHit(std::string_view attackKind, bool fromPaidSpell, std::optional<int64_t> spellId);
  // used x 0.125 + 0.5.
  static double damageScale(int64_t chargesUsed) { return double(chargesUsed) * 0.125 + 0.5; }
};

struct FinalTrapAuthority {
  static SimEvents place(HeadlessDungeonState& state, const HeadlessActor& caster, const CastSpellIntent& intent);
  // After a hit of at least 1 damage: the status event when it charged.
  static SimEventPtr registerHit(HeadlessDungeonState* state, std::string_view attackKind,
                                 const std::string& attackerId, bool fromPaidSpell, std::optional<int64_t> spellId,
                                 const std::string& victimKey);
  static SimEvents tick(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports, double dt);
  static SimEvents cancel(HeadlessDungeonState& state, const std::string& ownerId);
  static bool isActive(const HeadlessDungeonState& state, const std::string& actorId);
};

struct FirePillar {
  static double stunSeconds();
  static bool shouldSpawnFromAcceptedCast(bool accepted, int64_t spellId, std::optional<int64_t> tileX,
                                          std::optional<int64_t> tileY);
};

}  // namespace vorthune
