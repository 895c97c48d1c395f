#pragma once
// The client's gate in front of picking up one item that lies on the
// ground: it refuses with a banner what the simulation would refuse anyway
// (too far, someone else's loot, a full bag) and otherwise asks the
// simulation for the loot on the item's tile. The simulation checks all of
// it again and stamps the actor itself.
#include <memory>
#include <string>

namespace vorthune {

class Item;
class Inventory;
struct SimIntent;

// What the gate asks of the running game: the hero's reach and bag, the
// simulation it asks, and the banner a refusal shows.
class GroundLootWorld {
 public:
  virtual ~GroundLootWorld() = default;
  // The local character stands within one tile of the point on both axes.
  virtual bool characterNextTo(double x, double y) const = 0;
  // None: the bag is not checked.
  virtual const Inventory* bag() const = 0;
  // A game with no simulation running drops it (the pickup still counts as
  // passed on).
  virtual void submit(std::shared_ptr<const SimIntent> intent) = 0;
  virtual void banner(const std::string& text) = 0;
};

// True when the request was passed on, false when refused.
bool pickupGroundLoot(const Item& item, GroundLootWorld& world);

}  // namespace vorthune
