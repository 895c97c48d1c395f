/*
 * Converts story flags between JSON and typed values, and moves crystals out of outdated item
 * sockets. The migration walks the bag rows, then the worn equipment, handing each piece's crystal
 * list to `migratePiece` with one callback that places a crystal in the bag and one that places it
 * in the stash. Bag changes reach the save at once, while stash changes gather in a copy that is
 * written back at the end.
 */
#include "save/save_migrations.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <boost/json.hpp>

#include "core/numbers.h"
#include "sim/items/bag_rules.h"
#include "sim/items/crystal_sockets.h"
#include "sim/shops/stash_authority.h"

namespace vorthune {

// An unsigned value goes through `clampToInt` because flags hold signed integers; null, array and
// object values match no branch and are skipped.
StoryFlags storyFlagsFromJson(const boost::json::object& flags) {
  StoryFlags out;
  for (const auto& [key, v] : flags) {
    if (v.is_bool()) out.set(std::string(key), v.as_bool());
    else if (v.is_int64()) out.set(std::string(key), v.as_int64());
    else if (v.is_uint64()) out.set(std::string(key), clampToInt(v.as_uint64()));
    else if (v.is_double()) out.set(std::string(key), v.as_double());
    else if (v.is_string()) out.set(std::string(key), std::string(v.as_string()));
  }
  return out;
}

boost::json::object storyFlagsToJson(const StoryFlags& flags) {
  boost::json::object out;
  for (const std::string& key : flags.keys()) {
    const StoryFlagValue* v = flags.find(key);
    if (!v) continue;
    // JSON has no form for NaN or infinity.
    if (const double* d = std::get_if<double>(v); d && !std::isfinite(*d)) continue;
    std::visit([&](const auto& x) { out[key] = x; }, *v);
  }
  return out;
}

bool migrateCrystalSlotsInSave(CharacterSave& save) {
  CharacterWorldState& w = save.world;
  const int64_t capacity = items::BackpackUpgrade::sizeFor(storyFlagsFromJson(w.storyFlags));
  std::optional<AccountStashSnapshot> stashCopy;
  bool stashUsed = false;
  bool changed = false;

  // The search for an existing row comes before the capacity test, so a full bag still takes a
  // crystal it already holds: with 30 rows and capacity 30, a count of 2 becomes 3, but a crystal
  // without a row is refused.
  auto toBag = [&](int64_t crystal) {
    auto it = std::find(w.inventoryItemIds.begin(), w.inventoryItemIds.end(), crystal);
    if (it != w.inventoryItemIds.end()) {
      const size_t row = static_cast<size_t>(it - w.inventoryItemIds.begin());
      if (row < w.inventoryCounts.size()) {
        auto counts = w.inventoryCounts;
        counts[row] += 1;
        w.inventoryCounts = std::move(counts);
        return true;
      }
    }
    if (static_cast<int64_t>(w.inventoryItemIds.size()) >= capacity) return false;
    w.appendBagRow(crystal);
    return true;
  };
  // The copy is made at the first crystal the stash is asked to take. `stashUsed` is set only by a
  // successful placement, so a refusal alone does not rewrite the save's stash.
  auto toStash = [&](int64_t crystal) {
    if (!stashCopy) stashCopy = w.soloStash ? *w.soloStash : AccountStashSnapshot();
    if (!StashAuthority::placeInStash(*stashCopy, items::CrystalSlotMigration::crystalRow(crystal))) return false;
    stashUsed = true;
    return true;
  };

  // Counted before the loop because `toBag` may append rows while it runs; those hold crystals
  // just taken out.
  const size_t rows = w.inventoryItemIds.size();
  for (size_t i = 0; i < rows && i < w.inventoryAppliedShardClassIds.size(); ++i) {
    auto next = items::CrystalSlotMigration::migratePiece(w.inventoryAppliedShardClassIds[i], w.inventoryItemIds[i],
                                                          toBag, toStash);
    if (!next) continue;
    auto lists = w.inventoryAppliedShardClassIds;
    lists[i] = std::move(*next);
    w.inventoryAppliedShardClassIds = std::move(lists);
    changed = true;
  }
  for (const std::string& slot : w.equipmentAppliedShardClassIds.keys()) {
    const std::optional<int64_t>* classId = w.equipmentItemIds.find(slot);
    if (!classId || !*classId) continue;
    auto next = items::CrystalSlotMigration::migratePiece(w.equipmentAppliedShardClassIds.at(slot), **classId, toBag,
                                                          toStash);
    if (!next) continue;
    auto map = w.equipmentAppliedShardClassIds;
    map.set(slot, std::move(*next));
    w.equipmentAppliedShardClassIds = std::move(map);
    changed = true;
  }
  if (stashUsed) {
    boost::json::object stash = stashCopy->object.object();
    const int64_t v = StashAuthority::numberOf(stash, "version", 1);
    // At the largest int64 the version stays as it is, since adding 1 would overflow; otherwise 4
    // becomes 5.
    stash["version"] = v < std::numeric_limits<int64_t>::max() ? v + 1 : v;
    AccountStashSnapshot snapshot;
    snapshot.object = OpaqueJsonObject(std::move(stash));
    w.soloStash = std::move(snapshot);
  }
  return changed;
}

}  // namespace vorthune
