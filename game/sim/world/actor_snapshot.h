#pragma once
// Read-only copy of an actor handed out through the ports.
#include <cstdint>
#include <optional>
#include <string>

namespace vorthune {

struct ActorSnapshot {
  std::string actorId;
  int64_t floorId = 0;
  double worldX = 0;
  double worldY = 0;
  std::optional<int64_t> hp;
  std::optional<int64_t> maxHp;
  double physicalResistancePercent = 0;
  int64_t armor = 0;
  friend bool operator==(const ActorSnapshot&, const ActorSnapshot&) = default;
};

}  // namespace vorthune
