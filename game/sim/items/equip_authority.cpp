/*
 * Carries out equip, unequip, move and reorder requests on an actor's bag and worn gear, and
 * cleans hotbar entries. A request finds its actor through the lookup, is checked, and then edits
 * the actor's containers in place; success returns one event with the whole loadout, refusal an
 * empty list. Equip and move take a snapshot first, because the two-hand rule may send an extra
 * weapon to the bag and overfill it. Quick equip picks the slot itself and uses the actor's
 * rotation to alternate between two filled slots.
 */
#include "sim/items/equip_authority.h"

#include <boost/json/value.hpp>
#include <algorithm>
#include <array>

#include "core/game_ids.h"
#include "core/json.h"
#include "imports/item_balance.h"
#include "sim/items/gear_classes.h"
#include "sim/items/item_ports.h"

namespace vorthune::items {
namespace {
// Body armour, helmet, trousers and boots, the slots where the wearer's class is checked.
constexpr std::array<int64_t, 4> kArmourSlots = {2, 8, 9, 10};
bool isArmourSlot(int64_t s) { return std::find(kArmourSlots.begin(), kArmourSlots.end(), s) != kArmourSlots.end(); }
bool isTwoHandedClass(int64_t classId) {
  const auto* e = ItemBalanceData::entryFor(classId);
  return e && e->twoHanded;
}
bool ownsBinding(const ItemActorRef& a, const HeadlessInventoryEntry& row) {
  auto b = bindingOf(row);
  // A row without a binding can be used by anyone; a bound one only by the account whose key
  // matches.
  return !b || *b == accountKey(a.accountId, a.name);
}

// Copies the bag and the worn gear when constructed, so it must be created before the first
// change.
struct LoadoutRollback {
  ItemActorRef actor;
  Bag bag;
  EquipmentMap equipment;
  explicit LoadoutRollback(ItemActorRef a) : actor(a), bag(a.inventory), equipment(a.equipment) {}
  // True (and restored) when the change lengthened the bag past its size.
  bool restoreIfOverflowed() {
    auto size = BackpackUpgrade::sizeFor(actor.storyFlags);
    // Both conditions matter. A bag already over its size may still swap gear as long as it gets
    // no longer: 22 rows in a bag of 20 stay 22 when one item goes out and another comes back.
    if (actor.inventory.size() > bag.size() && int64_t(actor.inventory.size()) > size) {
      actor.inventory = bag;
      actor.equipment = equipment;
      return true;
    }
    return false;
  }
};

// Slots 1 and 3 are the hands. When both hold weapons and either one is two-handed, the weapon in
// the given slot stays and the other goes to the bag. The bag size is not checked here; callers
// rely on LoadoutRollback for that.
void applyTwoHandRule(ItemActorRef a, int64_t slot) {
  if (slot != 1 && slot != 3) return;
  auto placed = a.equipment.find(slot);
  if (placed == a.equipment.end() || ItemBalanceData::kindFor(placed->second.itemClassId) != ItemKind::weapon) return;
  int64_t other = slot == 1 ? 3 : 1;
  auto o = a.equipment.find(other);
  if (o == a.equipment.end() || ItemBalanceData::kindFor(o->second.itemClassId) != ItemKind::weapon) return;
  if (!isTwoHandedClass(placed->second.itemClassId) && !isTwoHandedClass(o->second.itemClassId)) return;
  a.inventory.push_back(std::move(o->second));
  a.equipment.erase(o);
}

std::vector<EquipmentChangedEvent> changed(const std::string& id, ItemActorRef a) {
  return {EquipAuthority::equipmentChangedEvent(id, a)};
}
}  // namespace

int64_t QuickEquipRotation::nextSlot(QuickEquipPair pair) const {
  int64_t first = pair == QuickEquipPair::hands ? 1 : 4;
  int64_t second = pair == QuickEquipPair::hands ? 3 : 5;
  auto it = _last.find(pair);
  // With nothing recorded the first slot is chosen; after the first comes the second, and after
  // the second the first again.
  return (it != _last.end() && it->second == first) ? second : first;
}
void QuickEquipRotation::record(const QuickEquipChoice& c) {
  // Choices that filled an empty slot or replaced a two-handed weapon do not rotate, so they leave
  // the turn as it was.
  if (c.pair && c.rotates) _last[*c.pair] = c.slot;
}

QuickEquipChoice quickEquipHandSlot(bool newTwoHanded, std::optional<QuickEquipOccupant> s1,
                                    std::optional<QuickEquipOccupant> s3, const QuickEquipRotation& rotation) {
  auto hands = [](int64_t slot, bool rotates = false) {
    return QuickEquipChoice{slot, QuickEquipPair::hands, rotates};
  };
  // A worn two-handed weapon is replaced in its own slot, because the two-hand rule would remove
  // it anyway if the new weapon went into the other hand. Rotation is left for the case where both
  // hands are full and all the weapons involved are one-handed.
  if (s1 && s1->twoHanded) return hands(1);
  if (s3 && s3->twoHanded) return hands(3);
  if (!s1 || newTwoHanded) return hands(1);
  if (!s3) return hands(3);
  return hands(rotation.nextSlot(QuickEquipPair::hands), true);
}

// Slot 4 fills first, then slot 5; only with both filled do they take turns.
QuickEquipChoice quickEquipRingSlot(bool slot4Filled, bool slot5Filled, const QuickEquipRotation& rotation) {
  if (!slot4Filled) return {4, QuickEquipPair::rings, false};
  if (!slot5Filled) return {5, QuickEquipPair::rings, false};
  return {rotation.nextSlot(QuickEquipPair::rings), QuickEquipPair::rings, true};
}

// Only armour pieces with a recognised subclass are tested; everything else passes. A missing
// class id reaches ArmorEligibility as an empty class.
bool EquipAuthority::passesArmorCheck(const std::optional<std::string>& hunterClassId, int64_t classId) {
  const auto* e = ItemBalanceData::entryFor(classId);
  if (!e || !itemKindIsArmourPiece(e->kind)) return true;
  auto sub = ArmorEligibility::subclassFromText(e->armorSubclass ? std::optional<std::string_view>(*e->armorSubclass)
                                                                 : std::nullopt);
  if (!sub) return true;
  std::optional<HunterClass> hc;
  if (hunterClassId) hc = hunter_class::fromId(*hunterClassId);
  return ArmorEligibility::hunterClassCanWear(hc, *sub);
}

std::optional<QuickEquipChoice> EquipAuthority::quickEquipChoiceFor(EquipActorRef actor, int64_t classId,
                                                                    ItemKind kind) {
  auto& eq = actor.items.equipment;
  auto occupant = [&](int64_t slot) -> std::optional<QuickEquipOccupant> {
    auto it = eq.find(slot);
    if (it == eq.end()) return std::nullopt;
    return QuickEquipOccupant{isTwoHandedClass(it->second.itemClassId)};
  };
  // These choices carry no pair, so recording them has no effect on the rotation.
  auto fixed = [](int64_t slot) { return QuickEquipChoice{slot, std::nullopt, false}; };
  switch (kind) {
    case ItemKind::weapon:
      return quickEquipHandSlot(isTwoHandedClass(classId), occupant(1), occupant(3), actor.rotation);
    case ItemKind::ammo: return fixed(6);
    case ItemKind::necklace: return fixed(0);
    case ItemKind::ring: return quickEquipRingSlot(eq.count(4) > 0, eq.count(5) > 0, actor.rotation);
    case ItemKind::armor: return fixed(2);
    case ItemKind::helmet: return fixed(8);
    case ItemKind::trousers: return fixed(9);
    case ItemKind::boots: return fixed(10);
    case ItemKind::pet: return fixed(7);
    case ItemKind::wings: return fixed(11);
    // Kinds without a slot of their own give no choice, and applyEquipItem then refuses the
    // request.
    default: return std::nullopt;
  }
}

EquipmentChangedEvent EquipAuthority::equipmentChangedEvent(const std::string& actorId, ItemActorRef actor) {
  EquipmentChangedEvent ev{.actorId = actorId, .inventory = actor.inventory, .equipment = actor.equipment};
  // The owner names are filled in on the event's copies, while the actor's own rows stay as they
  // are.
  for (auto& r : ev.inventory) r.boundPlayerName = bindingOf(r);
  for (auto& [slot, r] : ev.equipment) r.boundPlayerName = bindingOf(r);
  return ev;
}

std::vector<EquipmentChangedEvent> EquipAuthority::applyEquipItem(const EquipItemIntent& in,
                                                                  const EquipActorLookup& world) {
  auto actor = world(in.actorId);
  if (!actor) return {};
  ItemActorRef a = actor->items;
  auto& bag = a.inventory;
  int64_t index = -1;
  bool inBag = in.inventoryIndex >= 0 && in.inventoryIndex < int64_t(bag.size());
  // When an instance id is given, the row at the index must carry it; otherwise the bag is
  // searched for the id, so a request still finds its item after the bag was reordered. Without an
  // id the index alone decides.
  if (inBag && (!in.itemInstanceId || bag[size_t(in.inventoryIndex)].itemInstanceId == in.itemInstanceId)) {
    index = in.inventoryIndex;
  } else if (in.itemInstanceId) {
    for (size_t i = 0; i < bag.size(); ++i) {
      if (bag[i].itemInstanceId == in.itemInstanceId) {
        index = int64_t(i);
        break;
      }
    }
  }
  if (index < 0) return {};
  // Taken by value, because the bag row is erased while its data is still needed.
  const auto row = bag[size_t(index)];
  if (!ownsBinding(a, row)) return {};
  auto kind = ItemBalanceData::kindFor(row.itemClassId);
  if (!kind) return {};
  int64_t slot = in.slotIndex;
  std::optional<QuickEquipChoice> choice;
  // Slot -2 asks for quick equip. The chosen slot then goes through the same checks as one named
  // in the request.
  if (slot == -2) {
    choice = quickEquipChoiceFor(*actor, row.itemClassId, *kind);
    if (!choice) return {};
    slot = choice->slot;
  }
  if (!GearSlots::acceptsKind(slot, *kind)) return {};
  if (isArmourSlot(slot) && !passesArmorCheck(actor->hunterClassId, row.itemClassId)) return {};
  // Ammunition of the class already worn is added to the worn count and its bag row disappears, so
  // no room is needed. A different class falls through to the ordinary swap.
  if (slot == kAmmoSlot && *kind == ItemKind::ammo) {
    auto it = a.equipment.find(kAmmoSlot);
    if (it != a.equipment.end() && it->second.itemClassId == row.itemClassId) {
      it->second.count = addCounts(it->second.count, row.count);
      bag.erase(bag.begin() + std::ptrdiff_t(index));
      return changed(in.actorId, a);
    }
  }
  LoadoutRollback rollback(a);
  std::optional<HeadlessInventoryEntry> previous;
  if (auto it = a.equipment.find(slot); it != a.equipment.end()) {
    previous = std::move(it->second);
    a.equipment.erase(it);
  }
  a.equipment[slot] = row;
  bag.erase(bag.begin() + std::ptrdiff_t(index));
  // A plain swap keeps the bag the same length, but the two-hand rule can add one more row. With
  // 20 of 20 rows used, equipping a two-handed weapon over one of two worn weapons would leave 21,
  // so everything is put back.
  if (previous) bag.push_back(std::move(*previous));
  applyTwoHandRule(a, slot);
  if (rollback.restoreIfOverflowed()) return {};
  // Recorded only once the equip has held, so a refused attempt does not use up a turn.
  if (choice) actor->rotation.record(*choice);
  return changed(in.actorId, a);
}

std::vector<EquipmentChangedEvent> EquipAuthority::applyUnequipItem(const UnequipItemIntent& in,
                                                                    const EquipActorLookup& world) {
  auto actor = world(in.actorId);
  if (!actor) return {};
  ItemActorRef a = actor->items;
  auto it = a.equipment.find(in.slotIndex);
  if (it == a.equipment.end()) return {};
  const auto& row = it->second;
  // Stacking comes first because it needs no free row and so works with a full bag. Otherwise the
  // item needs room, and without it stays worn.
  if (headlessStackableItem(row.itemClassId)) {
    for (auto& b : a.inventory) {
      if (b.itemClassId == row.itemClassId) {
        b.count = addCounts(b.count, row.count);
        a.equipment.erase(it);
        return changed(in.actorId, a);
      }
    }
  }
  if (int64_t(a.inventory.size()) < BackpackUpgrade::sizeFor(a.storyFlags)) {
    a.inventory.push_back(std::move(it->second));
    a.equipment.erase(it);
    return changed(in.actorId, a);
  }
  return {};
}

std::vector<EquipmentChangedEvent> EquipAuthority::applyMoveEquipment(const MoveEquipmentIntent& in,
                                                                      const EquipActorLookup& world) {
  auto actor = world(in.actorId);
  if (!actor || in.fromSlot == in.toSlot) return {};
  ItemActorRef a = actor->items;
  auto from = a.equipment.find(in.fromSlot);
  if (from == a.equipment.end()) return {};
  auto kind = ItemBalanceData::kindFor(from->second.itemClassId);
  if (!kind || !GearSlots::acceptsKind(in.toSlot, *kind)) return {};
  if (isArmourSlot(in.toSlot) && !passesArmorCheck(actor->hunterClassId, from->second.itemClassId)) return {};
  auto to = a.equipment.find(in.toSlot);
  // With the target filled this is a swap, so the item there must also fit the slot being left.
  if (to != a.equipment.end()) {
    auto otherKind = ItemBalanceData::kindFor(to->second.itemClassId);
    if (!otherKind || !GearSlots::acceptsKind(in.fromSlot, *otherKind)) return {};
  }
  LoadoutRollback rollback(a);
  if (to == a.equipment.end()) {
    a.equipment[in.toSlot] = std::move(from->second);
    a.equipment.erase(in.fromSlot);
    applyTwoHandRule(a, in.toSlot);
  } else {
    std::swap(from->second, to->second);
    // The slot moved to goes first, so if the two weapons cannot be worn together the moved one
    // stays and the other goes to the bag.
    applyTwoHandRule(a, in.toSlot);
    applyTwoHandRule(a, in.fromSlot);
  }
  if (rollback.restoreIfOverflowed()) return {};
  return changed(in.actorId, a);
}

std::vector<EquipmentChangedEvent> EquipAuthority::applyReorderInventory(const ReorderInventoryIntent& in,
                                                                         const EquipActorLookup& world) {
  auto actor = world(in.actorId);
  if (!actor) return {};
  auto& bag = actor->items.inventory;
  int64_t n = int64_t(bag.size());
  if (in.fromIndex < 0 || in.fromIndex >= n || in.toIndex < 0 || in.toIndex >= n || in.fromIndex == in.toIndex)
    return {};
  auto row = std::move(bag[size_t(in.fromIndex)]);
  bag.erase(bag.begin() + std::ptrdiff_t(in.fromIndex));
  // The row is removed before it is inserted, so toIndex is its final position: moving index 1 to
  // 3 in a, b, c, d gives a, c, d, b.
  bag.insert(bag.begin() + std::ptrdiff_t(in.toIndex), std::move(row));
  return changed(in.actorId, actor->items);
}

// Moves armour the class may not wear into the bag without checking its size, so the bag can end
// up longer than its limit. It builds no event; the result only tells whether something moved.
bool EquipAuthority::stripIneligibleArmor(EquipActorRef actor) {
  bool moved = false;
  auto& eq = actor.items.equipment;
  for (int64_t slot : kArmourSlots) {
    auto it = eq.find(slot);
    if (it == eq.end() || passesArmorCheck(actor.hunterClassId, it->second.itemClassId)) continue;
    actor.items.inventory.push_back(std::move(it->second));
    eq.erase(it);
    moved = true;
  }
  return moved;
}

namespace {
constexpr std::array<int64_t, 4> kHiddenSpells = {9019, 9025, 9039, 9041};
}

// Empties entries that are not positive, that are coins or that are on the hidden spell list.
std::optional<int64_t> HotbarAuthority::sanitizeId(std::optional<int64_t> id) {
  if (!id || *id <= 0) return std::nullopt;
  if (isCoinItemClass(*id)) return std::nullopt;
  if (std::find(kHiddenSpells.begin(), kHiddenSpells.end(), *id) != kHiddenSpells.end()) return std::nullopt;
  return id;
}
std::optional<int64_t> HotbarAuthority::sanitizeId(const boost::json::value& v) {
  if (!v.is_number()) return std::nullopt;
  return sanitizeId(json::asInt(&v));
}
Hotbar HotbarAuthority::defaultSlots() {
  Hotbar h(10);
  h[0] = 9001;
  return h;
}
Hotbar HotbarAuthority::sanitize(const boost::json::value* list, bool missingMeansDefault) {
  const auto* a = list ? list->if_array() : nullptr;
  // Anything but an array counts as missing. An empty array does not, and gives ten empty slots
  // even when the default was asked for.
  if (!a) return missingMeansDefault ? defaultSlots() : Hotbar(10);
  Hotbar h(10);
  // A bad entry becomes an empty slot instead of being skipped, so later entries keep their
  // positions. Entries past the tenth are ignored.
  for (size_t i = 0; i < 10 && i < a->size(); ++i) h[i] = sanitizeId((*a)[i]);
  return h;
}
Hotbar HotbarAuthority::sanitize(const std::vector<std::optional<int64_t>>& slots) {
  Hotbar h(10);
  for (size_t i = 0; i < 10 && i < slots.size(); ++i) h[i] = sanitizeId(slots[i]);
  return h;
}
namespace {
// The id must pass the hotbar rules and also be of the wanted kind, so a mana potion offered as
// the health bind gives no bind.
std::optional<int64_t> potionBind(std::optional<int64_t> id, PotionCarryKind kind) {
  auto clean = HotbarAuthority::sanitizeId(id);
  if (!clean || InventoryPotionPolicy::carryKindFor(*clean) != kind) return std::nullopt;
  return clean;  // a carry kind implies a healing balance kind
}
}  // namespace
std::optional<int64_t> HotbarAuthority::sanitizeHealthPotionBind(std::optional<int64_t> id) {
  return potionBind(id, PotionCarryKind::health);
}
std::optional<int64_t> HotbarAuthority::sanitizeManaPotionBind(std::optional<int64_t> id) {
  return potionBind(id, PotionCarryKind::mana);
}

}  // namespace vorthune::items
