/*
 * Turns grants, lookups and withdrawals into changes on a bag or equipment map that is passed by
 * reference. A planner predicts the instance id a grant will end up with, and the matching grant
 * then takes that id as its preferred one, so both must choose the same row. Counts are summed
 * through one saturating add, and the potion caps are checked before a bag grant writes. Bag size
 * is derived from story flags and is not tested by the grants, so room has to be settled before
 * they run.
 */
#include "sim/items/bag_rules.h"

#include <algorithm>
#include <limits>

#include "imports/item_balance.h"
#include "sim/items/gear_tiers.h"
#include "sim/items/wand_infusion.h"
#include "sim/items/item_ports.h"

namespace vorthune::items {
namespace {
bool isUniqueClass(int64_t classId) {
  const auto* e = ItemBalanceData::entryFor(classId);
  return e && e->unique;
}
int64_t saturatingAdd(int64_t a, int64_t b) { return addCounts(a, b); }
// An invalid or absent preferred id is replaced by a fresh one, so a row written through here does
// not keep a malformed id.
std::string validOrNew(const std::optional<std::string>& preferred) {
  return ItemInstanceIds::isValid(preferred) ? *preferred : ItemInstanceIds::generate();
}
// A passed element wins, even an empty text; the class is asked for one just when nothing was
// passed.
std::optional<std::string> elementForNew(int64_t classId, const std::optional<std::string>& passed) {
  if (passed) return passed;
  return SimWandInfusion::resolveElement(classId);
}
std::optional<std::string> keptBinding(int64_t classId, const std::optional<std::string>& name) {
  if (name && !name->empty() && isBoundClass(classId)) return name;
  return std::nullopt;
}
// Overwrites the tier with the class's forged tier, then settles ownership. A bound class keeps a
// name it already has and otherwise gets the actor's account key; a class that does not bind loses
// its name.
void bindTo(HeadlessInventoryEntry& row, const ItemActorRef& actor) {
  row.materialTier = GearTiers::forgedTier(row.itemClassId);
  if (isBoundClass(row.itemClassId)) {
    if (!row.boundPlayerName || row.boundPlayerName->empty())
      row.boundPlayerName = accountKey(actor.accountId, actor.name);
  } else {
    row.boundPlayerName.reset();
  }
}
constexpr int64_t kMaxUnitRows = 10000;
bool inRange(const Bag& bag, int64_t index) { return index >= 0 && index < int64_t(bag.size()); }
}  // namespace

// The limits are tested before adding because signed overflow is undefined in C++. With a five
// below the maximum and b = 10, the result is the maximum itself.
int64_t addCounts(int64_t a, int64_t b) {
  if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) return std::numeric_limits<int64_t>::max();
  if (b < 0 && a < std::numeric_limits<int64_t>::min() - b) return std::numeric_limits<int64_t>::min();
  return a + b;
}

