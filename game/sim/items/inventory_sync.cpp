/*
 * Translates bags and equipment between entries and the JSON sheet, in both the row form and an
 * older form of parallel lists and maps. Reading prefers the rows; only when their key is absent
 * are the legacy fields rebuilt into rows, so both forms end in the same row reader. Writing
 * offers either form separately. In the legacy form a bag item is tied together by its list
 * position and an equipped item by its slot key.
 */
#include "sim/items/inventory_sync.h"

#include <boost/json.hpp>

#include "core/numbers.h"
#include "sim/items/item_row.h"

namespace vorthune::items {

namespace bj = boost::json;

namespace {
// A legacy number: absent or null is none, another kind a format error.
std::optional<int64_t> legacyNumber(const bj::value* v, const char* key) {
  if (!v || v->is_null()) return std::nullopt;
  if (v->is_int64()) return v->as_int64();
  // Boost.JSON parses a whole number as uint64 only when it exceeds the int64 range, so parsed
  // values reaching this branch are too large and need clamping.
  if (v->is_uint64()) return clampToInt(v->as_uint64());
  if (v->is_double()) return truncateToInt(v->as_double());
  throw ItemRowTypeError(std::string("\"") + key + "\": expected a number");
}
// Null stands for a missing list, which the at helpers accept. A value of the wrong kind throws
// instead of passing as missing.
const bj::array* legacyList(const bj::object& sheet, const char* key) {
  const bj::value* v = sheet.if_contains(key);
  if (!v || v->is_null()) return nullptr;
  if (!v->is_array()) throw ItemRowTypeError(std::string("\"") + key + "\": expected a list");
  return &v->as_array();
}
const bj::object* legacyMap(const bj::object& sheet, const char* key) {
  const bj::value* v = sheet.if_contains(key);
  if (!v || v->is_null()) return nullptr;
  if (!v->is_object()) throw ItemRowTypeError(std::string("\"") + key + "\": expected an object");
  return &v->as_object();
}
// A missing list and an index past its end both give null, so lists shorter than the id list need
// no special care from callers.
const bj::value* at(const bj::array* a, size_t i) { return a && i < a->size() ? &(*a)[i] : nullptr; }
const bj::value* at(const bj::object* o, std::string_view k) { return o ? o->if_contains(k) : nullptr; }

// Elements that are not numbers are skipped without an error: [5, "x", null] gives [5].
bj::array shardNumbers(const bj::value* v) {
  bj::array out;
  if (!v || !v->is_array()) return out;
  for (const bj::value& s : v->as_array()) {
    if (s.is_int64()) out.push_back(s.as_int64());
    else if (s.is_double()) out.push_back(truncateToInt(s.as_double()));
  }
  return out;
}

// Missing, non-numeric or negative wear leaves the field out of the row, which differs from
// writing 0. A valid value is copied with its original number kind.
void copyWear(bj::object& row, const bj::value* wear) {
  if (wear && wear->is_number() && wear->to_number<double>() >= 0) row["wearRemainingSeconds"] = *wear;
}
}  // namespace

InventoryEntrySnapshot inventoryEntryToSnapshot(const HeadlessInventoryEntry& e) {
  InventoryEntrySnapshot s = e;
  // Replaces the copied binding with the one bindingOf derives from the entire entry.
  s.boundPlayerName = bindingOf(e);
  return s;
}

bj::array inventoryToSheet(const std::vector<HeadlessInventoryEntry>& bag) {
  bj::array rows;
  for (const HeadlessInventoryEntry& e : bag) rows.push_back(inventoryEntryToSheet(e));
  return rows;
}

// Every entry adds one element to each list, since the position is all that links them.
LegacyBagFields inventoryLegacyFields(const std::vector<HeadlessInventoryEntry>& bag) {
  LegacyBagFields f;
  for (const HeadlessInventoryEntry& e : bag) {
    f.itemIds.push_back(e.itemClassId);
    f.counts.push_back(e.count);
    f.enhanceLevels.push_back(e.enhanceLevel);
    f.materialTiers.push_back(e.materialTier);
    // A null holds the place of an item without an element; skipping it would shift the elements
    // of later items onto the wrong ones.
    f.attackElements.push_back(e.attackElement ? bj::value(*e.attackElement) : bj::value(nullptr));
    bj::array shards;
    // An item without shards still adds an empty list, for the same alignment.
    for (int64_t s : e.appliedShardClassIds) shards.push_back(s);
    f.appliedShardClassIds.push_back(std::move(shards));
  }
  return f;
}

LegacyEquipmentFields equipmentLegacyFields(const EquipmentMap& equipment) {
  LegacyEquipmentFields f;
  for (const auto& [slot, e] : equipment) {
    // JSON object keys are strings, so slot 3 is written as "3".
    const std::string key = std::to_string(slot);
    f.itemIds[key] = e.itemClassId;
    f.counts[key] = e.count;
    f.enhanceLevels[key] = e.enhanceLevel;
    f.materialTiers[key] = e.materialTier;
    // Keys link the maps, so unlike the bag lists, elements and shards can simply be left out
    // where there are none.
    if (e.attackElement) f.attackElements[key] = *e.attackElement;
    if (!e.appliedShardClassIds.empty()) {
      bj::array shards;
      for (int64_t s : e.appliedShardClassIds) shards.push_back(s);
      f.appliedShardClassIds[key] = std::move(shards);
    }
  }
  return f;
}

// The id list sets the number of rows and the others fill in by position. With ids [101, 102] and
// counts [3], the first row gets count 3 and the second the default 1.
bj::array legacyInventoryRows(const bj::object& sheet) {
  bj::array rows;
  const bj::array* ids = legacyList(sheet, "inventoryItemIds");
  if (!ids) return rows;
  const bj::array* counts = legacyList(sheet, "inventoryCounts");
  const bj::array* enhance = legacyList(sheet, "inventoryEnhanceLevels");
  const bj::array* tiers = legacyList(sheet, "inventoryMaterialTiers");
  const bj::array* wear = legacyList(sheet, "inventoryWearSeconds");
  const bj::array* elements = legacyList(sheet, "inventoryAttackElements");
  const bj::array* shards = legacyList(sheet, "inventoryAppliedShardClassIds");
  for (size_t i = 0; i < ids->size(); ++i) {
    bj::object row;
    // A null id becomes class 0 and still yields a row, so row i keeps matching position i of the
    // lists; an id of another wrong kind throws.
    row["itemClassId"] = legacyNumber(&(*ids)[i], "inventoryItemIds").value_or(0);
    const bj::value* c = at(counts, i);
    // Unlike the id, a detail of the wrong kind falls back to its default, so one bad count does
    // not lose the bag.
    row["count"] = c && c->is_number() ? truncateToInt(c->to_number<double>()) : 1;
    const bj::value* en = at(enhance, i);
    row["enhanceLevel"] = en && en->is_number() ? truncateToInt(en->to_number<double>()) : 0;
    const bj::value* t = at(tiers, i);
    row["materialTier"] = t && t->is_number() ? truncateToInt(t->to_number<double>()) : 0;
    copyWear(row, at(wear, i));
    if (const bj::value* el = at(elements, i); el && !el->is_null()) row["attackElement"] = *el;
    if (const bj::value* s = at(shards, i); s && s->is_array()) row["appliedShardClassIds"] = shardNumbers(s);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Gives nullopt both when the id map is missing or empty and when no slot in it holds an id, so a
// returned map has at least one row.
std::optional<bj::object> legacyEquipmentMap(const bj::object& sheet) {
  const bj::object* ids = legacyMap(sheet, "equipmentItemIds");
  if (!ids || ids->empty()) return std::nullopt;
  const bj::object* counts = legacyMap(sheet, "equipmentCounts");
  const bj::object* enhance = legacyMap(sheet, "equipmentEnhanceLevels");
  const bj::object* tiers = legacyMap(sheet, "equipmentMaterialTiers");
  const bj::object* wear = legacyMap(sheet, "equipmentWearSeconds");
  const bj::object* elements = legacyMap(sheet, "equipmentAttackElements");
  const bj::object* shards = legacyMap(sheet, "equipmentAppliedShardClassIds");
  bj::object out;
  for (const auto& kv : *ids) {
    const auto classId = legacyNumber(&kv.value(), "equipmentItemIds");
    // A null id means an empty slot. It can be skipped here, unlike in the bag, because the other
    // maps are read by key and not by position.
    if (!classId) continue;
    bj::object row;
    row["itemClassId"] = *classId;
    const bj::value* c = at(counts, kv.key());
    row["count"] = c && c->is_number() ? truncateToInt(c->to_number<double>()) : 1;
    const bj::value* en = at(enhance, kv.key());
    row["enhanceLevel"] = en && en->is_number() ? truncateToInt(en->to_number<double>()) : 0;
    const bj::value* t = at(tiers, kv.key());
    row["materialTier"] = t && t->is_number() ? truncateToInt(t->to_number<double>()) : 0;
    copyWear(row, at(wear, kv.key()));
    if (const bj::value* el = at(elements, kv.key()); el && !el->is_null()) row["attackElement"] = *el;
    if (const bj::value* s = at(shards, kv.key()); s && s->is_array() && !s->as_array().empty()) {
      row["appliedShardClassIds"] = shardNumbers(s);
    }
    out[kv.key()] = std::move(row);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::vector<HeadlessInventoryEntry> inventoryFromSheet(const bj::object& sheet) {
  // The presence of the key decides. If "inventory" is there but null or not a list, the bag is
  // empty and the legacy lists are not consulted.
  if (const bj::value* rows = sheet.if_contains("inventory")) {
    if (!rows->is_array()) return {};
    return inventoryEntriesFromSheet(*rows, &sheet);
  }
  return inventoryEntriesFromSheet(bj::value(legacyInventoryRows(sheet)), &sheet);
}

EquipmentMap equipmentFromSheet(const bj::object& sheet) {
  // Same rule as for the bag: a present "equipment" key of the wrong kind gives no equipment
  // instead of falling back.
  if (const bj::value* rows = sheet.if_contains("equipment")) {
    if (!rows->is_object()) return {};
    return equipmentEntriesFromSheet(rows, &sheet);
  }
  const auto legacy = legacyEquipmentMap(sheet);
  if (!legacy) return {};
  // A named value, because the reader takes a pointer and the rows must outlive the call.
  const bj::value rows(*legacy);
  return equipmentEntriesFromSheet(&rows, &sheet);
}

// Writes rows only. Both keys are set even for an empty bag or no equipment, so reading this
// payload back does not turn to the legacy fields.
bj::object snapshotInventoryPayload(const std::vector<HeadlessInventoryEntry>& bag, const EquipmentMap& equipment) {
  bj::object o;
  o["inventory"] = inventoryToSheet(bag);
  o["equipment"] = equipmentToSheet(equipment);
  return o;
}

}  // namespace vorthune::items
