#pragma once
// The three starting home lands as their pictures and maps show them: the
// surface map of each land and the region of it (in tiles, aspect 1.6) that
// the land's area picture shows.
#include <array>
#include <cstdint>
#include <string_view>

namespace vorthune {

struct ResidencyArea {
  std::string_view landId;
  std::string_view mapAsset;
  int64_t column, row, width, height;
};

inline constexpr std::array<ResidencyArea, 3> kResidencyAreas{{
    {"niflheim", "assets/maps/niflheim_0.json", 68, 86, 72, 45},
    {"kemet", "assets/maps/kemet_0.json", 64, 80, 72, 45},
    {"mainland", "assets/maps/city_square.json", 80, 56, 104, 65},
}};

// The region's corner moved just far enough to keep the region on the map
// (a region as wide as the map or wider starts at its edge): a picture never
// shows tiles beyond the map's edge. The region keeps its size.
struct ResidencyAreaCorner {
  int64_t column, row;
  bool operator==(const ResidencyAreaCorner&) const = default;
};
inline ResidencyAreaCorner residencyAreaCornerWithin(const ResidencyArea& a, int64_t mapWidth, int64_t mapHeight) {
  auto fit = [](int64_t at, int64_t size, int64_t room) {
    const int64_t last = room - size;
    return last <= 0 ? 0 : at < 0 ? 0 : at > last ? last : at;
  };
  return {fit(a.column, a.width, mapWidth), fit(a.row, a.height, mapHeight)};
}

}  // namespace vorthune
