// Light Healing, Friend Healing, Breath of the Forest and Revive. Each also
// frees its target from crowd control; with ports other than the world only
// the events are built.
#include <algorithm>
#include <cmath>

#include "core/numbers.h"
#include "core/spell_ids.h"
#include "imports/spell_balance.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/combat/heal_math.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/skill_loadout.h"
#include "sim/spells/spell_effects.h"
#include "core/tile_geometry.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/world_neighbours.h"

namespace vorthune::spell_effects {

namespace spell_heal_detail {

using namespace spell_ids;

// The worn unique items' healing done, then the tree's healing effectiveness.
int64_t spellHealing(int64_t amount, const HeadlessActor& caster) {
  // The item scaling comes first and its whole-number result is the base for the tree's
  // percentage. If 101 remains after the items and the tree gives 15 percent, 101 * 1.15 = 116.15
  // is rounded to 116. An amount of zero or less skips the percentage.
  amount = UniqueItemRules::scaleHealingDoneForActor(amount, &caster);
  const double h = caster.skills()->healingEffectivenessPercent();
  return amount > 0 && h > 0 ? roundHalfAway(double(amount) * (1 + h / 100)) : amount;
}

// Without a world, or for an actor the world does not hold, this does nothing, so the heals call
// it before they test for either.
void clearCrowdControl(CombatAuthorityPortsBase& ports, const std::string& actorId) {
  HeadlessDungeonState* w = ports.worldState();
  HeadlessActor* a = w ? w->actorState(actorId) : nullptr;
  if (a) a->clearCrowdControl();
}

// The monsters' effects over time on the actor end, and its slow.
void cleanseMonsterDebuffs(HeadlessDungeonState& w, HeadlessActor& a) {
  w.monsterDots.forgetActor(a.id);
  // Timer and factor are reset as a pair, so no old factor stays behind a timer that has run out.
  a.slowRemaining = 0;
  a.slowFactor = 1.0;
}

// Must run after the heal: it reads the target again so that the event carries the new hp. The
// snapshot taken before the heal stands in if the target can no longer be read. A missing hp is
// reported as 0 and a missing maximum as 1.
SimEventPtr healedEvent(const std::string& targetId, CombatAuthorityPortsBase& ports, const HeadlessActor& caster,
                        int64_t spellId, const std::optional<ActorSnapshot>& before) {
  ActorHealedEvent e;
  e.actorId = targetId;
  const auto view = ports.actor(targetId);
  const auto& seen = view ? view : before;
  e.hp = seen && seen->hp ? *seen->hp : 0;
  e.maxHp = seen && seen->maxHp ? *seen->maxHp : 1;
  e.clearCrowdControl = true;
  e.sourceActorId = caster.id;
  e.spellId = spellId;
  return makeEvent(std::move(e));
}

// The shield length is filled in either way; whether healing above the maximum becomes a shield
// depends on the caster's tree, not the target's.
HeadlessDungeonState::HealOptions healOptions(const HeadlessActor& caster) {
  HeadlessDungeonState::HealOptions o;
  o.overhealShieldSeconds = 5.0;
  o.overhealToShield = caster.skills()->overhealShield();
  o.sourceActorId = caster.id;
  return o;
}

}  // namespace spell_heal_detail

// The spell's own row replaces the global base and the per-level value one by one, so a row may
// set just one of them. Both are cut to whole numbers before the level is multiplied in: 2.9 per
// level at level 10 adds 20, not 29.
int64_t lightHealAmount(int64_t level, int64_t spellId) {
  const auto& g = SpellBalanceData::global();
  double base = double(g.healBase), perLevel = double(g.healPerLevel);
  if (auto p = SpellBalanceData::resolvedPowerFor(spellId)) {
    base = (*p)[SpellPowerProfile::healBase].value_or(base);
    perLevel = (*p)[SpellPowerProfile::healPerLevel].value_or(perLevel);
  }
  return truncateToInt(base) + level * truncateToInt(perLevel);
}

// The base is the Light Healing amount, so a change to that spell's row changes Friend Healing
// too. With neither a combat sheet nor a default one, earth counts as 0. The multiplier stays
// empty without a row and is handed on that way.
int64_t friendHealAmount(CombatAuthorityPortsBase& ports, const std::string& casterId, int64_t level) {
  std::optional<double> multiplier;
  if (auto p = SpellBalanceData::resolvedPowerFor(spell_ids::kFriendHealing)) {
    multiplier = (*p)[SpellPowerProfile::healMultiplier];
  }
  auto sheet = ports.combatSheet(casterId);
  if (!sheet) sheet = ports.defaultCombatSheet(casterId);
  const double earth = sheet ? double(sheet->proficiencyFor(DamageElement::earth)) : 0.0;
  return heal_math::friendHealingPower(earth, multiplier, lightHealAmount(level, spell_ids::kLightHealing));
}

SimEvents healSelf(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports, HeadlessActor& caster) {
  using namespace spell_heal_detail;
  const int64_t level = CharacterProgress::levelFromExperience(caster.experience);
  const int64_t amount = spellHealing(lightHealAmount(level, intent.spellId), caster);
  clearCrowdControl(ports, caster.id);
  if (HeadlessDungeonState* w = ports.worldState()) w->healActor(caster.id, amount, healOptions(caster));
  ActorHealedEvent e;
  e.actorId = caster.id;
  // Read after the heal, so the event shows the new hp. If the ports have no view of the caster,
  // its own fields are used.
  const auto view = ports.actor(caster.id);
  e.hp = view && view->hp ? *view->hp : caster.hp;
  e.maxHp = view && view->maxHp ? *view->maxHp : caster.maxHp;
  e.clearCrowdControl = true;
  e.sourceActorId = caster.id;
  e.spellId = intent.spellId;
  SimEvents out;
  out.push_back(makeEvent(std::move(e)));
  return out;
}

SimEvents healTarget(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports, HeadlessActor& caster) {
  using namespace spell_heal_detail;
  // A missing and an empty target both mean the caster heals itself.
  const std::string targetId =
      intent.targetActorId && !intent.targetActorId->empty() ? *intent.targetActorId : caster.id;
  // This snapshot is both the test that the target exists and the fallback for the event. An
  // unknown target ends the cast here with nothing changed.
  const auto before = ports.actor(targetId);
  if (!before) return {};
  const int64_t level = CharacterProgress::levelFromExperience(caster.experience);
  int64_t amount = friendHealAmount(ports, caster.id, level);
  const double bonus = caster.skills()->friendHealingPercent();
  // The friend bonus is rounded before the items and the tree scale the result. With 200, a bonus
  // of 10 percent, items that change nothing and 5 percent from the tree, the steps are 200, 220
  // and 231.
  if (bonus > 0 && amount > 0) amount = roundHalfAway(double(amount) * (1 + bonus / 100));
  amount = spellHealing(amount, caster);
  clearCrowdControl(ports, targetId);
  if (HeadlessDungeonState* w = ports.worldState()) {
    if (HeadlessActor* t = w->actorState(targetId)) cleanseMonsterDebuffs(*w, *t);
    w->healActor(targetId, amount, healOptions(caster));
  }
  SimEvents out;
  out.push_back(healedEvent(targetId, ports, caster, intent.spellId, before));
  return out;
}

// No hp is restored here. The cast frees the target and starts the buff on it, and the event
// reports the hp as it stands.
SimEvents breathOfForest(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports, HeadlessActor& caster) {
  using namespace spell_heal_detail;
  const std::string targetId = intent.targetActorId ? *intent.targetActorId : caster.id;
  const auto before = ports.actor(targetId);
  if (!before) return {};
  // The caster itself needs no range test. A target out of reach returns before anything on it is
  // touched.
  if (targetId != caster.id && !SpellAuthority::inSpellRange(ports, caster.id, *before, intent.spellId)) return {};
  HeadlessDungeonState* w = ports.worldState();
  if (HeadlessActor* t = w ? w->actorState(targetId) : nullptr) {
    t->clearCrowdControl();
    cleanseMonsterDebuffs(*w, *t);
    const SpellBalanceEntry* e = SpellBalanceData::entryFor(kBreathOfForest);
    // The time is set, not added: a new cast over a running one starts the full length again.
    // Without a balance row it lasts 10 seconds.
    t->breathOfForestRemaining = e ? e->buffDurationSeconds : 10.0;
    t->breathOfForestCasterId = caster.id;
    // Zeroed so that time gathered under an earlier cast does not count towards this one's first
    // tick.
    t->breathOfForestTickAccumulator = 0;
    // Taken from the caster's tree at the cast and stored on the target.
    t->breathOfForestWard = caster.skills()->breathOfForestWard();
  }
  SimEvents out;
  out.push_back(healedEvent(targetId, ports, caster, intent.spellId, before));
  return out;
}

SimEvents revive(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports) {
  if (!intent.targetActorId) return {};
  const std::string& targetId = *intent.targetActorId;
  const auto before = ports.actor(targetId);
  if (!before) return {};
  HeadlessDungeonState* w = ports.worldState();
  HeadlessActor* t = w ? w->actorState(targetId) : nullptr;
  // A world actor has its revival timer cleared and its vitals refilled. Otherwise only the hp is
  // set through the ports, to the earlier maximum, or to 1 if that is unknown.
  if (t) {
    t->clearCrowdControl();
    t->deathRevivalRemaining = 0;
    w->neighbours().refillVitalsToClassCap(*t);
  } else {
    ports.setActorHp(targetId, before->maxHp.value_or(1));
  }
  // Read again after the refill, so the event shows the new values. If the actor can no longer be
  // read, the event gives the earlier maximum as hp and the earlier place.
  const auto after = ports.actor(targetId);
  ActorRevivedEvent e;
  e.actorId = targetId;
  const int64_t earlierMax = before->maxHp.value_or(1);
  e.hp = after ? after->hp.value_or(1) : earlierMax;
  e.maxHp = after ? after->maxHp.value_or(1) : earlierMax;
  e.mana = t ? t->mana : 0;
  e.maxMana = t ? t->maxMana : 0;
  const ActorSnapshot& where = after ? *after : *before;
  e.floorId = where.floorId;
  e.tileX = tileOfPixel(where.worldX);
  e.tileY = tileOfPixel(where.worldY);
  SimEvents out;
  out.push_back(makeEvent(std::move(e)));
  return out;
}

}  // namespace vorthune::spell_effects
