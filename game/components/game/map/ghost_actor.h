#pragma once
// What the lower-floor ghost layer needs of a monster, a monster proxy, a
// remote player or a ground field seen through a hole.
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/gfx/canvas.h"

namespace vorthune {

// True while ghosts are painted: actors that draw only on the viewed floor
// draw anyway.
struct LowerFloorGhostRender {
  static bool active();
  // Called in place: a pass's lambda wrapped in a std::function went on
  // the heap every frame.
  template <class F>
  static void run(F&& fn) {
    const bool was = flag();
    flag() = true;
    try {
      fn();
    } catch (...) {
      flag() = was;
      throw;
    }
    flag() = was;
  }

 private:
  static bool& flag();
};

// What the layer needs of a monster, a monster proxy, a remote player or a
// ground field.
class GhostActor {
 public:
  virtual ~GhostActor() = default;
  // A monster's effect floor, a proxy's floor; none when it has none.
  virtual std::optional<int64_t> ghostFloorId() const = 0;
  // A net monster proxy shown on the viewed floor is never a ghost.
  virtual bool shownOnViewedFloor() const { return false; }
  virtual bool hasPose() const { return true; }
  // Box in world pixels (a vine trap: its square of half side (size + 0.5) x 16).
  virtual engine::gfx::Rect ghostBox() const = 0;
  virtual void renderGhost(engine::gfx::Canvas& canvas) = 0;
};

}  // namespace vorthune
