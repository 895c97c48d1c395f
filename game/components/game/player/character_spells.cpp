#include "components/game/player/character_spells.h"

#include "components/game/spells/spell_cast_road.h"
#include "components/game/spells/spell_cooldowns.h"
#include "core/spell_ids.h"
#include "sim/progression/skill_loadout.h"

namespace vorthune {

bool CharacterSpells::cast(int64_t spellId) {
  if (_hero.dying()) return false;
  return Spells::cast(spellId, *this);
}

void CharacterSpells::tick(double dt) { Spells::tick(dt, ui); }

bool CharacterSpells::isPointTargetLaunch() const { return Spells::isPointTargetLaunch(Spells::launchSpellId()); }

bool CharacterSpells::tryGroundCast(Character& caster, engine::e2d::Vector2 worldPoint) {
  // Only the hero this door belongs to casts through it.
  if (&caster != &_hero || !Spells::launchSpellId()) return false;
  return Spells::tryGroundCast(*this, worldPoint);
}

const SkillLoadout& CharacterSpells::skillLoadout() const {
  // The class's tree over the hero's points: what the tree's spell rules
  // (learned spells, cooldowns, radii) read. No class: the empty loadout.
  _loadout = SkillTrees::loadout(_hero.hunterClassId, _hero.skillPoints);
  return _loadout ? *_loadout : *SkillLoadout::empty();
}

bool CharacterSpells::toggleActive(int64_t id) const {
  switch (id) {
    case spell_ids::kMagicShield: return _hero.magicShieldActive;
    case spell_ids::kStalk: return _hero.stalkActive;
    case spell_ids::kDenyDeath: return _hero.denyDeathActive;
    case spell_ids::kPerseverance: return _hero.perseveranceActive;
    case spell_ids::kStoneSkin: return _hero.stoneSkinActive;
    case spell_ids::kExtraction: return _hero.extractionActive;
    case spell_ids::kDoubleHit: return doubleHitActive;
    default: return false;
  }
}

void CharacterSpells::applyToggle(int64_t id) {
  switch (id) {
    case spell_ids::kMagicShield: _hero.applyMagicShield(); break;
    case spell_ids::kStalk: _hero.applyStalk(); break;
    case spell_ids::kDenyDeath: _hero.denyDeathActive = true; break;
    case spell_ids::kPerseverance: _hero.applyPerseverance(); break;
    case spell_ids::kStoneSkin: _hero.stoneSkinActive = true; break;
    case spell_ids::kExtraction: _hero.applyExtraction(); break;
    case spell_ids::kDoubleHit: doubleHitActive = true; break;
    default: break;
  }
}

void CharacterSpells::clearToggle(int64_t id) {
  switch (id) {
    case spell_ids::kMagicShield: _hero.clearMagicShield(); break;
    case spell_ids::kStalk: _hero.clearStalk(); break;
    case spell_ids::kDenyDeath: _hero.denyDeathActive = false; break;
    case spell_ids::kPerseverance: _hero.clearPerseverance(); break;
    case spell_ids::kStoneSkin: _hero.stoneSkinActive = false; break;
    case spell_ids::kExtraction: _hero.clearExtraction(); break;
    case spell_ids::kDoubleHit: doubleHitActive = false; break;
    default: break;
  }
}

}  // namespace vorthune
