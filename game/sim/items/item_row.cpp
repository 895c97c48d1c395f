/*
 * Turns item entries into sheet rows and reads them back, and looks after the ids, bindings and
 * revision that go with them. A row being read passes the typed key helpers, which throw on a
 * wrong type, then its list or equipment reader, which drops rows it cannot use, and sheetRowTail,
 * which fills the fields both share. The old parallel fields of a sheet only fill gaps a row
 * leaves. Writing goes through fullRow, which leaves out a binding on a class that does not bind,
 * as the reader does. That test uses the ports in force on the thread, so both directions depend
 * on the world's scope.
 */
#include "sim/items/item_row.h"

#include <unistd.h>

#include <boost/json/value.hpp>
#include <charconv>
#include <limits>

#include "core/game_ids.h"
#include "core/json.h"
#include "imports/item_balance.h"
#include "platform/crypto/crypto.h"
#include "sim/items/gear_tiers.h"
#include "sim/items/item_ports.h"
#include "sim/items/retired_items.h"
#include "sim/items/wand_infusion.h"
#include "core/rng.h"

namespace vorthune::items {
namespace {
using boost::json::array;
using boost::json::object;
using boost::json::value;

[[noreturn]] void typeError(std::string_view key, std::string_view want) {
  throw ItemRowTypeError("item row key \"" + std::string(key) + "\" is not " + std::string(want));
}

// Null counts as absent; any other kind than the key's own fails the decode.
const value* present(const object& o, std::string_view key) {
  const auto* v = o.if_contains(key);
  return (v && !v->is_null()) ? v : nullptr;
}
// Absent and null both give nothing, so the caller picks the default: a missing count becomes 1, a
// missing itemClassId 0. A number that asInt cannot turn into an integer reads as 0, not as
// absent.
std::optional<int64_t> intKey(const object& o, std::string_view key) {
  const auto* v = present(o, key);
  if (!v) return std::nullopt;
  if (!v->is_number()) typeError(key, "a number");
  return json::asInt(v).value_or(0);
}
std::optional<double> realKey(const object& o, std::string_view key) {
  const auto* v = present(o, key);
  if (!v) return std::nullopt;
  if (!v->is_number()) typeError(key, "a number");
  return json::asDouble(v);  // non-finite reads as absent
}
std::optional<std::string> textKey(const object& o, std::string_view key) {
  const auto* v = present(o, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) typeError(key, "a string");
  return std::string(v->get_string());
}
// More lenient than the typed key readers: a value that is no array gives an empty list and
// elements that are no numbers are skipped, without a throw. With onlyPositive, [5, 0, "x", -2, 7]
// gives 5 and 7.
std::vector<int64_t> shardsOf(const object& o, bool onlyPositive) {
  std::vector<int64_t> out;
  const auto* v = o.if_contains("appliedShardClassIds");
  const auto* a = v ? v->if_array() : nullptr;
  if (!a) return out;
  for (const auto& el : *a) {
    if (!el.is_number()) continue;
    int64_t n = json::asInt(&el).value_or(0);
    if (!onlyPositive || n > 0) out.push_back(n);
  }
  return out;
}
std::optional<CraftedItemData> craftOf(const object& o) {
  const auto* v = o.if_contains("craft");
  return v ? CraftedItemData::fromJson(*v) : std::nullopt;
}
// Stops at the int64 maximum because signed overflow is undefined. A count of 3 gives 6; a count
// above half the maximum gives the maximum.
int64_t saturatingDouble(int64_t n) {
  return n > std::numeric_limits<int64_t>::max() / 2 ? std::numeric_limits<int64_t>::max() : n * 2;
}
// The whole key has to be a decimal integer: "7" gives 7, while "7a", " 7", an empty key and a
// number too large for int64 give nothing.
std::optional<int64_t> slotKey(std::string_view k) {
  int64_t n = 0;
  auto r = std::from_chars(k.data(), k.data() + k.size(), n);
  if (r.ec != std::errc() || r.ptr != k.data() + k.size()) return std::nullopt;
  return n;
}

void writeCore(object& o, const HeadlessInventoryEntry& e) {
  o["itemClassId"] = e.itemClassId;
  o["count"] = e.count;
  o["enhanceLevel"] = e.enhanceLevel;
  o["materialTier"] = e.materialTier;
}
void writeShards(object& o, const HeadlessInventoryEntry& e) {
  if (e.appliedShardClassIds.empty()) return;
  array a;
  for (auto s : e.appliedShardClassIds) a.emplace_back(s);
  o["appliedShardClassIds"] = std::move(a);
}
void writeWear(object& o, const HeadlessInventoryEntry& e) {
  if (e.wearRemainingSeconds) o["wearRemainingSeconds"] = json::number(*e.wearRemainingSeconds);
}
void writeElement(object& o, const HeadlessInventoryEntry& e) {
  if (e.attackElement) o["attackElement"] = *e.attackElement;
}

// The fields shared by the bag list and the equipment object of a sheet.
HeadlessInventoryEntry sheetRowTail(const object& o, int64_t classId, int64_t count) {
  HeadlessInventoryEntry e;
  e.itemClassId = classId;
  e.count = count;
  e.attackElement = textKey(o, "attackElement");
  // A negative wear is treated as absent, while 0 is kept as a real value.
  if (auto w = realKey(o, "wearRemainingSeconds"); w && *w >= 0) e.wearRemainingSeconds = w;
  e.itemInstanceId = textKey(o, "itemInstanceId");
  e.enhanceLevel = weapon_upgrade::clampEnhance(intKey(o, "enhanceLevel").value_or(0));
  (void)intKey(o, "materialTier");  // must be a number, but the class decides the tier
  e.materialTier = GearTiers::forgedTier(classId);
  e.appliedShardClassIds = shardsOf(o, true);
  // Both keys are read before one is chosen, so a wrong type in either fails the decode even if
  // the other would be used. The sheet writer uses boundAccountId; boundPlayerName counts only
  // when that key is absent or null.
  auto bound = textKey(o, "boundAccountId");
  auto byName = textKey(o, "boundPlayerName");
  if (!bound) bound = byName;
  // A binding on a class that does not bind is dropped here. Charts bind only while a chart port
  // is in force, so reading a sheet outside the world's scope would lose their bindings.
  if (bound && !bound->empty() && isBoundClass(classId)) e.boundPlayerName = bound;
  e.craft = craftOf(o);
  return e;
}
}  // namespace

}  // namespace vorthune::items

