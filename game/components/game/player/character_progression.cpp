// The hero's progression: experience and levels, the combat skills its hits
// train, the hunter class and its passives, and the popups that show them.
// Beside a simulation the totals arrive from its events (applyProgression).
#include <algorithm>
#include <limits>

#include "components/game/animation/buff_effects.h"
#include "components/game/items/weapon.h"
#include "components/game/map/world_manager.h"
#include "components/game/player/character.h"
#include "components/game/progress_display.h"
#include "components/game/spells/remote_follow_fx.h"
#include "imports/creature_balance.h"
#include "imports/item_balance.h"
#include "net/client/net_spell_fx.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/experience_rules.h"
#include "sim/progression/hunter_class.h"
#include "sim/world_rates.h"

namespace vorthune {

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
  if (showPopups) _controls().hunterClassUnlocked(given);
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

void Character::_relayFollowFx(std::string_view kind, const RemoteFollowFx::Send& send) {
  if (isMounted()) _sendFollowFx(kind, send);
}

void Character::_relayLastingFx(std::string_view kind, bool on) {
  // Switched on, a lasting look has no length of its own: it goes out as an
  // hour and is ended by its end mark.
  RemoteFollowFx::Send send;
  if (on) send.seconds = 3600;
  else send.end = true;
  _relayFollowFx(kind, send);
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
