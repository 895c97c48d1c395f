#pragma once
// One open dungeon instance inside the world model.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "imports/dungeon_floors.h"
#include "sim/travel_authority.h"
#include "sim/world/instance_mini_shard.h"

namespace vorthune {

struct HeadlessInstanceShard {
  InstanceMiniShard shard;
  std::map<int64_t, std::vector<DungeonStair>> stairsByFloor;
  std::optional<DungeonStair> pendingExitLink;
  // The travel rules' view of the generated floors; set once they exist.
  std::optional<TravelGeneratedInstance> generated;
  bool entered = false;

  const std::string& id() const { return shard.instanceId; }
  const HeadlessInstanceState& state() const { return shard.state; }
};

}  // namespace vorthune
