// The hero's combat half: targeting, the basic attack, incoming damage and
// the crowd control it takes, regeneration and progression. With an intent
// submitter the hero only asks and presents; hit points, mana, ammunition,
// experience and statuses then come from the simulation's events.
#include <algorithm>
#include <cmath>
#include <limits>

#include "components/game/creatures/monster.h"
#include "components/game/items/weapon.h"
#include "components/game/map/world_manager.h"
#include "components/game/player/character.h"
#include "components/game/progress_display.h"

#include "components/game/effects/buff_effects.h"
#include "components/game/effects/channel_effects.h"
#include "components/game/spells/remote_follow_fx.h"
#include "imports/creature_balance.h"
#include "components/game/world/pvp_policy.h"
#include "imports/item_balance.h"
#include "imports/spell_balance.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/items/pets.h"
#include "sim/progression/passive_families.h"
#include "sim/combat/combat_math.h"
#include "sim/combat/heal_math.h"
#include "sim/combat/regen_math.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/hunter_class.h"
#include "sim/spells/spell_access.h"
#include "sim/progression/experience_rules.h"
#include "sim/progression/missing_hp_curve.h"
#include "sim/progression/skill_loadout.h"
#include "sim/world_rates.h"
#include "core/spell_ids.h"

namespace vorthune {

using engine::e2d::Vector2;

engine::Duration Character::_now() const {
  auto* ex = engine::Executor::currentOrNull();
  return ex ? ex->now() : engine::Duration{0};
}

// ---- targeting ----------------------------------------------------------------------------

bool Character::handleSpaceAction() {
  if (_dead) return false;
  if (!tryOpenHolyForgeIfNear()) targetNearestMonster();
  return true;
}

bool Character::isOnCamera(const Creature& c) const {
  if (!visibleWorld) return true;
  const std::optional<engine::gfx::Rect> r = visibleWorld();
  if (!r) return true;
  return c.position.x < r->right && c.position.x + c.size.x > r->left && c.position.y < r->bottom &&
         c.position.y + c.size.y > r->top;
}

bool Character::retainsTarget(const Creature& c) const {
  if (!manager || !manager->contains(c) || c.talkNpcId()) return false;
  if (c.kind() == CreatureKind::remotePlayerSim) {
    if (c.isUntargetable() || c.dead() || c.hitPoints < 1) return false;
  } else if (c.dead() || c.hitPoints < 1) {
    return false;
  }
  if (auto floor = viewedFloorId(); floor && !creatureIsOnPresentationFloor(c, *floor)) return false;
  const double leash = targeting::leashTilesFor(c.kind() == CreatureKind::remotePlayerSim, attackRange);
  return combatDistanceSqm(position, c.position) <= leash;
}

bool Character::isSpaceTargetable(const Creature& c) const {
  switch (c.kind()) {
    case CreatureKind::monster:
      if (static_cast<const Monster&>(c).isOwnedSummon()) return false;
      break;
    case CreatureKind::netMonsterProxy:
      break;
    case CreatureKind::remotePlayerSim:
      if (!(manager ? manager->pvpAllowsTarget(c) : PvpPolicy::canTarget(c))) return false;
      break;
    default:
      return false;
  }
  if (c.isUntargetable()) return false;
  if (manager && manager->isLocalOwnedSummon(c)) return false;
  return retainsTarget(c);
}

void Character::targetNearestMonster() {
  if (!manager) return;
  std::vector<Creature*> near = manager->getCreaturesNear(position, targeting::kSpaceSearchRadiusTiles, this);
  const double reach = double(targeting::kSpaceSearchRadiusTiles) * 16;
  auto euclid = [&](const Creature* c) { return std::hypot(c->position.x - position.x, c->position.y - position.y); };
  std::erase_if(near, [&](Creature* c) { return euclid(c) > reach; });
  std::stable_sort(near.begin(), near.end(), [&](Creature* a, Creature* b) { return euclid(a) < euclid(b); });
  std::vector<Creature*> candidates;
  for (Creature* c : near)
    if (isSpaceTargetable(*c) && isOnCamera(*c)) candidates.push_back(c);
  Creature* current = target();
  const std::optional<Creature*> pick =
      targetCycle.next(candidates, current ? std::optional<Creature*>(current) : std::nullopt,
                       [this](Creature* const& c) { return combatDistanceSqm(position, c->position); });
  if (!pick) {
    setTarget(nullptr);
    manager->submitCombatTarget(nullptr);
    return;
  }
  if (*pick != current) playTargetSound();
  setTarget(*pick);
  manager->submitCombatTarget(*pick);
}

void Character::clearTargetIfLost() {
  Creature* t = target();
  if (!t) return;
  if (t->kind() == CreatureKind::remotePlayerSim) {
    if (!(manager ? manager->pvpAllowsTarget(*t) : PvpPolicy::canTarget(*t)) || t->isUntargetable())
      releasePlayerEngagement();
    return;
  }
  if (retainsTarget(*t)) return;
  setTarget(nullptr);
  if (manager) manager->submitCombatTarget(nullptr);
}

// ---- attacks ------------------------------------------------------------------------------

Weapon* Character::primaryWeaponItem() const {
  return dynamic_cast<Weapon*>(equipment.at(kWeaponSlot).get());
}

bool Character::usesWandAttack() const {
  const Weapon* w = primaryWeaponItem();
  return w && w->attackElement && w->manaPerShot > 0;
}

bool Character::usesRangedAttack() const {
  const Weapon* w = primaryWeaponItem();
  if (!w || !w->usesAmmo) return false;
  const ItemPtr ammo = equipment.at(Equipment::kAmmoSlot);
  return ammo && ammo->count() >= 1;
}

CharacterCombat::PrimaryWeapon Character::primaryWeapon() const {
  const Weapon* w = primaryWeaponItem();
  if (!w) return PrimaryWeapon::none;
  if (usesWandAttack()) return PrimaryWeapon::wand;
  if (w->usesAmmo) return PrimaryWeapon::ammo;
  return PrimaryWeapon::other;
}

bool Character::consumeManaForWandShot() {
  if (!usesWandAttack()) return true;
  const int64_t cost = primaryWeaponItem()->effectiveManaPerShot();
  if (mana < cost) return false;
  if (clientAppliesLocalCombatOutcome()) mana -= cost;
  return true;
}

bool Character::consumeAmmoForShot() {
  const Weapon* w = primaryWeaponItem();
  if (!w || !w->usesAmmo) return true;
  const ItemPtr ammo = equipment.at(Equipment::kAmmoSlot);
  if (!ammo || ammo->count() < 1) return false;
  ammo->setCount(ammo->count() - 1);
  if (ammo->count() < 1) equipment.slots[size_t(Equipment::kAmmoSlot)] = nullptr;
  return true;
}

bool Character::targetInRange() const {
  const Creature* t = target();
  return t && isTargetInRange(double(attackRange), position, t->position);
}

void Character::callTargetLoop(double dt) {
  if (!_dead) {
    Creature* t = target();
    const bool follow = ports.autoFollowOnAttack && ports.autoFollowOnAttack();
    if (!t || !follow || targetInRange() || moving()) {
      chaseRepathSeconds = 0;
    } else if (moveQueue.isEmpty() && !functionQueue.running()) {
      chaseRepathSeconds -= dt;
      if (chaseRepathSeconds <= 0 && manager) {
        ++_chaseRequests;
        manager->findPathAndMoveNearby(t->gridPosition, *this, nullptr, 2, 3, std::max<int64_t>(attackRange, 1));
        chaseRepathSeconds = 0.35;
      }
    } else {
      chaseRepathSeconds = 0;
    }
  }
  Creature::callTargetLoop(dt);
}

void Character::dealDamage() {
  Creature* t = target();
  if (_dead || isOnNonPvpGround() || spellArmed() || !t || !manager) return;
  if (!manager->pvpAllowsHarm(*t)) {
    if (t->kind() == CreatureKind::remotePlayerSim) releasePlayerEngagement();
    return;
  }
  if (!targetInRange()) return;
  if (!consumeManaForWandShot()) return;
  const Weapon* w = primaryWeaponItem();
  if (w && w->usesAmmo) {
    // Arrows are counted by the simulation; locally the hero pays its own.
    if (clientAppliesLocalCombatOutcome() ? !consumeAmmoForShot() : !usesRangedAttack()) return;
  }
  breakStalkOnAttack();
  breakNightDashOnAttack();
  DealDamageOptions o;
  int64_t rolled;
  if (usesWandAttack()) {
    rolled = combat_math::rollAttackKindDamage(totalDamage, "wand", _rng);
    o.element = *w->attackElement;
  } else {
    rolled = combat_math::rollWeaponDamage(totalDamage, _rng);
    o.armorPenetration = w ? w->effectiveArmorPenetration() : 0;
  }
  // The simulation rolls its own hit; the roll travels only in a detached world.
  manager->dealDamage(*t, rolled, this, o);
  elapsed = 0;
  onEquipmentChange();
}

// ---- incoming damage ----------------------------------------------------------------------

void Character::applyMagicShield() {
  magicShieldActive = true;
  _magicShieldManaClock = 0;
  if (onMagicShieldChanged) onMagicShieldChanged();
}

void Character::clearMagicShield() {
  if (!magicShieldActive) return;
  magicShieldActive = false;
  _magicShieldManaClock = 0;
  if (onMagicShieldChanged) onMagicShieldChanged();
}

// ---- toggled buffs --------------------------------------------------------------------------

void Character::applyHaste(int64_t spellId, int64_t manaPerSecond, double speedBonus, double drainPercent) {
  hasteSpellId = spellId;
  hasteManaPerSecond = manaPerSecond;
  hasteSpeedBonus = speedBonus;
  hasteManaDrainPercent = drainPercent;
  _hasteManaClock = 0;
  _refreshNaturalWalkSpeed();
}

void Character::clearHaste() {
  hasteSpellId.reset();
  hasteManaPerSecond = 0;
  hasteSpeedBonus = 0;
  hasteManaDrainPercent = 0;
  _hasteManaClock = 0;
  _refreshNaturalWalkSpeed();
}


void Character::applyPerseverance() {
  perseveranceActive = true;
  _perseveranceManaClock = _perseverancePulseClock = 0;
  onEquipmentChange();
}

void Character::clearPerseverance() {
  if (!perseveranceActive) return;
  perseveranceActive = false;
  _perseveranceManaClock = _perseverancePulseClock = 0;
  onEquipmentChange();
}

void Character::applyExtraction() {
  extractionActive = true;
  _extractionManaClock = 0;
}

void Character::clearExtraction() {
  if (!extractionActive) return;
  extractionActive = false;
  _extractionManaClock = 0;
}


bool Character::_payUpkeep(double& clock, int64_t cost, double interval, double dt) {
  const regen_math::PeriodicManaBill bill = regen_math::billPeriodicMana(cost, mana, clock, dt, interval);
  clock = bill.leftoverSeconds;
  mana = bill.mana;
  return !bill.ranOut;
}

void Character::_tickUpkeepBuffs(double dt) {
  const bool haste = hasteSpellId || hasteSpeedBonus > 0;
  if (_dead) {
    if (haste) clearHaste();
    clearMagicShield();
    clearStalk();
    clearPerseverance();
    clearExtraction();
    doubleHitActive = false;
    return;
  }
  if (!clientAppliesLocalCombatOutcome()) return;
  // The table's cost is charged once per interval; haste's per-second value
  // is charged once per 2 s, as its row says.
  if (haste) {
    const int64_t drain = maxMana > 0 ? int64_t(std::round(double(maxMana) * hasteManaDrainPercent / 100)) : 0;
    if (!_payUpkeep(_hasteManaClock, hasteManaPerSecond + drain, 2, dt)) clearHaste();
  }
  if (magicShieldActive && !_payUpkeep(_magicShieldManaClock, 2, 2, dt)) clearMagicShield();
  if (stalkActive && !_payUpkeep(_stalkManaClock, 5, 1, dt)) clearStalk();
  if (perseveranceActive && !_payUpkeep(_perseveranceManaClock, 2, 2, dt)) clearPerseverance();
  if (extractionActive && !_payUpkeep(_extractionManaClock, 4, 2, dt)) clearExtraction();
}

void Character::_tickPerseverancePulse(double dt) {
  // Every full 4 s the stance stays on shows its pulse. Under an authority
  // its heal events show it instead (the world presents them).
  if (!perseveranceActive || _dead || !clientAppliesLocalCombatOutcome()) {
    _perseverancePulseClock = 0;
    return;
  }
  if (std::isfinite(dt) && dt > 0) _perseverancePulseClock += dt;
  if (_perseverancePulseClock < kPerseverancePulseSeconds) return;
  // One pulse per update, however long the frame.
  _perseverancePulseClock = std::fmod(_perseverancePulseClock, kPerseverancePulseSeconds);
  if (!manager || !isMounted()) return;
  if (auto self = std::static_pointer_cast<PositionComponent>(weak_from_this().lock()))
    manager->addFx(std::make_shared<PerseverancePulseEffect>(self), fxFloorId());
}

std::optional<engine::gfx::Color> Character::damageColorOverride() const {
  if (magicShieldActive) return engine::gfx::Color(0xFF2A5098);
  return std::nullopt;
}

namespace {

// The class tree over the hero's points: where its passives come from.
const SkillLoadout& characterCombatLoadout(const Character& hero, std::shared_ptr<const SkillLoadout>& keep) {
  keep = SkillTrees::loadout(hero.hunterClassId, hero.skillPoints);
  return keep ? *keep : *SkillLoadout::empty();
}

int64_t characterCombatRound(double v) { return std::isfinite(v) ? int64_t(std::round(v)) : 0; }

// One family of the abilities the hero's gear gives (uniques, crafted rites, a fed pet).
double characterCombatUniquePercent(const Character& hero, PassiveFamily family) {
  return PassiveFamilies::inForce(UniqueItemRules::abilitiesForItemClassIds(hero.equipment.equippedAbilityClassIds()),
                                  family);
}

// The share of dealt damage that comes back as mana: the tree's, then the
// gear's drain (a necromancer's leech sigil too) scaled by the tree's leech.
double characterCombatManaDrainPercent(const Character& hero, const SkillLoadout& skills) {
  const std::vector<int64_t> ids = hero.equipment.equippedAbilityClassIds();
  const double gear = UniqueItemRules::necromancerManaDrainBonusPercentForItemClassIds(ids, hero.hunterClassId) +
                      PassiveFamilies::inForce(UniqueItemRules::abilitiesForItemClassIds(ids), PassiveFamily::manaDrain);
  return std::min(skills.passiveManaDrainFromDamageDealtPercent() + gear * skills.passiveManaLeechBonusMultiplier(),
                  50.0);
}

// The share of a hit paid from mana before the shield: the tree's and the gear's.
double characterCombatDamageToManaPercent(const Character& hero, const SkillLoadout& skills) {
  return skills.passiveDamageToManaPercent() +
         UniqueItemRules::damageToManaBonusPercentForItemClassIds(hero.equipment.equippedAbilityClassIds(),
                                                                  hero.hunterClassId);
}

// Thorns: a share of what the hero took goes back at its attacker as a
// physical hit that leaves stealth alone.
void characterCombatThorns(Character& hero, const SkillLoadout& skills, int64_t amount, Creature* attacker) {
  const double t = skills.passiveThornsPercent();
  CreatureManager* m = hero.manager;
  if (amount <= 0 || !(t > 0) || !attacker || attacker == &hero || !m || !m->contains(*attacker) ||
      attacker->dead() || attacker->hitPoints <= 0)
    return;
  const int64_t reflected = characterCombatRound(double(amount) * t / 100);
  if (reflected <= 0) return;
  DealDamageOptions o;
  o.breaksStalk = false;
  o.preScaled = true;
  m->dealDamage(*attacker, reflected, &hero, o);
}

}  // namespace

int64_t Character::receiveDamage(int64_t amount, Creature* attacker, DamageElement element,
                                 int64_t armorPenetration) {
  if (!clientAppliesLocalCombatOutcome() || _dead || denyDeathImmunitySeconds > 0) return 0;
  std::shared_ptr<const SkillLoadout> keep;
  const SkillLoadout& skills = characterCombatLoadout(*this, keep);
  if (amount > 0) {
    // A negated hit neither reflects nor trains anything.
    const double negate = std::clamp(skills.passiveNegateDamageChancePercent(), 0.0, 100.0);
    if (negate > 0 && 100 * _rng.nextDouble() < negate) return 0;
    if (attacker) {
      const double n =
          std::clamp(skills.passiveDistanceDamageNegationPercent(combatDistanceSqm(position, attacker->position)), 0.0,
                     100.0);
      if (n > 0) {
        amount = characterCombatRound(double(amount) * (100 - n) / 100);
        if (amount <= 0) return 0;
      }
    }
  }
  if (amount > 0 && stoneSkinActive) {
    amount = int64_t(std::round(double(amount) * 0.3));
    if (amount <= 0) return 0;
  }
  const int64_t percent =
      combat_math::incomingDamageManaSplitPercent(magicShieldActive, characterCombatDamageToManaPercent(*this, skills));
  int64_t hpPart = amount, manaTaken = 0;
  if (percent > 0 && amount > 0) {
    const combat_math::ManaSplit split = combat_math::splitIncomingDamageToMana(amount, mana, double(percent));
    hpPart = split.hpDamage;
    manaTaken = split.manaPaid;
    mana = split.manaLeft;
    if (magicShieldActive && mana < 1) clearMagicShield();
    if (manaTaken > 0) notifyEquipmentUI();
  }
  bool denied = false;
  if (denyDeathActive && hpPart > 0) {
    const heal_math::DenyDeathAbsorb a = heal_math::absorbDenyDeathHit(true, hitPoints, hpPart);
    hpPart = a.damageTaken;
    denied = a.deathDenied;
  }
  int64_t lost = 0;
  if (hpPart >= 1) lost = Creature::receiveDamage(hpPart, attacker, element, armorPenetration);
  if (denied) {
    denyDeathActive = false;
    denyDeathImmunitySeconds = 2;
    _presentDenyDeathProc();
  }
  const int64_t total = manaTaken + lost;
  // What the mana paid shows as one number in the shield's colour, in place
  // of the hit-point number just added.
  if (manaTaken > 0 && total > 0) {
    if (lost > 0 && !damageNumbers.empty()) damageNumbers.pop_back();
    damageNumbers.emplace_back(total, damageStackIndex(damageNumbers), element, engine::gfx::Color(0xFF2A5098));
  }
  // Settled here only in a detached world (the early return above).
  characterCombatThorns(*this, skills, total, attacker);
  // Rage swings faster the more is missing.
  if (lost > 0) _refreshAttackSpeed();
  // A physical hit that took hit points trains the held weapon's skill.
  if (element == DamageElement::physical && lost > 0) grantCombatSkillXp(combatSkillForHit(element));
  return total;
}

int64_t Character::scaleOutgoingDamage(int64_t amount) const {
  if (nightDashShadowStepSeconds > 0) {
    const SpellBalanceEntry* e = SpellBalanceData::entryFor(spell_ids::kNightDash);
    const double m = e && std::isfinite(e->damageMultiplier) ? e->damageMultiplier : 2.0;
    amount = characterCombatRound(double(amount) * m);
  }
  std::shared_ptr<const SkillLoadout> keep;
  const SkillLoadout& skills = characterCombatLoadout(*this, keep);
  const double rage = missing_hp_curve::missingHpBonusPercent(hitPoints, maxHitPoints, skills.axeRageMaxBonusPercent());
  if (rage > 0 && amount > 0) amount = characterCombatRound(double(amount) * (1 + rage / 100));
  const double dealt = characterCombatUniquePercent(*this, PassiveFamily::damageDealt) +
                       items::PetCatalog::bonusForItemClassIds(equipment.equippedAbilityClassIds(), items::PetStat::damage);
  if (dealt != 0 && amount > 0) amount = std::max<int64_t>(1, characterCombatRound(double(amount) * (1 + dealt / 100)));
  const double focus = std::isfinite(stalkFocusBonus) ? std::clamp(stalkFocusBonus, 0.0, 3.0) : 0.0;
  return characterCombatRound(double(amount) * (1 + focus));
}

void Character::onDealtDamage(int64_t dealt, DamageElement element) {
  if (dealt <= 0) return;
  // Beside a simulation the world trains the skills.
  if (clientAppliesLocalCombatOutcome())
    grantCombatSkillXp(combatSkillForHit(element), proficiencyHitsForOutgoingHit(element));
  applyPassiveLifeStealFromDealtDamage(dealt);
  applyPassiveManaDrainFromDealtDamage(dealt);
}

void Character::applyPassiveLifeStealFromDealtDamage(int64_t dealt) {
  if (!clientAppliesLocalCombatOutcome() || dealt <= 0 || _dead || hitPoints <= 0) return;
  std::shared_ptr<const SkillLoadout> keep;
  const SkillLoadout& skills = characterCombatLoadout(*this, keep);
  double s = skills.passiveLifeStealFromDamageDealtPercent() +
             characterCombatUniquePercent(*this, PassiveFamily::lifeSteal) +
             skills.missingHpLifeStealBonusPercent(hitPoints, maxHitPoints) + (extractionActive ? 10 : 0);
  s = std::min(s, 50.0);
  if (!(s > 0)) return;
  const int64_t heal = characterCombatRound(double(dealt) * s / 100);
  if (heal > 0) applyIncomingHeal(heal);
}

void Character::applyPassiveManaDrainFromDealtDamage(int64_t dealt) {
  if (!clientAppliesLocalCombatOutcome() || dealt <= 0 || _dead) return;
  std::shared_ptr<const SkillLoadout> keep;
  const SkillLoadout& skills = characterCombatLoadout(*this, keep);
  const double percent = characterCombatManaDrainPercent(*this, skills);
  int64_t gain = percent > 0 ? characterCombatRound(double(dealt) * percent / 100) : 0;
  gain = UniqueItemRules::scaleByHealingReceivedPercent(gain, characterCombatUniquePercent(*this, PassiveFamily::healingReceived));
  if (gain <= 0) return;
  mana = std::clamp<int64_t>(mana + gain, 0, std::max<int64_t>(maxMana, 0));
}



int64_t Character::applyIncomingHeal(int64_t amount) {
  if (amount <= 0 || _dead || hitPoints <= 0) return 0;
  std::shared_ptr<const SkillLoadout> keep;
  const SkillLoadout& skills = characterCombatLoadout(*this, keep);
  // The lower the hit points, the more a heal gives (up to the tree's maximum).
  const double bonus =
      missing_hp_curve::missingHpBonusPercent(hitPoints, maxHitPoints, skills.warriorHealMaxBonusPercent());
  if (bonus > 0) amount = characterCombatRound(double(amount) * (1 + bonus / 100));
  amount = UniqueItemRules::scaleByHealingReceivedPercent(amount,
                                                          characterCombatUniquePercent(*this, PassiveFamily::healingReceived));
  if (amount <= 0) return 0;
  const int64_t before = hitPoints;
  hitPoints = std::clamp<int64_t>(hitPoints + amount, 0, maxHitPoints);
  if (hitPoints != before) _refreshAttackSpeed();
  return amount;
}

double Character::effectiveIncomingStunDuration(double seconds) const {
  std::shared_ptr<const SkillLoadout> keep;
  const double fromTree = characterCombatLoadout(*this, keep).passiveStunDurationReductionPercent();
  const double r = std::clamp(passiveStunDurationReductionPercent + fromTree, 0.0, 100.0);
  if (r > 0) return std::max(0.1, seconds * (1 - r / 100));
  return seconds;
}

void Character::applyStun(double seconds) { Creature::applyStun(effectiveIncomingStunDuration(seconds)); }
void Character::applyFreeze(double seconds) { Creature::applyFreeze(effectiveIncomingStunDuration(seconds)); }
void Character::applyConfusionStun(double seconds) {
  Creature::applyConfusionStun(effectiveIncomingStunDuration(seconds));
}

// ---- regeneration -------------------------------------------------------------------------

void Character::resetRegenTimers() {
  _hpRegenClock = _manaRegenClock = _hpRegenCarry = _manaRegenCarry = 0;
  _ringHpRegenCarry = _ringManaRegenCarry = 0;
}

void Character::tickRegen(double dt) {
  if (!clientAppliesLocalCombatOutcome() || _dead || hitPoints <= 0 || isStunned()) return;
  auto full = [&] { return hitPoints >= maxHitPoints && mana >= maxMana; };
  if (full()) {
    resetRegenTimers();
    return;
  }
  const double d = std::max(0.0, game_difficulty::regenMultiplier(difficulty));
  // The tree and the gear are read once per frame, and only while something is missing.
  std::shared_ptr<const SkillLoadout> keep;
  const SkillLoadout& skills = characterCombatLoadout(*this, keep);
  const std::vector<int64_t> worn = equipment.equippedAbilityClassIds();
  if (hitPoints < maxHitPoints) {
    _hpRegenClock += dt;
    const double interval = regen_rules::tickIntervalSeconds(skills.passiveHpRegenFrequencyMultiplier(),
                                                             UniqueItemRules::hpRegenSpeedPercentForItemClassIds(worn));
    const double amount = regen_rules::tickAmount(maxHitPoints, skills.passiveRegenHpPercentPerTick(), d);
    while (auto whole = regen_rules::takeTick(_hpRegenClock, _hpRegenCarry, interval, amount)) {
      if (*whole > 0) applyIncomingHeal(*whole);
      if (full()) {
        resetRegenTimers();
        return;
      }
    }
  } else {
    _hpRegenClock = _hpRegenCarry = 0;
  }
  if (mana < maxMana) {
    _manaRegenClock += dt;
    const double interval = regen_rules::tickIntervalSeconds(
        skills.passiveManaRegenFrequencyMultiplier(), UniqueItemRules::manaRegenSpeedPercentForItemClassIds(worn));
    const double amount = regen_rules::tickAmount(maxMana, skills.passiveRegenManaPercentPerTick(), d);
    while (auto whole = regen_rules::takeTick(_manaRegenClock, _manaRegenCarry, interval, amount)) {
      mana = std::clamp<int64_t>(mana + *whole, 0, maxMana);
      if (full()) {
        resetRegenTimers();
        return;
      }
    }
  } else {
    _manaRegenClock = _manaRegenCarry = 0;
  }
  // The rings regenerate continuously: a tick's worth spread over its 4 s.
  const RingRegenValues rings = equippedRingRegen();
  auto ringStep = [&](double& carry, int64_t maximum, int64_t flat, double percent) -> int64_t {
    const double rate = regen_math::ringRegenGainPerSecondExact(maximum, double(flat), d, percent);
    if (!(rate > 0) || !(dt > 0)) return 0;
    carry += rate * dt;
    const double whole = std::floor(carry);
    carry -= whole;
    return int64_t(whole);
  };
  if (hitPoints < maxHitPoints)
    if (const int64_t gain = ringStep(_ringHpRegenCarry, maxHitPoints, rings.hpPerTick, rings.hpPercentPerTick);
        gain > 0)
      applyIncomingHeal(gain);
  if (mana < maxMana)
    if (const int64_t gain = ringStep(_ringManaRegenCarry, maxMana, rings.manaPerTick, rings.manaPercentPerTick);
        gain > 0)
      mana = std::clamp<int64_t>(mana + gain, 0, maxMana);
}

void Character::holdVitalsGain(int64_t hp, int64_t manaGain) { _vitalsHold.hold(hp, manaGain, _now()); }
int64_t Character::displayHitPoints() const { return _vitalsHold.displayHp(hitPoints, _now()); }
int64_t Character::displayMana() const { return _vitalsHold.displayMana(mana, _now()); }

// ---- progression --------------------------------------------------------------------------

int64_t Character::worldXpMultiplier() const { return WorldRates::clampMultiplier(worldXpRate); }

int64_t Character::ringExperienceMultiplier() const {
  int64_t best = 1;
  for (int64_t slot : {int64_t(4), int64_t(5)}) {
    const ItemPtr ring = equipment.at(slot);
    if (!ring) continue;
    const ItemBalanceEntry* e = ItemBalanceData::entryFor(ring->classId);
    best = std::max(best, e ? e->expMultiplier : 1);
  }
  return best;
}

// ---- combat skills ----------------------------------------------------------------------------

void Character::applyElementProgress(const ElementProgression& progress) {
  elementProgress = progress;
  onEquipmentChange();
}

CombatSkill Character::combatSkillForHit(DamageElement element) const {
  return combat_skill::forAttack(element, equipment.heldWeaponFamily());
}

int64_t Character::proficiencyHitsForOutgoingHit(DamageElement element) const {
  const Weapon* w = equipment.primaryWeapon();
  const bool wand = w && w->attackElement && w->manaPerShot > 0;
  return element == DamageElement::physical && w && w->twoHanded && !w->usesAmmo && !wand ? 2 : 1;
}

void Character::grantCombatSkillXp(CombatSkill skill, int64_t hits) {
  const HunterClass cls = hunter_class::fromId(hunterClassId).value_or(HunterClass::none);
  const int64_t xp = hunter_class::combatXpForHits(hits, cls, skill);
  if (xp <= 0) return;
  const int64_t multiplier = std::max<int64_t>(experienceMultiplier(), 1);
  const int64_t amount =
      xp > std::numeric_limits<int64_t>::max() / multiplier ? std::numeric_limits<int64_t>::max() : xp * multiplier;
  if (elementProgress.addXp(skill, amount) <= 0) return;
  onEquipmentChange();
  notifyEquipmentUI();
}

// ---- the class passives as the character panel lists them ------------------------------------

double Character::spellCooldownReductionPercentFor(bool offensive) const {
  return SpellAccess::spellCooldownReductionPercent(
      hunterClassId, offensive, skillPoints,
      UniqueItemRules::cooldownReductionPercentForItemClassIds(equipment.equippedAbilityClassIds()));
}

std::vector<std::string> Character::passiveAbilityDescriptions() const {
  if (!hunterClassId || hunter_class::fromId(hunterClassId).value_or(HunterClass::none) == HunterClass::none)
    return {};
  std::shared_ptr<const SkillLoadout> keep;
  const SkillLoadout& skills = characterCombatLoadout(*this, keep);
  const std::vector<int64_t> ids = equipment.equippedAbilityClassIds();
  HunterPassiveDisplay::Inputs in;
  in.attackSpeedPercent = skills.passiveAttackSpeedBonusPercent();
  in.axeRageMaxBonusPercent = skills.axeRageMaxBonusPercent();
  in.bonusHpPerLevel = skills.passiveBonusHpPerLevel();
  in.damagePaidFromManaPercent = characterCombatDamageToManaPercent(*this, skills);
  in.hpRegenFrequencyMultiplier = skills.passiveHpRegenFrequencyMultiplier();
  in.hpRegenSpeedPercent = UniqueItemRules::hpRegenSpeedPercentForItemClassIds(ids);
  in.manaRegenSpeedPercent = UniqueItemRules::manaRegenSpeedPercentForItemClassIds(ids);
  in.healingReceivedMaxBonusPercent = skills.warriorHealMaxBonusPercent();
  in.valorMaxDamageReductionPercent = skills.valorMaxDamageReductionPercent();
  in.valorDamageReductionPerMissingHpPercent = skills.valorDamageReductionPercentPerMissingHpPercent();
  in.thornsPercent = skills.passiveThornsPercent();
  in.stunDurationReductionPercent =
      std::clamp(passiveStunDurationReductionPercent + skills.passiveStunDurationReductionPercent(), 0.0, 100.0);
  in.spellCooldownReductionPercent = spellCooldownReductionPercentFor(false);
  in.manaRegenPercentPerTick = skills.passiveRegenManaPercentPerTick();
  in.hpRegenPercentPerTick = skills.passiveRegenHpPercentPerTick();
  in.negateChancePercent = std::clamp(skills.passiveNegateDamageChancePercent(), 0.0, 100.0);
  in.movementSpeedPercent = skills.passiveMovementSpeedBonusPercent();
  in.lifeStealPerMissingHpPercent = skills.missingHpLifeStealPercentPerMissingHpPercent();
  in.distanceDamageNegationMaxPercent = std::clamp(skills.passiveDistanceDamageNegationPercent(5), 0.0, 100.0);
  in.manaRegenFrequencyMultiplier = skills.passiveManaRegenFrequencyMultiplier();
  in.manaLeechMultiplier = skills.passiveManaLeechBonusMultiplier();
  in.manaDrainFromDamagePercent = characterCombatManaDrainPercent(*this, skills);
  in.lifeStealFromDamagePercent = skills.passiveLifeStealFromDamageDealtPercent();
  return HunterPassiveDisplay::lines(in);
}

void Character::onKillReward(const Creature& victim) {
  // Beside a simulation the world pays the kill.
  if (!clientAppliesLocalCombatOutcome()) return;
  const int64_t amount = CreatureBalanceData::experienceFor(victim.creatureId);
  if (amount > 0) gainExperience(amount);
}

void Character::gainExperience(int64_t amount) {
  if (amount <= 0) return;
  const int64_t oldLevel = level;
  const int64_t gained = amount * experienceMultiplier();
  experience = LevelCapRules::addExperience(experience, gained, rebirths);
  experienceGainAnimations.emplace_back(gained);
  while (level < CharacterProgress::kMaxLevel && experience >= CharacterProgress::experienceForLevel(level + 1))
    ++level;
  if (level > oldLevel) {
    const int64_t oldMaxHp = maxHitPoints, oldMaxMana = maxMana;
    maxHitPoints = classMaxHitPoints();
    maxMana = classMaxMana();
    hitPoints += maxHitPoints - oldMaxHp;
    mana += maxMana - oldMaxMana;
    onEquipmentChange();
    _presentLevelUp();
    _relayFollowFx(RemoteFollowFx::flourishKind(CastFlourishLook::levelUp));
    notifyEquipmentUI();
    if (oldLevel < 3 && level >= 3 && clientAppliesLocalCombatOutcome()) tryUnlockHunterClass(true);
    celebrateNewSpellUnlocks(true);
  }
  _publishProgress();
}

void Character::tryUnlockHunterClass(bool showPopups) {
  if (hunter_class::fromId(hunterClassId).value_or(HunterClass::none) != HunterClass::none || level < 3) return;
  const HunterClass given = hunter_class::resolveFromProgression(elementProgress);
  hunterClassId = std::string(hunter_class::id(given));
  // The next recompute picks the class's passives up.
  if (showPopups && onHunterClassUnlocked) onHunterClassUnlocked(given);
  celebrateNewSpellUnlocks(showPopups);
}

void Character::applyHunterClass(HunterClass hunterClass) {
  hunterClassId = std::string(hunter_class::id(hunterClass));
  _applyClassPassives();
}

void Character::_applyClassPassives() {
  // With a simulation its vitals events carry the maxima.
  if (clientAppliesLocalCombatOutcome()) _syncMaxHitPointsFromClass();
  _refreshAttackSpeed();
  _refreshNaturalWalkSpeed();
}

void Character::_relayFollowFx(std::string_view kind) {
  if (!ports.relaySpellFx || !isMounted()) return;
  const int64_t floor = manager ? manager->viewedFloor().value_or(0) : 0;
  RemoteFollowFx::broadcast(kind, position + size / 2, floor, {}, ports.relaySpellFx);
}

void Character::_presentDenyDeathProc() {
  if (!isMounted()) return;
  if (auto self = std::static_pointer_cast<PositionComponent>(weak_from_this().lock()); self && manager)
    manager->addFx(std::make_shared<DenyDeathProcEffect>(self), fxFloorId());
  _relayFollowFx("deny_death_proc");
}

void Character::_publishProgress() const { playerProgress().set(level, experience); }

void Character::_presentLevelUp() {
  // However many levels one gain reaches: one popup.
  levelUpAnimations.emplace_back();
  if (!manager || !isMounted()) return;
  auto self = std::static_pointer_cast<PositionComponent>(weak_from_this().lock());
  if (self) manager->addFx(CastFlourishEffect::look(self, CastFlourishLook::levelUp), fxFloorId());
}

void Character::applyProgression(int64_t experienceTotal, bool showPopups) {
  const int64_t oldExperience = experience, oldLevel = level;
  experience = CharacterProgress::clampExperience(std::max<int64_t>(experienceTotal, 0));
  level = CharacterProgress::levelFromExperience(experience);
  // The authority's total arrives whole: what it added floats over the
  // hero, and a new level shows its popup.
  if (showPopups && experience > oldExperience) {
    experienceGainAnimations.emplace_back(experience - oldExperience);
    if (level > oldLevel) _presentLevelUp();
  }
  maxHitPoints = classMaxHitPoints();
  maxMana = classMaxMana();
  // A loaded character at 0 starts full; one that is dying stays at 0 until
  // it is revived.
  if (hitPoints > 0)
    hitPoints = std::clamp<int64_t>(hitPoints, 1, maxHitPoints);
  else if (!_dead)
    hitPoints = maxHitPoints;
  mana = std::clamp<int64_t>(mana, 0, maxMana);
  onEquipmentChange();
  // A lower level (experience lost) announces nothing.
  if (level > oldLevel) celebrateNewSpellUnlocks(showPopups);
  _publishProgress();
}

void Character::_updateGainAnimations() {
  // One step per update, whatever its length.
  GainNumberPainter::tick(goldGainAnimations, experienceGainAnimations);
  LevelUpPopupPainter::tick(levelUpAnimations);
}

}  // namespace vorthune

