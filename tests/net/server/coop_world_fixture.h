/*
 * Builds world content and a starting sheet in memory for co-op tests. The generated map goes to
 * the content loader under the path the registry text names, and the sheet stands on that same
 * floor.
 */
#pragma once
// A small co-op world: one open town floor, no spawns.
#include <boost/json.hpp>
#include <string>

#include "sim/quests/quest_import.h"

namespace coop_world_fixture {

// Each layer needs side * side cells: 160 gives 25,600.
inline std::string openMapText(int side) {
  boost::json::array ground, obstacles;
  for (int i = 0; i < side * side; ++i) {
    ground.emplace_back(1);
    obstacles.emplace_back(0);
  }
  return boost::json::serialize(boost::json::object{
      {"width", side},
      {"height", side},
      {"layers", boost::json::array{boost::json::object{{"class", "ground"}, {"data", ground}},
                                    boost::json::object{{"class", "obstacles"}, {"data", obstacles}}}}});
}

inline vorthune::CoopWorldContent smallWorld() {
  const std::string registry = R"({"floors":[{"id":101,"map":"maps/town.json","zones":"maps/town_zones.json"}]})";
  return vorthune::CoopWorldContent::fromFiles(
      registry, {{"maps/town.json", openMapText(160)},
                 {"maps/town_zones.json", R"({"spawns":[],"signs":[],"offerAltairs":[],"summonAltairs":[]})"}});
}

// The floor must be the registry's 101, and the position must lie inside the 160 by 160 map.
inline boost::json::object guestSheet() {
  return boost::json::object{{"floorId", 101}, {"gridX", 101}, {"gridY", 107}, {"gold", 5}};
}

}  // namespace coop_world_fixture
