#pragma once
// The fixed abilities of the unique weapon, ring and necklace classes of the
// item catalogue. Each table maps an item class id to one shared record;
// several ids of one tier share a record. Forged items never read these:
// their abilities come from their rites.
#include <cstdint>

#include "sim/progression/unique_weapon_ability.h"

namespace vorthune::unique_ability_tables {

// None for an id the table does not hold.
AbilityRef weapon(int64_t classId);
AbilityRef accessory(int64_t classId);

}  // namespace vorthune::unique_ability_tables
