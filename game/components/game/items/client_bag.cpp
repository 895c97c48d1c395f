/*
 * Holds the rows of a bag and the twelve worn slots, decides where an item may go, and sums what
 * the worn gear gives. New bag items pass through addItemAt, which tries a merge before it asks
 * for space. Equipment's addItem and moveItem ask canEquip before they touch a slot, and a weapon
 * placed in one hand can empty the other. Items are shared pointers changed in place, so the
 * totals are worked out from the slots at each call. Most slot rules and totals rest on the
 * catalogue row found by class id.
 */
#include "components/game/items/client_bag.h"

#include <charconv>
#include <typeinfo>

#include "components/game/items/inventory_sync.h"
#include "components/game/items/weapon.h"
#include "components/catalogs/item_import.h"
#include "sim/character_build/enhance_authority.h"
#include "sim/character_build/gear_defense.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/items/gear_classes.h"
#include "sim/items/gear_tiers.h"
#include "sim/items/pets.h"

namespace vorthune {

bool sameStackKind(const Item& a, const Item& b) {
  // The address test keeps a stack from merging into itself, which matters when an item already in
  // the bag is compared with every row.
  return &a != &b && a.stacks() && b.stacks() && typeid(a) == typeid(b) && a.classId == b.classId;
}

// ---- bag ------------------------------------------------------------------------------------

Item* Inventory::mergeTarget(const Item& item) const {
  if (!item.stacks()) return nullptr;
  for (const auto& i : items)
    if (i && sameStackKind(*i, item)) return i.get();
  return nullptr;
}

// The surviving stack keeps its own instance id if it has one. Only a stack with a missing or
// empty id takes the incoming one, so a merge does not overwrite an identity already in use.
void Inventory::adoptInstanceId(Item& stack, const Item& incoming) {
  if (stack.instanceId && !stack.instanceId->empty()) return;
  if (incoming.instanceId && !incoming.instanceId->empty()) stack.instanceId = incoming.instanceId;
}

bool Inventory::addItem(const ItemPtr& item) { return addItemAt(item, len()); }

// Returns true for a merge as well as for a new row. After a merge the incoming object is not in
// the bag, so indexOf on it gives -1; the units live in the older stack.
bool Inventory::addItemAt(const ItemPtr& item, int64_t position) {
  if (!item) return false;
  if (Item* stack = mergeTarget(*item)) {
    adoptInstanceId(*stack, *item);
    stack->mergeFrom(*item);
    return true;
  }
  // Capacity is checked only once merging has failed: with 25 of 25 rows filled, a matching stack
  // is still taken and anything else is refused.
  if (len() >= capacity) return false;
  item->onGround = false;
  // With 4 rows, position 9 becomes 4 (append) and -2 becomes 0, so the insert iterator stays
  // within the vector.
  const int64_t at = std::clamp<int64_t>(position, 0, len());
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), item);
  return true;
}

void Inventory::consumeStackAt(size_t index) {
  if (index >= items.size()) return;
  Item& i = *items[index];
  // Only healing items are used up by the unit: a count of 3 drops to 2 and the row stays, while a
  // count of 1 drops to 0 and falls through to the removal below.
  if (dynamic_cast<HealingItem*>(&i)) {
    i.setCount(i.count() - 1);
    if (i.count() > 0) return;
  }
  removeItemAt(static_cast<int64_t>(index));
}

ItemPtr Inventory::removeItemAt(int64_t position) {
  if (position < 0 || position >= len()) return nullptr;
  // The pointer is copied before the erase, so the item outlives its row and can be handed to the
  // caller.
  ItemPtr out = items[static_cast<size_t>(position)];
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(position));
  return out;
}

// `item` must be the object in row `from`; this is not checked. It must also be a pointer separate
// from that row, because the swap overwrites the row before it stores `item`.
void Inventory::moveItem(const ItemPtr& item, int64_t from, int64_t to) {
  if (from == to || items.empty() || !item || from < 0 || from >= len()) return;
  if (to >= 0 && to < len()) {
    const ItemPtr& there = items[static_cast<size_t>(to)];
    if (there && sameStackKind(*there, *item)) {
      there->mergeFrom(*item);
      // The merged row is erased, so the rows behind it move up by one and positions remembered
      // from before the call no longer hold.
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(from));
      return;
    }
  }
  // A `to` outside the bag, negative ones included, means the last row: with 5 rows, moving from 1
  // to 8 swaps rows 1 and 4.
  const int64_t target = to >= 0 && to < len() ? to : len() - 1;
  if (target < 0 || target == from) return;
  items[static_cast<size_t>(from)] = items[static_cast<size_t>(target)];
  items[static_cast<size_t>(target)] = item;
}

