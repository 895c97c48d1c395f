#pragma once
// A player's defence against one hit: armour and resistances from the
// record and the tree's keystones, the class reductions, the unique
// damage-received cut and the ward of Breath of the Forest.
#include <cstdint>
#include <functional>

#include "imports/item_services.h"

namespace vorthune {

class HeadlessActor;
struct HeadlessRulePorts;

// `rules` carries the worn uniques' and wings' damage-received scale; none
// leaves the mitigated amount as it is.
int64_t mitigateIncomingOnHeadlessActor(int64_t damage, DamageElement element, const HeadlessActor& actor,
                                        double attackerWorldX, double attackerWorldY, int64_t armorPenetration,
                                        const HeadlessRulePorts* rules);

}  // namespace vorthune
