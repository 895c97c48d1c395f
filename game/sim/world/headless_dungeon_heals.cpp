// Healing, shields, crowd control and grants of the world model: the few
// operations through which combat, spell and item rules heal players and
// monsters, keep the overheal shield, stun and freeze players, start unique
// passive cooldowns, grant experience and keep each player's combat sheet.
#include <algorithm>
#include <limits>

#include "core/numbers.h"
#include "sim/combat/heal_math.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/hunter_class.h"
#include "sim/progression/skill_loadout.h"
#include "sim/world/boss_chest_authority.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/world_neighbours.h"

namespace vorthune {

namespace {
}  // namespace

// Returns the actor's hit points afterwards, not the amount healed, and 0 for an unknown actor. A
// dead actor is not revived, and an amount below 1 changes nothing.
int64_t HeadlessDungeonState::healActor(const std::string& actorId, int64_t amount, const HealOptions& o) {
  HeadlessActor* a = actors.find(actorId);
  if (!a) return 0;
  if (amount < 1 || a->hp < 1) return a->hp;
  // Gear worn since the sheet was built counts before the heal does.
  neighbours().raiseMaxHpToClassCap(*a);
  // Both starting values are read after the maximum has been raised and before the heal, as the
  // support credit below is the difference from them.
  const int64_t hpBefore = a->hp;
  const int64_t shieldBefore = a->overhealShield;
  const int64_t healed = scaleActorHealingReceivedBonuses(
      *a, heal_math::scaleIncomingHealForClassIds(amount, a->hp, a->hunterClassId, a->maxHp, a->skillPoints));
  const int64_t sum = hpBefore + healed;
  // With 90 of 100 hit points and a heal of 25, the sum is 115, the actor ends at 100 and 15 are
  // left over for the shield. The inner max keeps the upper bound from falling below the lower
  // one, which std::clamp does not allow.
  a->hp = std::clamp<int64_t>(sum, 0, std::max<int64_t>(a->maxHp, 0));
  if (o.overhealToShield) {
    // The overflow is measured from the unclamped sum. A heal that fits under the maximum passes
    // 0, and grantOverhealShield then leaves an existing shield and its timer as they are.
    const int64_t overflow = healed >= 1 && sum - a->maxHp >= 1 ? sum - a->maxHp : 0;
    grantOverhealShield(actorId, overflow, o.overhealShieldSeconds);
  }
  if (o.sourceActorId && !o.sourceActorId->empty()) {
    // Credit covers what really arrived. A gain of 10 hit points and a shield that grew from 5 to
    // 20 gives 25, while healing lost to the caps counts for nothing.
    const int64_t gained = std::max<int64_t>(a->hp - hpBefore + a->overhealShield - shieldBefore, 0);
    BossChestAuthority::noteSupport(*this, gained, *o.sourceActorId, actorId);
  }
  return a->hp;
}

int64_t HeadlessDungeonState::grantOverhealShield(const std::string& actorId, int64_t amount, double durationSeconds) {
  HeadlessActor* a = actors.find(actorId);
  if (!a) return 0;
  if (amount < 1 || a->hp < 1) return a->overhealShield;
  // The duration is written first because setOverhealShield copies it into the event. The call is
  // forced so that a renewed duration is reported even when the shield's size stays the same.
  a->overhealShieldRemaining = durationSeconds;
  setOverhealShield(*a, heal_math::grantedOverhealShield(amount, a->overhealShield, a->maxHp), true);
  return a->overhealShield;
}

// Heals, absorbed hits and deaths all change the shield through here, which keeps the amount, its
// timer and the queued event in step. An amount below 1 becomes 0 and also ends the timer.
void HeadlessDungeonState::setOverhealShield(HeadlessActor& a, int64_t amount, bool force) {
  if (amount < 1) {
    a.overhealShieldRemaining = 0.0;
    amount = 0;
  }
  // Without force an unchanged amount sends nothing, so the death of a player who had no shield
  // adds no event.
  if (!force && amount == a.overhealShield) return;
  a.overhealShield = amount;
  ActorShieldEvent e;
  e.actorId = a.id;
  e.shield = amount;
  e.maxHp = a.maxHp;
  e.remainingSeconds = a.overhealShieldRemaining;
  pendingOverhealShieldEvents.push_back(makeEvent(std::move(e)));
}

int64_t HeadlessDungeonState::scaleActorHealingReceivedBonuses(const HeadlessActor& a, int64_t amount) const {
  const double earth = neighbours().earthShardHealingReceivedPercent(a);
  // The percentage is a bonus on top: 20 turns a heal of 50 into 60. The result is rounded before
  // the vitals rules scale it further, so swapping the two steps could change the total.
  if (earth > 0) amount = roundHalfAway(double(amount) * (earth / 100 + 1));
  return scaleActorHealingReceived(a, amount);
}

int64_t HeadlessDungeonState::scaleActorHealingReceived(const HeadlessActor& a, int64_t amount) const {
  return rules.vitals ? rules.vitals->scaleHealingReceived(a, amount) : amount;
}

int64_t HeadlessDungeonState::healMonster(int64_t entityId, int64_t amount) {
  HeadlessMonsterSnapshot* m = monsters.find(entityId);
  if (!m) return 0;
  if (!m->alive || amount < 1) return m->hp;
  // The cut applies to the incoming amount before it is added, and the clamp then keeps the result
  // between 0 and the maximum. Dead monsters have already returned above, so a heal cannot bring
  // one back.
  if (rules.vitals) amount = rules.vitals->cutMonsterHeal(entityId, amount);
  m->hp = std::clamp<int64_t>(m->hp + amount, 0, std::max<int64_t>(m->maxHp, 0));
  return m->hp;
}

bool HeadlessDungeonState::applyIncomingStunToActor(const std::string& actorId, double seconds, bool, bool pvp) {
  HeadlessActor* a = actors.find(actorId);
  if (!a) return false;
  CrowdControlModifiers mods = rules.vitals ? rules.vitals->crowdControl(*a) : CrowdControlModifiers{};
  // This field is set after the vitals rules have answered, so the skill's own reduction applies
  // whether or not those rules are installed.
  mods.skillStunReductionPercent = a->skills()->passiveStunDurationReductionPercent();
  const bool landed = a->applyIncomingStun(pvp, seconds, mods);
  // The protection time is reported only for a stun that landed in a fight between players. It is
  // read after applyIncomingStun, so the event carries the value that call left behind.
  if (landed && pvp) {
    StunProtectionEvent e;
    e.actorId = a->id;
    e.remainingSeconds = a->stunProtectionRemaining;
    pendingStunProtectionEvents.push_back(makeEvent(std::move(e)));
  }
  return landed;
}

// Returns what the actor's own freeze rule reports, 0 for an unknown actor. Unlike the stun above,
// a positive result queues the protection event whether or not a player caused it.
double HeadlessDungeonState::applyIncomingFreezeToActor(const std::string& actorId, double seconds) {
  HeadlessActor* a = actors.find(actorId);
  if (!a) return 0.0;
  const double frozen =
      a->applyIncomingFreeze(seconds, rules.vitals ? rules.vitals->crowdControl(*a) : CrowdControlModifiers{});
  if (frozen > 0) {
    StunProtectionEvent e;
    e.actorId = a->id;
    e.remainingSeconds = a->stunProtectionRemaining;
    pendingStunProtectionEvents.push_back(makeEvent(std::move(e)));
  }
  return frozen;
}

void HeadlessDungeonState::stopConsumeSoul(const std::string& actorId) {
  if (HeadlessActor* a = actors.find(actorId)) a->stopConsumeSoul();
}

void HeadlessDungeonState::notePassiveCooldown(HeadlessActor& a, const std::string& key, bool persists,
                                               double seconds) {
  // Written as a negated comparison so that a value that is not a number is turned away together
  // with zero and negative ones.
  if (!(seconds > 0)) return;
  UniquePassiveCooldownEvent e;
  e.actorId = a.id;
  e.passive = key;
  e.remainingSeconds = seconds;
  e.totalSeconds = seconds;
  if (persists) {
    // A persisting cooldown is stored as a point in wall-clock time, so 2.5 seconds becomes now
    // plus 2500 milliseconds. One that does not persist is only announced and leaves no entry on
    // the actor.
    const UtcTime readyAt = codec::WireTime::fromEpochMs(utcNowMs() + roundHalfAway(1000 * seconds));
    a.passiveCooldownReadyAt.set(key, readyAt);
    e.readyAt = readyAt;
  }
  pendingUniqueProcEvents.push_back(makeEvent(std::move(e)));
}

SimEvents HeadlessDungeonState::grantExperience(const std::string& actorId, int64_t baseExperience, int64_t amount) {
  HeadlessActor* a = actors.find(actorId);
  if (amount <= 0 || !a) return {};
  const int64_t before = a->experience;
  // The level cap may swallow part of the amount, so the event reports the difference between the
  // new and the old total. The base value is passed through for display and has no part in the
  // sum.
  const int64_t next = neighbours().addExperienceUnderLevelCap(before, amount, a->rebirths);
  a->experience = next;
  ExperienceGrantedEvent e;
  e.actorId = actorId;
  e.baseExperience = baseExperience;
  e.gainedExperience = next - before;
  SimEvents out{makeEvent(std::move(e))};
  // Runs after the new total is stored, so a check that reads the actor's experience sees this
  // grant. Its events follow the experience event.
  SimEvents more = maybeUnlockHunterIdentity(actorId);
  out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  return out;
}

int64_t HeadlessDungeonState::expMultiplier(const std::string& actorId) const {
  const HeadlessActor* a = actors.find(actorId);
  return a ? expMultiplier(*a) : 1;
}

int64_t HeadlessDungeonState::expMultiplier(const HeadlessActor& a) const {
  // A player multiplier of 0 or less counts as 1, so it cannot wipe out the world's rate: a world
  // rate of 3 with a stored 0 still gives 3.
  return _worldRates.xp() * std::max<int64_t>(a.expMultiplier, 1);
}

namespace {

// A grant follows the class, the skill, the player's multiplier and the
// world's rates alone, and every hit of an area spell grants: the last
// grant's inputs and amount are kept, so a cast works the amount out once.
struct CombatXpGrant {
  std::optional<std::string> classId;
  CombatSkill skill = CombatSkill::bareHanded;
  int64_t playerMultiplier = 0, worldXp = 0, bonusPercent = 0;
  double proficiencyRate = 0;
  bool grants = false;  // the class and skill give experience at all
  int64_t amount = 0;
  // Keeps a fresh record from matching by accident before anything has been worked out.
  bool known = false;
  // Every input of the amount has to be compared here. If the calculation gains another input, it
  // must join this test, or a stale amount will be granted. The class id, a string, comes last and
  // is reached only when the cheaper values agree.
  bool matches(const HeadlessActor& a, CombatSkill s, int64_t xp, int64_t bonus, double rate) const {
    return known && skill == s && playerMultiplier == a.expMultiplier && worldXp == xp && bonusPercent == bonus &&
           proficiencyRate == rate && classId == a.hunterClassId;
  }
};

}  // namespace

void HeadlessDungeonState::grantCombatSkillXp(const std::string& actorId, CombatSkill skill) {
  if (HeadlessActor* a = actors.find(actorId)) grantCombatSkillXpTo(*a, skill);
}

void HeadlessDungeonState::grantCombatSkillXpTo(HeadlessActor& record, CombatSkill skill) {
  HeadlessActor* a = &record;
  // One record per thread, shared by all the actors granted on it. That works because the match
  // compares the input values and not the actor's identity.
  thread_local CombatXpGrant last;
  const double rate = _worldRates.proficiencyRate();
  if (!last.matches(*a, skill, _worldRates.xp(), xpBonusPercent, rate)) {
    const HunterClass cls = hunter_class::fromId(a->hunterClassId).value_or(HunterClass::none);
    const int64_t xp = hunter_class::combatXpForHits(1, cls, skill);
    const int64_t amount = xp <= 0 ? 0 : WorldRateRules::applyPercent(xp * expMultiplier(*a), proficiencyRatePercent());
    // The result is kept even when the pair earns nothing, so repeated hits with such a skill skip
    // the calculation too.
    last = {a->hunterClassId, skill, a->expMultiplier, _worldRates.xp(), xpBonusPercent, rate, xp > 0, amount, true};
  }
  if (!last.grants) return;
  const int64_t amount = last.amount;
  // Nobody here asks which level the grant reached, and every hit of an
  // area spell grants: add the experience without working the level out.
  const int64_t had = a->combatSkills.xpOf(skill);
  // The unusual cases, a grant that came out below 1 or a negative stored value, go through the
  // general addXp. The direct path below can then rely on both numbers being in range.
  if (amount < 1 || had < 0) {
    a->combatSkills.addXp(skill, amount);
    return;
  }
  // The comparison subtracts instead of adding, so it cannot overflow itself. With a stored value
  // 5 below the limit and a grant of 10, the result stays at the limit.
  a->combatSkills.setXp(skill, had > std::numeric_limits<int64_t>::max() - amount ? std::numeric_limits<int64_t>::max()
                                                                                 : had + amount);
}

CombatSkill HeadlessDungeonState::combatSkillForHit(std::string_view elementName, std::string_view attackKind,
                                                    std::string_view weaponFamilyName) {
  // The element decides first, so an elemental shot from a bow trains the element's skill. For
  // physical hits a ranged kind or the distance family comes next, and an unknown weapon name
  // counts as bare hands.
  const DamageElement element = damage_element::fromName(elementName);
  if (element != DamageElement::physical) return combat_skill::forAttack(element, WeaponFamily::bareHanded);
  if (attackKind == "ranged" || attackKind == "bow" || weaponFamilyName == "distance") return CombatSkill::distance;
  const WeaponFamily family = weapon_family::fromName(weaponFamilyName).value_or(WeaponFamily::bareHanded);
  return combat_skill::forWeaponFamily(family);
}

// Returns a copy. An actor without a stored sheet gets a default for the current level, which is
// not saved, so later calls follow the experience as it grows.
CombatSheetSnapshot HeadlessDungeonState::combatSheet(const std::string& actorId) const {
  if (const CombatSheetSnapshot* s = combatSheets.find(actorId)) return *s;
  return defaultCombatSheet(actorId);
}

CombatSheetSnapshot HeadlessDungeonState::defaultCombatSheet(const std::string& actorId) const {
  const HeadlessActor* a = actors.find(actorId);
  return CombatSheetSnapshot::defaultFor(actorId, a ? CharacterProgress::levelFromExperience(a->experience) : 1);
}

void HeadlessDungeonState::applyTestCombatSheet(const CombatSheetIntent& intent) {
  CombatSheetSnapshot s;
  s.actorId = intent.actorId;
  s.level = intent.level;
  s.totalDamage = intent.totalDamage;
  s.physicalDamageRating = intent.physicalDamageRating;
  s.rankDamageBoostPercent = intent.rankDamageBoostPercent;
  s.elementProficiency = intent.elementProficiency;
  s.armorPenetration = intent.armorPenetration;
  s.regenHpPercentPerTick = intent.regenHpPercentPerTick;
  s.regenManaPercentPerTick = intent.regenManaPercentPerTick;
  s.regenHpPerTick = intent.regenHpPerTick;
  s.regenManaPerTick = intent.regenManaPerTick;
  s.expMultiplier = 1;
  // The sheet is stored even if no such actor exists. Armor, resistance and the player combat flag
  // live on the actor record instead, and are dropped in that case.
  setCombatSheet(intent.actorId, std::move(s));
  if (HeadlessActor* a = actors.find(intent.actorId)) {
    a->armor = intent.armor;
    a->physicalResistancePercent = intent.physicalResistancePercent;
    a->pvpEnabled = intent.pvpEnabled;
  }
}

}  // namespace vorthune