void applyBagItemGrant(Bag& bag, int64_t classId, int64_t count, const StackTest& stacks,
                       const BagGrantOptions& o) {
  if (classId <= 0 || count <= 0) return;
  // The cap refuses the whole grant without a partial fill or a report: with 95 health potions
  // carried, granting 6 adds nothing.
  if (!InventoryPotionPolicy::canAddToInventory(count, bag, classId)) return;
  bool stackable = stacks ? stacks(classId) : headlessStackableItem(classId);
  if (stackable && !isUniqueClass(classId)) {
    // The first row of the class takes the full count and keeps its own enhancement, element and
    // binding; from the options just the id is used, and that only to replace an invalid one.
    for (auto& row : bag) {
      if (row.itemClassId != classId) continue;
      row.count = saturatingAdd(row.count, count);
      if (!ItemInstanceIds::isValid(row.itemInstanceId)) row.itemInstanceId = validOrNew(o.itemInstanceId);
      return;
    }
    HeadlessInventoryEntry row;
    row.itemInstanceId = validOrNew(o.itemInstanceId);
    row.itemClassId = classId;
    row.count = count;
    row.enhanceLevel = o.enhanceLevel;
    row.attackElement = elementForNew(classId, o.attackElement);
    row.boundPlayerName = keptBinding(classId, o.boundPlayerName);
    row.materialTier = GearTiers::forgedTier(classId);
    // Must follow keptBinding, since bindTo leaves a name that is already set and fills in the
    // actor's key where there is none.
    if (o.bindUniqueTo) bindTo(row, *o.bindUniqueTo);
    bag.push_back(std::move(row));
    return;
  }
  // Deciding authorities check room first; a runaway count must still not exhaust memory.
  int64_t units = std::min(count, kMaxUnitRows);
  for (int64_t i = 0; i < units; ++i) {
    HeadlessInventoryEntry row;
    // Only the first unit may carry the preferred id, otherwise several rows would share it.
    // Granting 3 units with id X gives X and two generated ids.
    row.itemInstanceId = (i == 0 && ItemInstanceIds::isValid(o.itemInstanceId)) ? *o.itemInstanceId
                                                                                : ItemInstanceIds::generate();
    row.itemClassId = classId;
    row.count = 1;
    row.enhanceLevel = o.enhanceLevel;
    row.wearRemainingSeconds = o.wearRemainingSeconds;
    row.attackElement = elementForNew(classId, o.attackElement);
    row.boundPlayerName = keptBinding(classId, o.boundPlayerName);
    row.craft = o.craft;
    row.appliedShardClassIds = o.appliedShardClassIds;
    row.materialTier = GearTiers::forgedTier(classId);
    if (o.bindUniqueTo) bindTo(row, *o.bindUniqueTo);
    bag.push_back(std::move(row));
  }
}

bool ammoGrantGoesToAmmoSlot(std::optional<int64_t> slotClassId, int64_t classId) {
  if (classId < 1 || ItemBalanceData::kindFor(classId) != ItemKind::ammo) return false;
  return !slotClassId || *slotClassId == classId;
}

// False means the ammunition does not belong in the slot and nothing changed. The actor is passed
// by value, but its members are references, so writes reach the real equipment.
bool applyAmmoSlotGrant(ItemActorRef actor, int64_t classId, int64_t count,
                        const std::optional<std::string>& preferredId) {
  auto it = actor.equipment.find(kAmmoSlot);
  std::optional<int64_t> slotClass;
  if (it != actor.equipment.end()) slotClass = it->second.itemClassId;
  if (!ammoGrantGoesToAmmoSlot(slotClass, classId)) return false;
  // Tested after the class check, so a zero count of fitting ammunition reports success without
  // creating an empty row.
  if (count <= 0) return true;
  if (it == actor.equipment.end()) {
    HeadlessInventoryEntry row;
    row.itemInstanceId = validOrNew(preferredId);
    row.itemClassId = classId;
    row.count = count;
    row.attackElement = elementForNew(classId, std::nullopt);
    actor.equipment[kAmmoSlot] = std::move(row);
    return true;
  }
  auto& row = it->second;
  row.count = saturatingAdd(row.count, count);
  if (!ItemInstanceIds::isValid(row.itemInstanceId)) row.itemInstanceId = validOrNew(preferredId);
  return true;
}

// Checks the ammunition slot before the bag. A filled slot keeps its valid id when units merge, so
// that id is the answer; otherwise a new one is generated, and the grant adopts it when it is
// passed on as preferred.
std::string planLootGrantInstanceId(ItemActorRef actor, const StackTest& stacks, int64_t classId,
                                    const std::optional<std::string>& preferredId) {
  (void)stacks;  // the bag planner applies the world's stacking rule itself
  auto it = actor.equipment.find(kAmmoSlot);
  std::optional<int64_t> slotClass;
  if (it != actor.equipment.end()) slotClass = it->second.itemClassId;
  if (ammoGrantGoesToAmmoSlot(slotClass, classId)) {
    if (it != actor.equipment.end() && ItemInstanceIds::isValid(it->second.itemInstanceId))
      return *it->second.itemInstanceId;
    return ItemInstanceIds::generate();
  }
  bool usable = ItemInstanceIds::isValid(preferredId);
  // An id already worn cannot name a new bag row, because findOwned would then reach the bag row
  // and miss the worn one.
  for (const auto& [slot, row] : actor.equipment) {
    if (usable && row.itemInstanceId == preferredId) usable = false;
  }
  return planBagGrantInstanceId(actor.inventory, classId, usable ? preferredId : std::nullopt);
}

