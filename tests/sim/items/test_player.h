#pragma once
// One player's item state, reachable as actor "a" the way the world hands it out.
#include <optional>
#include <string>

#include "sim/items/equip_authority.h"

namespace vorthune::items::test {

struct TestPlayer {
  std::string name = "Ann";
  std::optional<std::string> account;
  std::optional<std::string> hunterClass;
  Bag bag;
  EquipmentMap equipment;
  StoryFlags flags;
  QuickEquipRotation rotation;
  EquipActorLookup world = [this](const std::string& id) -> std::optional<EquipActorRef> {
    if (id != "a") return std::nullopt;
    return EquipActorRef{{name, account, bag, equipment, flags}, hunterClass, rotation};
  };
  ItemActorRef actor() { return {name, account, bag, equipment, flags}; }
};

}  // namespace vorthune::items::test
