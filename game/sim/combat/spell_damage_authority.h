#pragma once
// The damage rolls of ordinary spells and runes, shared by the simulation's
// combat and the client's predicted payloads (a rune missile fired without
// a world to answer it hits with this value).
#include <cstdint>
#include <string_view>

namespace vorthune {

class Rng;

struct SpellDamageAuthority {
  // A roll in the spell's expected range at the level with that weapon
  // damage (its balance row, else the global weapon multiplier); `rng`
  // none draws from the unseeded source.
  static int64_t ordinarySpellDamageForSpell(int64_t level, Rng* rng, int64_t spellId, int64_t weaponDamage);
  // The same with no weapon damage, drawn from the unseeded source.
  static int64_t baseDamageForSpell(int64_t spellId, int64_t level);
  // A rune's roll in the global rune range of the level.
  static int64_t genericRuneDamage(int64_t level);
  // The heavy missile of an element (lightning's for any other name).
  static int64_t heavyMissileSpellIdForElement(std::string_view element);
};

}  // namespace vorthune
