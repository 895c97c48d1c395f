#pragma once
// The floor on view and the floors below it that show through its holes:
// what the creature manager, the world manager, the stage and the ghost
// layer each place and draw by. One answer for all of them.
#include <cstdint>
#include <optional>
#include <vector>

namespace vorthune {

// The solo world answers in every way the game runs
// (`SoloWorld::FloorViewSite`, solo_world_floors.cpp).
class FloorView {
 public:
  virtual ~FloorView() = default;
  // None while no floor is on view.
  virtual std::optional<int64_t> viewFloorId() const = 0;
  // The floors below the viewed one that show through it, nearest first
  // (the list the world keeps, so that a frame copies nothing).
  virtual const std::vector<int64_t>& lowerFloorIds() const = 0;
  // A floor change is under way: the floor on view is about to change.
  virtual bool floorChangeInFlight() const = 0;
};

}  // namespace vorthune
