#pragma once
// The client's bag and worn gear of one holder. Both are pictures of what
// the simulation holds: events rewrite them, and the local fallback paths
// (no intent hook yet) change them through the operations here.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/game/items/item.h"
#include "sim/items/equip_authority.h"

namespace vorthune {

class Weapon;

// The bag of a creature ("") or a chest's container ("Chest").
class Inventory {
 public:
  explicit Inventory(int64_t capacity = 25) : capacity(capacity) {}
  // The stack an incoming item would merge into, none when it would not.
  Item* mergeTarget(const Item& item) const;
  bool canMerge(const Item& item) const { return mergeTarget(item) != nullptr; }
  // Merge first, then append within capacity. A merge needs no free row, so
  // a full bag still takes a stack it already holds.
  bool addItem(const ItemPtr& item);
  // As addItem, but a new row goes to the position (clamped to the end).
  bool addItemAt(const ItemPtr& item, int64_t position);
  // A potion loses one unit (and leaves at 0); any other item leaves whole.
  void consumeStackAt(size_t index);
  ItemPtr removeItemAt(int64_t position);
  // Merges onto a matching stack at `to`, else swaps; `to` past the end
  // swaps with the last row.
  void moveItem(const ItemPtr& item, int64_t from, int64_t to);
  ItemPtr at(int64_t position) const {
    return position >= 0 && position < len() ? items[static_cast<size_t>(position)] : nullptr;
  }
  int64_t len() const { return static_cast<int64_t>(items.size()); }
  size_t usedSlots() const { return items.size(); }
  // The row of this very object, -1 when it is not in the bag.
  int64_t indexOf(const Item* item) const;

  std::vector<ItemPtr> items;
  std::string id;
  int64_t capacity;

 private:
  static void adoptInstanceId(Item& stack, const Item& incoming);
};

// Two stacks are one kind: different objects, the same concrete class and class id.
bool sameStackKind(const Item& a, const Item& b);

// What the armour weight rule needs of the one who puts gear on.
struct EquipWearer {
  std::optional<std::string> hunterClassId;
};

// Twelve slots in the simulation's slot order.
enum class EQ : int64_t {
  necklace = 0, leftHand, armor, rightHand, leftRing, rightRing, ammo, pet, helmet, trousers, boots, wings
};

class Equipment {
 public:
  static constexpr int64_t kSlotCount = 12;
  static constexpr int64_t kAmmoSlot = 6;
  static constexpr int64_t kPetSlot = 7;

  ItemPtr at(int64_t slot) const {
    return slot >= 0 && slot < kSlotCount ? slots[static_cast<size_t>(slot)] : nullptr;
  }
  bool canEquip(int64_t slot, const Item& item, const EquipWearer* wearer = nullptr) const;
  // Places the item when the slot rule allows. A two-hander pushes the other
  // hand's weapon into `displaced`; so does a one-hander beside a two-hander.
  bool addItem(int64_t slot, const ItemPtr& item, std::vector<ItemPtr>* displaced = nullptr,
               const EquipWearer* wearer = nullptr);
  ItemPtr removeItem(int64_t slot);
  // Returns an item that has to go to the bag (a hand a two-hander freed).
  ItemPtr moveItem(int64_t from, int64_t to, const EquipWearer* wearer = nullptr);
  // Every slot from the map; keys outside the slots are ignored.
  void replaceAllFromAuthority(const std::map<int64_t, ItemPtr>& bySlot);
  // The quick-equip slot; the rotation moves only when asked to.
  std::optional<int64_t> destinedSlot(const Item& item, bool advanceRotation = true);

  static bool isRing(const Item& item);
  static bool isWearableKind(std::optional<ItemKind> kind);
  static std::optional<int64_t> resolveSavedSlot(std::string_view saved, int64_t equipmentSlotSchemaVersion);

  // Derived numbers: each walks the twelve slots. Items change in place
  // (counts, enhance levels), so nothing here is cached.
  static int64_t armorValueOf(const Item& item);
  int64_t equippedLightArmor() const;
  int64_t equippedMediumArmor() const;
  int64_t equippedElementalResistanceArmor() const { return equippedLightArmor() + equippedMediumArmor(); }
  int64_t equippedPhysicalArmor() const;
  int64_t equippedArmor() const { return equippedPhysicalArmor() + equippedLightArmor(); }
  double equippedSpeedBonus() const;
  int64_t equippedDamageBonus() const;
  int64_t equippedDamage() const;
  Ammunition* ammo() const;
  Weapon* primaryWeapon() const;
  Weapon* rangedWeapon() const;
  WeaponFamily heldWeaponFamily() const;
  // (right hand, left hand): the weapons drawn in each hand.
  std::pair<Weapon*, Weapon*> dualWieldDisplay() const;
  std::vector<int64_t> equippedClassIds() const;
  std::vector<int64_t> equippedAbilityClassIds() const;

  std::array<ItemPtr, kSlotCount> slots{};
  items::QuickEquipRotation rotation;
  std::vector<int64_t> extraAbilityClassIds;

 private:
  std::optional<items::QuickEquipChoice> quickEquipChoice(const Item& item) const;
  std::optional<items::QuickEquipChoice> ringChoice() const;
};

// Whether a gem (enhance scroll, blessed gem, god jewel) can be used on a target.
struct EnhanceGemRules {
  static bool isGem(const Item& item);
  static bool accepts(const Item& gem, const Item& target);
  // The gem kind on the wire: the scroll "blessed", the blessed gem "soul", the jewel "god".
  static std::optional<std::string> wireKind(const Item& gem);
};

}  // namespace vorthune
