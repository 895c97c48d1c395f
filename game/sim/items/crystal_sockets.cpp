/*
 * Decides whether a crystal may go into a piece and repairs stored socket lists. The repair rests
 * on normalize, which splits a list into what stays and what overflows; migratePiece then offers
 * each overflowing crystal to two takers in turn, and migrateEntries does this for the bag first
 * and the worn gear second. For an actor, crystals accepted by the stash copy are also added to
 * the bag past its size, where settleOverflowToStash later picks them up.
 */
#include "sim/items/crystal_sockets.h"

#include <algorithm>

#include "imports/item_balance.h"

namespace vorthune::items {
namespace {
bool takesCrystals(ItemKind k) {
  return k == ItemKind::weapon || k == ItemKind::armor || k == ItemKind::helmet || k == ItemKind::trousers ||
         k == ItemKind::boots;
}
// Stacking is tried before the size check, so a full bag still takes a stackable item it already
// has a row of. Only a new row needs room.
bool placeInBag(Bag& bag, int64_t bagSize, const HeadlessInventoryEntry& row) {
  if (headlessStackableItem(row.itemClassId)) {
    for (auto& r : bag) {
      if (r.itemClassId == row.itemClassId) {
        r.count = addCounts(r.count, row.count);
        return true;
      }
    }
  }
  if (int64_t(bag.size()) >= bagSize) return false;
  bag.push_back(row);
  return true;
}
}  // namespace

bool isCrystalClass(int64_t classId) { return classId >= 9600 && classId <= 9617; }

int64_t CrystalSlotRules::slotCountFor(int64_t classId) { return ItemBalanceData::twoHanded(classId) ? 2 : 1; }

std::optional<CrystalSlotRejection> CrystalSlotRules::rejectionFor(int64_t crystal, const std::vector<int64_t>& sockets,
                                                                   int64_t target) {
  if (!isCrystalClass(crystal)) return CrystalSlotRejection::notCrystal;
  const auto* e = ItemBalanceData::entryFor(target);
  if (!e || !takesCrystals(e->kind)) return CrystalSlotRejection::notSocketable;
  bool hasOpen = std::find(sockets.begin(), sockets.end(), kOpenSocket) != sockets.end();
  // Pieces that are not unique are limited by how many crystals they hold, and open-socket entries
  // do not count. A unique piece needs an open socket in its list: with only {9600} stored it
  // takes nothing more, even if it is two-handed.
  if (!e->unique) {
    auto crystals = std::count_if(sockets.begin(), sockets.end(), [](int64_t s) { return s != kOpenSocket; });
    if (crystals >= slotCountFor(target)) return CrystalSlotRejection::slotsFull;
  } else if (!hasOpen) {
    return CrystalSlotRejection::noOpenSocket;
  }
  return std::nullopt;
}

// Keeps entries in order until the piece is full. For a one-handed piece that is not unique,
// {9599, 9601, 9605} keeps 9601, reports 9605 as overflow and drops the open socket, which holds
// no crystal to save. Empty lists and pieces that take no crystals come back unchanged.
CrystalSlotFix CrystalSlotRules::normalize(const std::vector<int64_t>& sockets, int64_t classId) {
  const auto* e = ItemBalanceData::entryFor(classId);
  if (!e || sockets.empty() || !takesCrystals(e->kind)) return {sockets, {}, false};
  int64_t n = slotCountFor(classId);
  CrystalSlotFix fix;
  for (int64_t s : sockets) {
    bool drop = int64_t(fix.shards.size()) >= n || (s == kOpenSocket && !e->unique);
    if (!drop) {
      fix.shards.push_back(s);
      continue;
    }
    fix.changed = true;
    if (s != kOpenSocket) fix.overflow.push_back(s);
  }
  if (!fix.changed) return {sockets, {}, false};
  return fix;
}

std::optional<std::vector<int64_t>> CrystalSlotMigration::migratePiece(const std::vector<int64_t>& sockets,
                                                                       int64_t classId, const CrystalTaker& toBag,
                                                                       const CrystalTaker& toStash) {
  auto fix = CrystalSlotRules::normalize(sockets, classId);
  if (!fix.changed) return std::nullopt;
  std::vector<int64_t> left;
  for (int64_t c : fix.overflow) {
    // Calling an empty std::function throws, so each taker is tested first. The stash is asked
    // only after the bag has refused.
    if (toBag && toBag(c)) continue;
    if (toStash && toStash(c)) continue;
    left.push_back(c);
  }
  auto out = fix.shards;
  // Refused crystals go back behind the kept ones, so the list may stay longer than the slot
  // count.
  out.insert(out.end(), left.begin(), left.end());
  if (out == sockets) return std::nullopt;
  return out;
}

HeadlessInventoryEntry CrystalSlotMigration::crystalRow(int64_t crystal) {
  // Every call generates a new instance id, so the row offered to the stash copy and the row later
  // added to the bag are separate instances.
  HeadlessInventoryEntry e;
  e.itemInstanceId = ItemInstanceIds::generate();
  e.itemClassId = crystal;
  e.count = 1;
  return e;
}

bool CrystalSlotMigration::migrateEntries(EquipmentMap& equipment, Bag& bag, int64_t bagSize,
                                          const CrystalTaker& toStash) {
  auto toBag = [&](int64_t c) { return placeInBag(bag, bagSize, crystalRow(c)); };
  bool changed = false;
  // Rows the bag gains while migrating are crystals themselves and are not walked.
  size_t original = bag.size();
  for (size_t i = 0; i < original; ++i) {
    auto next = migratePiece(bag[i].appliedShardClassIds, bag[i].itemClassId, toBag, toStash);
    if (next) {
      bag[i].appliedShardClassIds = std::move(*next);
      changed = true;
    }
  }
  for (auto& [slot, row] : equipment) {
    auto next = migratePiece(row.appliedShardClassIds, row.itemClassId, toBag, toStash);
    if (next) {
      row.appliedShardClassIds = std::move(*next);
      changed = true;
    }
  }
  return changed;
}

void CrystalSlotMigration::addOverflowRow(Bag& bag, int64_t bagSize, int64_t crystal) {
  // The search starts past the bag size, so a waiting crystal stacks only with other waiting rows.
  // The lower bound of 0 keeps a negative size from becoming a huge index.
  for (size_t i = size_t(std::max<int64_t>(0, bagSize)); i < bag.size(); ++i) {
    if (bag[i].itemClassId == crystal) {
      bag[i].count += 1;
      return;
    }
  }
  bag.push_back(crystalRow(crystal));
}

bool CrystalSlotMigration::migrateActor(ItemActorRef actor, const StashPlacer* stashCopy) {
  int64_t bagSize = BackpackUpgrade::sizeFor(actor.storyFlags);
  // The rows are added only after the walk. Added during it, they could be found by placeInBag,
  // and later crystals of the same class would stack on them without the stash copy being asked.
  std::vector<int64_t> remembered;
  auto toStash = [&](int64_t c) {
    if (!stashCopy || !(*stashCopy)(crystalRow(c))) return false;
    remembered.push_back(c);
    return true;
  };
  bool changed = migrateEntries(actor.equipment, actor.inventory, bagSize, toStash);
  for (int64_t c : remembered) addOverflowRow(actor.inventory, bagSize, c);
  return changed;
}

std::optional<Bag> CrystalSlotMigration::settleOverflowToStash(const Bag& bag, int64_t bagSize,
                                                               const StashPlacer& stashCopy) {
  if (int64_t(bag.size()) <= bagSize) return std::nullopt;
  Bag kept;
  bool moved = false;
  for (size_t i = 0; i < bag.size(); ++i) {
    const auto& row = bag[i];
    // The tests run in this order so that the stash copy is offered only crystal rows past the
    // size. With size 20 and 22 rows, only indexes 20 and 21 qualify, and a refused row keeps its
    // place in the order.
    if (int64_t(i) >= bagSize && isCrystalClass(row.itemClassId) && stashCopy(row)) {
      moved = true;
      continue;
    }
    kept.push_back(row);
  }
  if (!moved) return std::nullopt;
  return kept;
}

}  // namespace vorthune::items
