/*
 * Decodes the dungeon class document into records and publishes them as one shared table. The load
 * builds the full list in a local vector and binds it only once every record has parsed, so a
 * failure leaves the earlier table in place. Rewards may be written as bare numbers or as objects;
 * they are sorted by kind into three lists of distinct ids, and the same merging helper serves
 * both parsing and later queries on a record. Lookups scan the bound table from the front.
 */
#include "imports/dungeon_class_import.h"

#include <boost/json/value.hpp>
#include <algorithm>

#include "core/world_sim_log.h"
#include "imports/asset_source.h"
#include "imports/catalog_json.h"

namespace vorthune {

namespace bj = boost::json;
using catalog::numberInt;

namespace {
void addOnce(std::vector<int64_t>& list, int64_t id) {
  // Drops ids below 1 and repeats, keeping the first place: adding 5, 0, 2, 5 leaves 5, 2.
  if (id >= 1 && std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}

// The id under `key`, else under `fallback` when `key` is absent or null.
std::optional<int64_t> idUnder(const bj::object& o, std::string_view key, std::string_view fallback) {
  const bj::value* v = catalog::present(o, key);
  std::string_view used = key;
  // The fallback is tried only when the first key is absent or null. A "group" of 0 therefore
  // hides an "itemGroup" of 5, and a "group" of the wrong kind throws. An empty fallback means
  // there is no second key.
  if (!v && !fallback.empty()) {
    v = catalog::present(o, fallback);
    // Remembers which key supplied the value, so the error names the one actually written.
    used = fallback;
  }
  if (!v) return std::nullopt;
  if (!catalog::isNumber(*v)) throw CatalogFormatError("\"" + std::string(used) + "\" must be a number");
  return catalog::toTruncated(*v);
}

// Sorts one reward list; a bare number is an item id in the pool and a group
// in the groups list.
DungeonCompletionRewards splitOne(const bj::value* list, bool numbersAreGroups, std::string_view what) {
  DungeonCompletionRewards out;
  if (!list) return out;
  if (!list->is_array()) throw CatalogFormatError("\"" + std::string(what) + "\" must be a list");
  for (const bj::value& e : list->get_array()) {
    if (catalog::isNumber(e)) {
      addOnce(numbersAreGroups ? out.groups : out.itemIds, catalog::toTruncated(e));
      continue;
    }
    // Entries that are neither numbers nor objects are skipped, unlike a list of the wrong kind,
    // which throws.
    if (!e.is_object()) continue;
    const bj::object& o = e.get_object();
    // The first kind with an id of 1 or more wins, so one entry lands in one list at most.
    // {"uniqueGroup": 0, "group": 4, "itemId": 9} goes to groups as 4. Keys after the winner are
    // not looked at, so a wrong kind there goes unnoticed.
    if (auto u = idUnder(o, "uniqueGroup", ""); u && *u >= 1) {
      addOnce(out.uniqueGroups, *u);
    } else if (auto g = idUnder(o, "group", "itemGroup"); g && *g >= 1) {
      addOnce(out.groups, *g);
    } else if (auto i = idUnder(o, "itemId", "id"); i && *i >= 1) {
      addOnce(out.itemIds, *i);
    }
  }
  return out;
}

std::vector<int64_t> joined(const std::vector<int64_t>& a, const std::vector<int64_t>& b) {
  // Rebuilds through addOnce, so it cleans as well as joins: with an empty second list it still
  // drops repeats and ids below 1. The order is that of a, then what b adds.
  std::vector<int64_t> out;
  for (int64_t id : a) addOnce(out, id);
  for (int64_t id : b) addOnce(out, id);
  return out;
}

std::vector<int64_t> numberList(const bj::object& o, std::string_view key) {
  std::vector<int64_t> out;
  const auto* v = catalog::present(o, key);
  if (!v) return out;
  if (!v->is_array()) throw CatalogFormatError("\"" + std::string(key) + "\" must be a list");
  for (const auto& e : v->get_array()) {
    // Stricter than the reward lists: an entry of another kind throws. Repeats and zeros stay,
    // because in a level's creature list the position stands for the spawn zone.
    if (!catalog::isNumber(e)) throw CatalogFormatError("\"" + std::string(key) + "\" must hold numbers");
    out.push_back(catalog::toTruncated(e));
  }
  return out;
}

std::shared_ptr<const std::vector<DungeonClassDef>>& table() {
  // Starts as an empty vector rather than a null pointer, so the lookups can dereference it before
  // any load.
  static std::shared_ptr<const std::vector<DungeonClassDef>> t = std::make_shared<std::vector<DungeonClassDef>>();
  return t;
}

}  // namespace

DungeonClassDef DungeonClassDef::fromJson(const bj::object& o) {
  DungeonClassDef d;
  d.id = catalog::text(o, "id", "");
  d.name = catalog::text(o, "name", "");
  if (const auto* levels = catalog::present(o, "levels")) {
    if (!levels->is_array()) throw CatalogFormatError("\"levels\" must be a list");
    for (const auto& l : levels->get_array()) {
      if (!l.is_object()) throw CatalogFormatError("a dungeon level is not an object");
      DungeonClassLevel::fromJson(l.get_object());  // a bad level fails the load, not a later generation
      // Keeps the raw object; the parsed level above serves as a check and is thrown away.
      d.levels.push_back(l.get_object());
    }
  }
  d.mapSize = numberInt(o, "mapSize", 48);
  d.roomCountMin = numberInt(o, "roomCountMin", 8);
  d.roomCountMax = numberInt(o, "roomCountMax", 12);
  d.monstersPerZone = numberInt(o, "monstersPerZone", 6);
  d.bossCreatureId = numberInt(o, "bossCreatureId");
  d.completionBonusXp = numberInt(o, "completionBonusXp", 0);
  // Pool entries are item ids or {"itemId"}, {"group"}, {"uniqueGroup"} objects.
  const DungeonCompletionRewards rewards =
      splitDungeonCompletionRewards(catalog::present(o, "completionRewardGroups"), catalog::present(o, "completionRewardPool"));
  // These lists are already split by kind, so the stored pool holds item ids only; groups written
  // in the pool have moved to the group lists.
  d.completionRewardPool = rewards.itemIds;
  d.completionRewardGroups = rewards.groups;
  d.completionRewardUniqueGroups = rewards.uniqueGroups;
  d.completionGemChance = catalog::numberReal(o, "completionGemChance", 0);
  d.completionGemPool = numberList(o, "completionGemPool");
  // Out-of-range values are pulled to the nearest bound instead of refused: 0 becomes 1 and 5000
  // becomes 999.
  d.maxCapacity = std::clamp<int64_t>(numberInt(o, "maxCapacity", 5), 1, 999);
  d.completionCooldownSeconds = std::clamp<int64_t>(numberInt(o, "completionCooldownSeconds", 0), 0, 31536000);
  int64_t timeout = numberInt(o, "timeoutSeconds", 300);
  // Everything below 1 becomes 0, while an absent key gives 300. A plain clamp from 1 would lose
  // the 0.
  d.timeoutSeconds = timeout < 1 ? 0 : std::min<int64_t>(timeout, 31536000);
  d.minimumLevel = std::clamp<int64_t>(numberInt(o, "minimumLevel", 1), 1, 1000);
  d.tileTheme = catalog::text(o, "tileTheme");
  d.layoutStyle = catalog::text(o, "layoutStyle");
  return d;
}

void DungeonClasses::bind(std::vector<DungeonClassDef> classes) {
  // Replaces the whole table at once. Pointers from byId and references from all lead into the old
  // vector, so they must not be kept across a bind or a reset.
  table() = std::make_shared<const std::vector<DungeonClassDef>>(std::move(classes));
}
const std::vector<DungeonClassDef>& DungeonClasses::all() { return *table(); }
const DungeonClassDef* DungeonClasses::byId(std::string_view classId) {
  for (const auto& c : *table()) {
    if (c.id == classId) return &c;
  }
  return nullptr;
}

int64_t DungeonClasses::requiredLevel(std::string_view classId) {
  const DungeonClassDef* c = byId(classId);
  // Clamps again because bind takes records that need not have come through fromJson.
  return c ? std::clamp<int64_t>(c->minimumLevel, 1, 1000) : 1;
}

CatalogLoadGuard& DungeonClassImport::_guard() {
  static CatalogLoadGuard g;
  return g;
}
void DungeonClassImport::reset() {
  _guard().reset();
  DungeonClasses::bind({});
}

Async<void> DungeonClassImport::load() {
  return _guard().load([] { return _load(); });
}

Async<void> DungeonClassImport::_load() {
  try {
    std::string text = co_await CatalogAssets::current().loadString(path);
    bj::value doc = catalog::decode(text, path);
    if (!doc.is_object()) throw CatalogFormatError(std::string(path) + " is not a JSON object");
    std::vector<DungeonClassDef> classes;
    // An absent or null "classes" is no error: an empty table is bound and the load counts as
    // done.
    if (const auto* list = catalog::present(doc.get_object(), "classes")) {
      if (!list->is_array()) throw CatalogFormatError("\"classes\" must be a list");
      size_t i = 0;
      for (const auto& c : list->get_array()) {
        if (!c.is_object()) throw CatalogFormatError("dungeon class " + std::to_string(i) + " is not an object");
        try {
          classes.push_back(DungeonClassDef::fromJson(c.get_object()));
        } catch (const CatalogFormatError& e) {
          // The inner message names only the key, so the zero-based place in the list is put in
          // front.
          throw CatalogFormatError("dungeon class " + std::to_string(i) + ": " + e.what());
        }
        ++i;
      }
    }
    DungeonClasses::bind(std::move(classes));
    // Follows the bind, so whoever sees the loaded flag also sees the new table.
    _guard().setLoaded(true);
  } catch (...) {
    WorldSimLog::error(std::string("dungeon class load failed (") + path + ")", describeCurrentException());
    throw;
  }
}

DungeonClassLevel DungeonClassLevel::fromJson(const bj::object& o) {
  DungeonClassLevel l;
  l.name = catalog::text(o, "name", "");
  l.creatureIds = numberList(o, "creatureIds");
  return l;
}

DungeonCompletionRewards splitDungeonCompletionRewards(const bj::value* groups, const bj::value* pool) {
  // The pool is split first, so its errors are the ones reported when both lists are bad.
  const DungeonCompletionRewards p = splitOne(pool, false, "completionRewardPool");
  const DungeonCompletionRewards g = splitOne(groups, true, "completionRewardGroups");
  // Pool entries come before those of the groups list. Pool [12, {"group": 3}] with groups [3, 5]
  // gives items [12] and groups [3, 5]. Item ids are taken from the pool alone.
  return {joined(p.itemIds, {}), joined(p.groups, g.groups), joined(p.uniqueGroups, g.uniqueGroups)};
}

DungeonCompletionRewards completionRewardsOf(const DungeonClassDef& c) {
  // Runs the lists through joined once more, so a record filled in by hand gives distinct ids of 1
  // or more too.
  return {joined(c.completionRewardPool, {}), joined(c.completionRewardGroups, {}),
          joined(c.completionRewardUniqueGroups, {})};
}

}  // namespace vorthune
