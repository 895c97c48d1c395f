#pragma once
// The equipment rules' view of a present actor of a world: its bag,
// equipment, class and quick-equip turn.
#include <optional>
#include <string>

#include "sim/items/equip_authority.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

inline items::ItemActorRef itemRefOf(HeadlessActor& a) {
  return items::ItemActorRef{a.name, a.accountId, a.inventory, a.equipment, a.storyFlags};
}

inline std::optional<items::EquipActorRef> equipRefOf(HeadlessDungeonState& world, const std::string& actorId) {
  HeadlessActor* a = world.actorState(actorId);
  if (!a) return std::nullopt;
  return items::EquipActorRef{itemRefOf(*a), a->hunterClassId, a->quickEquipRotation};
}

inline items::EquipActorLookup equipLookupOf(HeadlessDungeonState& world) {
  return [&world](const std::string& id) { return equipRefOf(world, id); };
}

}  // namespace vorthune
