/*
 * Parses the lore file into two static catalogues, the Heartborn entries as a vector sorted by
 * ordinal and the readable texts as a map by id. Small typed readers turn JSON fields into values
 * and throw LoreFormatError on a wrong type, which the load loops catch one entry at a time. Both
 * catalogues are emptied before decoding, so text that fails to decode leaves them empty.
 */
#include "sim/quests/lore_catalog.h"

#include <algorithm>
#include <boost/json.hpp>

#include "core/world_sim_log.h"
#include "imports/catalog_json.h"

namespace vorthune {

namespace {

namespace bj = boost::json;

// Marks a fault confined to one entry. The load loops catch only this type; any other exception
// ends the load.
struct LoreFormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The fallback stands in for a missing or null key only. An empty text is kept as it is, so
// "land": "" does not become "mainland".
std::string loreText(const bj::object& o, const char* key, std::string fallback = "") {
  const bj::value* v = o.if_contains(key);
  if (!v || v->is_null()) return fallback;
  if (!v->is_string()) throw LoreFormatError(std::string("\"") + key + "\" is not a text");
  return std::string(v->as_string());
}

// An empty result means the key was missing or null, which consumeItemId keeps apart from a given
// 0. The other fields fold both into 0.
std::optional<int64_t> loreNumber(const bj::object& o, const char* key) {
  const bj::value* v = o.if_contains(key);
  if (!v || v->is_null()) return std::nullopt;
  if (!catalog::isNumber(*v)) throw LoreFormatError(std::string("\"") + key + "\" is not a number");
  return catalog::toTruncated(*v);
}

LoreEntry loreOf(const bj::object& o) {
  LoreEntry e;
  e.id = loreText(o, "id");
  e.land = loreText(o, "land", "mainland");
  e.floor = loreNumber(o, "floor").value_or(0);
  e.x = loreNumber(o, "x").value_or(0);
  e.y = loreNumber(o, "y").value_or(0);
  e.title = loreText(o, "title");
  e.text = loreText(o, "text");
  e.consumeItemId = loreNumber(o, "consumeItemId");
  e.consumeText = loreText(o, "consumeText");
  e.needText = loreText(o, "needText");
  const bj::value* hint = o.if_contains("forgeHint");
  // Only a literal true turns the hint on. Another type counts as false and, unlike a mistyped
  // text or number, does not cost the entry.
  e.forgeHint = hint && hint->is_bool() && hint->as_bool();
  e.conditions = StoryCondition::listFromJson(o.if_contains("requires"));
  return e;
}

HeartbornEntry heartbornOf(const bj::object& o) {
  HeartbornEntry e;
  e.classId = loreText(o, "classId");
  e.ordinal = loreNumber(o, "ordinal").value_or(0);
  e.name = loreText(o, "name");
  e.chartItemId = loreNumber(o, "chartItemId").value_or(0);
  e.revealsLand = loreText(o, "revealsLand");
  e.originLand = loreText(o, "originLand", "mainland");
  e.slainQuestId = loreText(o, "slainQuestId");
  e.banner = loreText(o, "banner");
  return e;
}

}  // namespace

// The first match in ordinal order wins. Loaded entries have chart ids above 0, so looking up 0
// finds nothing.
const HeartbornEntry* HeartbornCatalog::byChartItem(int64_t itemClassId) {
  for (const HeartbornEntry& e : _entries)
    if (e.chartItemId == itemClassId) return &e;
  return nullptr;
}

void LoreCatalog::loadFromJsonString(std::string_view text) {
  clear();
  const bj::value doc = catalog::decode(text, "lore catalogue");
  if (!doc.is_object()) return;
  const bj::object& root = doc.as_object();
  if (const bj::value* total = root.if_contains("heartbornTotal"); total && catalog::isNumber(*total)) {
    const int64_t n = catalog::toTruncated(*total);
    // A zero or negative total leaves the default in place. The number is taken as given and is
    // not compared with the entries loaded below.
    if (n > 0) HeartbornCatalog::_total = n;
  }
  // One bad entry is skipped with its reason; the entries around it stay.
  if (const bj::value* list = root.if_contains("heartborn"); list && list->is_array()) {
    for (const bj::value& v : list->as_array()) {
      if (!v.is_object()) continue;
      try {
        HeartbornEntry e = heartbornOf(v.as_object());
        // An entry without a class or a positive chart id is dropped without a log line.
        if (!e.classId.empty() && e.chartItemId > 0) HeartbornCatalog::_entries.push_back(std::move(e));
      } catch (const LoreFormatError& err) {
        WorldSimLog::warn(std::string("Heartborn entry skipped: ") + err.what());
      }
    }
    // Entries that share an ordinal keep their order from the file.
    std::stable_sort(HeartbornCatalog::_entries.begin(), HeartbornCatalog::_entries.end(),
                     [](const HeartbornEntry& a, const HeartbornEntry& b) { return a.ordinal < b.ordinal; });
  }
  const bj::value* lore = root.if_contains("lore");
  if (!lore || !lore->is_array()) return;
  for (const bj::value& v : lore->as_array()) {
    if (!v.is_object()) continue;
    try {
      LoreEntry e = loreOf(v.as_object());
      const std::string id = e.id;  // the value moves into the map
      if (!id.empty()) _byId.set(id, std::move(e));
    } catch (const LoreFormatError& err) {
      WorldSimLog::warn(std::string("lore entry skipped: ") + err.what());
    }
  }
}

}  // namespace vorthune
