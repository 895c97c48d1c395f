#pragma once
// Crystals in the sockets of weapons and armour: how many a piece holds,
// whether one more may go in, and the repair of stored socket lists that
// break the rules. Crystals taken off go to the bag, else the stash, else
// stay on the piece: a crystal is never lost.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "sim/items/bag_rules.h"

namespace vorthune::items {

inline constexpr int64_t kOpenSocket = 9599;
bool isCrystalClass(int64_t classId);

enum class CrystalSlotRejection { notCrystal, notSocketable, slotsFull, noOpenSocket };

struct CrystalSlotFix {
  std::vector<int64_t> shards;
  std::vector<int64_t> overflow;
  bool changed = false;
};

struct CrystalSlotRules {
  static int64_t slotCountFor(int64_t classId);
  static std::optional<CrystalSlotRejection> rejectionFor(int64_t crystal, const std::vector<int64_t>& sockets,
                                                          int64_t target);
  static bool canSocket(int64_t crystal, const std::vector<int64_t>& sockets, int64_t target) {
    return !rejectionFor(crystal, sockets, target);
  }
  static CrystalSlotFix normalize(const std::vector<int64_t>& sockets, int64_t classId);
};

// Offers a crystal to a place; true when it took it.
using CrystalTaker = std::function<bool(int64_t crystal)>;
// Places a row in the account stash (a copy the caller owns); true when placed.
using StashPlacer = std::function<bool(const HeadlessInventoryEntry& row)>;

struct CrystalSlotMigration {
  static std::optional<std::vector<int64_t>> migratePiece(const std::vector<int64_t>& sockets, int64_t classId,
                                                          const CrystalTaker& toBag, const CrystalTaker& toStash);
  static HeadlessInventoryEntry crystalRow(int64_t crystal);
  static bool migrateEntries(EquipmentMap& equipment, Bag& bag, int64_t bagSize, const CrystalTaker& toStash);
  // Crystals the stash has room for wait in bag rows beyond the bag size until settled.
  static bool migrateActor(ItemActorRef actor, const StashPlacer* stashCopy);
  static void addOverflowRow(Bag& bag, int64_t bagSize, int64_t crystal);
  // The bag without the crystal rows past its size that the stash copy took; none when nothing moved.
  static std::optional<Bag> settleOverflowToStash(const Bag& bag, int64_t bagSize, const StashPlacer& stashCopy);
};

}  // namespace vorthune::items
