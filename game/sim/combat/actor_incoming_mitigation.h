#pragma once
// A player's defence against one hit: armour and resistances from the
// record, the class reductions, and the unique damage-received cut.
#include <cstdint>
#include <functional>

#include "imports/item_services.h"

namespace vorthune {

class HeadlessActor;

// The unique and wing damage-received percents (none: 0 and 0).
struct DamageReceivedScale {
  double uniquePercent = 0;
  double wingReductionPercent = 0;
};

int64_t mitigateIncomingOnHeadlessActor(int64_t damage, DamageElement element, const HeadlessActor& actor,
                                        double attackerWorldX, double attackerWorldY, int64_t armorPenetration = 0,
                                        const DamageReceivedScale& received = {});

}  // namespace vorthune
