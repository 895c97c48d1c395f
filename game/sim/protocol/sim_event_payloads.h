#pragma once
// The payload readers and writers that several events share: item rows,
// equipment maps, result codes, purchase lines and the lenient integers.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sim/protocol/event_payloads.h"

namespace vorthune {

// The wire row of one stack; a present value of the wrong kind throws codec::WireError.
boost::json::object inventorySnapshotRowToJson(const InventoryEntrySnapshot& row);
InventoryEntrySnapshot inventorySnapshotFromJson(const boost::json::object& o);

// Slot numbers in decimal to rows. The reader gives the empty map for a non-map
// and skips entries whose key is no integer or whose value is no map.
boost::json::object equipmentSnapshotsToJson(const EquipmentSnapshots& equipment);
EquipmentSnapshots equipmentSnapshotsFromJson(const boost::json::value* v);

ShopPurchaseLine shopPurchaseLineFromJson(const boost::json::object& o);

// Exact, case-sensitive names; anything else gives the fallback.
std::string_view tradeResultCodeName(TradeResultCode c);
TradeResultCode tradeResultCodeFromJson(std::optional<std::string_view> code);  // invalidRequest
std::string_view stashResultCodeName(StashResultCode c);
StashResultCode stashResultCodeFromJson(std::optional<std::string_view> code);  // invalidItem
std::string_view playerInspectResultName(PlayerInspectResult r);
PlayerInspectResult playerInspectResultFromJson(const boost::json::value* v);  // unknownTarget
std::string_view hiddenPocketPhaseName(HiddenPocketPhase p);
HiddenPocketPhase hiddenPocketPhaseFromJson(const boost::json::value* v);  // entered

// A number whose truncation is above 0, else none; never fails.
std::optional<int64_t> nullableIntFromJson(const boost::json::value* v);
// Numbers of a list, truncated, other items skipped; a non-list is empty.
std::vector<int64_t> nightReignInts(const boost::json::value* v);

}  // namespace vorthune
