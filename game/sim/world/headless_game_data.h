#pragma once
// Process-wide default tables of the simulation: one collision store and its
// (unlinked) authority map, and the per-floor lists of spawn nodes, signs and
// altars and pockets that world models copy when they are built. Created
// empty on first use, alive for the whole run, reached from one thread.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/ordered_map.h"
#include "sim/hidden_pocket.h"
#include "sim/items/offer_altars.h"
#include "sim/map_signs.h"
#include "sim/map_spawn_nodes.h"
#include "sim/world/floor_authority_map.h"
#include "sim/world/floor_collision_store.h"
#include "sim/world/per_floor.h"

namespace vorthune {

struct HeadlessGameData {
  std::shared_ptr<FloorCollisionStore> collision = std::make_shared<FloorCollisionStore>();
  std::shared_ptr<FloorAuthorityMap> authority = std::make_shared<FloorAuthorityMap>();
  PerFloor<MapSpawnNode> spawnNodesByFloor;
  PerFloor<MapSign> signsByFloor;
  PerFloor<items::OfferAltair> offerAltairsByFloor;
  PerFloor<items::SummonAltair> summonAltairsByFloor;
  PerFloor<HiddenPocket> hiddenPocketsByFloor;

  static HeadlessGameData& shared();
  // The authority map that goes with a store: the shared map for the shared
  // store, else a new map linked to the store holding all of its floors.
  static std::shared_ptr<FloorAuthorityMap> companionAuthorityMap(const std::shared_ptr<FloorCollisionStore>& store);
};

}  // namespace vorthune
