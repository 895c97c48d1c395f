/*
 * Fills hook members with small functions that read an actor's worn unique items, and for leeching
 * its weapon shards too, at the moment they are asked. Nothing is cached here, so a change of gear
 * shows in the next answer. The first install serves the world's own rules, the second the attack
 * rules. An actor without the ability mostly gets a neutral zero, but a few hooks answer with a
 * default instead.
 */
#include "sim/build/build_rule_hooks.h"

#include "sim/build/elemental_shards.h"
#include "sim/build/unique_item_rules.h"
#include "sim/combat/combat_state.h"
#include "sim/world/headless_actor.h"
#include "sim/world/headless_rule_ports.h"

namespace vorthune {

void BuildRuleHooks::install(HeadlessRulePorts& r) {
  using U = UniqueItemRules;
  r.sharedFateRedirectPercent = [](const HeadlessActor& a) {
    const auto* s = U::worn(a).strongestAbility(PassiveFamily::sharedFate);
    return s ? s->sharedFateRedirectPercent : 0.0;
  };
  // Gives 50 both when the ability is absent and when its number is zero or below. This answer
  // therefore does not show whether the actor has the ability; the redirect percent, 0 without it,
  // is the one to ask.
  r.sharedFateTakenPercent = [](const HeadlessActor& a) {
    const auto* s = U::worn(a).strongestAbility(PassiveFamily::sharedFate);
    return s && s->sharedFateTakenPercent > 0 ? s->sharedFateTakenPercent : 50.0;
  };
  // Two families add up, the first for necromancers only. With 10 from leechSigilShield and 15
  // from manaGuard a necromancer gets 25, another class 15. An actor with no class id counts as no
  // necromancer.
  r.damageToManaBonusPercent = [](const HeadlessActor& a) {
    const WornAbilities w = U::worn(a);
    const bool necro = a.hunterClassId && hunter_class::fromId(a.hunterClassId) == HunterClass::necromancer;
    return (necro ? w.strongest(PassiveFamily::leechSigilShield) : 0.0) + w.strongest(PassiveFamily::manaGuard);
  };
  r.rebirthCooldownSeconds = [](const HeadlessActor& a) {
    const auto* s = U::worn(a).strongestAbility(PassiveFamily::rebirth);
    return s ? s->rebirthCooldownSeconds : 0.0;
  };
  r.rebirthHealPercent = [](const HeadlessActor& a) {
    const auto* s = U::worn(a).strongestAbility(PassiveFamily::rebirth);
    return s ? s->rebirthHealPercent : 0.0;
  };
  // Falls back to 2 seconds even for an actor with no rebirth ability, whereas cooldown and heal
  // fall back to 0.
  r.rebirthImmunitySeconds = [](const HeadlessActor& a) {
    const auto* s = U::worn(a).strongestAbility(PassiveFamily::rebirth);
    return s && s->rebirthImmunitySeconds > 0 ? s->rebirthImmunitySeconds : 2.0;
  };
  r.hpRegenSpeedPercent = [](const HeadlessActor& a) { return U::hpRegenSpeedPercentForActor(a); };
  r.manaRegenSpeedPercent = [](const HeadlessActor& a) { return U::manaRegenSpeedPercentForActor(a); };
  // The hook takes the actor first, the rule takes the amount first, so the arguments change
  // places here.
  r.scaleHealingReceived = [](const HeadlessActor& a, int64_t amount) {
    return U::scaleHealingReceivedForActor(amount, a, 0);
  };
}

void BuildRuleHooks::install(CombatUniqueRules& u) {
  using U = UniqueItemRules;
  u.attackSpeedPercent = [](const HeadlessActor& a) { return U::attackSpeedPercentForActor(a); };
  u.damageDealtPercent = [](const HeadlessActor& a) { return U::damageDealtPercentForActor(a); };
  u.executeDamagePercent = [](const HeadlessActor& a) { return U::worn(a).strongest(PassiveFamily::execute); };
  u.voidMarkDetonationPercent = [](const HeadlessActor& a) {
    const auto* s = U::worn(a).strongestAbility(PassiveFamily::voidMark);
    return s ? s->voidMarkDetonationPercent : 0.0;
  };
  u.voidMarkMarks = [](const HeadlessActor& a) { return double(U::voidMarkMarksForActor(a)); };
  u.cleaveDamagePercent = [](const HeadlessActor& a) { return U::cleaveDamagePercentForActor(a); };
  u.wandChainTargets = [](const HeadlessActor& a) {
    const auto* s = U::worn(a).strongestAbility(PassiveFamily::overcharge);
    return s ? double(s->wandChainTargets) : 0.0;
  };
  // An empty result means no ricochet at all, which a pair of zeros could not tell apart from an
  // ability with zero numbers.
  u.ricochet = [](const HeadlessActor& a) -> std::optional<std::pair<double, int64_t>> {
    const auto* s = U::worn(a).strongestAbility(PassiveFamily::ricochet);
    if (!s) return std::nullopt;
    return std::make_pair(s->ricochetDamagePercent, s->ricochetTargets);
  };
  u.echoChancePercent = [](const HeadlessActor& a) {
    const auto* s = U::worn(a).strongestAbility(PassiveFamily::echo);
    return s ? s->echoChancePercent : 0.0;
  };
  u.echoDamagePercent = [](const HeadlessActor& a) {
    const auto* s = U::worn(a).strongestAbility(PassiveFamily::echo);
    return s ? s->echoDamagePercent : 0.0;
  };
  u.killHealPercent = [](const HeadlessActor& a) { return U::worn(a).strongest(PassiveFamily::killHeal); };
  u.summonKillHealPercent = [](const HeadlessActor& a) {
    return U::worn(a).strongest(PassiveFamily::summonKillHeal);
  };
  u.thornsPercent = [](const HeadlessActor& a) { return U::worn(a).inForce(PassiveFamily::thorns); };
  // Unique items and weapon shards add up: 4 percent from items and 3 from shards give 7. Mana
  // leech below is summed the same way.
  u.lifeStealPercent = [](const HeadlessActor& a) {
    return U::worn(a).inForce(PassiveFamily::lifeSteal) + ShardEffects::allWeaponShardBonuses(a).lifeStealPercent;
  };
  u.manaLeechPercent = [](const HeadlessActor& a) {
    return U::worn(a).inForce(PassiveFamily::manaDrain) + ShardEffects::allWeaponShardBonuses(a).manaLeechPercent;
  };
}

}  // namespace vorthune
