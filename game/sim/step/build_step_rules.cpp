/*
 * Answers what the world step and the world model ask about a character's build, mostly by casting
 * an intent to its own type and handing it to the authority that holds the rule. Forge requests
 * enter at StepForgeRulesFromForge, and those it does not know fall through to
 * StepForgeRulesFromBuild. BuildWorldNeighbours remembers the world it was last given, because its
 * combat state event needs one that the caller does not pass. BuildRuleHooks::install puts the
 * numbers of worn uniques and a strike listener into a set of rule ports.
 */
#include "sim/step/build_step_rules.h"

#include "sim/character_build/build_authorities.h"
#include "sim/character_build/build_rule_hooks.h"
#include "sim/character_build/combat_sheet_authority.h"
#include "sim/character_build/elemental_shards.h"
#include "sim/character_build/enhance_authority.h"
#include "sim/character_build/gear_defense.h"
#include "sim/character_build/holy_forge_authority.h"
#include "sim/character_build/outfit_wardrobe.h"
#include "sim/character_build/temper_desk.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/shops/salvage_authority.h"
#include "sim/progression/experience_rules.h"
#include "sim/progression/hunter_class.h"
#include "sim/protocol/event_combat.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/headless_rule_ports.h"

namespace vorthune {

SimEvents StepBuildRulesFromBuild::apply(const SimIntent& intent, HeadlessDungeonState& world) {
  // The kind vouches for the concrete type: a static_cast below is valid only while its label and
  // its intent class belong together. A new kind needs both changed at once.
  switch (intent.kind()) {
    case SimIntentKind::allocateSkillPoint:
      return SkillTreeAuthority::allocate(static_cast<const AllocateSkillPointIntent&>(intent), world);
    case SimIntentKind::resetSkillTree:
      return SkillTreeAuthority::reset(static_cast<const ResetSkillTreeIntent&>(intent), world);
    case SimIntentKind::useUnlearningTome:
      return SkillTreeAuthority::useTome(static_cast<const UseUnlearningTomeIntent&>(intent), world);
    case SimIntentKind::reincarnate:
      return ReincarnationAuthority::reincarnate(static_cast<const ReincarnateIntent&>(intent), world);
    case SimIntentKind::setAppearance:
      return OutfitAchievementAuthority::applySetAppearance(world, static_cast<const SetAppearanceIntent&>(intent));
    default: return {};
  }
}

std::map<std::string, int64_t> StepBuildRulesFromBuild::splitKillExperience(
    int64_t baseExperience, const std::vector<std::pair<std::string, int64_t>>& damage, const std::string& killerId) {
  return EconomyAuthority::splitKillExperience(baseExperience, damage, killerId);
}

SimEvents StepBuildRulesFromBuild::applyGrantExperience(const GrantExperienceIntent& intent,
                                                        HeadlessDungeonState& world) {
  // An actor the world does not know gets no grant and no event.
  if (!world.actorState(intent.actorId)) return {};
  const auto gained = grantedExperienceIn(world, intent.actorId, intent.baseExperience);
  // No granted amount means no event. Otherwise the event carries both numbers, the base as
  // requested and the gain worked out for this actor.
  if (!gained) return {};
  ExperienceGrantedEvent e;
  e.actorId = intent.actorId;
  e.baseExperience = intent.baseExperience;
  e.gainedExperience = *gained;
  return {makeEvent(std::move(e))};
}

SimEvents StepBuildRulesFromBuild::skillTreeSyncEvent(HeadlessDungeonState&, const HeadlessActor& actor) {
  return {SkillTreeAuthority::syncEvent(actor)};
}

void StepBuildRulesFromBuild::noteMonsterKill(HeadlessDungeonState& world, const std::string& actorId,
                                              int64_t spriteId) {
  OutfitAchievementAuthority::noteMonsterKill(world, actorId, spriteId);
}

void StepBuildRulesFromBuild::observeEvents(HeadlessDungeonState& world, const SimEvents& events) {
  OutfitAchievementAuthority::observeEvents(world, events);
}

SimEvents StepBuildRulesFromBuild::takeEarnedOutfits(HeadlessDungeonState& world) {
  return OutfitAchievementAuthority::takeEvents(world);
}

SimEvents StepForgeRulesFromBuild::apply(const SimIntent& intent, HeadlessDungeonState& world) {
  // Salvage draws from the same world source as enhancement.
  if (intent.kind() == SimIntentKind::salvageItem)
    return SalvageAuthority::applySalvageItem(static_cast<const SalvageItemIntent&>(intent), world, world.random);
  // Salvage has already returned, so what remains is an enhancement or a kind that this family
  // leaves unanswered.
  if (intent.kind() != SimIntentKind::enhanceItem) return {};
  return EnhanceAuthority::applyEnhanceItem(static_cast<const EnhanceItemIntent&>(intent), world, world.random);
}

std::optional<CombatSkill> BuildWorldNeighbours::heldWeaponSkill(const HeadlessActor& actor) const {
  return CombatSheetAuthority::heldWeaponSkill(actor);
}

void BuildWorldNeighbours::rebuildCombatSheet(HeadlessDungeonState& world, HeadlessActor& actor) {
  // The pointer is kept after the call and not owned: the world must outlive any later
  // combatStateEventFor, which reads it.
  _world = &world;
  CombatSheetAuthority::applyToActor(actor, world);
}

std::optional<SimEvents> BuildWorldNeighbours::adminResetSkills(HeadlessDungeonState& world, HeadlessActor& actor,
                                                                const std::string& requestId) {
  // Remembered here as well, so a combat state event built after the reset refers to the world in
  // which it took place.
  _world = &world;
  return SkillTreeAuthority::adminReset(actor, world, requestId);
}

std::optional<SimEvents> BuildWorldNeighbours::adminSetRebirths(HeadlessDungeonState& world, HeadlessActor& actor,
                                                                int64_t rebirths) {
  _world = &world;
  // The authority takes the requested count as a JSON value by pointer; this local keeps it alive
  // for the length of the call.
  const boost::json::value requested(rebirths);
  return ReincarnationAuthority::adminSetRebirths(world, actor, &requested);
}

SimEventPtr BuildWorldNeighbours::combatStateEventFor(const HeadlessActor& actor) const {
  // _world is null until a rebuild or an admin call has set it, and is passed on as it stands.
  return makeEvent(CombatSheetAuthority::combatStateEventFor(actor, _world));
}

double BuildWorldNeighbours::earthShardHealingReceivedPercent(const HeadlessActor& actor) const {
  return ShardEffects::earthHealingReceivedPercent(actor);
}

double BuildWorldNeighbours::uniqueHealingReceivedPercent(const HeadlessActor& actor) const {
  return UniqueItemRules::healingReceivedPercentForActor(actor);
}

double BuildWorldNeighbours::uniqueMovementSpeedPercent(const HeadlessActor& actor) const {
  // Comes from the per-actor cache, which is mutable so that this const answer can fill it;
  // forgetActor drops an actor's entry.
  return _worn.movementSpeedPercent(actor);
}

int64_t BuildWorldNeighbours::levelCapFor(int64_t rebirths) const { return LevelCapRules::capFor(rebirths); }

void BuildWorldNeighbours::refillVitalsToClassCap(HeadlessActor& actor) const {
  GearVitals::refillActorVitalsToClassCap(actor);
}

void BuildWorldNeighbours::raiseMaxHpToClassCap(HeadlessActor& actor) const {
  GearVitals::raiseActorMaxHpToClassCap(actor);
}

// --- Unique-item hooks -------------------------------------------------------

std::vector<SimEventPtr> BuildRuleHooks::soulbindOnPlayerKill(HeadlessActor* killer) {
  // A missing killer is allowed, since the caller passes on a fresh lookup. One who died in the
  // same exchange gets no reset.
  if (!killer || killer->hp <= 0 || !UniqueItemRules::hasSoulbind(*killer)) return {};
  // The cooldowns are cleared on the actor first, so the event reports a reset that has already
  // happened.
  killer->spellCooldowns.clear();
  killer->offensiveCooldownRemaining = 0;
  SpellCooldownsResetEvent e;
  e.actorId = killer->id;
  return {makeEvent(std::move(e))};
}

// Fills the ports with answers read from the gear an actor wears at the moment of the question.
// Run it once for a set of ports and after other strike listeners are in place: a second run would
// wrap the first listener and count a strike twice, and a listener assigned later would replace
// this one.
void BuildRuleHooks::install(HeadlessRulePorts& r) {
  using U = UniqueItemRules;
  r.sharedFateRedirectPercent = [](const HeadlessActor& a) {
    const auto* s = U::worn(a).strongestAbility(PassiveFamily::sharedFate);
    return s ? s->sharedFateRedirectPercent : 0.0;
  };
  r.sharedFateTakenPercent = [](const HeadlessActor& a) {
    const auto* s = U::worn(a).strongestAbility(PassiveFamily::sharedFate);
    // A missing or zero value falls back to 50, so an ability that states 30 answers 30 and one
    // that states 0 answers 50. The answer alone does not show whether the ability is worn; the
    // redirect percent above is 0 without it.
    return s && s->sharedFateTakenPercent > 0 ? s->sharedFateTakenPercent : 50.0;
  };
  r.damageToManaBonusPercent = [](const HeadlessActor& a) {
    const WornAbilities w = U::worn(a);
    // The sigil shield counts for necromancers alone, mana guard for any class. With 10 from the
    // first and 5 from the second, a necromancer gets 15 and anyone else 5. An actor without a
    // class id is not a necromancer.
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
  r.rebirthImmunitySeconds = [](const HeadlessActor& a) {
    const auto* s = U::worn(a).strongestAbility(PassiveFamily::rebirth);
    // Falls back to 2 seconds when the ability is missing or gives no time of its own, unlike the
    // cooldown and the heal, which fall back to 0.
    return s && s->rebirthImmunitySeconds > 0 ? s->rebirthImmunitySeconds : 2.0;
  };
  // The uniques' vitals; a world's forged rites replace them with their own.
  static WornVitals uniquesOnly;
  // The static object lives until the program ends, so the pointer stays valid; all ports
  // installed here share it.
  r.vitals = &uniquesOnly;
  r.hpRegenSpeedPercent = [](const HeadlessActor& a) { return U::hpRegenSpeedPercentForActor(a); };
  r.manaRegenSpeedPercent = [](const HeadlessActor& a) { return U::manaRegenSpeedPercentForActor(a); };
  r.necklaceRegenPercent = [](const HeadlessActor& a) { return NecklaceRegen::percentForActor(a); };
  // Player strikes feed the swift kill counter after whatever else (the
  // reputation rules) listens to them.
  r.notePlayerStrike = [before = std::move(r.notePlayerStrike)](HeadlessDungeonState& w, HeadlessActor& source,
                                                                 bool died, const std::string& victimId) {
    HeadlessRulePorts::Events out;
    // The id is copied because the earlier listener may change the world; after it, the killer is
    // found again by id and not through the reference.
    const std::string attackerId = source.id;
    if (before) out = before(w, source, died, victimId);
    OutfitAchievementAuthority::notePlayerStrike(w, attackerId, died, victimId);
    // A death by one's own hand resets no cooldowns.
    if (died && attackerId != victimId) {
      for (SimEventPtr& e : soulbindOnPlayerKill(w.actorState(attackerId))) out.push_back(std::move(e));
    }
    return out;
  };
  r.creditOutfitStat = [](HeadlessDungeonState& w, const std::string& actorId, OutfitStat stat, int64_t amount) {
    OutfitAchievementAuthority::credit(w, actorId, stat, amount);
  };
}

SimEvents StepForgeRulesFromForge::apply(const SimIntent& intent, HeadlessDungeonState& world) {
  // Kinds named here are settled here, even when the answer is empty; the rest go to the build's
  // forge rules.
  switch (intent.kind()) {
    case SimIntentKind::forgeLearnRecipe:
      return _authority.learn(static_cast<const ForgeLearnRecipeIntent&>(intent), world);
    case SimIntentKind::holyForgeCook: return _authority.cook(static_cast<const HolyForgeCookIntent&>(intent), world);
    // No panel sends a direct forging, and it would skip the crucible's roll,
    // stat roll and template draw: a client's request is dropped.
    case SimIntentKind::forgeCraft: return {};
    case SimIntentKind::forgeInfuse:
      return ForgeCraftingAuthority::infuse(static_cast<const ForgeInfuseIntent&>(intent), world);
    case SimIntentKind::applyShard:
      return ShardForgeAuthority::applyShard(static_cast<const ApplyShardIntent&>(intent), world);
    case SimIntentKind::temper: return TemperAuthority::apply(static_cast<const TemperIntent&>(intent), world);
    case SimIntentKind::temperUp:
      // The rise draws from the forge's own random source, while enhancement and salvage draw from
      // the world's.
      return TemperAuthority::applyRise(static_cast<const TemperUpIntent&>(intent), world, _authority.random());
    case SimIntentKind::holyForgeLifeRings: {
      ForgeRandom random = _authority.random();
      return HolyForgeRecipeAuthority::applyLifeRings(static_cast<const HolyForgeLifeRingIntent&>(intent), world,
                                                      random);
    }
    case SimIntentKind::riteUnbind:
      return RiteUnbindAuthority::apply(static_cast<const RiteUnbindIntent&>(intent), world);
    // Enhancement and salvage arrive this way. A kind that the build does not know either ends
    // with no events.
    default: return _build.apply(intent, world);
  }
}

SimEvents StepForgeRulesFromForge::tickForgings(HeadlessDungeonState& world, double dt) {
  // The rites' cooldowns, cuts, wards and stacks wear off with the step.
  _rites.tick(world, dt);
  // The forgings advance by the same dt as the rites, and their events are the ones passed on.
  return _authority.tickForgings(world, dt);
}

}  // namespace vorthune
