#pragma once
// Records that events carry for neighbouring rule sets: item rows and
// equipment, purchase lines, result codes, crafted-item data and the records
// kept whole for their owners (outfit progress, account stash, marketplace).
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/game_ids.h"
#include "sim/protocol/inventory_entry.h"
#include "sim/protocol/marketplace_records.h"
#include "sim/protocol/world_outcomes.h"  // HiddenPocketPhase

namespace vorthune {

// A JSON object held whole for the rule set that owns its form. Immutable and
// cheap to copy; equality compares the objects.
class OpaqueJsonObject {
 public:
  OpaqueJsonObject();
  explicit OpaqueJsonObject(boost::json::object o);
  const boost::json::object& object() const { return *_o; }
  bool empty() const;
  bool operator==(const OpaqueJsonObject& other) const;

 private:
  std::shared_ptr<const boost::json::object> _o;
};

// One quest log entry ("accepted", "kills", "unlocked", "completed").
using QuestProgressEntry = OpaqueJsonObject;

// The character-sheet form of a bag entry, as "stash_updated" carries it: the
// binding travels as "boundAccountId" and the instance id only when valid.
struct SheetInventoryRow {
  InventoryEntrySnapshot entry;
  bool operator==(const SheetInventoryRow&) const = default;

  boost::json::value toWire() const;
  // None for a row that stands for no bag entry (a coin row, a count below 1).
  static std::optional<SheetInventoryRow> fromWire(const boost::json::value* v);
  static bool isValidInstanceId(const std::optional<std::string>& id);
};

// One line of items bought or granted.
struct ShopPurchaseLine {
  int64_t itemClassId = 0;
  int64_t count = 1;
  std::optional<std::string> attackElement;
  std::optional<std::string> itemInstanceId;
  bool operator==(const ShopPurchaseLine&) const = default;

  boost::json::value toWire() const;
  static std::optional<ShopPurchaseLine> fromWire(const boost::json::value* v);
};

enum class TradeResultCode : uint8_t {
  ok, notAvailable, invalidRequest, unknownTarget, cannotTradeSelf, targetUnavailable, tooFar, wrongFloor,
  actorDead, notInTrade, noPendingRequest, duplicateItem, foreignItem, equippedItem, stashItem, invalidQuantity,
  insufficientGold, goldOverflow, inventoryFull, staleRevision, notReady, notConfirmed, mergeFailed,
  partnerDisconnected,
};
enum class StashResultCode : uint8_t {
  ok, notNearStash, noStashTile, wrongFloor, invalidTab, invalidSlot, invalidInventoryIndex, inventoryFull,
  stashFull, emptySource, invalidItem, mergeFailed, insufficientGold, maxTabsReached,
};
enum class PlayerInspectResult : uint8_t {
  ok, unknownTarget, cannotInspectSelf, wrongFloor, notInProtectionZone, targetNotInProtectionZone, viewerInCombat,
  targetInCombat, viewerMoving, targetMoving,
};

// A player's outfit achievement progress ("sex", "stats", "earned"), kept whole
// for the outfit rules; anything but a map is the empty progress.
struct OutfitProgress {
  OpaqueJsonObject object;
  bool operator==(const OutfitProgress&) const = default;
  boost::json::value toWire() const;
  static std::optional<OutfitProgress> fromWire(const boost::json::value* v);
  // Keeps its own sex when set, else takes the other's; the larger value
  // of each counter; the union of the earned outfits.
  void mergeFrom(const OutfitProgress& other);
};

// An account stash ("version", "gold", "vyreCoins", "tabs"), kept whole for the
// stash rules. The default value is the empty stash: version 1, no gold or
// coins, one empty 10 by 10 tab with id 0.
struct AccountStashSnapshot {
  OpaqueJsonObject object;
  AccountStashSnapshot();
  bool operator==(const AccountStashSnapshot&) const = default;
  boost::json::value toWire() const;
  // A map is the stash; anything else gives none (the reader then takes the empty stash).
  static std::optional<AccountStashSnapshot> fromWire(const boost::json::value* v);
};
AccountStashSnapshot emptyAccountStash();

}  // namespace vorthune
