#pragma once
// The world map's floor stacks and stair markers, and the named hunting
// grounds the minimap labels.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorthune {

struct HuntingGround {
  int64_t floor = 0;
  std::string name;
  int64_t level = 0;
  int64_t x = 0;
  int64_t y = 0;

  std::string levelLabel() const { return "Lv " + std::to_string(level) + "+"; }
  // Every key is required; throws std::invalid_argument when one is missing
  // or of the wrong kind.
  static HuntingGround fromJson(const boost::json::value& v);
  friend bool operator==(const HuntingGround&, const HuntingGround&) = default;
};

// How near a hunting ground's mark a map walk's end must be to be a walk
// toward it.
inline constexpr int64_t kHuntingGroundWalkReach = 12;

class HuntingGroundCatalog {
 public:
  static constexpr const char* path = "assets/import/hunting_grounds.json";

  HuntingGroundCatalog() = default;
  explicit HuntingGroundCatalog(std::vector<HuntingGround> grounds);
  // {"huntingGrounds": [...]}; an absent list is empty. Throws
  // std::invalid_argument on a document or element of the wrong kind.
  static HuntingGroundCatalog fromJson(const boost::json::value& document);

  const std::vector<HuntingGround>& all() const { return _all; }
  std::vector<HuntingGround> onFloor(int64_t floorId) const;
  std::optional<HuntingGround> nearest(int64_t floorId, int64_t x, int64_t y) const;

  static HuntingGroundCatalog& instance();

 private:
  std::vector<HuntingGround> _all;
  std::map<int64_t, std::vector<size_t>> _byFloor;
};

enum class WorldMapStairKind { up, down, teleport };

struct WorldMapStairMarker {
  int64_t x = 0;
  int64_t y = 0;
  WorldMapStairKind kind = WorldMapStairKind::down;

  static WorldMapStairMarker forStair(int64_t x, int64_t y, std::string_view kind, std::string_view dir);
  friend bool operator==(const WorldMapStairMarker&, const WorldMapStairMarker&) = default;
};

using FloorLinks = std::map<int64_t, std::vector<int64_t>>;

// The floors of the land's stack that the surface reaches through stairs
// (plus the floor itself), highest first.
std::vector<int64_t> worldMapFloorStack(int64_t floorId, const FloorLinks& links);
std::optional<int64_t> worldMapNeighborFloor(const std::vector<int64_t>& stack, int64_t floorId, int64_t step);

}  // namespace vorthune
