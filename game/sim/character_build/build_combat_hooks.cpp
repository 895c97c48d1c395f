// The unique, shard and pet numbers the attack rules ask per hit, read from
// the abilities the attacker wears (the class tables, rites and ring
// attributes) and the shards of his weapons.
#include "sim/character_build/build_rule_hooks.h"
#include "sim/character_build/elemental_shards.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/combat/combat_state.h"
#include "sim/world/headless_actor.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/headless_rule_ports.h"

#include <algorithm>

namespace vorthune {

using BchF = PassiveFamily;

void BuildRuleHooks::installHitHooks(CombatUniqueRules& u) {
  using U = UniqueItemRules;
  u.scaleDamageDealt = [](const HeadlessActor& a, int64_t d) { return U::scaleDamageDealtForActor(d, a); };
  u.spellDamagePercent = [](const HeadlessActor& a) { return U::worn(a).inForce(BchF::spellDamage); };
  u.damageBleedPercent = [](const HeadlessActor& a) { return U::worn(a).inForce(BchF::bleed); };
  u.momentumDamagePercentPerStack = [](const HeadlessActor& a) { return U::worn(a).strongest(BchF::momentum); };
  u.deadeyeDamagePercent = [](const HeadlessActor& a) { return U::worn(a).strongest(BchF::deadeye); };
  u.wandShotDamagePercent = [](const HeadlessActor& a) {
    const WornAbilities w = U::worn(a);
    const auto* s = w.strongestAbility(BchF::overcharge);
    return s ? s->wandShotDamagePercent : 0.0;
  };
  u.kindleEveryHits = [](const HeadlessActor& a) {
    const WornAbilities w = U::worn(a);
    const auto* s = w.strongestAbility(BchF::kindle);
    return s ? double(s->kindleEveryHits) : 0.0;
  };
  u.kindleBurnPercent = [](const HeadlessActor& a) {
    const WornAbilities w = U::worn(a);
    const auto* s = w.strongestAbility(BchF::kindle);
    return s ? s->kindleBurnPercent : 0.0;
  };
  u.thunderclap = [](const HeadlessActor& a) -> std::optional<CombatUniqueRules::Thunderclap> {
    const WornAbilities w = U::worn(a);
    const auto* s = w.strongestAbility(BchF::thunderclap);
    if (!s || s->thunderclapEveryHits <= 0) return std::nullopt;
    return CombatUniqueRules::Thunderclap{s->thunderclapDamagePercent, s->thunderclapEveryHits, s->thunderclapTargets};
  };
  u.frostbite = [](const HeadlessActor& a) -> std::optional<CombatUniqueRules::EveryNthControl> {
    const WornAbilities w = U::worn(a);
    const auto* s = w.strongestAbility(BchF::frostbite);
    if (!s || s->frostbiteEveryHits <= 0) return std::nullopt;
    return CombatUniqueRules::EveryNthControl{s->frostbiteEveryHits, s->frostbiteFreezeSeconds};
  };
  u.shockwave = [](const HeadlessActor& a) -> std::optional<CombatUniqueRules::EveryNthControl> {
    const WornAbilities w = U::worn(a);
    const auto* s = w.strongestAbility(BchF::shockwave);
    if (!s || s->shockwaveEveryHits <= 0) return std::nullopt;
    return CombatUniqueRules::EveryNthControl{s->shockwaveEveryHits, s->shockwaveStunSeconds};
  };
  u.staticChainTargets = [](const HeadlessActor& a) { return double(U::hitValuesForActor(a).staticChainTargets); };
  u.staticDamagePercent = [](const HeadlessActor& a) { return U::hitValuesForActor(a).staticDamagePercent; };
  u.staticRechargeSeconds = [](const HeadlessActor& a) { return U::staticRechargeSecondsForActor(a); };
  // The Static charge's recharge shows on the attacker's passive bar; it
  // lasts seconds, so a logout does not keep it.
  u.notePassiveCooldown = [](HeadlessDungeonState& w, const HeadlessActor& a, std::string_view family, double seconds) {
    if (HeadlessActor* record = w.actorState(a.id)) w.notePassiveCooldown(*record, std::string(family), false, seconds);
  };
  u.groundSlamBonusDamagePercent = [](const HeadlessActor& a) { return U::worn(a).strongest(BchF::groundSlamDamage); };
  u.groundSlamBonusElement = [](const HeadlessActor& a) -> std::string {
    const WornAbilities w = U::worn(a);
    const auto* s = w.strongestAbility(BchF::groundSlamDamage);
    return s ? s->groundSlamBonusElement : std::string("physical");
  };
  u.scaleOutgoingForShards = [](const HeadlessActor& a, std::string_view kind, bool spellOrRune, int64_t d) {
    const WeaponShardBonuses b =
        spellOrRune ? ShardEffects::allWeaponShardBonuses(a) : ShardEffects::weaponBonusesForActor(a, kind);
    return ShardEffects::scaleOutgoingForFireShards(b, d);
  };
  u.shardProcOnAutoAttack = [](HeadlessDungeonState& world, std::string_view kind, const std::string& attackerId,
                               Rng& rng, const std::optional<std::string>& victimActorId,
                               std::optional<int64_t> victimEntityId) {
    const ShardAutoAttackProcResult r =
        ShardCombatProcs::tryApplyOnAutoAttack(kind, attackerId, rng, victimActorId, victimEntityId, world);
    return CombatUniqueRules::ShardProc{r.procKind, r.durationSeconds, r.slowSeconds, r.slowFactor};
  };
}

}  // namespace vorthune
