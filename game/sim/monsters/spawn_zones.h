#pragma once
// A floor's zones document: the zone index of every tile (the index into
// the floor's creature roster, -1 for none) and its spawn nodes. Read the
// same way by the client's spawner and by a world server's.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/map_spawn_nodes.h"

namespace vorthune {

struct SpawnZones {
  // A roster index is small: two bytes a tile keep a world's zones of every
  // floor in about a megabyte (eight bytes a tile held five times as much).
  using Zone = int16_t;
  int64_t width = 0, height = 0;
  std::vector<Zone> zones;  // y * width + x
  std::vector<MapSpawnNode> spawnNodes;

  // The zone of a tile; -1 outside the grid.
  int64_t zoneAt(int64_t x, int64_t y) const;
  // Values past a zone's range are held to it.
  static Zone zoneOf(int64_t value);
};

// Throws std::runtime_error "zone file is not a JSON object".
SpawnZones parseSpawnZones(const boost::json::value& doc);
SpawnZones parseSpawnZones(const std::string& text);

}  // namespace vorthune