std::string planBagGrantInstanceId(const Bag& bag, int64_t classId, const std::optional<std::string>& preferredId) {
  if (headlessStackableItem(classId)) {
    for (const auto& row : bag) {
      if (row.itemClassId != classId) continue;
      if (ItemInstanceIds::isValid(row.itemInstanceId)) return *row.itemInstanceId;
      // Stops at the first row of the class, the one a stacking grant merges into. If its id is
      // invalid, the id planned below is what the grant writes into that row.
      break;
    }
  }
  if (ItemInstanceIds::isValid(preferredId) &&
      std::none_of(bag.begin(), bag.end(), [&](const auto& r) { return r.itemInstanceId == preferredId; }))
    return *preferredId;
  return ItemInstanceIds::generate();
}

// Splits a line such as 3 units of a non-stacking class into three lines of 1, so that each can be
// given its own id afterwards. The copies drop any id the line had; other lines pass through
// unchanged.
std::vector<ShopPurchaseLine> expandNonStackableGrantLines(const std::vector<ShopPurchaseLine>& lines) {
  std::vector<ShopPurchaseLine> out;
  for (const auto& l : lines) {
    if (l.itemClassId > 0 && l.count > 1 && !headlessStackableItem(l.itemClassId)) {
      // A hostile count must not allocate without bound; bags hold far fewer rows.
      int64_t n = std::min(l.count, kMaxUnitRows);
      for (int64_t i = 0; i < n; ++i) out.push_back({l.itemClassId, 1, l.attackElement, std::nullopt});
    } else {
      out.push_back(l);
    }
  }
  return out;
}

std::vector<ShopPurchaseLine> assignInstanceIdsToGrantLines(const Bag& bag, const StackTest& stacks,
                                                            const std::vector<ShopPurchaseLine>& lines) {
  // Each planned line is also granted to this copy, so later lines see earlier ones. Two lines of
  // one new stacking class get the same id, as the second merges into the first's row. The real
  // bag stays untouched.
  Bag copy = bag;
  std::vector<ShopPurchaseLine> out;
  for (const auto& l : lines) {
    if (l.itemClassId < 1 || l.count < 1) {
      // Kept without an id, so the output has one line per input line in the same order.
      out.push_back(l);
      continue;
    }
    std::string id = planBagGrantInstanceId(copy, l.itemClassId);
    out.push_back({l.itemClassId, l.count, l.attackElement, id});
    applyBagItemGrant(copy, l.itemClassId, l.count, stacks, {.itemInstanceId = id, .attackElement = l.attackElement});
  }
  return out;
}

int64_t InventoryRowLookup::resolve(const Bag& bag, int64_t claimedIndex, const std::optional<std::string>& claimedId,
                                    std::optional<int64_t> itemClassId) {
  // A valid id decides alone and the index is just a shortcut. If the id is gone the answer is -1,
  // with no fallback to the index, which may now point at a different item.
  if (ItemInstanceIds::isValid(claimedId)) {
    if (inRange(bag, claimedIndex) && bag[size_t(claimedIndex)].itemInstanceId == claimedId) return claimedIndex;
    for (size_t i = 0; i < bag.size(); ++i) {
      if (bag[i].itemInstanceId == claimedId) return int64_t(i);
    }
    return -1;
  }
  if (!inRange(bag, claimedIndex)) return -1;
  // Without a valid id, the class guards against a stale index; a missing or non-positive class
  // skips this test.
  if (itemClassId && *itemClassId > 0 && *itemClassId != bag[size_t(claimedIndex)].itemClassId) return -1;
  return claimedIndex;
}

