#pragma once
// Another player's figure as the hero's follow and unstick rules see it.
#include <cstdint>
#include <memory>

#include "platform/engine2d/vector2.h"
#include "core/tile_geometry.h"

namespace vorthune {

// Another player's figure as following and unsticking read it; the network
// presence layer's proxies implement it.
class FollowablePeer {
 public:
  virtual ~FollowablePeer() = default;
  // Still part of the world (a removed proxy answers false).
  virtual bool inWorld() const = 0;
  virtual bool onFloor(int64_t floorId) const = 0;
  // No pose received yet: where it stands is not known.
  virtual bool hasPose() const = 0;
  // Where it is drawn, in pixels.
  virtual engine::e2d::Vector2 shownPosition() const = 0;
  // The tile the simulation last gave it.
  virtual TileXY authGridTile() const = 0;
  // The hit points its last pose carried.
  virtual int64_t shownHitPoints() const = 0;
};
using FollowablePeerPtr = std::shared_ptr<const FollowablePeer>;

}  // namespace vorthune
