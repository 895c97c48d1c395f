/*
 * Raises the enhancement level of one item by using up one unit of a gem from the bag.
 * applyEnhanceItem finds the gem row and the target, which lies in the bag or in an equipment
 * slot, checks ownership and class rules, rolls the new level and only then takes the gem. Once
 * the actor is found, every refusal leaves the state as it was and answers with the current
 * equipment; an unknown actor gets an empty answer. The class rules read the item balance table,
 * and HighForge combines them into the test that the "god" gem uses.
 */
#include "sim/character_build/enhance_authority.h"

#include "core/rng.h"
#include "imports/item_balance.h"
#include "sim/character_build/gear_defense.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/items/bag_rules.h"
#include "sim/items/equip_authority.h"
#include "sim/items/gear_classes.h"
#include "sim/items/item_row.h"
#include "sim/protocol/event_items.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

items::ItemActorRef enhanceItemRef(HeadlessActor& a) {
  return items::ItemActorRef{a.name, a.accountId, a.inventory, a.equipment, a.storyFlags};
}

SimEvents enhanceUnchanged(HeadlessActor& a) {
  return {makeEvent(items::EquipAuthority::equipmentChangedEvent(a.id, enhanceItemRef(a)))};
}

}  // namespace

// The flags are tested in this order, so a row with several of them gets the first kind that
// matches. Mind the crossed names: blessedEnhance gives "soul" and enhancesWeapon gives "blessed".
std::optional<std::string> EnhanceAuthority::gemKindOfClass(int64_t classId) {
  const ItemBalanceEntry* row = ItemBalanceData::entryFor(classId);
  if (!row) return std::nullopt;
  if (row->godEnhance) return std::string("god");
  if (row->blessedEnhance) return std::string("soul");
  if (row->enhancesWeapon) return std::string("blessed");
  return std::nullopt;
}

// A class without a balance row is refused, as is one with a wear duration. Kinds outside the list
// get through only if NecklaceRegen supports the class.
bool EnhanceAuthority::acceptsEnhancement(int64_t classId) {
  const ItemBalanceEntry* row = ItemBalanceData::entryFor(classId);
  if (!row || row->wearDurationSeconds != 0) return false;
  switch (row->kind) {
    case ItemKind::weapon:
    case ItemKind::armor:
    case ItemKind::helmet:
    case ItemKind::trousers:
    case ItemKind::boots:
    case ItemKind::wings:
    case ItemKind::ring: return true;
    default: return NecklaceRegen::supports(classId);
  }
}

bool EnhanceAuthority::weaponAcceptsEnhancement(int64_t classId) {
  const ItemBalanceEntry* row = ItemBalanceData::entryFor(classId);
  return row && (items::ItemBalanceDerivation::effectiveUsesWeaponSheet(*row) ||
                 items::ItemBalanceDerivation::effectiveSupportsEnhanceOnly(*row));
}

// Weapons must pass both the general rule and the weapon rule; other kinds need only the general
// one.
bool HighForge::supportsItem(const HeadlessInventoryEntry& item) {
  const std::optional<ItemKind> kind = ItemBalanceData::kindFor(item.itemClassId);
  if (!kind || !EnhanceAuthority::acceptsEnhancement(item.itemClassId)) return false;
  return *kind != ItemKind::weapon || EnhanceAuthority::weaponAcceptsEnhancement(item.itemClassId);
}