// The returned pointer refers into the live bag or equipment, so adding or erasing rows can leave
// it dangling.
std::optional<OwnedRow> InventoryRowLookup::findOwned(ItemActorRef actor, const std::optional<std::string>& id) {
  if (!ItemInstanceIds::isValid(id)) return std::nullopt;
  for (auto& row : actor.inventory) {
    if (row.itemInstanceId == id) return OwnedRow{&row, std::nullopt};
  }
  for (auto& [slot, row] : actor.equipment) {
    if (row.itemInstanceId == id) return OwnedRow{&row, slot};
  }
  return std::nullopt;
}

int64_t InventoryRowLookup::heldUnits(const Bag& bag, int64_t classId) {
  int64_t n = 0;
  for (const auto& r : bag) {
    if (r.itemClassId == classId && r.count > 0) n = saturatingAdd(n, r.count);
  }
  return n;
}

// Drains the indexed row first, then others of the class from the front, and returns the units
// really taken. With rows of 5, 3 and 4, index 1 and 10 units, it takes 3, 5 and 2, leaving one
// row of 2.
int64_t InventoryRowLookup::consumeUnits(Bag& bag, int64_t index, int64_t units) {
  if (!inRange(bag, index) || units < 1) return 0;
  // Read before the first take, which may erase this row.
  int64_t classId = bag[size_t(index)].itemClassId;
  int64_t wanted = units;
  auto take = [&](size_t i) {
    int64_t t = std::min(wanted, std::max<int64_t>(0, bag[i].count));
    bag[i].count -= t;
    wanted -= t;
    if (bag[i].count <= 0) {
      bag.erase(bag.begin() + std::ptrdiff_t(i));
      return true;
    }
    return false;
  };
  take(size_t(index));
  for (size_t i = 0; wanted > 0 && i < bag.size();) {
    // After an erase the next row has moved to i, so i must not advance.
    if (bag[i].itemClassId == classId && take(i)) continue;
    ++i;
  }
  return units - wanted;
}

// Order matters, since upgrades are counted from the front. The sizes also form the flag names, so
// changing one disconnects flags already stored under the old name.
const std::vector<BackpackTier>& BackpackUpgrade::tiers() {
  static const std::vector<BackpackTier> t = {{35, 5000},     {45, 26000},     {55, 130000},     {65, 690000},
                                              {75, 3600000},  {85, 19000000},  {95, 97000000},   {105, 500000000}};
  return t;
}
int64_t BackpackUpgrade::upgradesOwned(const StoryFlags& flags) {
  int64_t n = 0;
  for (const auto& t : tiers()) {
    // Counting ends at the first gap: with the flags for 35 and 55 but not 45, one upgrade counts
    // and 45 is the next tier.
    if (!flags.isTrue(flagFor(t))) break;
    ++n;
  }
  return n;
}
std::optional<int64_t> BackpackUpgrade::upgradedSize(const StoryFlags& flags) {
  int64_t n = upgradesOwned(flags);
  if (n == 0) return std::nullopt;
  return tiers()[size_t(n - 1)].size;
}
int64_t BackpackUpgrade::sizeFor(const StoryFlags& flags) { return upgradedSize(flags).value_or(25); }
std::optional<BackpackTier> BackpackUpgrade::nextTier(const StoryFlags& flags) {
  int64_t n = upgradesOwned(flags);
  if (n >= int64_t(tiers().size())) return std::nullopt;
  return tiers()[size_t(n)];
}
std::string BackpackUpgrade::notEnoughGoldMessage(const BackpackTier& tier) {
  return "You need " + formatGold(tier.goldCost) + " gold for that.";
}
std::string BackpackUpgrade::formatGold(int64_t amount) {
  std::string digits = std::to_string(amount);
  std::string sign;
  // The sign is set aside so it does not count as a digit; otherwise -123456 would become
  // "-,123,456".
  if (!digits.empty() && digits[0] == '-') {
    sign = "-";
    digits.erase(0, 1);
  }
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where the digits left are a multiple of three: 1234567 gets one at i = 1 and i
    // = 4.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return sign + out;
}

