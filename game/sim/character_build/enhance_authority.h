#pragma once
// Enhancing a weapon or wearable with a gem from the bag, on the world model.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imports/item_services.h"
#include "sim/protocol/event.h"
#include "sim/protocol/intents.h"

namespace vorthune {

class HeadlessActor;
struct HeadlessInventoryEntry;
class HeadlessDungeonState;
class Rng;
using SimEvents = std::vector<SimEventPtr>;

struct EnhanceAuthority {
  // The wire gem kind of a consumable class ("blessed" enhance scroll, "soul"
  // blessed gem, "god" god jewel), none for anything else.
  static std::optional<std::string> gemKindOfClass(int64_t classId);
  // Whether the item takes enhancement at all (timed items never do).
  static bool acceptsEnhancement(int64_t classId);
  // Weapons take the scroll and the blessed gem only on the weapon sheet or
  // when they support enhancement only.
  static bool weaponAcceptsEnhancement(int64_t classId);

  // A refused request changes nothing and answers the actor's unchanged
  // equipment, so a waiting client learns that nothing happened.
  static SimEvents applyEnhanceItem(const EnhanceItemIntent& intent, HeadlessDungeonState& world,
                                    const weapon_upgrade::DoubleDraw& draw);
  static SimEvents applyEnhanceItem(const EnhanceItemIntent& intent, HeadlessDungeonState& world, Rng& random);
};

// What the high forge takes (and so what a god jewel raises): a weapon of the
// weapon sheet or one that supports enhancement only, and any wearable that
// takes enhancement. The same rule answers the bag's gem check and the world.
struct HighForge {
  static bool supportsItem(const HeadlessInventoryEntry& item);
};

}  // namespace vorthune
