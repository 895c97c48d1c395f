/*
 * Keeps the crucible's draft as an ordered list of ids plus a separate map of counts, in which a
 * missing count means one. Offers made from the bag pass through one admission step and return the
 * refusal's text, or nothing when accepted. Stored counts are not updated when the bag changes, so
 * they are clamped to the present stack wherever the bag is at hand. The bag is only read, and its
 * rows are looked up afresh by id.
 */
#include "components/ui/forge/high_forge_offering.h"

#include <algorithm>

#include "components/game/items/client_bag.h"
#include "components/game/items/item.h"
#include "sim/items/item_row.h"

namespace vorthune {

namespace {

// Never below 1, so the clamps to 1..stack keep a valid range even for a count of zero.
int64_t stackOf(const Item& item) { return std::max<int64_t>(item.count(), 1); }

// The first bag row whose item carries the id; -1 when none does.
int64_t rowOf(const Inventory& bag, const std::string& id) {
  for (int64_t i = 0; i < bag.len(); ++i) {
    const ItemPtr& it = bag.items[size_t(i)];
    if (it && it->instanceId && *it->instanceId == id) return i;
  }
  return -1;
}

}  // namespace

std::string HighForgeOffering::allOfferedText(int64_t stack) {
  return "All " + std::to_string(stack) + " are already in the crucible";
}

bool HighForgeOffering::contains(const std::string& id) const {
  return std::find(_ids.begin(), _ids.end(), id) != _ids.end();
}

int64_t HighForgeOffering::countOf(const std::string& id) const {
  auto it = _counts.find(id);
  return it == _counts.end() ? 1 : it->second;
}

std::optional<std::string> HighForgeOffering::admit(const Item& item) {
  if (!items::ItemInstanceIds::isValid(item.instanceId)) return std::string(kSettling);
  // Tested before the capacity, so a full crucible still lets the count of an item already in it
  // change.
  if (contains(*item.instanceId)) return std::nullopt;
  if (_ids.size() >= kCapacity) return std::string(kFull);
  _ids.push_back(*item.instanceId);
  return std::nullopt;
}

std::optional<std::string> HighForgeOffering::toggle(const Inventory& bag, int64_t index) {
  const ItemPtr item = bag.at(index);
  if (!item) return std::nullopt;
  if (!items::ItemInstanceIds::isValid(item->instanceId)) return std::string(kSettling);
  const std::string& id = *item->instanceId;
  if (!contains(id)) return admit(*item);
  const int64_t stack = stackOf(*item);
  if (item->count() <= 1) {
    remove(id);
    return std::nullopt;
  }
  // With 6 recorded and the stack shrunk to 4, this reads 4 and the tap is refused; with 2 of 5 it
  // goes on to record 3.
  const int64_t offered = std::clamp<int64_t>(countOf(id), 1, stack);
  if (offered >= stack) return allOfferedText(stack);
  _counts[id] = offered + 1;
  return std::nullopt;
}

std::optional<std::string> HighForgeOffering::offerStack(const Inventory& bag, int64_t index) {
  const ItemPtr item = bag.at(index);
  if (!item) return std::nullopt;
  if (auto refused = admit(*item)) return refused;
  if (item->count() > 1) _counts[*item->instanceId] = item->count();
  return std::nullopt;
}

std::optional<std::string> HighForgeOffering::offerAmount(const Inventory& bag, int64_t index, int64_t total) {
  const ItemPtr item = bag.at(index);
  if (!item) return std::nullopt;
  if (item->count() <= 1) return toggle(bag, index);
  if (auto refused = admit(*item)) return refused;
  // Replaces the recorded count instead of adding to it: with 3 already in, 2 more arrive as a
  // total of 5.
  _counts[*item->instanceId] = std::clamp<int64_t>(total, 1, item->count());
  return std::nullopt;
}

void HighForgeOffering::returnOne(const std::string& id) {
  if (!contains(id)) return;
  const int64_t n = countOf(id);
  if (n > 1) _counts[id] = n - 1;
  else remove(id);
}

void HighForgeOffering::returnAmount(const Inventory& bag, const std::string& id, int64_t amount) {
  const int64_t row = rowOf(bag, id);
  if (row < 0 || !contains(id)) return;
  // Subtracts from what the stack can still cover: 6 recorded on a stack of 4, less 1, leaves 3.
  // Returning the full amount or more takes the item out.
  const int64_t current = std::clamp<int64_t>(countOf(id), 1, stackOf(*bag.items[size_t(row)]));
  if (amount < current) _counts[id] = current - amount;
  else remove(id);
}

// Both containers must let go of the id: admission sets no count, so a stale one would come back
// with the next offer.
void HighForgeOffering::remove(const std::string& id) {
  std::erase(_ids, id);
  _counts.erase(id);
}

void HighForgeOffering::empty() {
  _ids.clear();
  _counts.clear();
}

void HighForgeOffering::keepOnly(const std::vector<std::pair<std::string, int64_t>>& leftovers) {
  empty();
  for (const auto& [id, count] : leftovers) {
    // Of a repeated id the first entry wins.
    if (count < 1 || contains(id) || _ids.size() >= kCapacity) continue;
    _ids.push_back(id);
    if (count > 1) _counts[id] = count;
  }
}

std::vector<CrucibleEntry> HighForgeOffering::resolve(const Inventory& bag) const {
  std::vector<CrucibleEntry> out;
  out.reserve(_ids.size());
  for (const std::string& id : _ids) {
    const int64_t row = rowOf(bag, id);
    // Skipped but still listed, as this method is const; pruning is what drops it.
    if (row < 0) continue;
    const ItemPtr& item = bag.items[size_t(row)];
    out.push_back({std::clamp<int64_t>(countOf(id), 1, stackOf(*item)), id, row, item});
  }
  return out;
}

bool HighForgeOffering::prune(const Inventory& bag) {
  const size_t before = _ids.size();
  std::erase_if(_ids, [&](const std::string& id) {
    if (rowOf(bag, id) >= 0) return false;
    _counts.erase(id);
    return true;
  });
  return _ids.size() != before;
}

}  // namespace vorthune
