// Hit effects that come from the unique bleed and the tree's missile
// streaks; the attack resolvers call them at fixed points of a hit.
#include <cmath>

#include "core/numbers.h"
#include "sim/combat/combat_authority.h"
#include "sim/combat/combat_helpers.h"
#include "sim/combat/combat_state.h"
#include "sim/spells/skill_spell_mods.h"
#include "sim/spells/spell_ticks.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

// Returns false when no bleed applies, otherwise what the bleed start reports. A total of 200 at
// 15 percent bleeds for 30, while 4 at 10 percent is 0.4, rounds to 0 and starts nothing.
bool CombatAuthority::_startUniqueBleed(HeadlessDungeonState& world, const HeadlessActor* attacker, int64_t total,
                                        std::optional<int64_t> entityId, const std::optional<std::string>& actorId,
                                        const CombatUniqueRules* uniques) {
  if (!attacker || !uniques || total < 1) return false;
  const double percent = combat_detail::hookOr(uniques, &CombatUniqueRules::damageBleedPercent, *attacker);
  if (!(percent > 0)) return false;
  const int64_t bleed = roundHalfAway(double(total) * percent / 100);
  if (bleed < 1) return false;
  // A monster id takes precedence, so at most one victim bleeds even if both ids are given.
  if (entityId) return DotAuthority::startUniqueWeaponBleedingMonster(world, *entityId, bleed, attacker->id);
  if (actorId) return DotAuthority::startUniqueWeaponBleedingActor(world, *actorId, bleed, attacker->id);
  return false;
}

// An empty spell id matches neither number. Keep these ids in step with the branches of
// _applyMissileStreak.
bool CombatAuthority::_tracksMissileStreak(std::optional<int64_t> spellId) {
  return spellId == 9015 || spellId == 9002;
}

// Records the hit on the attacker's streak and applies control when the record call returns true.
// Monsters are reached by entityId and actors by target, each checked on its own.
void CombatAuthority::_applyMissileStreak(HeadlessActor& attacker, std::optional<int64_t> spellId,
                                          const std::string& targetKey, CombatAuthorityPortsBase& ports,
                                          HeadlessDungeonState* world, std::optional<int64_t> entityId,
                                          HeadlessActor* target) {
  // The id is tested first, so a hit is recorded for its own spell alone. Recording happens inside
  // the condition, so a second call for the same hit would count it twice.
  if (spellId == 9015 && SkillSpellMods::recordIceMissileHit(attacker, targetKey)) {
    if (entityId) ports.applyMonsterFreeze(*entityId, 3);
    // Without a world the actor is not frozen, though the hit has already been recorded.
    if (target && world) world->applyIncomingFreezeToActor(target->id, 3);
  } else if (spellId == 9002 && SkillSpellMods::recordMagicMissileHit(attacker, targetKey)) {
    if (entityId) {
      HeadlessMonsterSnapshot* m = ports.monster(*entityId);
      // The monster may be gone or already killed by this hit, so it is looked up afresh before
      // the stun.
      if (m && m->alive && m->hp > 0) m->applyIncomingStun(2, false);
    }
    if (target && world) world->applyIncomingStunToActor(target->id, 2, false, true);
  }
}

}  // namespace vorthune
