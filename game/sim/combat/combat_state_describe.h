#pragma once
// The port members of combat_state.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "sim/combat/combat_state.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(CombatUniqueRules, (),
                      (attackSpeedPercent, damageDealtPercent, executeDamagePercent, voidMarkDetonationPercent,
                       voidMarkMarks, cleaveDamagePercent, wandChainTargets, ricochet, thunderclap, frostbite,
                       shockwave, kindleEveryHits, kindleBurnPercent, momentumDamagePercentPerStack,
                       deadeyeDamagePercent, wandShotDamagePercent, staticChainTargets, staticDamagePercent,
                       staticRechargeSeconds, groundSlamBonusDamagePercent, groundSlamBonusElement, echoChancePercent,
                       echoDamagePercent, killHealPercent, summonKillHealPercent, thornsPercent, negateChancePercent,
                       lifeStealPercent, manaLeechPercent, capLifeGain, allowMana, creditOpenWorldAttackAttempt,
                       creditOpenWorldHit, notifyRiteStacks, notePassiveCooldown, pvpPairAllowed, scaleDamageDealt,
                       spellDamagePercent, damageBleedPercent, scaleOutgoingForShards, shardProcOnAutoAttack,
                       spellHitHooksInert))

}  // namespace vorthune
