#pragma once
// What a world's stores hold between them: the gold of sheets, stashes,
// open offers' escrow, parcels and the burned total, the count of one item
// class, and every item instance id stored more than once. A commit killed
// half way shows as a sum that moved or an id kept twice.
#include <boost/json.hpp>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "save/account_stash_store.h"
#include "sim/items/inventory_sync.h"
#include "sim/protocol/marketplace_records.h"
#include "sim/protocol/inventory_entry.h"

namespace vorthune::economy_ledger {

struct Totals {
  int64_t gold = 0;
  int64_t items = 0;  // of the counted class
  std::vector<std::string> twice;
};

inline Totals count(int64_t itemClassId, const std::vector<boost::json::object>& sheets,
                    const std::vector<AccountStashSnapshot>& stashes, const MarketplaceState& market) {
  Totals t;
  t.gold = market.goldBurned;
  std::set<std::string> ids;
  auto row = [&](const HeadlessInventoryEntry& e) {
    if (e.itemInstanceId && !ids.insert(*e.itemInstanceId).second) t.twice.push_back(*e.itemInstanceId);
    if (e.itemClassId == itemClassId) t.items += e.count;
  };
  for (const boost::json::object& sheet : sheets) {
    if (const auto* gold = sheet.if_contains("gold"); gold && gold->is_number()) t.gold += gold->to_number<int64_t>();
    for (const HeadlessInventoryEntry& e : items::inventoryFromSheet(sheet)) row(e);
  }
  for (const AccountStashSnapshot& stash : stashes) {
    t.gold += stash_fields::gold(stash);
    for (const auto& tab : stash.object.object().at("tabs").as_array())
      for (const auto& slot : tab.as_object().at("slots").as_array())
        if (auto e = HeadlessInventoryEntry::fromWire(&slot)) row(*e);
  }
  for (const auto& [offerId, offer] : market.offers) {
    if (offer.status != MarketplaceOfferStatus::active) continue;
    t.gold += offer.escrowGold;
    for (const HeadlessInventoryEntry& e : offer.escrowItems) row(e);
  }
  for (const auto& [parcelId, parcel] : market.inbox) {
    t.gold += parcel.gold;
    for (const HeadlessInventoryEntry& e : parcel.items) row(e);
  }
  return t;
}

}  // namespace vorthune::economy_ledger
