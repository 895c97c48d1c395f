/*
 * Decodes floor ids into a land and an offset, and answers which ground is protected on two of the
 * lands. locate does the decoding, and landOf, altitudeOf and labelFor build on it, so an id it
 * refuses has no land, altitude or label. The sanctuary tests compare the floor first and then
 * check the cell against inclusive rectangles.
 */
#include "sim/lands.h"

#include <limits>
#include <stdexcept>

namespace vorthune {
namespace {

struct Rect {
  int64_t x0, x1, y0, y1;  // inclusive
  bool holds(int64_t x, int64_t y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

template <size_t N>
bool anyHolds(const Rect (&rects)[N], int64_t x, int64_t y) {
  for (const Rect& r : rects)
    if (r.holds(x, y)) return true;
  return false;
}

}  // namespace

// A land's position must equal its index, because byIndex uses the index as the array position.
// Callers keep pointers into this array, and Land equality compares those addresses.
const std::array<Land, 7>& Lands::all() {
  static const std::array<Land, 7> lands{{
      {"mainland", "Vyre Watch", 0},
      {"kemet", "Kemet", 1},
      {"niflheim", "Niflheim", 2},
      {"hallowmere", "Hallowmere", 3},
      {"crown_isle", "Crown Isle", 4},
      {"gauntlet_isle", "Gauntlet Isle", 5},
      {"haunted_arena", "Haunted Arena", 6},
  }};
  return lands;
}

// Gives the land's floor at offset 0: index 0 is floor 100 and index 6 is floor 700.
int64_t Lands::floorIdFor(const Land& land) {
  if (land.index < 0 || land.index > 8)
    throw std::out_of_range("land.index: " + std::to_string(land.index) + " is not in the range 0..8");
  return 100 * land.index + 100;
}

// Offsets from 0 up are positive ids and those below are negative ones. 305 gives index 2 and
// offset 5; -203 gives index 2 and offset -3. Ids 0 to 99 belong to no land.
std::optional<LocatedFloor> Lands::locate(int64_t id) {
  int64_t index = 0, offset = 0;
  if (id >= 100) {
    index = id / 100 - 1;
    offset = id % 100;
    if (offset > 10) return std::nullopt;
  } else if (id >= 0) {
    return std::nullopt;
  } else {
    // -INT64_MIN does not exist; such an id is no land's anyway.
    if (id == std::numeric_limits<int64_t>::min()) return std::nullopt;
    const int64_t n = -id;
    index = n / 100;
    const int64_t k = n % 100;
    // A negative id needs a remainder of 1 to 10, so -200 is refused: offset 0 is written only as
    // the positive id.
    if (k < 1 || k > 10) return std::nullopt;
    offset = -k;
  }
  if (index > 8) return std::nullopt;
  const Land* land = byIndex(index);
  if (!land) return std::nullopt;
  return LocatedFloor{land, offset};
}

const Land* Lands::byIndex(int64_t index) {
  if (index < 0 || index >= static_cast<int64_t>(all().size())) return nullptr;
  return &all()[static_cast<size_t>(index)];
}

const Land* Lands::byId(std::string_view id) {
  for (const Land& l : all())
    if (l.id == id) return &l;
  return nullptr;
}

const Land* Lands::landOf(int64_t floorId) {
  auto l = locate(floorId);
  return l ? l->land : nullptr;
}

// Puts both id forms on one scale, so floors of a land can be compared by height: 305 stays 305,
// while -203 becomes 300 - 3 = 297.
std::optional<int64_t> Lands::altitudeOf(int64_t floorId) {
  auto l = locate(floorId);
  return l ? std::optional<int64_t>(100 * l->land->index + 100 + l->offset) : std::nullopt;
}

std::string Lands::offsetLabel(int64_t offset) {
  return offset >= 1 ? "+" + std::to_string(offset) : std::to_string(offset);
}

std::string Lands::labelForOffset(const Land& land, int64_t offset) {
  return std::string(land.name) + " " + offsetLabel(offset);
}

std::optional<std::string> Lands::labelFor(int64_t floorId) {
  auto l = locate(floorId);
  return l ? std::optional<std::string>(labelForOffset(*l->land, l->offset)) : std::nullopt;
}

// The lands are a constant table: their floors are found once. The
// sanctuary tests ask on every walk and protection test.
int64_t GauntletIsle::floorId() {
  // The result of byId is dereferenced unchecked, so this id must stay in the land table.
  static const int64_t id = Lands::floorIdFor(*Lands::byId("gauntlet_isle"));
  return id;
}

bool GauntletIsle::isSanctuary(int64_t floorId, int64_t x, int64_t y) {
  if (floorId != GauntletIsle::floorId()) return false;
  static constexpr Rect kFighting[2] = {{63, 137, 20, 79}, {63, 137, 91, 150}};
  static constexpr Rect kSafe[6] = {{65, 135, 33, 37},  {65, 135, 62, 66}, {65, 135, 104, 108},
                                    {65, 135, 133, 137}, {98, 102, 22, 79}, {98, 102, 91, 150}};
  // Ground outside both fighting fields is protected, including the gap at y 80 to 90. Inside them
  // only the strips of kSafe are: (100, 50) is protected, (70, 50) is not.
  if (!anyHolds(kFighting, x, y)) return true;
  return anyHolds(kSafe, x, y);
}

int64_t HauntedArena::floorId() {
  static const int64_t id = Lands::floorIdFor(*Lands::byId("haunted_arena"));
  return id;
}

bool HauntedArena::isSanctuary(int64_t floorId, int64_t x, int64_t y) {
  if (floorId != HauntedArena::floorId()) return false;
  // Cells beyond x 50..150 or y 20..153 are protected; within that frame kSafe decides, so (55,
  // 50) is open to fighting.
  if (x <= 49 || x > 150 || y <= 19 || y > 153) return true;
  static constexpr Rect kSafe[3] = {{63, 137, 33, 140}, {96, 104, 22, 32}, {98, 102, 141, 153}};
  return anyHolds(kSafe, x, y);
}

bool CityOutdoors::isNearHolyForge(int64_t x, int64_t y) {
  auto gap = [](int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo - v : (v > hi ? v - hi : 0); };
  // Compare without subtracting far-off values: anything outside 87..94 / 92..99 is out.
  if (x < 80 || x > 100 || y < 85 || y > 105) return false;
  // The distance counts per axis from the 2 x 2 block at 90..91, 95..96, so the corner (87, 92) is
  // still near and (86, 92) is not.
  return gap(x, 90, 91) <= 3 && gap(y, 95, 96) <= 3;
}

}  // namespace vorthune