int64_t Inventory::indexOf(const Item* item) const {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].get() == item) return static_cast<int64_t>(i);
  return -1;
}

// ---- equipment: slot rules ------------------------------------------------------------------

namespace {

const ItemData* bagCatalogueOf(const Item& item) { return ItemImport::byId(item.classId); }

// None when the item has no catalogue row. A kind that is present therefore also proves that the
// row exists.
std::optional<ItemKind> bagKindOf(const Item& item) {
  const ItemData* d = bagCatalogueOf(item);
  return d ? std::optional<ItemKind>(d->row.kind) : std::nullopt;
}

bool isBodyKind(std::optional<ItemKind> k) { return k && itemKindIsArmourPiece(*k); }

constexpr int64_t otherHand(int64_t slot) { return slot == 1 ? 3 : 1; }

}  // namespace

// The concrete classes are ruled out first, whatever their catalogue row says. Among the rest, a
// row with an experience multiplier above 1 counts as a ring even if its kind is something else.
bool Equipment::isRing(const Item& item) {
  if (dynamic_cast<const Weapon*>(&item) || dynamic_cast<const WeaponEnhanceScroll*>(&item) ||
      dynamic_cast<const RankRevealScroll*>(&item) || dynamic_cast<const JewelOfGod*>(&item) ||
      dynamic_cast<const HealingItem*>(&item) || dynamic_cast<const DungeonScroll*>(&item) ||
      dynamic_cast<const BlessedGem*>(&item) || dynamic_cast<const Ammunition*>(&item))
    return false;
  const ItemData* d = bagCatalogueOf(item);
  return d && (d->row.kind == ItemKind::ring || d->row.expMultiplier > 1);
}

bool Equipment::isWearableKind(std::optional<ItemKind> kind) {
  if (!kind) return false;
  switch (*kind) {
    case ItemKind::helmet: case ItemKind::armor: case ItemKind::trousers: case ItemKind::boots:
    case ItemKind::necklace: case ItemKind::ring: case ItemKind::pet: case ItemKind::wings: return true;
    default: return false;
  }
}

// Weapons and ammunition are recognised by their class and need no catalogue row; the other slots
// need one, as a missing kind equals none of those compared here.
bool Equipment::canEquip(int64_t slot, const Item& item, const EquipWearer* wearer) const {
  if (slot < 0 || slot >= kSlotCount) return false;
  const ItemData* d = bagCatalogueOf(item);
  const std::optional<ItemKind> kind = bagKindOf(item);
  // Without a wearer the armour weight rule is skipped. Reading `d` is sound here because a body
  // kind can only come from an existing row.
  if (wearer && isBodyKind(kind) && d->armorSubclass &&
      !items::ArmorSubclassRules::canWear(wearer->hunterClassId, *d->armorSubclass))
    return false;
  switch (slot) {
    case 0: return kind == ItemKind::necklace;
    case 1: case 3: return dynamic_cast<const Weapon*>(&item) != nullptr;
    case 4: case 5: return isRing(item);
    case 6: return dynamic_cast<const Ammunition*>(&item) != nullptr;
    case 7: return kind == ItemKind::pet;
    case 11: return kind == ItemKind::wings;
    case 2: return kind == ItemKind::armor;
    case 8: return kind == ItemKind::helmet;
    case 9: return kind == ItemKind::trousers;
    case 10: return kind == ItemKind::boots;
    default: return false;
  }
}

// Only the other hand's item is reported through `displaced`. Whatever `slot` itself held is
// overwritten without notice, so a caller who wants it must take it out first. With a null
// `displaced`, the other hand's item is dropped from the equipment all the same.
bool Equipment::addItem(int64_t slot, const ItemPtr& item, std::vector<ItemPtr>* displaced,
                        const EquipWearer* wearer) {
  if (!item || !canEquip(slot, *item, wearer)) return false;
  ItemPtr& held = slots[static_cast<size_t>(slot)];
  item->onGround = false;
  // Like ammunition is poured into the worn stack, which stays the object in the slot. The
  // identity test prevents a stack from being merged with itself.
  if (slot == kAmmoSlot && held && dynamic_cast<Ammunition*>(item.get()) && dynamic_cast<Ammunition*>(held.get()) &&
      held.get() != item.get() && held->classId == item->classId) {
    held->mergeFrom(*item);
    return true;
  }
  held = item;
  auto* weapon = dynamic_cast<Weapon*>(item.get());
  if (!weapon || (slot != 1 && slot != 3)) return true;
  ItemPtr& other = slots[static_cast<size_t>(otherHand(slot))];
  if (!other) return true;
  auto* occupant = dynamic_cast<Weapon*>(other.get());
  // This pairing test comes before the two-handed rule, so a two-hander that may share hands with
  // the other weapon leaves it in place.
  if (occupant && weapon->canShareHandsWith(*occupant)) return true;
  if (weapon->twoHanded) {
    ItemPtr out = std::move(other);
    other = nullptr;
    // During a move from hand to hand the old slot still holds this same item. It is cleared here
    // but not reported, or the caller would receive the weapon it has just equipped.
    if (out.get() != item.get() && displaced) displaced->push_back(std::move(out));
    return true;
  }
  if (!occupant || !occupant->twoHanded) return true;
  if (displaced) displaced->push_back(other);
  other = nullptr;
  return true;
}

