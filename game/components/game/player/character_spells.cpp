#include "components/game/player/character_spells.h"

#include "components/game/spells/spell_cast_road.h"
#include "components/game/spells/spell_cooldowns.h"
#include "components/game/spells/spells.h"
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

std::vector<int64_t> Character::markAvailableSpellsCelebrated() {
  // The world's spell layer knows the settings switch; before it exists a
  // plain view of the hero reads the same level, class and points.
  std::optional<CharacterSpells> plain;
  const SpellCaster* caster = dynamic_cast<const SpellCaster*>(ports.spells);
  if (!caster) caster = &plain.emplace(*this);
  std::vector<int64_t> newly;
  for (const SpellDef* d : Spells::all()) {
    if (!d || celebratedSpellUnlockIds.count(d->id)) continue;
    if (!Spells::isVisibleForCharacter(*caster, d->id) || !Spells::isUnlockedAtLevel(*caster, d->id)) continue;
    celebratedSpellUnlockIds.insert(d->id);
    newly.push_back(d->id);
  }
  return newly;
}

void Character::celebrateNewSpellUnlocks(bool showPopups) {
  std::vector<int64_t> newly = markAvailableSpellsCelebrated();
  if (onNewSpellsAvailable) onNewSpellsAvailable(newly, showPopups);
}

}  // namespace vorthune
