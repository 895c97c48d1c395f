#pragma once
// The client's gate in front of picking up one item that lies on the
// ground: it refuses with a banner what the simulation would refuse anyway
// (too far, someone else's loot, a full bag) and otherwise asks the
// simulation for the loot on the item's tile. The simulation checks all of
// it again and stamps the actor itself.
#include <functional>
#include <memory>
#include <string>

namespace vorthune {

class Item;
class Inventory;
struct SimIntent;

struct GroundLootPickupPorts {
  // The local character stands within one tile of the point on both axes.
  std::function<bool(double x, double y)> characterNextTo;
  const Inventory* bag = nullptr;
  // None: nothing is sent (the pickup still counts as passed on).
  std::function<void(std::shared_ptr<const SimIntent>)> submit;
  std::function<void(const std::string&)> banner;
};

// True when the request was passed on, false when refused.
bool pickupGroundLoot(const Item& item, const GroundLootPickupPorts& ports);

}  // namespace vorthune