namespace vorthune {
// A given instance id is kept without a check of its form; only a missing one is generated. The
// element goes through resolveElement without a generator, so a wand that needs a roll draws from
// Rng::unseeded().
HeadlessInventoryEntry HeadlessInventoryEntry::instantiate(int64_t classId, Init init) {
  HeadlessInventoryEntry e;
  e.itemClassId = classId;
  e.itemInstanceId = init.itemInstanceId ? init.itemInstanceId : items::ItemInstanceIds::generate();
  e.count = init.count;
  e.enhanceLevel = init.enhanceLevel;
  e.materialTier = init.materialTier;
  e.boundPlayerName = init.boundPlayerName;
  e.craft = init.craft;
  e.wearRemainingSeconds = init.wearRemainingSeconds;
  e.attackElement = items::SimWandInfusion::resolveElement(classId, init.attackElement);
  return e;
}
}  // namespace vorthune

namespace vorthune::items {
// Only a wand that spends mana and has no element in its balance row rolls one; a fixed element
// would make the roll pointless.
bool SimWandInfusion::rollsOnCreate(int64_t classId) {
  const ItemBalanceEntry* e = ItemBalanceData::entryFor(classId);
  return e && e->weaponFamily == "wand" && e->manaPerShot > 0 && (!e->attackElement || e->attackElement->empty());
}

std::string SimWandInfusion::rollElement(Rng& random) {
  return std::string(kElements[size_t(random.nextInt(int64_t(kElements.size())))]);
}

// The order matters: a specified element wins, then the fixed one of the balance row, then a roll.
// "physical" counts as not specified, so a wand created with "physical" still gets its own or a
// rolled element, and other classes without an element end up with none.
std::optional<std::string> SimWandInfusion::resolveElement(int64_t classId, const std::optional<std::string>& specified,
                                                           Rng* random) {
  if (specified && *specified != "physical") return specified;
  if (const auto* b = ItemBalanceData::entryFor(classId); b && b->attackElement && !b->attackElement->empty())
    return b->attackElement;
  if (rollsOnCreate(classId)) return rollElement(random ? *random : Rng::unseeded());
  return std::nullopt;
}

std::string ItemInstanceIds::generate() {
  // Drawn from the secure source 32 ids at a time: one call of it costs more
  // than the hex of the ids it yields. A forked child draws afresh, so it
  // never repeats its parent's ids.
  constexpr size_t kIdBytes = 16, kPerDraw = 32;
  // Pool, position and process id are per thread, so threads need no lock and do not hand out the
  // same bytes.
  thread_local engine::crypto::Bytes pool;
  thread_local size_t used = 0;
  thread_local pid_t drawnBy = 0;
  // An empty pool on the first call also lands here, since 0 + 16 > 0. A draw holds 512 bytes;
  // after 32 ids used is 512, and 528 > 512 brings the next draw.
  if (used + kIdBytes > pool.size() || drawnBy != ::getpid()) {
    pool = engine::crypto::secureRandomBytes(kIdBytes * kPerDraw);
    used = 0;
    drawnBy = ::getpid();
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string id = "itm_";
  id.reserve(4 + 2 * kIdBytes);
  for (size_t i = used; i < used + kIdBytes; ++i) {
    // High half of the byte first, so 0xA7 becomes "a7" and 16 bytes become 32 digits.
    id.push_back(kDigits[pool[i] >> 4]);
    id.push_back(kDigits[pool[i] & 0xF]);
  }
  used += kIdBytes;
  return id;
}

// The length is 4 for the prefix plus 32 digits. Capital digits are refused because generate
// writes small ones, so an id has a single accepted spelling.
bool ItemInstanceIds::isValid(std::string_view id) {
  if (id.size() != 36 || id.substr(0, 4) != "itm_") return false;
  for (char c : id.substr(4)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}
bool ItemInstanceIds::isValid(const std::optional<std::string>& id) { return id && isValid(std::string_view(*id)); }

// Keeps a stored id only if it is well formed and not yet claimed by this allocator. Of two rows
// with the same id the first keeps it and the second gets a new one, so the order of calls
// decides. Any replacement sets changed, which tells the caller that the stored ids no longer
// match.
std::string ItemInstanceIdAllocator::claim(const std::optional<std::string>& storedId) {
  if (ItemInstanceIds::isValid(storedId) && _claimed.insert(*storedId).second) return *storedId;
  std::string id;
  do {
    id = ItemInstanceIds::generate();
  } while (_claimed.count(id));
  _claimed.insert(id);
  _changed = true;
  return id;
}

std::optional<std::string> bindingOf(const HeadlessInventoryEntry& e) {
  if (e.boundPlayerName && !e.boundPlayerName->empty() && isBoundClass(e.itemClassId)) return e.boundPlayerName;
  return std::nullopt;
}

// For an actor "Ann" without an account id, a row bound to "Ann" becomes bound to " name:Ann". The
// new key is longer than the name, so it cannot match again. With an empty name nothing is
// touched, as an empty binding would otherwise match it.
bool adoptPlainNameBindings(const std::optional<std::string>& accountId, const std::string& name,
                            std::vector<HeadlessInventoryEntry>& bag, EquipmentMap& equipment) {
  if (hasAccountId(accountId) || name.empty()) return false;
  const std::string key = accountKey(accountId, name);
  bool changed = false;
  auto adopt = [&](HeadlessInventoryEntry& e) {
    if (!e.boundPlayerName || *e.boundPlayerName != name) return;
    e.boundPlayerName = key;
    changed = true;
  };
  for (HeadlessInventoryEntry& e : bag) adopt(e);
  for (auto& [slot, e] : equipment) adopt(e);
  return changed;
}

int64_t sheetRevisionFrom(const object& sheet) {
  const auto* v = sheet.if_contains("sheetRevision");
  if (!v || v->is_null()) return 0;
  if (!v->is_number()) throw ItemRowTypeError("\"sheetRevision\" is not a number");
  return json::asInt(v).value_or(0);
}

// A missing revision counts as 0, so the first bump writes 1. At the int64 maximum the value stays
// put instead of overflowing. A revision of the wrong type throws before the sheet is changed.
int64_t bumpSheetRevision(object& sheet) {
  int64_t r = sheetRevisionFrom(sheet);
  int64_t next = r == std::numeric_limits<int64_t>::max() ? r : r + 1;
  sheet["sheetRevision"] = next;
  return next;
}

// The kind is tested before the flag, so a recipe or chart whose kind is weapon or armor stays in
// that category. An absent kind equals none of the listed ones and ends in consumables with the
// flag set, else in materials.
ItemCategory itemCategoryForKind(std::optional<ItemKind> kind, bool recipeOrChart) {
  if (kind == ItemKind::weapon || kind == ItemKind::ammo) return ItemCategory::weapons;
  if (kind == ItemKind::armor || kind == ItemKind::helmet || kind == ItemKind::trousers || kind == ItemKind::boots ||
      kind == ItemKind::necklace || kind == ItemKind::ring)
    return ItemCategory::armor;
  if (kind == ItemKind::healing || kind == ItemKind::rune || kind == ItemKind::scroll || recipeOrChart)
    return ItemCategory::consumables;
  return ItemCategory::materials;
}
ItemCategory itemCategoryForClass(int64_t classId) {
  return itemCategoryForKind(ItemBalanceData::kindFor(classId), isRecipeItem(classId) || isChartItem(classId));
}

namespace {
// Wire and sheet rows differ only in the id test and the binding key.
object fullRow(const HeadlessInventoryEntry& e, bool onlyWellFormedId, std::string_view bindingKey) {
  object o;
  // A malformed id is left out of the row instead of failing the write; claim gives such an entry
  // a new id if it is passed on after reading.
  if (e.itemInstanceId && (!onlyWellFormedId || ItemInstanceIds::isValid(e.itemInstanceId)))
    o["itemInstanceId"] = *e.itemInstanceId;
  writeCore(o, e);
  writeWear(o, e);
  writeElement(o, e);
  writeShards(o, e);
  if (auto b = bindingOf(e)) o[bindingKey] = *b;
  if (e.craft) o["craft"] = e.craft->toJson();
  return o;
}
}  // namespace

object inventoryEntryToSheet(const HeadlessInventoryEntry& e) { return fullRow(e, true, "boundAccountId"); }

object equipmentToSheet(const EquipmentMap& eq) {
  object o;
  // JSON keys are text, so slot 3 is written under "3", which slotKey reads back.
  for (const auto& [slot, e] : eq) o[std::to_string(slot)] = inventoryEntryToSheet(e);
  return o;
}

// Rows that are no objects or fail the class and count tests are skipped, but a known key of the
// wrong type throws and the whole list is lost to the caller. A list that is no array gives an
// empty bag.
std::vector<HeadlessInventoryEntry> inventoryEntriesFromSheet(const value& list, const object* legacySheet) {
  std::vector<HeadlessInventoryEntry> out;
  const auto* a = list.if_array();
  if (!a) return out;
  const array* legacyElements = nullptr;
  if (legacySheet) {
    if (const auto* v = legacySheet->if_contains("inventoryAttackElements")) legacyElements = v->if_array();
  }
  for (size_t i = 0; i < a->size(); ++i) {
    const auto* o = (*a)[i].if_object();
    if (!o) continue;
    int64_t classId = intKey(*o, "itemClassId").value_or(0);
    int64_t count = intKey(*o, "count").value_or(1);
    // Class 8534 is read as 8505 at two for one, so 3 become 6. This comes before the tests below
    // so that they judge the new class and count.
    if (classId == 8534) {
      classId = 8505;
      count = saturatingDouble(count);
    }
    // Coin classes do not become bag entries.
    if (classId < 1 || RetiredItems::isRetired(classId) || count < 1 || isCoinItemClass(classId)) continue;
    auto e = sheetRowTail(*o, classId, count);
    // The old array runs parallel to the sheet's list, so it is indexed by i and not by the size
    // of out; skipped rows would otherwise shift the elements onto the wrong items.
    if (!e.attackElement && legacyElements && i < legacyElements->size() && (*legacyElements)[i].is_string())
      e.attackElement = std::string((*legacyElements)[i].get_string());
    out.push_back(std::move(e));
  }
  return out;
}

EquipmentMap equipmentEntriesFromSheet(const value* obj, const object* legacySheet) {
  EquipmentMap out;
  const auto* o = obj ? obj->if_object() : nullptr;
  if (!o) return out;
  const object* legacyElements = nullptr;
  const object* legacyWear = nullptr;
  if (legacySheet) {
    if (const auto* v = legacySheet->if_contains("equipmentAttackElements")) legacyElements = v->if_object();
    if (const auto* v = legacySheet->if_contains("equipmentWearSeconds")) legacyWear = v->if_object();
  }
  // Keys that are no slot number and values that are no objects are passed over before their
  // fields are read, so they cannot throw.
  for (const auto& kv : *o) {
    auto slot = slotKey(kv.key());
    const auto* row = kv.value().if_object();
    if (!slot || !row) continue;
    int64_t classId = intKey(*row, "itemClassId").value_or(0);
    int64_t count = intKey(*row, "count").value_or(1);
    if (classId < 1 || RetiredItems::isRetired(classId) || count < 1) continue;
    auto e = sheetRowTail(*row, classId, count);
    if (!e.attackElement && legacyElements) {
      if (const auto* v = legacyElements->if_contains(kv.key())) {
        if (v->is_string()) {
          e.attackElement = std::string(v->get_string());
        } else if (v->is_number()) {
          // Old sheets may hold the element as a number; it is kept as its JSON text, so 3 becomes
          // "3".
          e.attackElement = json::serialize(*v);
        }
      }
    }
    // Tests the key itself and not the wear read from it: a negative wear in the row reads as
    // absent, yet still keeps the old field from being used.
    if (!present(*row, "wearRemainingSeconds") && legacyWear) {
      if (const auto* v = legacyWear->if_contains(kv.key()); v && v->is_number()) {
        if (auto w = json::asDouble(v); w && *w >= 0) e.wearRemainingSeconds = w;
      }
    }
    // Two keys can parse to the same slot, such as "7" and "07"; the later row then replaces the
    // earlier one.
    out[*slot] = std::move(e);
  }
  return out;
}

}  // namespace vorthune::items
