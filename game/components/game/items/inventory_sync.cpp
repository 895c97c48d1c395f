/*
 * Moves item state between inventory rows and client items in both directions. For an incoming
 * row, takeReusableItem looks for a fitting item in a pool and refreshes it, while
 * itemFromInventorySnapshot builds a new one; both end in applyInventorySnapshotToItem, so reused
 * and new items get their fields the same way. Matching goes by instance id when the row has one
 * and by fields otherwise.
 */
#include "components/game/items/inventory_sync.h"

#include <algorithm>

#include "components/game/items/ground_loot_projection.h"
#include "components/game/items/item_factory.h"
#include "components/game/items/weapon.h"
#include "sim/items/item_row.h"

namespace vorthune {

namespace {

// An absent or all-blank id becomes empty, which callers treat as no id. For " ab " the first kept
// index is 1 and the last is 2, giving "ab".
std::string syncTrimmed(const std::optional<std::string>& s) {
  if (!s) return {};
  const auto b = s->find_first_not_of(" \t\n\r");
  if (b == std::string::npos) return {};
  return s->substr(b, s->find_last_not_of(" \t\n\r") - b + 1);
}

std::optional<std::string> syncElementName(const Item& item) {
  if (const auto* w = dynamic_cast<const Weapon*>(&item); w && w->attackElement)
    return std::string(damage_element::name(*w->attackElement));
  return std::nullopt;
}

}  // namespace

InventorySnapshotItemView InventorySnapshotItemView::of(const Item& item) {
  // The values are positional and must follow the field order of the struct.
  return {item.instanceId, item.classId, item.enhanceLevel, item.materialTier, syncElementName(item),
          item.appliedShardClassIds};
}

ItemPtr itemFromInventorySnapshot(const InventoryEntrySnapshot& entry) {
  try {
    ItemFactory::Options o;
    o.count = entry.count;
    o.enhanceLevel = entry.enhanceLevel;
    o.materialTier = entry.materialTier;
    if (entry.attackElement) o.attackElement = damage_element::fromName(*entry.attackElement);
    ItemPtr item = ItemFactory::create(entry.itemClassId, false, o);
    if (!item) return nullptr;
    // Adds what the factory options lack: instance id, wear, shards and craft.
    applyInventorySnapshotToItem(*item, entry);
    return item;
  } catch (const std::exception&) {
    // A row that throws yields null like one the factory declines, so callers must check the
    // result.
    return nullptr;
  }
}

void applyInventorySnapshotToItem(Item& item, const InventoryEntrySnapshot& entry) {
  applyItemFieldsFromAuthoritySnapshot(item, entry.count, entry.enhanceLevel, entry.itemInstanceId, entry.materialTier,
                                       entry.wearRemainingSeconds, entry.appliedShardClassIds, entry.craft);
  // A row without an element leaves the weapon's present one. The presentation call comes after
  // the write so that it runs with the new element in place.
  if (auto* w = dynamic_cast<Weapon*>(&item); w && entry.attackElement) {
    w->attackElement = damage_element::fromName(*entry.attackElement);
    w->applyWandPresentation();
  }
}

HeadlessInventoryEntry headlessInventoryEntryFromItem(const Item& item) {
  HeadlessInventoryEntry e;
  e.itemInstanceId = item.instanceId;
  e.itemClassId = item.classId;
  e.count = item.count();
  e.enhanceLevel = item.enhanceLevel;
  e.materialTier = item.materialTier;
  e.wearRemainingSeconds = item.wearRemainingSeconds;
  e.attackElement = syncElementName(item);
  e.appliedShardClassIds = item.appliedShardClassIds;
  e.craft = item.craft();
  return e;
}

bool matchesInventorySnapshotView(const InventorySnapshotItemView& view, const InventoryEntrySnapshot& entry) {
  const std::string id = syncTrimmed(entry.itemInstanceId);
  // Class and fields are not compared once the row has an id; takeReusableItem adds the class
  // check itself.
  if (!id.empty()) return view.instanceId && *view.instanceId == id;
  // An absent element equals only another absent one. The item's own id is not looked at here, so
  // a row without an id can match an item that has one.
  return view.classId == entry.itemClassId && view.enhanceLevel == entry.enhanceLevel &&
         view.materialTier == entry.materialTier && view.attackElement == entry.attackElement &&
         view.appliedShardClassIds == entry.appliedShardClassIds;
}

bool matchesInventorySnapshotForReuse(const Item& item, const InventoryEntrySnapshot& entry) {
  return matchesInventorySnapshotView(InventorySnapshotItemView::of(item), entry);
}

ItemPtr takeReusableItem(std::vector<ItemPtr>& pool, const InventoryEntrySnapshot& entry) {
  const std::string id = syncTrimmed(entry.itemInstanceId);
  // An id names one instance: the same id on another class is another item.
  auto it = !id.empty() ? std::find_if(pool.begin(), pool.end(),
                                       [&](const ItemPtr& i) {
                                         return i && i->instanceId == id && i->classId == entry.itemClassId;
                                       })
                        : std::find_if(pool.begin(), pool.end(), [&](const ItemPtr& i) {
                            // Without an id, the first item in pool order that agrees wins, so
                            // identical items are handed out in that order.
                            return i && matchesInventorySnapshotForReuse(*i, entry);
                          });
  if (it == pool.end()) return nullptr;
  // The pointer is copied before the erase, which invalidates the iterator. Removing the item
  // keeps one object from serving two rows.
  ItemPtr item = *it;
  pool.erase(it);
  applyInventorySnapshotToItem(*item, entry);
  return item;
}

bool backfillItemInstanceIds(const std::vector<ItemPtr>& list) {
  // The allocator lives for one call, so ids are made distinct within this list only, and list
  // order decides who keeps a repeated one.
  items::ItemInstanceIdAllocator ids;
  for (const auto& i : list)
    if (i) i->instanceId = ids.claim(i->instanceId);
  return ids.changed();
}

}  // namespace vorthune
