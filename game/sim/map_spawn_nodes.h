#pragma once
// Spawn points of a floor's zones document: where a monster of a creature
// stands, how long it takes to come back and which season it needs.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorthune {

struct MapSpawnNode {
  int64_t x = 0;
  int64_t y = 0;
  int64_t creatureId = 0;
  int64_t cooldownSeconds = 1;
  std::optional<std::string> event;  // seasonal event id; none: always
  friend bool operator==(const MapSpawnNode&, const MapSpawnNode&) = default;
};

// The "spawns" of a zones document, in its order: the cooldown a third of the
// documented one (240 when absent), plain packs thinned to every other node of
// a creature and event; malformed entries are skipped.
std::vector<MapSpawnNode> parseMapSpawnNodes(const boost::json::value& zonesDocument);

}  // namespace vorthune
