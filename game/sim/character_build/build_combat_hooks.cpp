// The unique, shard and pet numbers the attack rules ask per hit, read from
// the abilities the attacker wears (the class tables, rites and ring
// attributes) and the shards of his weapons.
#include "sim/character_build/build_rule_hooks.h"
#include "sim/character_build/elemental_shards.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/combat/combat_state.h"
#include "sim/items/pets.h"
#include "sim/world/headless_actor.h"
#include "sim/world/headless_dungeon_state.h"

#include <algorithm>

namespace vorthune {

namespace {

using U = UniqueItemRules;
using F = PassiveFamily;

// The same answers in every world: nothing here depends on the world but
// the passive bar a static charge's recharge shows on.
class WornUniques final : public CombatUniqueRules {
 public:
  // The scalar answers in this class are one number per question. Where an answer needs several
  // values, or a value that may be missing, it reads one strongest ability and returns them
  // together, so numbers from two different items never mix.
  double attackSpeedPercent(const HeadlessActor& a) const override { return U::attackSpeedPercentForActor(a); }
  double executeDamagePercent(const HeadlessActor& a) const override { return U::worn(a).strongest(F::execute); }
  // Asks for the whole ability, not just the family's strength, because the detonation percent is
  // a field of its own beside it. Without the ability the answer is 0.
  double voidMarkDetonationPercent(const HeadlessActor& a) const override {
    const auto* s = U::worn(a).strongestAbility(F::voidMark);
    return s ? s->voidMarkDetonationPercent : 0.0;
  }
  double voidMarkMarks(const HeadlessActor& a) const override { return double(U::voidMarkMarksForActor(a)); }
  double cleaveDamagePercent(const HeadlessActor& a) const override { return U::cleaveDamagePercentForActor(a); }
  // Reads the same overcharge ability as wandShotDamagePercent, so the chain count and the shot
  // damage describe one item. A change in how one picks its ability has to be made in the other
  // too.
  double wandChainTargets(const HeadlessActor& a) const override {
    const auto* s = U::worn(a).strongestAbility(F::overcharge);
    return s ? double(s->wandChainTargets) : 0.0;
  }
  // The pair holds the damage percent first and the target count second. An empty answer means no
  // ricochet is worn, which a caller can tell apart from a ricochet of 0 percent.
  std::optional<std::pair<double, int64_t>> ricochet(const HeadlessActor& a) const override {
    const auto* s = U::worn(a).strongestAbility(F::ricochet);
    if (!s) return std::nullopt;
    return std::make_pair(s->ricochetDamagePercent, s->ricochetTargets);
  }
  std::optional<Thunderclap> thunderclap(const HeadlessActor& a) const override {
    const WornAbilities w = U::worn(a);
    const auto* s = w.strongestAbility(F::thunderclap);
    // A period of 0 or less counts as not worn, so a Thunderclap handed out has everyHits of at
    // least 1 and a caller may divide by it. Frostbite and shockwave keep the same rule.
    if (!s || s->thunderclapEveryHits <= 0) return std::nullopt;
    return Thunderclap{s->thunderclapDamagePercent, s->thunderclapEveryHits, s->thunderclapTargets};
  }
  std::optional<EveryNthControl> frostbite(const HeadlessActor& a) const override {
    const WornAbilities w = U::worn(a);
    const auto* s = w.strongestAbility(F::frostbite);
    if (!s || s->frostbiteEveryHits <= 0) return std::nullopt;
    return EveryNthControl{s->frostbiteEveryHits, s->frostbiteFreezeSeconds};
  }
  std::optional<EveryNthControl> shockwave(const HeadlessActor& a) const override {
    const WornAbilities w = U::worn(a);
    const auto* s = w.strongestAbility(F::shockwave);
    if (!s || s->shockwaveEveryHits <= 0) return std::nullopt;
    return EveryNthControl{s->shockwaveEveryHits, s->shockwaveStunSeconds};
  }
  // Here 0 is the answer for no kindle, so a caller has to test for it before dividing a hit count
  // by this number. The burn percent comes from the same strongest kindle.
  double kindleEveryHits(const HeadlessActor& a) const override {
    const WornAbilities w = U::worn(a);
    const auto* s = w.strongestAbility(F::kindle);
    return s ? double(s->kindleEveryHits) : 0.0;
  }
  double kindleBurnPercent(const HeadlessActor& a) const override {
    const WornAbilities w = U::worn(a);
    const auto* s = w.strongestAbility(F::kindle);
    return s ? s->kindleBurnPercent : 0.0;
  }
  double momentumDamagePercentPerStack(const HeadlessActor& a) const override {
    return U::worn(a).strongest(F::momentum);
  }
  double deadeyeDamagePercent(const HeadlessActor& a) const override { return U::worn(a).strongest(F::deadeye); }
  double wandShotDamagePercent(const HeadlessActor& a) const override {
    const WornAbilities w = U::worn(a);
    const auto* s = w.strongestAbility(F::overcharge);
    return s ? s->wandShotDamagePercent : 0.0;
  }
  double staticChainTargets(const HeadlessActor& a) const override {
    return double(U::hitValuesForActor(a).staticChainTargets);
  }
  double staticDamagePercent(const HeadlessActor& a) const override {
    return U::hitValuesForActor(a).staticDamagePercent;
  }
  double staticRechargeSeconds(const HeadlessActor& a) const override { return U::staticRechargeSecondsForActor(a); }
  double groundSlamBonusDamagePercent(const HeadlessActor& a) const override {
    return U::worn(a).strongest(F::groundSlamDamage);
  }
  // The element is a name, not an enum value. With no ground slam ability worn it falls back to
  // "physical", so the caller gets a usable name even when there is no bonus to apply.
  std::string groundSlamBonusElement(const HeadlessActor& a) const override {
    const WornAbilities w = U::worn(a);
    const auto* s = w.strongestAbility(F::groundSlamDamage);
    return s ? s->groundSlamBonusElement : std::string("physical");
  }
  // Chance and damage are asked in two calls but read the same strongest echo, so the pair agrees
  // as long as the equipment does not change between them.
  double echoChancePercent(const HeadlessActor& a) const override {
    const auto* s = U::worn(a).strongestAbility(F::echo);
    return s ? s->echoChancePercent : 0.0;
  }
  double echoDamagePercent(const HeadlessActor& a) const override {
    const auto* s = U::worn(a).strongestAbility(F::echo);
    return s ? s->echoDamagePercent : 0.0;
  }
  double killHealPercent(const HeadlessActor& a) const override { return U::worn(a).strongest(F::killHeal); }
  double summonKillHealPercent(const HeadlessActor& a) const override {
    return U::worn(a).strongest(F::summonKillHeal);
  }
  double thornsPercent(const HeadlessActor& a) const override { return U::worn(a).inForce(F::thorns); }
  // The shard part adds both hands whichever weapon struck. A blood shard of the lowest tier in
  // slot 1 and one of the highest in slot 3 give 1.0 + 2.3 = 3.3 points on top of the passive.
  // Mana leech works the same way with death shards.
  double lifeStealPercent(const HeadlessActor& a) const override {
    return U::worn(a).inForce(F::lifeSteal) + ShardEffects::allWeaponShardBonuses(a).lifeStealPercent;
  }
  double manaLeechPercent(const HeadlessActor& a) const override {
    return U::worn(a).inForce(F::manaDrain) + ShardEffects::allWeaponShardBonuses(a).manaLeechPercent;
  }
  // The Static charge's recharge shows on the attacker's passive bar; it
  // lasts seconds, so a logout does not keep it.
  void notePassiveCooldown(HeadlessDungeonState& w, const HeadlessActor& a, std::string_view family,
                           double seconds) const override {
    // The attacker arrives const, so the note is written on the world's own record, looked up by
    // id. If the world does not know the id, nothing is noted.
    if (HeadlessActor* record = w.actorState(a.id)) w.notePassiveCooldown(*record, std::string(family), false, seconds);
  }
  int64_t scaleDamageDealt(const HeadlessActor& a, int64_t d) const override {
    return U::scaleDamageDealtForActor(d, a);
  }
  double spellDamagePercent(const HeadlessActor& a) const override { return U::worn(a).inForce(F::spellDamage); }
  double damageBleedPercent(const HeadlessActor& a) const override { return U::worn(a).inForce(F::bleed); }
  int64_t scaleOutgoingForShards(const HeadlessActor& a, std::string_view kind, bool spellOrRune,
                                 int64_t d) const override {
    // A spell or rune belongs to neither hand and takes the shards of both, while a weapon attack
    // takes only the hand its kind names. With weapons in both hands and a 10 percent fire shard
    // in slot 3 alone, a "melee_left" hit of 200 stays 200 and a spell of 200 becomes 220.
    const WeaponShardBonuses b =
        spellOrRune ? ShardEffects::allWeaponShardBonuses(a) : ShardEffects::weaponBonusesForActor(a, kind);
    return ShardEffects::scaleOutgoingForFireShards(b, d);
  }
  // Draws come from the caller's generator, so a proc roll moves that sequence on. A victim entity
  // id takes precedence over a victim actor id, and an attack without a proc returns the default
  // result.
  ShardProc shardProcOnAutoAttack(HeadlessDungeonState& world, std::string_view kind, const std::string& attackerId,
                                  Rng& rng, const std::optional<std::string>& victimActorId,
                                  std::optional<int64_t> victimEntityId) const override {
    const ShardAutoAttackProcResult r =
        ShardCombatProcs::tryApplyOnAutoAttack(kind, attackerId, rng, victimActorId, victimEntityId, world);
    return ShardProc{r.procKind, r.durationSeconds, r.slowSeconds, r.slowFactor};
  }
  // Every family the answers above read comes from a worn ability; beside
  // them only the pet's damage, the weapons' shards and the forge's rites
  // (the wings' damage and the outgoing rites) scale a spell hit.
  bool spellHitHooksInert(const HeadlessActor& a) const override {
    // Errs towards false: a forge in force or one worn ability of any family is enough, even if it
    // has no bearing on spells. A new source of spell scaling must be tested here as well, or a
    // caller relying on true would leave it out.
    if (BuildForgePort::current().rites || !U::worn(a).list().empty()) return false;
    if (items::PetCatalog::bonusForActor(a.equipment, items::PetStat::damage) != 0) return false;
    const WeaponShardBonuses shards = ShardEffects::allWeaponShardBonuses(a);
    // Only the three shard numbers that bear on a spell hit are tested. Stun and slow belong to
    // auto attacks and healing received is no part of the damage, so a weapon with only ice shards
    // still counts as inert.
    return shards.damagePercent == 0 && shards.lifeStealPercent == 0 && shards.manaLeechPercent == 0;
  }
};

}  // namespace

// The object has no fields, so one instance serves all worlds. It is built on the first call, once
// even if several threads arrive together, and the reference stays valid until the program shuts
// down.
const CombatUniqueRules& BuildRuleHooks::wornUniques() {
  static const WornUniques uniques;
  return uniques;
}

}  // namespace vorthune
