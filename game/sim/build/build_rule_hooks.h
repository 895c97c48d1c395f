#pragma once
// Joins the unique-item rules to the hooks the world model's hit, heal and
// tick rules and the attack rules ask (each hook is neutral until filled).
namespace vorthune {

struct HeadlessRulePorts;
struct CombatUniqueRules;

struct BuildRuleHooks {
  static void install(HeadlessRulePorts& rules);
  static void install(CombatUniqueRules& uniques);
  // The per-hit numbers of procs, shards and spells (part of `install`).
  static void installHitHooks(CombatUniqueRules& uniques);
};

}  // namespace vorthune
