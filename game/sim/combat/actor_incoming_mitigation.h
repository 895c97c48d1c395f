#pragma once
// A player's defence against one hit: armour and resistances from the
// record, the class reductions, and the unique damage-received cut.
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
