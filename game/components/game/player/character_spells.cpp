#include "components/game/player/character_spells.h"

#include "components/game/items/item.h"
#include "components/game/items/weapon.h"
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

void CharacterSpells::startLeap(int64_t fromX, int64_t fromY, int64_t toX, int64_t toY,
                                std::optional<int64_t> faceTowardX) {
  _hero.startLeap(faceTowardX, GridPosition::fromXY(fromX, fromY), {}, GridPosition::fromXY(toX, toY));
}

int64_t CharacterSpells::rangedShotDamage() const {
  const Weapon* bow = _hero.equipment.rangedWeapon();
  if (!bow) return 0;
  const Ammunition* ammo = _hero.equipment.ammo();
  return bow->effectiveDamage() + (ammo ? ammo->dmg : 0);
}

int64_t CharacterSpells::rangedWeaponArmorPenetration() const {
  const Weapon* bow = _hero.equipment.rangedWeapon();
  return bow ? bow->effectiveArmorPenetration() : 0;
}

namespace {

// The first bag slot with a magic wall rune of the class and a count left.
int64_t characterSpellsRuneSlot(const Inventory& bag, int64_t itemClassId) {
  for (int64_t i = 0; i < bag.len(); ++i) {
    const auto* rune = dynamic_cast<const ElementalRune*>(bag.items[size_t(i)].get());
    if (rune && rune->classId == itemClassId && rune->count() > 0) return i;
  }
  return -1;
}

}  // namespace

bool CharacterSpells::hasMagicWallRune(int64_t itemClassId) const {
  return characterSpellsRuneSlot(_hero.inventory, itemClassId) >= 0;
}

void CharacterSpells::takeMagicWallRune(int64_t itemClassId) {
  const int64_t slot = characterSpellsRuneSlot(_hero.inventory, itemClassId);
  if (slot < 0) return;
  auto* rune = dynamic_cast<ElementalRune*>(_hero.inventory.items[size_t(slot)].get());
  rune->setCount(rune->count() - 1);
  if (rune->count() < 1) _hero.inventory.removeItemAt(slot);
}

// The toggled buffs the hero keeps as flags; the others have no flag yet.
bool CharacterSpells::toggleActive(int64_t spellId) const {
  switch (spellId) {
    case 9031: return _hero.magicShieldActive;
    case 9033: return _hero.stalkActive;
    case 9038: return _hero.denyDeathActive;
    case 9040: return _hero.perseveranceActive;
    case 9041: return _hero.stoneSkinActive;
    case 9042: return _hero.extractionActive;
    default: return false;
  }
}

void CharacterSpells::applyToggle(int64_t spellId) {
  switch (spellId) {
    case 9031: _hero.applyMagicShield(); break;
    case 9033: _hero.applyStalk(); break;
    case 9038: _hero.denyDeathActive = true; break;
    case 9040: _hero.applyPerseverance(); break;
    case 9041: _hero.stoneSkinActive = true; break;
    case 9042: _hero.applyExtraction(); break;
    default: break;
  }
}

void CharacterSpells::clearToggle(int64_t spellId) {
  switch (spellId) {
    case 9031: _hero.clearMagicShield(); break;
    case 9033: _hero.clearStalk(); break;
    case 9038: _hero.denyDeathActive = false; break;
    case 9040: _hero.clearPerseverance(); break;
    case 9041: _hero.stoneSkinActive = false; break;
    case 9042: _hero.clearExtraction(); break;
    default: break;
  }
}

}  // namespace vorthune
