#include "components/game/items/local_salvage.h"

#include <random>

#include "components/catalogs/item_import.h"
#include "components/game/items/client_bag.h"
#include "components/game/items/item.h"
#include "components/game/items/item_factory.h"
#include "components/game/items/weapon.h"
#include "components/game/bridge_ports.h"
#include "sim/items/bag_rules.h"

namespace vorthune {

namespace {

LocalSalvageResult failed(int64_t units = 0) { return LocalSalvageResult{false, {}, 0, units}; }

salvage::SalvageRoll freshRoll() {
  auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
  return [engine](int64_t n) -> int64_t {
    if (n <= 1) return 0;
    return static_cast<int64_t>(std::uniform_int_distribution<uint64_t>(0, static_cast<uint64_t>(n - 1))(*engine));
  };
}

bool isJewelItem(const Item& item) {
  return dynamic_cast<const BlessedGem*>(&item) || dynamic_cast<const WeaponEnhanceScroll*>(&item);
}

// The grants as items of one unit each, and whether the bag takes them all
// (each unit merges into a stack it holds or one made before it, or needs a
// free row; `freedRows` rows leave with the salvaged item).
std::optional<std::vector<ItemPtr>> unitsThatFit(const Inventory& bag, const std::vector<salvage::SalvageGrant>& grants,
                                                 int64_t freedRows) {
  std::vector<ItemPtr> units;
  std::vector<ItemPtr> newRows;
  int64_t free = bag.capacity - bag.len() + freedRows;
  for (const salvage::SalvageGrant& g : grants) {
    for (int64_t i = 0; i < g.count; ++i) {
      ItemPtr unit = ItemFactory::create(g.classId, false, ItemFactory::Options{.count = 1});
      if (!unit) return std::nullopt;
      bool merges = bag.canMerge(*unit);
      for (const ItemPtr& row : newRows) merges = merges || (row->stacks() && sameStackKind(*row, *unit));
      if (!merges) {
        if (free <= 0) return std::nullopt;
        --free;
        newRows.push_back(unit);
      }
      units.push_back(std::move(unit));
    }
  }
  return units;
}

// The potion carry cap over the bag, then a row: a stack of the potion, or
// a free one (the jewel's own when the whole stack goes).
bool canAcceptPotions(const Inventory& bag, int64_t amount, bool freesRow, int64_t potionClass) {
  items::Bag rows;
  for (const ItemPtr& it : bag.items) {
    HeadlessInventoryEntry e;
    e.itemClassId = it->classID();
    e.count = it->count();
    rows.push_back(e);
  }
  if (!items::InventoryPotionPolicy::canAddToInventory(amount, rows, potionClass)) return false;
  for (const ItemPtr& it : bag.items)
    if (it->classID() == potionClass) return true;
  return bag.len() - (freesRow ? 1 : 0) < bag.capacity;
}

LocalSalvageResult salvageJewel(BridgeCharacter& hero, int64_t index, Item& item, bool all) {
  if (!isJewelItem(item)) return failed();
  const int64_t units = item.count() < 1 ? 0 : all ? item.count() : 1;
  if (units == 0) return failed();
  const std::vector<salvage::SalvageGrant> potions = salvage::salvageJewelPotionGrants(item.classID(), units);
  Inventory& bag = hero.inventory();
  if (potions.empty() || !canAcceptPotions(bag, potions[0].count, units == item.count(), potions[0].classId))
    return failed(units);
  ItemPtr made = ItemFactory::create(potions[0].classId, false, ItemFactory::Options{.count = potions[0].count});
  if (!made) return failed(units);
  item.setCount(item.count() - units);
  if (item.count() < 1) bag.removeItemAt(index);
  bag.addItem(made);
  return LocalSalvageResult{true, potions, 0, units};
}

}  // namespace

bool LocalSalvage::canSalvage(const Item& item) {
  const int64_t id = item.classID();
  if (id == kBlessedGem || id == kSoulGem || (id >= kFirstShard && id <= kLastShard)) return true;
  if (salvage::isOfferAltairSalvageItem(id)) return true;
  const ItemData* data = ItemImport::byId(id);
  return data && salvage::salvageGearKindAccepted(data->row.kind, data->row.unique);
}

LocalSalvageResult LocalSalvage::salvage(BridgeCharacter& hero, int64_t bagIndex, bool salvageAll,
                                         salvage::SalvageRoll roll) {
  Inventory& bag = hero.inventory();
  const ItemPtr item = bag.at(bagIndex);
  if (!item || !canSalvage(*item)) return failed();
  const int64_t id = item->classID();
  if (id == kBlessedGem || id == kSoulGem) return salvageJewel(hero, bagIndex, *item, salvageAll);
  if (!roll) roll = freshRoll();

  if (id >= kFirstShard && id <= kLastShard) {
    const bool stackShard = dynamic_cast<const ElementalCrystalShard*>(item.get()) != nullptr;
    const int64_t units = stackShard ? unitsFromStack(salvageAll, item->count()) : 1;
    if (units == 0) return failed();
    if (stackShard && item->count() < units) return failed(units);
    int64_t gold = 0;
    std::vector<salvage::SalvageGrant> jewels;
    for (int64_t u = 0; u < units; ++u) {
      gold += salvage::salvageGoldForRegularShard(id);
      for (const salvage::SalvageGrant& g : salvage::salvageRegularShardJewels(id, roll)) jewels.push_back(g);
    }
    const bool leaves = !stackShard || item->count() == units;
    auto made = unitsThatFit(bag, jewels, leaves ? 1 : 0);
    if (!made) return failed(units);
    if (leaves) bag.removeItemAt(bagIndex);
    else item->setCount(item->count() - units);
    hero.setGold(hero.gold() + gold);
    for (const ItemPtr& unit : *made) bag.addItem(unit);
    return LocalSalvageResult{true, jewels, gold, units};
  }

  if (salvage::isOfferAltairSalvageItem(id)) {
    // The whole item goes for the gold of one unit, whatever its count.
    const int64_t gold = salvage::salvageGoldForOfferAltairItem(id);
    bag.removeItemAt(bagIndex);
    hero.setGold(hero.gold() + gold);
    return LocalSalvageResult{true, {}, gold, 1};
  }

  const ItemData* data = ItemImport::byId(id);
  if (!data) return failed();
  std::optional<std::string> element;
  if (const auto* weapon = dynamic_cast<const Weapon*>(item.get()); weapon && weapon->attackElement)
    element = std::string(damage_element::name(*weapon->attackElement));
  const salvage::ItemInvestment refund =
      salvage::SalvageInvestment::of(item->appliedShardClassIds, element, item->craft(), item->enhanceLevel, id)
          .refund();
  std::vector<salvage::SalvageGrant> grants =
      salvage::salvageGemRefunds(item->enhanceLevel, data->row.group, roll, data->row.unique);
  for (const auto& [classId, count] : refund.items) grants.push_back({classId, count});
  const int64_t gold = salvage::salvageGoldForGroup(data->row.group, data->row.unique) + refund.gold;
  auto made = unitsThatFit(bag, grants, 1);
  if (!made) return failed(1);
  bag.removeItemAt(bagIndex);
  hero.setGold(hero.gold() + gold);
  for (const ItemPtr& unit : *made) bag.addItem(unit);
  return LocalSalvageResult{true, grants, gold, 1};
}

}  // namespace vorthune