ItemPtr Equipment::removeItem(int64_t slot) {
  if (slot < 0 || slot >= kSlotCount) return nullptr;
  ItemPtr out = std::move(slots[static_cast<size_t>(slot)]);
  slots[static_cast<size_t>(slot)] = nullptr;
  return out;
}

// Null means nothing has to go to the bag; it does not tell a refused move from a successful one.
ItemPtr Equipment::moveItem(int64_t from, int64_t to, const EquipWearer* wearer) {
  if (from == to || to < 0 || to >= kSlotCount) return nullptr;
  ItemPtr item = at(from);
  if (!item || !canEquip(to, *item, wearer)) return nullptr;
  ItemPtr target = at(to);
  if (!target) {
    std::vector<ItemPtr> displaced;
    if (addItem(to, item, &displaced, wearer)) {
      // addItem leaves the source slot alone unless it is the other hand, so it is emptied here.
      // Otherwise one item would sit in two slots.
      slots[static_cast<size_t>(from)] = displaced.empty() ? nullptr : displaced.front();
    }
    return nullptr;
  }
  if (to == kAmmoSlot && dynamic_cast<Ammunition*>(item.get()) && dynamic_cast<Ammunition*>(target.get()) &&
      item->classId == target->classId) {
    target->mergeFrom(*item);
    slots[static_cast<size_t>(from)] = nullptr;
    return nullptr;
  }
  slots[static_cast<size_t>(from)] = target;
  slots[static_cast<size_t>(to)] = item;
  auto* weapon = dynamic_cast<Weapon*>(item.get());
  // When the two hands swap with each other, the other hand is the source slot and keeps what was
  // just put there.
  if (weapon && weapon->twoHanded && (to == 1 || to == 3) && otherHand(to) != from) return removeItem(otherHand(to));
  return nullptr;
}

// Slots missing from the map end up empty, and canEquip is not asked: the given placement is taken
// as it is.
void Equipment::replaceAllFromAuthority(const std::map<int64_t, ItemPtr>& bySlot) {
  slots = {};
  for (const auto& [slot, item] : bySlot)
    if (slot >= 0 && slot < kSlotCount) slots[static_cast<size_t>(slot)] = item;
}

std::optional<items::QuickEquipChoice> Equipment::ringChoice() const {
  return items::quickEquipRingSlot(at(4) != nullptr, at(5) != nullptr, rotation);
}

std::optional<items::QuickEquipChoice> Equipment::quickEquipChoice(const Item& item) const {
  if (auto* w = dynamic_cast<const Weapon*>(&item)) {
    auto occupant = [&](int64_t slot) -> std::optional<items::QuickEquipOccupant> {
      ItemPtr i = at(slot);
      if (!i) return std::nullopt;
      auto* held = dynamic_cast<const Weapon*>(i.get());
      return items::QuickEquipOccupant{held && held->twoHanded};
    };
    return items::quickEquipHandSlot(w->twoHanded, occupant(1), occupant(3), rotation);
  }
  if (dynamic_cast<const Ammunition*>(&item)) return items::QuickEquipChoice{kAmmoSlot, std::nullopt, false};
  const std::optional<ItemKind> kind = bagKindOf(item);
  if (!kind) return std::nullopt;
  auto fixed = [](int64_t s) { return items::QuickEquipChoice{s, std::nullopt, false}; };
  switch (*kind) {
    case ItemKind::armor: return fixed(2);
    case ItemKind::helmet: return fixed(8);
    case ItemKind::trousers: return fixed(9);
    case ItemKind::boots: return fixed(10);
    case ItemKind::ring: return ringChoice();
    case ItemKind::necklace: return fixed(0);
    case ItemKind::pet: return fixed(kPetSlot);
    case ItemKind::wings: return fixed(11);
    // Items that isRing accepts for their experience multiplier, though their kind is not ring,
    // still reach the ring slots through this case.
    default: return isRing(item) ? ringChoice() : std::nullopt;
  }
}

