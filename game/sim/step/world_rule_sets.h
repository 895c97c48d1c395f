#pragma once
// The rule hooks one world owns that item and build functions reach without a
// world in hand. The world step puts them in force on its thread for each
// call into the world, so two worlds in one process (the co-op host beside a
// solo world, or two test worlds) never see each other's hooks.
#include "sim/character_build/build_authorities.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/items/item_ports.h"
#include "sim/quests/forge_craft_quest.h"

namespace vorthune {

struct WorldRuleSets {
  items::ItemPorts items;
  BuildForgePort forge;
  BuildQuestPort quest;
  ForgeCraftQuestPort craftQuests;
};

// For the length of one call into a world: its rule sets in force on this
// thread. With none given, the thread's own sets stay in force.
class WorldRulesInForce {
 public:
  explicit WorldRulesInForce(WorldRuleSets* sets)
      : _items(sets ? &sets->items : nullptr),
        _forge(sets ? &sets->forge : nullptr),
        _quest(sets ? &sets->quest : nullptr),
        _craftQuests(sets ? &sets->craftQuests : nullptr) {}

 private:
  items::ItemPorts::Scope _items;
  BuildForgePort::Scope _forge;
  BuildQuestPort::Scope _quest;
  ForgeCraftQuestPort::Scope _craftQuests;
};

}  // namespace vorthune
