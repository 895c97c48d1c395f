#include "components/game/player/character_spells.h"

#include "components/game/spells/spell_cast_road.h"
#include "components/game/spells/spell_cooldowns.h"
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

const SkillLoadout& CharacterSpells::skillLoadout() const { return *SkillLoadout::empty(); }

}  // namespace vorthune
