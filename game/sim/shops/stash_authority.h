#pragma once
// The rules of the account stash: whether a character may use a stash tile,
// and what one stash request does to the character's bag, the stash and the
// character's gold. Nothing is changed here: every operation returns a
// proposal built on copies, which the caller installs (the bridge in solo
// play, a stash coordinator on a server).
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <boost/json/object.hpp>

#include "sim/items/bag_rules.h"
#include "sim/protocol/event_payloads.h"
#include "sim/protocol/intent.h"
#include "sim/protocol/inventory_entry.h"

namespace vorthune {

class HeadlessActor;

struct StashMutationCandidate {
  StashResultCode code = StashResultCode::ok;
  std::vector<HeadlessInventoryEntry> inventory;  // the whole bag after the change
  AccountStashSnapshot snapshot;                  // the stash after the change, at `nextVersion`
  std::optional<int64_t> nextVersion;             // none: nothing to store (the version as stored)
  std::optional<int64_t> gold;                    // only gold moves and new tabs
};

struct StashSlotRef {
  int64_t tabId = 0;
  int64_t slot = 0;
  bool operator==(const StashSlotRef&) const = default;
};

class StashAuthority {
 public:
  using Bag = items::Bag;
  using Entry = HeadlessInventoryEntry;
  using StackTest = items::StackTest;
  using TileGid = std::function<int64_t(int64_t floorId, int64_t x, int64_t y)>;
  static constexpr int64_t kStashGid = 6109;
  static constexpr int64_t kTileSize = 16;

  static StashMutationCandidate applyIntent(const HeadlessActor& actor, const StashIntent& intent, int64_t bagSize,
                                            const AccountStashSnapshot& stash, const TileGid& gidAt);

  // A cache's master's standing comes before any reach; beside its master
  // the cache is in reach from further than beside its chest.
  static bool canAccessStash(const HeadlessActor& actor, int64_t floorId, const TileGid& gidAt, int64_t tileX,
                             int64_t tileY);
  // Exactly one tile away, diagonals included; the stash tile itself is not.
  static bool isPlayerNearStash(int64_t actorX, int64_t actorY, int64_t stashX, int64_t stashY);

  // Stacking and placement.
  static bool canMergeInto(const HeadlessInventoryEntry& target, const HeadlessInventoryEntry& source,
                           const StackTest& stacks);
  static std::optional<StashSlotRef> findStackTarget(const StackTest& stacks, const HeadlessInventoryEntry& row,
                                                     const AccountStashSnapshot& stash,
                                                     std::optional<int64_t> preferredTabId = std::nullopt);
  static int64_t maxWithdrawCount(const Bag& bag, int64_t bagSize, const HeadlessInventoryEntry& row,
                                  std::optional<int64_t> inventoryIndex = std::nullopt);
  static bool placeInStash(AccountStashSnapshot& stash, const HeadlessInventoryEntry& row);
  // The code that keeps a bag row out of the stash; none when it may enter.
  static std::optional<StashResultCode> depositRejection(const HeadlessActor& actor, const HeadlessInventoryEntry& row);

  // The gold price of the next tab for a stash of this many tabs; none at six.
  static std::optional<int64_t> nextExpansionCost(int64_t tabCount);
  static bool isCoinClass(int64_t classId) { return classId >= 2148 && classId <= 2159; }
  // A stored number of the stash's form, the fallback when it is missing or
  // out of range (the stash is read leniently: it may come from an old save).
  static int64_t numberOf(const boost::json::object& o, const char* key, int64_t fallback);
};

}  // namespace vorthune
