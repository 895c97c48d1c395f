#pragma once
// The defender's half of a hit: armour and penetration, flat and percent
// resistances, stone skin and the class reductions, the PvP cut, and the
// share of a hit that mana pays. Also the outgoing proficiency scaling that
// heals share with earth damage. Pure functions, shared with the client.
#include <cstdint>
#include <functional>

#include "imports/item_services.h"  // DamageElement

namespace vorthune::combat_math {

// Chebyshev distance in tiles between two world positions.
int64_t chebTiles(double ax, double ay, double bx, double by);

// Raises by p percent (p = 0 leaves d unchanged), never below 0.
int64_t scaleByBonus(int64_t d, double p);

using ProficiencyOf = std::function<double(DamageElement)>;
struct OutgoingOptions {
  double proficiencyPercentPerPoint = 2.5;
  double rankDamageBoostPercent = 0;
};
int64_t applyOutgoingDamage(int64_t damage, DamageElement element, const ProficiencyOf& proficiencyOf,
                            double physicalPoints, const OutgoingOptions& options = {});

using ResistanceOf = std::function<double(DamageElement)>;
struct IncomingOptions {
  int64_t armor = 0;
  int64_t armorPenetration = 0;
  int64_t flatElementalResistance = 0;
  double physicalResistancePercent = 0;
};
int64_t applyIncomingDamage(int64_t damage, DamageElement element, const ResistanceOf& resistanceOf,
                            const IncomingOptions& options = {});
int64_t mitigateByPercent(int64_t d, double percent);

struct DefenderReduction {
  double classDamageReductionPercent = 0;
  bool stoneSkinActive = false;
  double warriorPassiveReductionPercent = 0;
};
int64_t applyDefenderDamageReduction(int64_t damage, const DefenderReduction& r = {});

double pvpIncomingDamagePercentForLevel(int64_t level);
int64_t applyPvpDamageReduction(int64_t damage, int64_t level = 1);

struct ManaSplit {
  int64_t hpDamage = 0;
  int64_t manaLeft = 0;
  int64_t manaPaid = 0;
  friend bool operator==(const ManaSplit&, const ManaSplit&) = default;
};
ManaSplit splitIncomingDamageToMana(int64_t damage, int64_t mana, double percent);
int64_t incomingDamageManaSplitPercent(bool magicShieldActive, double passivePercent);

}  // namespace vorthune::combat_math

namespace vorthune::combat_math {
// A weakened attacker's outgoing damage: cut by the percent while the
// weakening lasts, never below 1.
int64_t weakenedDamage(int64_t damage, double weakenRemaining, double weakenPercent);
}  // namespace vorthune::combat_math
