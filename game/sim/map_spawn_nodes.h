#pragma once
// Spawn points of a floor's zones document: where a monster of a creature
// stands, how long it takes to come back and which season it needs.
#include <cstdint>
#include <optional>
#include <string>

namespace vorthune {

struct MapSpawnNode {
  int64_t x = 0;
  int64_t y = 0;
  int64_t creatureId = 0;
  int64_t cooldownSeconds = 1;
  std::optional<std::string> event;  // seasonal event id; none: always
  friend bool operator==(const MapSpawnNode&, const MapSpawnNode&) = default;
};

}  // namespace vorthune
