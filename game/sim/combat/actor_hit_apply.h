#pragma once
// The result of one hit applied to a player: the victim's vitals after it,
// what hit points and mana paid, and whether deny death or a rebirth saved
// the victim. Callers build the damage event from it.
#include <cstdint>
#include <optional>
#include <string>

namespace vorthune {

// How one hit on a player is taken: the world's own hits and the combat
// ports' hand it on unchanged.
struct ActorHitOptions {
  bool nonLethal = false;
  bool sharedFateRedirect = true;
  std::optional<std::string> sourceActorId;
  int64_t sourceEntityId = 0;
};

struct ActorHitApply {
  int64_t hp = 0;
  int64_t maxHp = 0;
  int64_t mana = 0;
  int64_t maxMana = 0;
  int64_t hpDamage = 0;
  int64_t manaPaid = 0;
  int64_t damageDealt = 0;  // manaPaid + hpDamage + what the overheal shield took
  bool magicShieldActive = false;
  bool denyDeathProc = false;
  bool operator==(const ActorHitApply&) const = default;
};

struct ActorDamagedEvent;

// The damage event of a hit: the victim and its vitals, mana and shield
// after it. The caller adds the source, element, spell and status, and
// whether deny death fired.
ActorDamagedEvent damagedEventOf(const std::string& actorId, const ActorHitApply& hit);

}  // namespace vorthune