std::optional<int64_t> Equipment::destinedSlot(const Item& item, bool advanceRotation) {
  std::optional<items::QuickEquipChoice> c = quickEquipChoice(item);
  if (!c) return std::nullopt;
  // The rotation is recorded only for an item that has a slot. Pass false to ask for the slot
  // without affecting later choices.
  if (advanceRotation) rotation.record(*c);
  return c->slot;
}

std::optional<int64_t> Equipment::resolveSavedSlot(std::string_view saved, int64_t schemaVersion) {
  int64_t n = 0;
  const char* end = saved.data() + saved.size();
  auto [p, ec] = std::from_chars(saved.data(), end, n);
  // The whole text must be one number: "3a", an empty text and a value too large for 64 bits all
  // give none.
  if (ec != std::errc() || p != end || saved.empty()) return std::nullopt;
  if (schemaVersion >= 1) return n >= 0 && n < kSlotCount ? std::optional<int64_t>(n) : std::nullopt;
  // Saves with a schema below 1 used another numbering: "4" means slot 2 there but slot 4 from
  // schema 1 on. Old numbers without a case here have no slot.
  switch (n) {
    case 0: return 0;
    case 3: return 1;
    case 4: return 2;
    case 5: return 3;
    case 6: return 4;
    case 8: return 5;
    case 9: return 6;
    case 11: return 7;
    default: return std::nullopt;
  }
}

// ---- equipment: derived numbers -------------------------------------------------------------

int64_t Equipment::armorValueOf(const Item& item) {
  const ItemData* d = bagCatalogueOf(item);
  if (!d) return 0;
  return EquippedDefense::scaledArmor(headlessInventoryEntryFromItem(item), d->row);
}

namespace {

// Empty slots and items without a catalogue row are skipped, so they add nothing to the totals
// built on this.
template <class F>
void forEachCatalogued(const std::array<ItemPtr, Equipment::kSlotCount>& slots, F&& f) {
  for (const auto& i : slots)
    if (i)
      if (const ItemData* d = ItemImport::byId(i->classId)) f(*i, *d);
}

int64_t bagArmorOfWeight(const std::array<ItemPtr, Equipment::kSlotCount>& slots, ArmorSubclass weight) {
  int64_t sum = 0;
  forEachCatalogued(slots, [&](const Item& i, const ItemData& d) {
    if (itemKindIsArmourPiece(d.row.kind) && d.armorSubclass == weight) sum += Equipment::armorValueOf(i);
  });
  return sum;
}

}  // namespace

int64_t Equipment::equippedLightArmor() const { return bagArmorOfWeight(slots, ArmorSubclass::light); }
int64_t Equipment::equippedMediumArmor() const { return bagArmorOfWeight(slots, ArmorSubclass::armor); }

int64_t Equipment::equippedPhysicalArmor() const {
  int64_t sum = 0;
  forEachCatalogued(slots, [&](const Item& i, const ItemData& d) {
    // Light pieces are left out because equippedArmor adds them separately. With light 10, medium
    // 20 and a ring worth 5, this gives 25, equippedArmor 35 and the elemental sum 30.
    if (itemKindIsArmourPiece(d.row.kind) && d.armorSubclass == ArmorSubclass::light) return;
    sum += armorValueOf(i);
  });
  return sum;
}

double Equipment::equippedSpeedBonus() const {
  double sum = 0;
  forEachCatalogued(slots, [&](const Item& i, const ItemData& d) {
    sum += GearSpeed::bonusFor(d.row.speedBonus, i.enhanceLevel, d.row.kind, items::GearTiers::forgedTier(i.classId),
                               d.row.wearDurationSeconds);
  });
  return sum;
}

int64_t Equipment::equippedDamageBonus() const {
  int64_t sum = 0;
  forEachCatalogued(slots, [&](const Item&, const ItemData& d) { sum += d.row.damageBonus; });
  return sum;
}

// If the primary weapon uses ammunition, it counts alone with the ammunition's bonus: 40 and 5
// give 45, whatever the other hand holds. Otherwise both hands add up, so 30 and 20 give 50.
int64_t Equipment::equippedDamage() const {
  Weapon* primary = primaryWeapon();
  if (primary && primary->usesAmmo) {
    int64_t d = primary->effectiveDamage();
    if (Ammunition* a = ammo())
      if (const ItemData* def = ItemImport::byId(a->classId)) d += def->row.damageBonus;
    return d;
  }
  int64_t sum = 0;
  for (int64_t s : {1, 3})
    if (auto* w = dynamic_cast<Weapon*>(at(s).get())) sum += w->effectiveDamage();
  return sum;
}

