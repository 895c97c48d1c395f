#pragma once
// The seven lands and how a floor id encodes its land and altitude, plus the
// fixed safe ground of the Gauntlet Isle and the Haunted Arena and the city's
// holy-forge spot. Constant tables and pure functions.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorthune {

struct Land {
  std::string_view id;
  std::string_view name;
  int64_t index;
  std::string toString() const { return "Land(" + std::string(id) + ")"; }
  // One object per land: identity is equality.
  friend bool operator==(const Land& a, const Land& b) { return &a == &b; }
};

struct LocatedFloor {
  const Land* land;
  int64_t offset;  // -10..10
};

struct Lands {
  static const std::array<Land, 7>& all();
  static const Land& mainland() { return all()[0]; }

  // Throws std::out_of_range naming "land.index" outside 0..8.
  static int64_t floorIdFor(const Land& land);
  static std::optional<LocatedFloor> locate(int64_t floorId);
  static const Land* byIndex(int64_t index);
  static const Land* byId(std::string_view id);
  static const Land* landOf(int64_t floorId);
  static std::optional<int64_t> altitudeOf(int64_t floorId);
  static std::string offsetLabel(int64_t offset);
  static std::string labelForOffset(const Land& land, int64_t offset);
  static std::optional<std::string> labelFor(int64_t floorId);
};

struct GauntletIsle {
  static int64_t floorId();
  static bool isSanctuary(int64_t floorId, int64_t x, int64_t y);
};

struct HauntedArena {
  static int64_t floorId();
  static bool isSanctuary(int64_t floorId, int64_t x, int64_t y);
};

struct CityOutdoors {
  static constexpr int64_t kFloorId = 100;
  // Does not test the floor; callers check floor 100 themselves.
  static bool isNearHolyForge(int64_t x, int64_t y);
};

}  // namespace vorthune
