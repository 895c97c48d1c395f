#pragma once
// A world manager's world whose answers a test sets: the floors on view and
// in navigation, the stair and altar tiles, the local actors and the input
// block; what the manager's holders ask of it is written down, and a step
// start goes to `moveStart` (left empty, nothing is published).
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "components/game/map/world_manager.h"

namespace vorthune {

struct FloorWorldFake final : FloorWorld, FloorView {
  using Tiles = std::set<std::pair<int64_t, int64_t>>;

  const FloorView& floorView() const override { return *this; }
  std::optional<int64_t> viewFloorId() const override { return view; }
  const std::vector<int64_t>& lowerFloorIds() const override { return below; }
  bool floorChangeInFlight() const override { return false; }
  std::optional<int64_t> navFloorId() const override { return nav; }
  bool isStairTile(int64_t x, int64_t y) const override { return stairs.contains({x, y}); }
  std::vector<std::string> localActorIds() const override { return local; }
  bool offerAltarAt(int64_t x, int64_t y) const override { return offerAltars.contains({x, y}); }
  bool summonAltarAt(int64_t x, int64_t y) const override { return summonAltars.contains({x, y}); }
  bool inputBlocked() const override { return blocked; }
  void ensureRemoteSim(const std::string& actorId) override { counterpartsAsked.push_back(actorId); }
  void publishSimTravel(int64_t floorId, int64_t x, int64_t y) override { travels.emplace_back(floorId, x, y); }
  void publishSimMoveStart(int64_t floorId, int64_t fromX, int64_t fromY, int64_t dx, int64_t dy, double speed,
                           int64_t issue) override {
    if (moveStart) moveStart(floorId, fromX, fromY, dx, dy, speed, issue);
  }

  std::optional<int64_t> view, nav;
  std::vector<int64_t> below;
  Tiles stairs, offerAltars, summonAltars;
  std::vector<std::string> local;
  bool blocked = false;
  std::vector<std::string> counterpartsAsked;
  std::vector<std::tuple<int64_t, int64_t, int64_t>> travels;
  std::function<void(int64_t floorId, int64_t fromX, int64_t fromY, int64_t dx, int64_t dy, double speed,
                     int64_t issue)>
      moveStart;
};

}  // namespace vorthune
