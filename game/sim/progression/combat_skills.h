#pragma once
// The fourteen combat skills a character trains by using them, and a
// character's lifetime experience in each ("combatSkills" in saves and the
// character sheet) with the levels, resistances and ratings derived from it.
#include <array>
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vorthune {

// Defined with the catalogue's item services (imports/item_services.h).
enum class DamageElement;
enum class WeaponFamily;

enum class CombatSkill : uint8_t {
  bareHanded, physicalDefense, dagger, sword, axe, club, staff, distance, blood, fire, ice, lightning, earth, death,
};
inline constexpr int kCombatSkillCount = 14;

namespace combat_skill {
// The JSON key of the skill.
std::string_view name(CombatSkill skill);
std::string_view label(CombatSkill skill);
bool isWeaponSkill(CombatSkill skill);
bool isElemental(CombatSkill skill);
// The skill an attack trains: physical damage trains the weapon family's
// skill, any other element the skill of its name.
CombatSkill forAttack(DamageElement element, WeaponFamily family);
// The skill of a weapon family (sword2h trains sword, staff trains club, a wand
// trains bare hands).
CombatSkill forWeaponFamily(WeaponFamily family);
// The damage element of one of the six elemental skills; none for any other.
std::optional<DamageElement> elementOf(CombatSkill skill);
}  // namespace combat_skill

class ElementProgression {
 public:
  ElementProgression() { _xp.fill(0); }

  // Reads the saved map, applying the legacy migrations ("physicalDamage",
  // staff into club, "sword2h" and "axe2h"); a missing map gives all zeros.
  static ElementProgression fromJson(const boost::json::object* json);
  // {skill: {"xp": experience}} for every skill above 0, in skill order.
  boost::json::object toJson() const;

  int64_t xpOf(CombatSkill skill) const { return _xp[static_cast<size_t>(skill)]; }
  int64_t levelOf(CombatSkill skill) const { return levelFromXp(xpOf(skill)); }
  int64_t xpIntoLevelOf(CombatSkill skill) const;
  // Adds a positive amount; returns the levels gained.
  int64_t addXp(CombatSkill skill, int64_t amount);
  void setLevel(CombatSkill skill, int64_t level);
  void setXp(CombatSkill skill, int64_t xp) { _xp[static_cast<size_t>(skill)] = xp < 0 ? 0 : xp; }

  static int64_t levelFromXp(int64_t xp);
  static int64_t totalXpForLevel(int64_t level);
  static int64_t developmentXp(int64_t level, int64_t xpIntoLevel);

  int64_t highestWeaponSkillLevel() const;
  double physicalResistancePercent() const;
  double elementalResistancePercent(CombatSkill skill) const;
  int64_t physicalOutgoingRating(WeaponFamily family) const;
  std::optional<DamageElement> highestElement() const;

  friend bool operator==(const ElementProgression&, const ElementProgression&) = default;

 private:
  std::array<int64_t, kCombatSkillCount> _xp;
};

}  // namespace vorthune