SimEvents EnhanceAuthority::applyEnhanceItem(const EnhanceItemIntent& intent, HeadlessDungeonState& world,
                                             const weapon_upgrade::DoubleDraw& draw) {
  HeadlessActor* a = world.actorState(intent.actorId);
  if (!a) return {};
  const int64_t gemIndex = items::InventoryRowLookup::resolve(a->inventory, intent.gemInventoryIndex,
                                                              intent.gemItemInstanceId);
  if (gemIndex < 0) return enhanceUnchanged(*a);

  HeadlessInventoryEntry* target = nullptr;
  int64_t targetBagIndex = -1;
  // A bag index wins when the request carries both a bag index and a slot. With neither, target
  // stays null and the request is refused below.
  if (intent.targetInventoryIndex) {
    targetBagIndex = items::InventoryRowLookup::resolve(a->inventory, *intent.targetInventoryIndex,
                                                        intent.targetItemInstanceId);
    if (targetBagIndex >= 0) target = &a->inventory[static_cast<size_t>(targetBagIndex)];
  } else if (intent.targetSlotIndex) {
    auto it = a->equipment.find(*intent.targetSlotIndex);
    if (it != a->equipment.end()) {
      // Without a valid instance id the slot alone picks the item. With one, the slot must still
      // hold that very item, so a request made before a gear swap does not hit the new piece.
      const bool idGiven = items::ItemInstanceIds::isValid(intent.targetItemInstanceId);
      if (!idGiven || it->second.itemInstanceId == intent.targetItemInstanceId) target = &it->second;
    }
  }
  // The gem is one row, the target another: a stack cannot enhance itself.
  if (!target || targetBagIndex == gemIndex) return enhanceUnchanged(*a);
  HeadlessInventoryEntry& gem = a->inventory[static_cast<size_t>(gemIndex)];
  // The rule follows the gem row found here, never the client's text: a
  // request that names another gem than the row holds is stale or forged.
  const std::optional<std::string> rowKind = gemKindOfClass(gem.itemClassId);
  if (gem.count < 1 || !rowKind || *rowKind != intent.gemKind || !UniqueItemRules::actorOwnsBinding(*a, gem)) {
    return enhanceUnchanged(*a);
  }
  const std::string& gemKind = *rowKind;
  if (!UniqueItemRules::actorOwnsBinding(*a, *target)) return enhanceUnchanged(*a);
  if (!acceptsEnhancement(target->itemClassId)) return enhanceUnchanged(*a);
  const ItemKind kind = ItemBalanceData::kindFor(target->itemClassId).value_or(ItemKind::generic);

  // The stored level is clamped first, so the gem checks, the roll and the event's "before" value
  // work from the same number.
  const int64_t before = weapon_upgrade::clampEnhance(target->enhanceLevel);
  weapon_upgrade::EnhanceRoll roll;
  if (gemKind == "soul") {
    if (!weapon_upgrade::canApplyBlessedGem(before)) return enhanceUnchanged(*a);
    if (kind == ItemKind::weapon && !weaponAcceptsEnhancement(target->itemClassId)) return enhanceUnchanged(*a);
    roll = weapon_upgrade::rollBlessedGem(before, draw);
  } else if (gemKind == "blessed") {
    // The "blessed" kind goes through canApplySoulGem and rollJewelOfBless, while "soul" goes
    // through the blessed gem functions. Keep this pairing when editing either branch.
    if (!weapon_upgrade::canApplySoulGem(before)) return enhanceUnchanged(*a);
    if (kind == ItemKind::weapon && !weaponAcceptsEnhancement(target->itemClassId)) return enhanceUnchanged(*a);
    roll = weapon_upgrade::rollJewelOfBless(before, draw);
  } else if (gemKind == "god") {
    // This branch draws no random number: level 19 is the highest it accepts, and a success is
    // certain.
    if (before > 19 || !HighForge::supportsItem(*target)) return enhanceUnchanged(*a);
    roll = {weapon_upgrade::clampEnhance(before + 1), true};
  } else {
    return enhanceUnchanged(*a);
  }

  target->enhanceLevel = roll.level;
  ItemEnhancedEvent e;
  e.actorId = a->id;
  e.gemKind = gemKind;
  e.success = roll.success;
  e.itemClassId = target->itemClassId;
  e.itemInstanceId = target->itemInstanceId;
  e.targetInventoryIndex = intent.targetInventoryIndex;
  e.targetSlotIndex = intent.targetSlotIndex;
  e.enhanceLevelBefore = before;
  e.enhanceLevelAfter = roll.level;
  e.materialTier = target->materialTier;
  // The gem goes last: erasing its row moves the rows after it.
  if (--gem.count <= 0) {
    a->inventory.erase(a->inventory.begin() + static_cast<std::ptrdiff_t>(gemIndex));
    e.gemConsumed = true;
  }
  SimEvents out{makeEvent(std::move(e))};
  // Built after the gem is taken, so that the actor state handed over already has the final bag.
  out.push_back(makeEvent(items::EquipAuthority::equipmentChangedEvent(a->id, enhanceItemRef(*a))));
  return out;
}

// Adapts the world's generator to the draw callback; tests or other callers can pass their own
// draws to the overload above.
SimEvents EnhanceAuthority::applyEnhanceItem(const EnhanceItemIntent& intent, HeadlessDungeonState& world,
                                             Rng& random) {
  return applyEnhanceItem(intent, world, [&random] { return random.nextDouble(); });
}

}  // namespace vorthune
