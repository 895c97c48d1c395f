/*
 * Reads the spawn list of a zones document into nodes, in document order, shortening cooldowns and
 * thinning out plain packs on the way. An entry is checked, then its cooldown worked out, and only
 * then counted for thinning, so skipped entries do not shift which nodes are kept.
 */
#include "sim/map_spawn_nodes.h"

#include <algorithm>
#include <boost/json.hpp>
#include <map>

#include "core/numbers.h"

namespace vorthune {

namespace bj = boost::json;

namespace {
std::optional<int64_t> number(const bj::object& o, std::string_view key) {
  const bj::value* v = o.if_contains(key);
  if (!v) return std::nullopt;
  if (v->is_int64()) return v->as_int64();
  if (v->is_uint64()) return clampToInt(v->as_uint64());
  if (v->is_double()) return truncateToInt(v->as_double());
  return std::nullopt;
}

bool isTrue(const bj::object& o, std::string_view key) {
  const bj::value* v = o.if_contains(key);
  return v && v->is_bool() && v->as_bool();
}

}  // namespace

std::vector<MapSpawnNode> parseMapSpawnNodes(const bj::value& doc) {
  std::vector<MapSpawnNode> out;
  const bj::object* root = doc.if_object();
  const bj::value* spawns = root ? root->if_contains("spawns") : nullptr;
  if (!spawns || !spawns->is_array()) return out;
  std::map<std::pair<int64_t, std::optional<std::string>>, int64_t> plainCounts;
  for (const bj::value& v : spawns->as_array()) {
    const bj::object* e = v.if_object();
    if (!e) continue;
    const auto x = number(*e, "x"), y = number(*e, "y"), creature = number(*e, "creatureId");
    if (!x || !y || !creature) continue;
    const int64_t documented = number(*e, "cooldownSeconds").value_or(240);
    // The default 240 becomes 80, and 1 would round to 0 and is raised to 1. Zero and negative
    // values pass through unchanged, so the check below drops them.
    const int64_t cooldown = documented > 0 ? std::max<int64_t>(roundHalfAway(double(documented) / 3), 1) : documented;
    if (cooldown < 1) continue;
    std::optional<std::string> event;
    if (const bj::value* ev = e->if_contains("event"); ev && ev->is_string() && !ev->as_string().empty()) {
      event = std::string(ev->as_string());
    }
    // Plain packs keep every other node of a creature and event.
    if (!isTrue(*e, "fullPack") && !isTrue(*e, "extra") && documented <= 240) {
      // The count starts at 0 for each creature and event, so the first, third and fifth plain
      // nodes stay and the second and fourth go. Full packs, extras and documented cooldowns above
      // 240 are kept and not counted.
      int64_t& seen = plainCounts[{*creature, event}];
      const bool drop = seen % 2 == 1;
      ++seen;
      if (drop) continue;
    }
    out.push_back(MapSpawnNode{*x, *y, *creature, cooldown, event});
  }
  return out;
}

}  // namespace vorthune
