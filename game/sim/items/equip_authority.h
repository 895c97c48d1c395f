#pragma once
// What a player wears: equip, unequip, move between slots and bag reorder,
// the quick-equip slot choice shared with the client, and the armour strip
// that follows a class change. Refusals are silent: no events, nothing changed.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/protocol/event_items.h"
#include "sim/protocol/intent_items.h"
#include "sim/items/bag_rules.h"

namespace vorthune::items {

enum class QuickEquipPair { hands, rings };

struct QuickEquipChoice {
  int64_t slot = 0;
  std::optional<QuickEquipPair> pair;
  bool rotates = false;
  bool operator==(const QuickEquipChoice&) const = default;
};

struct QuickEquipOccupant {
  bool twoHanded = false;
};

class QuickEquipRotation {
 public:
  int64_t nextSlot(QuickEquipPair pair) const;
  void record(const QuickEquipChoice& choice);

 private:
  std::map<QuickEquipPair, int64_t> _last;
};

struct EquipActorRef {
  ItemActorRef items;
  const std::optional<std::string>& hunterClassId;
  QuickEquipRotation& rotation;
};

// How the authority reaches a player of the world; none for an absent id.
using EquipActorLookup = std::function<std::optional<EquipActorRef>(const std::string& actorId)>;

QuickEquipChoice quickEquipHandSlot(bool newTwoHanded, std::optional<QuickEquipOccupant> slot1,
                                    std::optional<QuickEquipOccupant> slot3, const QuickEquipRotation& rotation);
QuickEquipChoice quickEquipRingSlot(bool slot4Filled, bool slot5Filled, const QuickEquipRotation& rotation);

struct EquipAuthority {
  static std::vector<EquipmentChangedEvent> applyEquipItem(const EquipItemIntent& intent,
                                                           const EquipActorLookup& world);
  static std::vector<EquipmentChangedEvent> applyUnequipItem(const UnequipItemIntent& intent,
                                                             const EquipActorLookup& world);
  static std::vector<EquipmentChangedEvent> applyMoveEquipment(const MoveEquipmentIntent& intent,
                                                               const EquipActorLookup& world);
  static std::vector<EquipmentChangedEvent> applyReorderInventory(const ReorderInventoryIntent& intent,
                                                                  const EquipActorLookup& world);
  // The player's whole bag and equipment after a change; rows carry only the
  // bindings the unique-item rules report.
  static EquipmentChangedEvent equipmentChangedEvent(const std::string& actorId, ItemActorRef actor);
  static bool stripIneligibleArmor(EquipActorRef actor);
  static std::optional<QuickEquipChoice> quickEquipChoiceFor(EquipActorRef actor, int64_t classId, ItemKind kind);
  // The armour weight check of slots 2, 8, 9 and 10.
  static bool passesArmorCheck(const std::optional<std::string>& hunterClassId, int64_t classId);
};

// A player's ten hotbar slots and potion bindings, cleaned whatever their source.
using Hotbar = std::vector<std::optional<int64_t>>;
struct HotbarAuthority {
  static std::optional<int64_t> sanitizeId(const boost::json::value& v);
  static std::optional<int64_t> sanitizeId(std::optional<int64_t> id);
  static Hotbar sanitize(const boost::json::value* list, bool missingMeansDefault = false);
  static Hotbar sanitize(const std::vector<std::optional<int64_t>>& slots);
  static Hotbar defaultSlots();
  static std::optional<int64_t> sanitizeHealthPotionBind(std::optional<int64_t> id);
  static std::optional<int64_t> sanitizeManaPotionBind(std::optional<int64_t> id);
};

}  // namespace vorthune::items
