#pragma once
// Joins the unique-item rules, the forge rites and the outfit counters to the
// hooks the world model's hit, heal and tick rules ask (each hook is neutral
// until filled), and answers the attack rules' questions of worn uniques.
#include <vector>

#include "sim/protocol/event.h"

namespace vorthune {

class HeadlessActor;
struct HeadlessRulePorts;
class CombatUniqueRules;

struct BuildRuleHooks {
  static void install(HeadlessRulePorts& rules);
  // The worn uniques' numbers the attack rules ask per hit, the same in
  // every world.
  static const CombatUniqueRules& wornUniques();
  // A living killer who wears the soulbind rite has its spell cooldowns
  // cleared: one `SpellCooldownsResetEvent`, else nothing.
  static std::vector<SimEventPtr> soulbindOnPlayerKill(HeadlessActor* killer);
};

}  // namespace vorthune
