#pragma once
// The one form of "this actor's bag changed" that rules outside the bag's
// own authority send after taking or giving items (quest items, entry
// items, sign offerings, collected quest items).
#include "sim/protocol/event_items.h"
#include "sim/world/headless_actor.h"

namespace vorthune {

// The actor's bag and worn gear as they are now.
inline SimEventPtr bagChangedEvent(const HeadlessActor& a) {
  return makeEvent(EquipmentChangedEvent{.actorId = a.id, .inventory = a.inventory, .equipment = a.equipment});
}

}  // namespace vorthune