// ==== timed statuses =========================================================
// The hero's timed statuses: stealth (stalk, night dash and the boost after
// it, stalk focus), stone skin, great light with the hero's own light, and
// the statuses the simulation reports (final trap, momentum, stun
// protection, fight and combat status). The simulation reports a status
// when it starts or changes; between reports the hero counts it down
// itself, so the HUD shows a running clock rather than a frozen one.


namespace vorthune {

namespace {
bool characterStatusAlive(const Character& c) { return !c.dead() && c.hitPoints > 0; }
}  // namespace

// ---- stealth ------------------------------------------------------------------------------

double Character::stealthOpacity() const {
  if (nightDashRemainingSeconds > 0) return 0;
  return stalkActive ? 0.05 : 1.0;
}

void Character::applyStalk() {
  stalkActive = true;
  stalkFocusLingerSeconds = 0;
  _stalkManaClock = 0;
}

void Character::clearStalk() {
  if (!stalkActive) return;
  stalkActive = false;
  _stalkManaClock = 0;
  if (onStealthEnded) onStealthEnded(spell_ids::kStalk);
  // A living stalker keeps its focus a little longer; death drops it at once.
  if (characterStatusAlive(*this) && stalkFocusBonus > 0) {
    stalkFocusLingerSeconds = 4;
  } else {
    stalkFocusBonus = 0;
    stalkFocusLingerSeconds = 0;
  }
}

void Character::syncStalkFocusFromActor(double bonus, double lingerSeconds) {
  stalkFocusBonus = std::isfinite(bonus) ? std::clamp(bonus, 0.0, 3.0) : 0.0;
  stalkFocusLingerSeconds = _clampedSeconds(lingerSeconds, 4);
}

void Character::_tickStalkFocus(double dt) {
  // Where this client runs the simulation, the bridge copies the actor's
  // focus every step; counting here as well would add it twice.
  if (ports.isSimAuthority && ports.isSimAuthority()) return;
  if (stalkActive) {
    stalkFocusLingerSeconds = 0;
    const Creature* t = target();
    if (!t || t->dead() || t->hitPoints <= 0 || !(dt > 0)) return;
    auto tileOf = [](double v) { return int64_t(std::floor(v / 16)); };
    const int64_t dx = std::abs(tileOf(t->position.x) - tileOf(position.x));
    const int64_t dy = std::abs(tileOf(t->position.y) - tileOf(position.y));
    // Only exactly three tiles builds focus; nearer or farther holds it.
    if (std::max(dx, dy) == 3 && stalkFocusBonus < 3) stalkFocusBonus = std::clamp(stalkFocusBonus + 0.6 * dt, 0.0, 3.0);
    return;
  }
  if (stalkFocusLingerSeconds > 0) {
    stalkFocusLingerSeconds = dt > 0 ? std::clamp(stalkFocusLingerSeconds - dt, 0.0, 4.0) : 0.0;
    if (stalkFocusLingerSeconds <= 0) stalkFocusBonus = 0;
    return;
  }
  stalkFocusBonus = 0;
}

void Character::applyNightDash(double seconds) {
  _clearShadowStepDamageBoost(true);
  nightDashRemainingSeconds = _clampedSeconds(seconds, 3600);
  setTarget(nullptr);
  if (manager) manager->submitCombatTarget(nullptr);
  _refreshNaturalWalkSpeed();
}

void Character::clearNightDash() {
  const bool running = nightDashRemainingSeconds > 0;
  if (!running && stealthOpacity() >= 1) return;
  nightDashRemainingSeconds = 0;
  if (running && onStealthEnded) onStealthEnded(spell_ids::kNightDash);
  _refreshNaturalWalkSpeed();
  if (running && characterStatusAlive(*this)) _beginShadowStepDamageBoost();
}

void Character::_tickNightDash(double dt) {
  if (!(nightDashRemainingSeconds > 0)) return;
  const bool alive = characterStatusAlive(*this);
  const double left = nightDashRemainingSeconds - std::max(0.0, dt);
  if (alive && left > 0) {
    nightDashRemainingSeconds = left;
    return;
  }
  // Cleared while it still counts as running, so its cooldown and the
  // boost after it start.
  clearNightDash();
}

void Character::_beginShadowStepDamageBoost() {
  nightDashShadowStepSeconds = kShadowStepSeconds;
  shadowStepRemainingSeconds = nightDashShadowStepSeconds;
}

void Character::_clearShadowStepDamageBoost(bool fromNightDash) {
  // Only a new night dash ends the boost; a stalk start leaves it running.
  if (!fromNightDash) return;
  nightDashShadowStepSeconds = 0;
  shadowStepRemainingSeconds = 0;
}

void Character::_tickShadowStepDamageBoost(double dt) {
  if (nightDashShadowStepSeconds > 0) nightDashShadowStepSeconds = std::max(0.0, nightDashShadowStepSeconds - dt);
  shadowStepRemainingSeconds = nightDashShadowStepSeconds;
}

// ---- stone skin ---------------------------------------------------------------------------

void Character::applyStoneSkin() {
  stoneSkinActive = true;
  refreshSpeedFromStatus();
}

void Character::clearStoneSkin() {
  if (!stoneSkinActive) return;
  stoneSkinActive = false;
  refreshSpeedFromStatus();
}

void Character::refreshSpeedFromStatus() {
  Creature::refreshSpeedFromStatus();
  if (stoneSkinActive) walkSpeed *= 0.1;
}

// ---- great light and the hero's light ----------------------------------------------------

void Character::_setLightRadius(double radius) {
  _light.radius = radius;
  if (radius > 4) {
    _light.innerStop = 1.12 / radius;
    _light.strength = _brightGround ? 0.7 : 1.0;
  } else {
    _light.innerStop = 0.28;
    _light.strength = 1.0;
  }
}

void Character::setBrightGround(bool on) {
  if (on == _brightGround) return;
  _brightGround = on;
  _setLightRadius(_light.radius);
}

void Character::setLightRadiusCap(std::optional<double> cap) {
  if (cap == _lightRadiusCap) return;
  _lightRadiusCap = cap;
  clearGreatLight();
}

void Character::applyGreatLight(double seconds, double radiusTiles) {
  _setLightRadius(_cappedLightRadius(radiusTiles));
  _light.colour = 0xFFEBE1FF;
  _light.boost = 1;
  greatLightRadius = radiusTiles;
  _greatLightDuration = greatLightRemainingSeconds = _clampedSeconds(seconds, 3600);
  _greatLightDimmed = false;
}

void Character::clearGreatLight() {
  greatLightRemainingSeconds = greatLightRadius = _greatLightDuration = 0;
  _greatLightDimmed = false;
  _setLightRadius(_cappedLightRadius(4));
  _light.colour = 0xFFFFFFFF;
  _light.boost = 0;
}

void Character::_tickGreatLight(double dt) {
  if (!(greatLightRemainingSeconds > 0)) return;
  greatLightRemainingSeconds -= dt;
  if (greatLightRemainingSeconds <= 0) {
    clearGreatLight();
    return;
  }
  // The second half burns lower, once.
  if (!_greatLightDimmed && greatLightRemainingSeconds <= _greatLightDuration / 2) {
    _greatLightDimmed = true;
    _setLightRadius(_cappedLightRadius(0.75 * greatLightRadius));
    _light.boost = 0.75;
  }
}

// ---- reported statuses --------------------------------------------------------------------

void Character::applyFinalTrapStatus(bool active, int64_t charges, double seconds) {
  const double s = _clampedSeconds(seconds, 3600);
  finalTrapActive = active && s > 0;
  finalTrapCharges = finalTrapActive ? std::max<int64_t>(0, charges) : 0;
  finalTrapRemainingSeconds = finalTrapActive ? s : 0;
}

void Character::applyMomentumStatus(int64_t stacks, double damagePercent, double seconds) {
  const double s = _clampedSeconds(seconds, 3600);
  const bool on = stacks >= 1 && s > 0;
  momentumStacks = on ? stacks : 0;
  momentumDamagePercent = on && std::isfinite(damagePercent) ? damagePercent : 0;
  momentumRemainingSeconds = on ? s : 0;
}

void Character::applyCombatStatus(bool targeted, double seconds) {
  combatStatusRemainingSeconds = _clampedSeconds(seconds, 10);
  combatStatusTargeted = targeted && combatStatusRemainingSeconds > 0;
  combatStatusShown = targeted || combatStatusRemainingSeconds > 0;
}

void Character::_tickReportedStatuses(double dt) {
  if (!(dt > 0)) return;
  fightStatusRemainingSeconds = _clampedSeconds(fightStatusRemainingSeconds - dt, 900);
  // While monsters still target the hero the clock holds at its full time.
  if (combatStatusShown && !combatStatusTargeted) {
    combatStatusRemainingSeconds = _clampedSeconds(combatStatusRemainingSeconds - dt, 10);
    if (combatStatusRemainingSeconds <= 0) combatStatusShown = false;
  }
  stunProtectionRemainingSeconds = _clampedSeconds(stunProtectionRemainingSeconds - dt, 30);
  if (momentumStacks > 0) {
    momentumRemainingSeconds -= dt;
    if (momentumRemainingSeconds <= 0) applyMomentumStatus(0, 0, 0);
  }
}

void Character::_tickFinalTrap(double dt) {
  if (!finalTrapActive || !(dt > 0)) return;
  finalTrapRemainingSeconds -= dt;
  if (finalTrapRemainingSeconds <= 0) applyFinalTrapStatus(false, 0, 0);
}

}  // namespace vorthune