Ammunition* Equipment::ammo() const { return dynamic_cast<Ammunition*>(at(kAmmoSlot).get()); }

// Slot 1 goes before slot 3. rangedWeapon can return a different weapon, since it passes over one
// that uses no ammunition.
Weapon* Equipment::primaryWeapon() const {
  if (auto* w = dynamic_cast<Weapon*>(at(1).get())) return w;
  return dynamic_cast<Weapon*>(at(3).get());
}

Weapon* Equipment::rangedWeapon() const {
  for (int64_t s : {1, 3})
    if (auto* w = dynamic_cast<Weapon*>(at(s).get()); w && w->usesAmmo) return w;
  return nullptr;
}

WeaponFamily Equipment::heldWeaponFamily() const {
  Weapon* w = primaryWeapon();
  const ItemData* d = w ? ItemImport::byId(w->classId) : nullptr;
  return d && d->weaponFamily ? *d->weaponFamily : WeaponFamily::bareHanded;
}

std::pair<Weapon*, Weapon*> Equipment::dualWieldDisplay() const {
  return {dynamic_cast<Weapon*>(at(3).get()), dynamic_cast<Weapon*>(at(1).get())};
}

std::vector<int64_t> Equipment::equippedClassIds() const {
  std::vector<int64_t> out;
  for (const auto& i : slots)
    if (i) out.push_back(i->classId);
  return out;
}

std::vector<int64_t> Equipment::equippedAbilityClassIds() const {
  std::vector<int64_t> out;
  for (const auto& i : slots) {
    if (!i) continue;
    // A pet with no fed time left lends no ability, although equippedClassIds still lists it.
    if (items::PetCatalog::forItem(i->classId) && items::PetCatalog::fedSeconds(i->wearRemainingSeconds) <= 0) continue;
    const auto& craft = i->craft();
    if (!craft) {
      out.push_back(i->classId);
      continue;
    }
    // A crafted item gives its rolled passives, and an ability id if it has one, in place of its
    // own class id. Duplicates are kept.
    out.insert(out.end(), craft->passives.begin(), craft->passives.end());
    if (auto id = items::CraftedRingAttributes::abilityIdOf(&*craft, i->enhanceLevel, i->classId)) out.push_back(*id);
  }
  out.insert(out.end(), extraAbilityClassIds.begin(), extraAbilityClassIds.end());
  return out;
}

// ---- gems -----------------------------------------------------------------------------------

bool EnhanceGemRules::isGem(const Item& item) {
  return dynamic_cast<const WeaponEnhanceScroll*>(&item) || dynamic_cast<const BlessedGem*>(&item) ||
         dynamic_cast<const JewelOfGod*>(&item);
}

// Tests the same three classes as isGem, so a new gem class has to be added to both.
std::optional<std::string> EnhanceGemRules::wireKind(const Item& gem) {
  if (dynamic_cast<const WeaponEnhanceScroll*>(&gem)) return "blessed";
  if (dynamic_cast<const BlessedGem*>(&gem)) return "soul";
  if (dynamic_cast<const JewelOfGod*>(&gem)) return "god";
  return std::nullopt;
}

bool EnhanceGemRules::accepts(const Item& gem, const Item& target) {
  if (&gem == &target || !isGem(gem)) return false;
  const int64_t level = weapon_upgrade::clampEnhance(target.enhanceLevel);
  const auto* weapon = dynamic_cast<const Weapon*>(&target);
  if (dynamic_cast<const JewelOfGod*>(&gem)) {
    // The jewel is decided here, before the general enhancement check, which therefore does not
    // apply to it. Level 19 can still pass; level 20 cannot.
    return level < 20 && HighForge::supportsItem(headlessInventoryEntryFromItem(target));
  }
  if (!EnhanceAuthority::acceptsEnhancement(target.classId)) return false;
  // Weapons answer from their own state, while other gear is judged by its clamped level alone.
  if (dynamic_cast<const WeaponEnhanceScroll*>(&gem)) return weapon ? weapon->canEnhance() : weapon_upgrade::canApplySoulGem(level);
  return weapon ? weapon->canApplyBlessedGem() : weapon_upgrade::canApplyBlessedGem(level);
}

}  // namespace vorthune
