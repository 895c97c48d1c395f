#pragma once
// Salvage at a salvager NPC: one bag row (or every unit of its class) into
// gold and materials by the yields of sim/salvage.h. Checks come before any
// change, so a refusal leaves the bag as it was and answers with one failed
// event that the client's batch can count.
#include <vector>

#include "sim/protocol/event.h"
#include "sim/protocol/intent_shop.h"

namespace vorthune {

class HeadlessDungeonState;
class Rng;

struct SalvageAuthority {
  // Success: the `ItemSalvagedEvent` and the actor's `EquipmentChangedEvent`;
  // a refusal: one failed `ItemSalvagedEvent`.
  static std::vector<SimEventPtr> applySalvageItem(const SalvageItemIntent& intent, HeadlessDungeonState& world,
                                                   Rng& random);
  // A client's text for a log line: control characters escaped, at most
  // `maxLength` characters kept.
  static std::string loggable(std::string_view text, size_t maxLength = 64);
};

}  // namespace vorthune
