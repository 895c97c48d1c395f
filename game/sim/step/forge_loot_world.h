#pragma once
// The world's loot view with the forge's codex: known recipes for the
// filter's "unknown only", and recipes read on pickup. Every path that takes
// ground loot into a bag as a pickup does (the player's own pickups and the
// worn pet's fetches) reads through it; a boss chest's share bypasses the
// filter and the forge alike.
#include "sim/character_build/forge_authority.h"
#include "sim/world/dungeon_loot_world.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

class ForgeLootWorld final : public DungeonLootWorld {
 public:
  using DungeonLootWorld::DungeonLootWorld;
  std::set<int64_t> knownRecipes(const std::string& id) const override {
    const HeadlessActor* a = _world.actorState(id);
    return a ? a->forgeCodex : std::set<int64_t>{};
  }
  std::optional<std::vector<SimEventPtr>> learnFromLoot(const std::string& id, int64_t classId,
                                                        const std::optional<std::string>& bound) const override {
    HeadlessActor* a = _world.actorState(id);
    if (!a) return std::nullopt;
    return ForgeCraftingAuthority::learnFromLoot(*a, classId, bound);
  }
};

}  // namespace vorthune
