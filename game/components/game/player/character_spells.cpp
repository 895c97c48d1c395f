/*
 * Lets the shared spell rules act on one hero. Casts, ticks and channel ends are forwarded to
 * Spells, mostly with this object as the caster, and the rules call back here for mana costs,
 * toggles, the skill tree, bow figures and runes, all answered from the hero's current state. The
 * two Character methods in between use the same caster view to find newly available spells and
 * mark them in the hero's celebrated set, so that each is reported once.
 */
#include "components/game/player/character_spells.h"

#include "components/game/items/item.h"
#include "components/game/items/weapon.h"
#include "components/game/spells/spell_cast_road.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/spells/spell_cooldowns.h"
#include "components/game/spells/spells.h"
#include "core/spell_ids.h"
#include "sim/spells/spell_power_mana.h"
#include "sim/progression/skill_loadout.h"

namespace vorthune {

// A dying hero is refused before any spell rule runs.
bool CharacterSpells::cast(int64_t spellId) {
  if (_hero.dying()) return false;
  return Spells::cast(spellId, *this);
}

void CharacterSpells::tick(double dt) { Spells::tick(dt, _ui); }

// The pending launch is kept by Spells, not here; tryGroundCast likewise needs one to be set.
bool CharacterSpells::isPointTargetLaunch() const { return Spells::isPointTargetLaunch(Spells::launchSpellId()); }

bool CharacterSpells::tryGroundCast(Character& caster, engine::e2d::Vector2 worldPoint) {
  // Only the hero this door belongs to casts through it.
  if (&caster != &_hero || !Spells::launchSpellId()) return false;
  return Spells::tryGroundCast(*this, worldPoint);
}

void CharacterSpells::stealthEnded(int64_t spellId) { Spells::startCooldownAfterStealthEnded(*this, spellId); }

void CharacterSpells::tickBreathOfForest(CreatureManager& creatures, double dt) {
  Spells::tickBreathOfForest(*this, creatures, dt);
}

void CharacterSpells::finishReviveChannel(Character& caster, Creature* target,
                                          const std::optional<std::string>& targetActorId) {
  // A channel that belongs to another character is ignored without a sign.
  if (&caster != &_hero) return;
  Spells::finishReviveChannel(*this, target, targetActorId);
}

// The loadout is rebuilt on every call, so changes of class or points show at once. The reference
// may point into `_loadout`, which the next call replaces, so don't hold it across calls.
const SkillLoadout& CharacterSpells::skillLoadout() const {
  // The class's tree over the hero's points: what the tree's spell rules
  // (learned spells, cooldowns, radii) read. No class: the empty loadout.
  _loadout = SkillTrees::loadout(_hero.hunterClassId, _hero.skillPoints);
  return _loadout ? *_loadout : *SkillLoadout::empty();
}

int64_t CharacterSpells::spellManaCost(int64_t spellId, int64_t baseCost) const {
  return SpellPowerMana::castCostForItemClassIds(spellId, baseCost, _hero.level,
                                                 _hero.equipment.equippedAbilityClassIds());
}

// This switch, applyToggle and clearToggle must list the same ids. A toggle added only to
// applyToggle would switch on but still read as off here, and clearToggle would do nothing for it.
bool CharacterSpells::toggleActive(int64_t id) const {
  switch (id) {
    case spell_ids::kMagicShield: return _hero.magicShieldActive;
    case spell_ids::kStalk: return _hero.stalkActive;
    case spell_ids::kDenyDeath: return _hero.denyDeathActive;
    case spell_ids::kPerseverance: return _hero.perseveranceActive;
    case spell_ids::kStoneSkin: return _hero.stoneSkinActive;
    case spell_ids::kExtraction: return _hero.extractionActive;
    case spell_ids::kDoubleHit: return _hero.doubleHitActive;
    default: return false;
  }
}

void CharacterSpells::applyToggle(int64_t id) {
  switch (id) {
    case spell_ids::kMagicShield: _hero.applyMagicShield(); break;
    case spell_ids::kStalk: _hero.applyStalk(); break;
    case spell_ids::kDenyDeath: _hero.applyDenyDeathActive(); break;
    case spell_ids::kPerseverance: _hero.applyPerseverance(); break;
    case spell_ids::kStoneSkin: _hero.applyStoneSkin(); break;
    case spell_ids::kExtraction: _hero.applyExtraction(); break;
    // Double hit is a bare flag on the hero, set and cleared directly, where the other toggles go
    // through the hero's own methods.
    case spell_ids::kDoubleHit: _hero.doubleHitActive = true; break;
    default: break;
  }
}

void CharacterSpells::clearToggle(int64_t id) {
  switch (id) {
    case spell_ids::kMagicShield: _hero.clearMagicShield(); break;
    case spell_ids::kStalk: _hero.clearStalk(); break;
    case spell_ids::kDenyDeath: _hero.clearDenyDeath(); break;
    case spell_ids::kPerseverance: _hero.clearPerseverance(); break;
    case spell_ids::kStoneSkin: _hero.clearStoneSkin(); break;
    case spell_ids::kExtraction: _hero.clearExtraction(); break;
    case spell_ids::kDoubleHit: _hero.doubleHitActive = false; break;
    default: break;
  }
}

namespace {
// The screen of a plain view of the hero, which only reads and casts nothing.
struct QuietSpellUi final : SpellUi {
  void banner(const std::string&) const override {}
  void actionBar() const override {}
  void sound(const std::string&) const override {}
  void debug(const std::string&) const override {}
  // Through this view the settings switch always reads as off.
  bool enableAllSpells() const override { return false; }
};
}  // namespace

std::vector<int64_t> Character::markAvailableSpellsCelebrated() {
  // The world's spell layer knows the settings switch; before it exists a
  // plain view of the hero reads the same level, class and points.
  static const QuietSpellUi quiet;
  // Declared outside the branch because `caster` may point into it for the whole loop.
  std::optional<CharacterSpells> plain;
  // The cast gives null both when no spell port is set and when the port is not a SpellCaster; the
  // plain view covers both cases.
  const SpellCaster* caster = dynamic_cast<const SpellCaster*>(ports.spells);
  if (!caster) caster = &plain.emplace(*this, quiet);
  std::vector<int64_t> newly;
  for (const SpellDef* d : Spells::all()) {
    if (!d || celebratedSpellUnlockIds.count(d->id)) continue;
    // A spell has to pass both tests. One that fails either stays unmarked, so a later call can
    // still report it.
    if (!Spells::isVisibleForCharacter(*caster, d->id) || !Spells::isUnlockedAtLevel(*caster, d->id)) continue;
    celebratedSpellUnlockIds.insert(d->id);
    newly.push_back(d->id);
  }
  return newly;
}

void Character::celebrateNewSpellUnlocks(bool showPopups) {
  // Marking happens whether or not popups are wanted, so a spell passed on quietly is not
  // announced later. The controls are called even when the list is empty.
  std::vector<int64_t> newly = markAvailableSpellsCelebrated();
  _controls().newSpellsAvailable(newly, showPopups);
}

void CharacterSpells::startLeap(int64_t fromX, int64_t fromY, int64_t toX, int64_t toY,
                                std::optional<int64_t> faceTowardX) {
  // The hero takes these in another order: the facing first, then the start tile and, after an
  // empty argument, the landing tile.
  _hero.startLeap(faceTowardX, GridPosition::fromXY(fromX, fromY), {}, GridPosition::fromXY(toX, toY));
}

int64_t CharacterSpells::rangedShotDamage() const {
  const Weapon* bow = _hero.equipment.rangedWeapon();
  if (!bow) return 0;
  const Ammunition* ammo = _hero.equipment.ammo();
  // A bow of 12 with ammunition of 5 gives 17, and 12 with none. Without a bow the result is 0,
  // whatever ammunition is worn.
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
    // The cast of an empty cell's null pointer is null too, so empty cells are passed over like
    // other items.
    const auto* rune = dynamic_cast<const ElementalRune*>(bag.items[size_t(i)].get());
    if (rune && rune->classId == itemClassId && rune->count() > 0) return i;
  }
  return -1;
}

}  // namespace

bool CharacterSpells::hasMagicWallRune(int64_t itemClassId) const {
  return characterSpellsRuneSlot(_hero.inventory, itemClassId) >= 0;
}

// Looks the slot up afresh, so it does not depend on an earlier hasMagicWallRune; with no matching
// rune it does nothing.
void CharacterSpells::takeMagicWallRune(int64_t itemClassId) {
  const int64_t slot = characterSpellsRuneSlot(_hero.inventory, itemClassId);
  if (slot < 0) return;
  // This cast cannot fail, as the search accepted the slot by the same type test.
  auto* rune = dynamic_cast<ElementalRune*>(_hero.inventory.items[size_t(slot)].get());
  rune->setCount(rune->count() - 1);
  // A stack of 3 stays as 2; a stack of 1 falls to 0 and its row leaves the bag.
  if (rune->count() < 1) _hero.inventory.removeItemAt(slot);
}

}  // namespace vorthune
