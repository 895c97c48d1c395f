#pragma once
// Fights between two monster records: a player's summon and a hostile
// monster. The monster tick decides when; these rules resolve one swing or
// shot and credit it to the summon's owner.
#include <string>

#include "sim/combat/combat_ports.h"
#include "sim/world/headless_monster.h"

namespace vorthune {

class Rng;

struct EntityCombatAuthority {
  // One swing or shot, appended to the caller's events (the monster tick's
  // list): no list of its own per swing. False when nothing landed.
  static bool appendMeleeAttack(const std::string& creditedActorId, CombatAuthorityPortsBase& ports, Rng& rng,
                                HeadlessMonsterSnapshot& attacker, HeadlessMonsterSnapshot& defender,
                                HeadlessDungeonState* world, SimEvents& out);
  static bool appendRangedAttack(const MonsterRangedAttack& attack, const std::string& creditedActorId,
                                 CombatAuthorityPortsBase& ports, Rng& rng, HeadlessMonsterSnapshot& attacker,
                                 HeadlessMonsterSnapshot& defender, HeadlessDungeonState* world, SimEvents& out);
  static SimEvents packLeaderKillHeal(HeadlessDungeonState* world, const std::string& ownerId,
                                      CombatAuthorityPortsBase& ports);
};

}  // namespace vorthune
