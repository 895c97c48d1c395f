#pragma once
// The payload readers that several events share: item rows, purchase lines
// and the stash result names.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sim/protocol/event_payloads.h"

namespace vorthune {

// The wire row of one stack; a present value of the wrong kind throws codec::WireError.
InventoryEntrySnapshot inventorySnapshotFromJson(const boost::json::object& o);

ShopPurchaseLine shopPurchaseLineFromJson(const boost::json::object& o);

// The exact, case-sensitive wire name.
std::string_view stashResultCodeName(StashResultCode c);

}  // namespace vorthune
