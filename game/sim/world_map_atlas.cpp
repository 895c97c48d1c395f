/*
 * Loads named hunting grounds from JSON and answers which lie on a floor or nearest a tile, and
 * works out which floors the world map can page through. The catalogue keeps the grounds in
 * document order and indexes them by floor, and both lookups go through that index.
 * worldMapFloorStack builds an ordered list of floors from the stair links, and
 * worldMapNeighborFloor then steps along such a list.
 */
#include "sim/world_map_atlas.h"

#include <algorithm>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <set>
#include <stdexcept>

#include "core/json.h"
#include "imports/catalog_json.h"
#include "sim/lands.h"

namespace vorthune {

namespace bj = boost::json;

namespace {

// A missing key, a value that is not a number and a number that asInt cannot turn into an integer
// all end in the same exception, which names the key.
int64_t requiredInt(const bj::value& v, std::string_view key) {
  const bj::value* f = json::field(v, key);
  auto n = f && f->is_number() ? json::asInt(f) : std::nullopt;
  if (!n) throw std::invalid_argument("hunting ground \"" + std::string(key) + "\" must be a number");
  return *n;
}

}  // namespace

HuntingGround HuntingGround::fromJson(const bj::value& v) {
  if (!v.is_object()) throw std::invalid_argument("a hunting ground must be an object");
  HuntingGround g;
  g.floor = requiredInt(v, "floor");
  const bj::value* name = json::field(v, "name");
  if (!name || !name->is_string()) throw std::invalid_argument("hunting ground \"name\" must be text");
  // The name is trimmed but not checked for being empty.
  g.name = std::string(codec::trimWhiteSpace(name->get_string()));
  g.level = requiredInt(v, "level");
  g.x = requiredInt(v, "x");
  g.y = requiredInt(v, "y");
  return g;
}

HuntingGroundCatalog::HuntingGroundCatalog(std::vector<HuntingGround> grounds) : _all(std::move(grounds)) {
  // The index holds positions, not pointers, so it stays valid when the catalogue is copied or
  // moved.
  for (size_t i = 0; i < _all.size(); ++i) _byFloor[_all[i].floor].push_back(i);
}

HuntingGroundCatalog HuntingGroundCatalog::fromJson(const bj::value& document) {
  if (!document.is_object()) throw std::invalid_argument("the hunting grounds document must be an object");
  std::vector<HuntingGround> grounds;
  const bj::value* list = json::field(document, "huntingGrounds");
  if (list && !list->is_null()) {
    if (!list->is_array()) throw std::invalid_argument("\"huntingGrounds\" must be a list");
    // One bad element throws out of the whole load; no partly filled catalogue is returned.
    for (const auto& e : list->get_array()) grounds.push_back(HuntingGround::fromJson(e));
  }
  return HuntingGroundCatalog(std::move(grounds));
}

std::vector<HuntingGround> HuntingGroundCatalog::onFloor(int64_t floorId) const {
  std::vector<HuntingGround> out;
  if (auto it = _byFloor.find(floorId); it != _byFloor.end())
    for (size_t i : it->second) out.push_back(_all[i]);
  return out;
}

std::optional<HuntingGround> HuntingGroundCatalog::nearest(int64_t floorId, int64_t x, int64_t y) const {
  auto it = _byFloor.find(floorId);
  if (it == _byFloor.end()) return std::nullopt;
  const HuntingGround* best = nullptr;
  double bestD = 0;
  for (size_t i : it->second) {
    // Converting before subtracting keeps far-apart coordinates from overflowing int64. Squared
    // distances are enough for comparing: from (0, 0), grounds at (3, 4) and (0, 5) both give 25,
    // and the one listed first wins.
    const double dx = static_cast<double>(_all[i].x) - static_cast<double>(x);
    const double dy = static_cast<double>(_all[i].y) - static_cast<double>(y);
    const double d = dx * dx + dy * dy;
    if (!best || d < bestD) {  // ties keep the earlier ground
      best = &_all[i];
      bestD = d;
    }
  }
  // Never null here, because a floor gets an index entry only together with its first ground.
  return *best;
}

// Starts empty and is handed out as a mutable reference, so a loaded catalogue can be assigned to
// it.
HuntingGroundCatalog& HuntingGroundCatalog::instance() {
  static HuntingGroundCatalog c;
  return c;
}

// A teleport ignores the direction; for other kinds, anything but "up" counts as down.
WorldMapStairMarker WorldMapStairMarker::forStair(int64_t x, int64_t y, std::string_view kind, std::string_view dir) {
  if (kind == "teleport") return {x, y, WorldMapStairKind::teleport};
  return {x, y, dir == "up" ? WorldMapStairKind::up : WorldMapStairKind::down};
}

std::vector<int64_t> worldMapFloorStack(int64_t floorId, const FloorLinks& links) {
  const Land* land = Lands::landOf(floorId);
  if (!land) return {floorId};
  // The walk keeps its own visited set: seeding it with the floor asked for
  // would stop the walk at that floor and drop the floors below it.
  std::set<int64_t> seen;
  const int64_t surface = Lands::floorIdFor(*land);
  // The walk starts at the land's surface, not at the floor asked for. If the surface has no entry
  // in the links, only the requested floor comes back.
  if (links.count(surface)) {
    seen.insert(surface);
    std::vector<int64_t> work{surface};
    while (!work.empty()) {
      const int64_t f = work.back();
      work.pop_back();
      auto it = links.find(f);
      if (it == links.end()) continue;
      for (int64_t to : it->second) {
        // A target without its own entry in the links is skipped, so a dead-end floor needs an
        // entry with an empty list to be shown.
        if (!links.count(to) || seen.count(to)) continue;
        const Land* l = Lands::landOf(to);
        // Stairs into another land do not extend this land's stack.
        if (!l || !(*l == *land)) continue;
        seen.insert(to);
        work.push_back(to);
      }
    }
  }
  // Added even when no stairs reach it, so the caller's floor can be found in the result; the set
  // absorbs a duplicate.
  seen.insert(floorId);
  std::vector<int64_t> stack(seen.begin(), seen.end());
  // The set yields ascending ids and the sort is stable, so floors of equal altitude stay in id
  // order. An unknown altitude counts as 0.
  std::stable_sort(stack.begin(), stack.end(), [](int64_t a, int64_t b) {
    return Lands::altitudeOf(a).value_or(0) > Lands::altitudeOf(b).value_or(0);
  });
  return stack;
}

std::optional<int64_t> worldMapNeighborFloor(const std::vector<int64_t>& stack, int64_t floorId, int64_t step) {
  auto it = std::find(stack.begin(), stack.end(), floorId);
  if (it == stack.end()) return std::nullopt;
  const int64_t at = static_cast<int64_t>(it - stack.begin());
  // Bounding the step first keeps the addition below from overflowing. In {7, 8, 9}, from 8 a step
  // of 1 gives 9 and a step of 2 gives nothing; in a stack sorted highest first, a positive step
  // goes down.
  if (step > static_cast<int64_t>(stack.size()) || step < -static_cast<int64_t>(stack.size())) return std::nullopt;
  const int64_t to = at + step;
  if (to < 0 || to >= static_cast<int64_t>(stack.size())) return std::nullopt;
  return stack[static_cast<size_t>(to)];
}

}  // namespace vorthune