std::optional<PotionCarryKind> InventoryPotionPolicy::carryKindFor(int64_t classId) {
  const auto* e = ItemBalanceData::entryFor(classId);
  if (!e || e->kind != ItemKind::healing) return std::nullopt;
  bool hp = e->healHp >= 1 || e->healHpMin.value_or(0) >= 1 || e->healHpMax.value_or(0) >= 1;
  bool mana = e->healMana >= 1 || e->healManaMin.value_or(0) >= 1 || e->healManaMax.value_or(0) >= 1;
  // Equal means it restores both or neither, and such an item falls under no cap.
  if (hp == mana) return std::nullopt;
  return hp ? PotionCarryKind::health : PotionCarryKind::mana;
}
int64_t InventoryPotionPolicy::carriedCount(const Bag& bag, PotionCarryKind kind) {
  int64_t n = 0;
  for (const auto& r : bag) {
    if (carryKindFor(r.itemClassId) == kind) n = saturatingAdd(n, r.count);
  }
  return n;
}
int64_t InventoryPotionPolicy::carriedCountForClass(const Bag& bag, int64_t classId) {
  auto k = carryKindFor(classId);
  return k ? carriedCount(bag, *k) : 0;
}
bool InventoryPotionPolicy::canAddToInventory(int64_t count, const Bag& bag, int64_t classId) {
  if (count <= 0) return true;
  auto k = carryKindFor(classId);
  if (!k) return true;
  // The cap is inclusive: 60 carried plus 40 passes, plus 41 fails.
  return saturatingAdd(count, carriedCount(bag, *k)) <= kPotionCap;
}
bool InventoryPotionPolicy::canGrantClassCounts(const std::vector<std::pair<int64_t, int64_t>>& held,
                                                const GrantMap& grant) {
  if (grant.empty()) return true;
  int64_t totals[2] = {0, 0};
  // Held pairs are count first, while grant entries are class first.
  for (const auto& [count, classId] : held) {
    if (auto k = carryKindFor(classId)) totals[int(*k)] = saturatingAdd(totals[int(*k)], count);
  }
  for (const auto& [classId, count] : grant) {
    if (count <= 0) continue;
    auto k = carryKindFor(classId);
    if (!k) continue;
    totals[int(*k)] = saturatingAdd(totals[int(*k)], count);
    // Tested just for kinds the grant adds to, so a bag already over the health cap can still
    // receive mana potions.
    if (totals[int(*k)] > kPotionCap) return false;
  }
  return true;
}
bool InventoryPotionPolicy::canGrantQuantities(const Bag& bag, const GrantMap& grant) {
  std::vector<std::pair<int64_t, int64_t>> held;
  held.reserve(bag.size());
  for (const auto& r : bag) held.emplace_back(r.count, r.itemClassId);
  return canGrantClassCounts(held, grant);
}
bool InventoryPotionPolicy::canGrantEntries(const Bag& toGrant, const Bag& bag) {
  GrantMap grant;
  for (const auto& r : toGrant) {
    if (r.itemClassId < 1 || r.count < 1) continue;
    // Rows of one class are summed because the map holds one entry per class; rows of 60 and 50
    // are judged as 110.
    grant[r.itemClassId] = saturatingAdd(grant[r.itemClassId], r.count);
  }
  return canGrantQuantities(bag, grant);
}

bool ItemUseGate::healingAllowed(int64_t floorId, int64_t tileX, int64_t tileY, bool arenaMatchActive) {
  if (arenaMatchActive) return false;
  // Both bounds are inclusive, blocking 32 by 23 tiles on floor 103.
  return !(floorId == 103 && tileX >= 77 && tileX <= 108 && tileY >= 87 && tileY <= 109);
}

}  // namespace vorthune::items
