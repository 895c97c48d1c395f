/*
 * Turns auto-hunt settings and base points into JSON objects and back. Reading goes member by
 * member through small helpers that replace, clamp or drop bad input, so a broken member costs
 * only itself, while a base point is taken whole or not at all. Writing leaves out unset, empty
 * and some default members, which the reader fills in again with the same values. The priority
 * methods then join each chosen spell with its fallbacks into one ordered list.
 */
#include "sim/protocol/auto_hunt_settings.h"

#include <algorithm>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "core/json.h"

namespace vorthune {
namespace {

using boost::json::array;
using boost::json::object;
using boost::json::value;

// A missing or non-numeric member gives the default, but a number out of range moves to the
// nearest bound: returnAfterSeconds of 90 becomes 40, not 20.
int64_t clampedInt(const object& o, std::string_view key, int64_t def, int64_t lo, int64_t hi) {
  const value* v = o.if_contains(key);
  if (!v || !v->is_number()) return def;
  auto n = json::asInt(v);
  return n ? std::clamp(*n, lo, hi) : def;
}

// Ids start at 1, so 0 and negative numbers read as no spell chosen.
std::optional<int64_t> spellId(const object& o, std::string_view key) {
  const value* v = o.if_contains(key);
  if (!v || !v->is_number()) return std::nullopt;
  auto n = json::asInt(v);
  if (!n || *n < 1) return std::nullopt;
  return n;
}

// Distinct ids of at least 1, at most `cap`, never `excluded`; first wins.
std::vector<int64_t> idList(const object& o, std::string_view key, size_t cap, std::optional<int64_t> excluded) {
  std::vector<int64_t> out;
  const value* v = o.if_contains(key);
  if (!v || !v->is_array()) return out;
  for (const value& e : v->get_array()) {
    // The cap counts accepted ids only; skipped entries use up no room.
    if (out.size() >= cap) break;
    if (!e.is_number()) continue;
    auto n = json::asInt(&e);
    if (!n || *n < 1) continue;
    if (std::find(out.begin(), out.end(), *n) != out.end()) continue;
    // With 7 excluded, [7, 3, 3, 0, 9] yields [3, 9].
    if (excluded && *n == *excluded) continue;
    out.push_back(*n);
  }
  return out;
}

value idArray(const std::vector<int64_t>& ids) {
  array a;
  for (int64_t id : ids) a.push_back(value(id));
  return a;
}

}  // namespace

// Members are written as they stand, without clamping; ranges are enforced only on reading.
object AutoHuntSettings::toJson() const {
  object o;
  o["targetRangeTiles"] = targetRangeTiles;
  o["followTargets"] = followTargets;
  o["returnAfterSeconds"] = returnAfterSeconds;
  o["hpPotionPercent"] = hpPotionPercent;
  o["mpPotionPercent"] = mpPotionPercent;
  if (healSpellId) o["healSpellId"] = *healSpellId;
  if (!selfHealFallbackSpellIds.empty()) o["selfHealFallbackSpellIds"] = idArray(selfHealFallbackSpellIds);
  o["healHpPercent"] = healHpPercent;
  if (singleTargetSpellId) o["singleTargetSpellId"] = *singleTargetSpellId;
  if (areaSpellId) o["areaSpellId"] = *areaSpellId;
  if (!singleTargetFallbackSpellIds.empty()) o["singleTargetFallbackSpellIds"] = idArray(singleTargetFallbackSpellIds);
  if (!areaFallbackSpellIds.empty()) o["areaFallbackSpellIds"] = idArray(areaFallbackSpellIds);
  o["areaEnemyThreshold"] = areaEnemyThreshold;
  o["countRangeTiles"] = countRangeTiles;
  if (!keepActiveSpellIds.empty()) o["keepActiveSpellIds"] = idArray(keepActiveSpellIds);
  if (autoAcceptPartyInvites) o["autoAcceptPartyInvites"] = true;
  if (healPartyMembers) o["healPartyMembers"] = true;
  if (!healPartySpellIds.empty()) o["healPartySpellIds"] = idArray(healPartySpellIds);
  // The omitted value must equal both the default in fromJson and the member initializer. If one
  // of the three changes alone, an omitted 60 comes back as another number.
  if (healPartyHpPercent != 60) o["healPartyHpPercent"] = healPartyHpPercent;
  return o;
}

AutoHuntSettings AutoHuntSettings::fromJson(const value& v) {
  AutoHuntSettings s;
  const object* op = v.if_object();
  // Anything but an object gives the struct's own defaults, which match those passed below.
  if (!op) return s;
  const object& o = *op;
  s.targetRangeTiles = clampedInt(o, "targetRangeTiles", 5, 1, 5);
  const value* follow = o.if_contains("followTargets");
  // On unless a real boolean says otherwise; the party switches below are off unless a boolean
  // true is present.
  s.followTargets = follow && follow->is_bool() ? follow->get_bool() : true;
  s.returnAfterSeconds = clampedInt(o, "returnAfterSeconds", 20, 0, 40);
  s.hpPotionPercent = clampedInt(o, "hpPotionPercent", 50, 0, 95);
  s.mpPotionPercent = clampedInt(o, "mpPotionPercent", 30, 0, 95);
  s.healSpellId = spellId(o, "healSpellId");
  s.singleTargetSpellId = spellId(o, "singleTargetSpellId");
  s.areaSpellId = spellId(o, "areaSpellId");
  // The chosen ids must be read before their fallback lists, since each list drops the id already
  // chosen and so cannot repeat it in the priority order.
  s.selfHealFallbackSpellIds = idList(o, "selfHealFallbackSpellIds", 4, s.healSpellId);
  s.healHpPercent = clampedInt(o, "healHpPercent", 60, 0, 95);
  s.singleTargetFallbackSpellIds = idList(o, "singleTargetFallbackSpellIds", 4, s.singleTargetSpellId);
  s.areaFallbackSpellIds = idList(o, "areaFallbackSpellIds", 4, s.areaSpellId);
  s.areaEnemyThreshold = clampedInt(o, "areaEnemyThreshold", 3, 2, 10);
  s.countRangeTiles = clampedInt(o, "countRangeTiles", 3, 1, 5);
  s.keepActiveSpellIds = idList(o, "keepActiveSpellIds", 10, std::nullopt);
  const value* autoAccept = o.if_contains("autoAcceptPartyInvites");
  s.autoAcceptPartyInvites = autoAccept && autoAccept->is_bool() && autoAccept->get_bool();
  const value* healParty = o.if_contains("healPartyMembers");
  s.healPartyMembers = healParty && healParty->is_bool() && healParty->get_bool();
  // Nothing is excluded here, so this list may also name healSpellId.
  s.healPartySpellIds = idList(o, "healPartySpellIds", 5, std::nullopt);
  s.healPartyHpPercent = clampedInt(o, "healPartyHpPercent", 60, 5, 95);
  return s;
}

namespace {
// Keeps the order given and removes no duplicates; distinct ids are the work of fromJson. Without
// a chosen spell the fallbacks stand alone, and with neither the list is empty.
std::vector<int64_t> priority(const std::optional<int64_t>& chosen, const std::vector<int64_t>& fallbacks) {
  std::vector<int64_t> out;
  out.reserve(fallbacks.size() + 1);
  if (chosen) out.push_back(*chosen);
  out.insert(out.end(), fallbacks.begin(), fallbacks.end());
  return out;
}
}  // namespace

std::vector<int64_t> AutoHuntSettings::selfHealPriority() const {
  return priority(healSpellId, selfHealFallbackSpellIds);
}
std::vector<int64_t> AutoHuntSettings::singleTargetPriority() const {
  return priority(singleTargetSpellId, singleTargetFallbackSpellIds);
}
std::vector<int64_t> AutoHuntSettings::areaPriority() const { return priority(areaSpellId, areaFallbackSpellIds); }

object AutoHuntBasePoint::toJson() const {
  object o;
  o["floorId"] = floorId;
  o["tileX"] = tileX;
  o["tileY"] = tileY;
  return o;
}

// Coordinates are not range-checked: negative or very large numbers pass through, and whether the
// floor and tile exist is not decided here.
std::optional<AutoHuntBasePoint> AutoHuntBasePoint::fromJson(const value& v) {
  const object* o = v.if_object();
  if (!o) return std::nullopt;
  const value* f = o->if_contains("floorId");
  const value* x = o->if_contains("tileX");
  const value* y = o->if_contains("tileY");
  if (!f || !x || !y || !f->is_number() || !x->is_number() || !y->is_number()) return std::nullopt;
  auto fi = json::asInt(f), xi = json::asInt(x), yi = json::asInt(y);
  if (!fi || !xi || !yi) return std::nullopt;  // NaN
  return AutoHuntBasePoint{*fi, *xi, *yi};
}

}  // namespace vorthune
