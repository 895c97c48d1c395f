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

}  // namespace vorthune
