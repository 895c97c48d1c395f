#include "dungeon/dungeon_classes.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cmath>

#include "dungeon/dungeon_depth.h"
#include "imports/catalog_json.h"

namespace vorthune {

namespace bj = boost::json;

namespace {

void addOnce(std::vector<int64_t>& list, int64_t id) {
  if (id >= 1 && std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}

// The id under `key`, else under `fallback` when `key` is absent or null.
std::optional<int64_t> idUnder(const bj::object& o, std::string_view key, std::string_view fallback) {
  const bj::value* v = catalog::present(o, key);
  std::string_view used = key;
  if (!v && !fallback.empty()) {
    v = catalog::present(o, fallback);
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
    if (!e.is_object()) continue;
    const bj::object& o = e.get_object();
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
  std::vector<int64_t> out;
  for (int64_t id : a) addOnce(out, id);
  for (int64_t id : b) addOnce(out, id);
  return out;
}

std::vector<int64_t> numberList(const bj::object& o, std::string_view key) {
  std::vector<int64_t> out;
  const bj::value* v = catalog::present(o, key);
  if (!v) return out;
  if (!v->is_array()) throw CatalogFormatError("\"" + std::string(key) + "\" must be a list");
  for (const bj::value& e : v->get_array()) {
    if (!catalog::isNumber(e)) throw CatalogFormatError("\"" + std::string(key) + "\" must hold numbers");
    out.push_back(catalog::toTruncated(e));
  }
  return out;
}

}  // namespace

DungeonClassLevel DungeonClassLevel::fromJson(const bj::object& o) {
  DungeonClassLevel l;
  l.name = catalog::text(o, "name", "");
  l.creatureIds = numberList(o, "creatureIds");
  return l;
}

DungeonCompletionRewards splitDungeonCompletionRewards(const bj::value* groups, const bj::value* pool) {
  const DungeonCompletionRewards p = splitOne(pool, false, "completionRewardPool");
  const DungeonCompletionRewards g = splitOne(groups, true, "completionRewardGroups");
  return {joined(p.itemIds, {}), joined(p.groups, g.groups), joined(p.uniqueGroups, g.uniqueGroups)};
}

DungeonCompletionRewards completionRewardsOf(const DungeonClassDef& c) {
  return {joined(c.completionRewardPool, {}), joined(c.completionRewardGroups, {}), joined(c.completionRewardUniqueGroups, {})};
}

bool usesUnderwaterFog(const DungeonClassDef& c) {
  return c.tileTheme && (*c.tileTheme == "north_sea" || *c.tileTheme == "hadal_trench");
}

DungeonClassLevel DungeonClassDepth::levelForDepth(const DungeonClassDef& c, int64_t d) {
  if (c.levels.empty()) throw DungeonGenerationError("dungeon class \"" + c.id + "\" has no levels");
  if (d >= 0 && d < static_cast<int64_t>(c.levels.size()))
    return DungeonClassLevel::fromJson(c.levels[static_cast<size_t>(d)]);
  DungeonClassLevel l;
  l.name = c.name + " " + DungeonDepth::romanNumeral(d + 1);
  l.creatureIds = DungeonClassLevel::fromJson(c.levels.back()).creatureIds;
  return l;
}

int64_t DungeonClassDepth::monstersPerZoneAtDepth(const DungeonClassDef& c, int64_t d, int64_t levelCount) {
  const int64_t s = DungeonDepth::scaledMonstersPerZone(c.monstersPerZone, levelCount, d);
  if (s < 1) return s;
  return std::max<int64_t>(1, (s + 1) / 2);
}

}  // namespace vorthune
