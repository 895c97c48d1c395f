#pragma once
// What the character deals, as the Stats tab and the docked pane show it:
// the rating of the held weapon's skill (and every other trained weapon
// skill) and of each trained element, each with its way to the next level.
// Offline the numbers come from the character's own combat skills; on a
// server only from the authoritative combat sheet, and before the first
// sheet there is no card at all.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imports/item_services.h"
#include "platform/ui/element.h"
#include "sim/progression/combat_sheet.h"
#include "sim/progression/combat_skills.h"

namespace vorthune {

// A combat skill's progress toward its next level, 0 to 1.
double combatSkillProgressFraction(const ElementProgression& skills, CombatSkill skill);
// The weapon skill the card shows for a held family; none for a wand.
std::optional<CombatSkill> weaponSkillShownFor(WeaponFamily family);
// The combat skill of an element (physical trains bare hands).
CombatSkill combatSkillOfElement(DamageElement element);

struct OffenseInputs {
  ElementProgression skills;
  // The primary weapon's element when it spends mana per shot.
  std::optional<DamageElement> attackElement;
  WeaponFamily heldFamily = WeaponFamily::bareHanded;
  bool networked = false;
  const CombatSheetSnapshot* sheet = nullptr;
};

struct OffenseWeaponRating {
  CombatSkill skill;
  int64_t rating = 0;
  std::optional<double> progress;
  bool operator==(const OffenseWeaponRating&) const = default;
};
struct OffenseElementRating {
  DamageElement element;
  int64_t rating = 0;
  std::optional<double> progress;
  bool operator==(const OffenseElementRating&) const = default;
};

struct CharacterOffense {
  std::vector<OffenseWeaponRating> weapons;
  std::vector<OffenseElementRating> elements;
  bool tutorialAnchor = false;
  // None when both lists come out empty.
  static std::optional<CharacterOffense> maybeOf(const OffenseInputs& in, bool tutorialAnchor = false);
};

// The card: "Offense" with its rows and tiles; the first bar is the doll
// tutorial's arrow target when the card carries the anchor.
engine::ui::V characterOffenseCard(const CharacterOffense& offense);

}  // namespace vorthune
