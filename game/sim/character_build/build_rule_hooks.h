#pragma once
// Joins the unique-item rules, the forge rites and the outfit counters to the
// hooks the world model's hit, heal and tick rules and the attack rules ask
// (each hook is neutral until filled).
#include <vector>

#include "sim/protocol/event.h"

namespace vorthune {

class HeadlessActor;
struct HeadlessRulePorts;
struct CombatUniqueRules;

struct BuildRuleHooks {
  static void install(HeadlessRulePorts& rules);
  static void install(CombatUniqueRules& uniques);
  // The per-hit numbers of procs, shards and spells (part of `install`).
  static void installHitHooks(CombatUniqueRules& uniques);
  // A living killer who wears the soulbind rite has its spell cooldowns
  // cleared: one `SpellCooldownsResetEvent`, else nothing.
  static std::vector<SimEventPtr> soulbindOnPlayerKill(HeadlessActor* killer);
};

}  // namespace vorthune
