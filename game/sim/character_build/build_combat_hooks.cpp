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
  installRiteHooks(u);
}

// The forge rites reach the attack rules through the forge port alone; a
// world without rites leaves the damage as it was.
void BuildRuleHooks::installRiteHooks(CombatUniqueRules& u) {
  u.applyDuelistsOath = [](HeadlessDungeonState& w, const HeadlessActor& a, int64_t d, const std::string& target) {
    ForgeRites* rites = BuildForgePort::current().rites;
    return rites ? rites->applyDuelistsOath(w, a, d, target) : d;
  };
  u.releaseVengeance = [](HeadlessDungeonState& w, const HeadlessActor& a) -> int64_t {
    ForgeRites* rites = BuildForgePort::current().rites;
    return rites ? std::max<int64_t>(rites->releaseVengeance(w, a), 0) : 0;
  };
  u.applyScalingRites = [](const HeadlessActor& a, bool basicHit, int64_t d, bool spellHit, double areaScale,
                           bool vsPlayer) {
    ForgeRites* rites = BuildForgePort::current().rites;
    return rites ? rites->applyOutgoing(a, basicHit, d, spellHit, areaScale, vsPlayer) : d;
  };
  u.burnMana = [](HeadlessDungeonState& w, const HeadlessActor& a, int64_t d, HeadlessActor& victim) -> int64_t {
    ForgeRites* rites = BuildForgePort::current().rites;
    return rites ? std::max<int64_t>(rites->burnMana(w, a, d, victim), 0) : 0;
  };
  // A mirror never makes a hit larger than it was: both parts are clamped
  // to the damage and the reflected part is what the victim did not take.
  u.spellMirrorSplit = [](HeadlessDungeonState& w, int64_t d, HeadlessActor& victim) {
    ForgeRites* rites = BuildForgePort::current().rites;
    if (!rites) return CombatUniqueRules::MirrorSplit{d, 0};
    const auto [taken, reflected] = rites->spellMirrorSplit(w, d, victim);
    const int64_t t = std::clamp<int64_t>(taken, 0, std::max<int64_t>(d, 0));
    return CombatUniqueRules::MirrorSplit{t, std::clamp<int64_t>(reflected, 0, std::max<int64_t>(d - t, 0))};
  };
  u.reflectSpell = [](HeadlessDungeonState& w, int64_t amount, const std::string& attackerId, std::string_view element,
                      const std::string& victimId) -> std::vector<SimEventPtr> {
    ForgeRites* rites = BuildForgePort::current().rites;
    return rites ? rites->reflectSpell(w, amount, attackerId, element, victimId) : std::vector<SimEventPtr>{};
  };
  u.applyWither = [](HeadlessDungeonState& w, const HeadlessActor& a, const std::string& victimId) {
    if (ForgeRites* rites = BuildForgePort::current().rites) rites->applyWither(w, a, victimId);
  };
  u.applyDrought = [](HeadlessDungeonState& w, const HeadlessActor& a, const std::string& victimId) {
    if (ForgeRites* rites = BuildForgePort::current().rites) rites->applyDrought(w, a, victimId);
  };
  u.applyDroughtToMonster = [](HeadlessDungeonState& w, const HeadlessActor& a, int64_t entityId) {
    if (ForgeRites* rites = BuildForgePort::current().rites) rites->applyDroughtToMonster(w, a, entityId);
  };
}

void BuildRuleHooks::installRiteHooks(HeadlessRulePorts& r) {
  r.blocksHit = [](HeadlessActor& v) {
    ForgeRites* rites = BuildForgePort::current().rites;
    return rites && rites->blocksHit(v);
  };
  r.absorbWithWard = [](HeadlessActor& v, int64_t d) {
    ForgeRites* rites = BuildForgePort::current().rites;
    return rites ? std::clamp<int64_t>(rites->absorbWithWard(v, d), 0, std::max<int64_t>(d, 0)) : d;
  };
  r.raiseBulwark = [](HeadlessDungeonState& w, HeadlessActor& v) {
    if (ForgeRites* rites = BuildForgePort::current().rites) rites->raiseBulwark(w, v);
  };
  r.manaRebound = [](HeadlessDungeonState& w, HeadlessActor& v) {
    if (ForgeRites* rites = BuildForgePort::current().rites) rites->manaRebound(w, v);
  };
  r.storeVengeance = [](HeadlessDungeonState& w, HeadlessActor& v, int64_t total) {
    if (ForgeRites* rites = BuildForgePort::current().rites) rites->storeVengeance(w, v, total);
  };
  r.temperOnHitTaken = [](HeadlessDungeonState& w, HeadlessActor& v) {
    if (ForgeRites* rites = BuildForgePort::current().rites) rites->temperOnHitTaken(w, v);
  };
}

}  // namespace vorthune
