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

int64_t clampedInt(const object& o, std::string_view key, int64_t def, int64_t lo, int64_t hi) {
  const value* v = o.if_contains(key);
  if (!v || !v->is_number()) return def;
  auto n = json::asInt(v);
  return n ? std::clamp(*n, lo, hi) : def;
}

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
    if (out.size() >= cap) break;
    if (!e.is_number()) continue;
    auto n = json::asInt(&e);
    if (!n || *n < 1) continue;
    if (std::find(out.begin(), out.end(), *n) != out.end()) continue;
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
  if (healPartyHpPercent != 60) o["healPartyHpPercent"] = healPartyHpPercent;
  return o;
}

AutoHuntSettings AutoHuntSettings::fromJson(const value& v) {
  AutoHuntSettings s;
  const object* op = v.if_object();
  if (!op) return s;
  const object& o = *op;
  s.targetRangeTiles = clampedInt(o, "targetRangeTiles", 5, 1, 5);
  const value* follow = o.if_contains("followTargets");
  s.followTargets = follow && follow->is_bool() ? follow->get_bool() : true;
  s.returnAfterSeconds = clampedInt(o, "returnAfterSeconds", 20, 0, 40);
  s.hpPotionPercent = clampedInt(o, "hpPotionPercent", 50, 0, 95);
  s.mpPotionPercent = clampedInt(o, "mpPotionPercent", 30, 0, 95);
  s.healSpellId = spellId(o, "healSpellId");
  s.singleTargetSpellId = spellId(o, "singleTargetSpellId");
  s.areaSpellId = spellId(o, "areaSpellId");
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
  s.healPartySpellIds = idList(o, "healPartySpellIds", 5, std::nullopt);
  s.healPartyHpPercent = clampedInt(o, "healPartyHpPercent", 60, 5, 95);
  return s;
}

object AutoHuntBasePoint::toJson() const {
  object o;
  o["floorId"] = floorId;
  o["tileX"] = tileX;
  o["tileY"] = tileY;
  return o;
}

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

namespace {

std::vector<int64_t> huntPriority(const std::optional<int64_t>& chosen, const std::vector<int64_t>& fallbacks) {
  std::vector<int64_t> out;
  out.reserve(fallbacks.size() + 1);
  if (chosen) out.push_back(*chosen);
  out.insert(out.end(), fallbacks.begin(), fallbacks.end());
  return out;
}

void huntMix(size_t& h, uint64_t v) {
  // SplitMix64's finaliser over the running value: cheap and well spread.
  uint64_t z = h ^ (v + 0x9E3779B97F4A7C15ull + (uint64_t(h) << 6) + (uint64_t(h) >> 2));
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  h = size_t(z ^ (z >> 31));
}

void huntMixOptional(size_t& h, const std::optional<int64_t>& v) {
  huntMix(h, v ? 1 : 0);
  if (v) huntMix(h, uint64_t(*v));
}

void huntMixList(size_t& h, const std::vector<int64_t>& ids) {
  huntMix(h, ids.size());
  for (int64_t id : ids) huntMix(h, uint64_t(id));
}

template <class T>
void huntTake(T& field, const std::optional<T>& change) {
  if (change) field = *change;
}

}  // namespace

AutoHuntSettings AutoHuntSettings::copyWith(const Change& c) const {
  AutoHuntSettings s = *this;
  huntTake(s.targetRangeTiles, c.targetRangeTiles);
  huntTake(s.followTargets, c.followTargets);
  huntTake(s.returnAfterSeconds, c.returnAfterSeconds);
  huntTake(s.hpPotionPercent, c.hpPotionPercent);
  huntTake(s.mpPotionPercent, c.mpPotionPercent);
  huntTake(s.healSpellId, c.healSpellId);
  huntTake(s.selfHealFallbackSpellIds, c.selfHealFallbackSpellIds);
  huntTake(s.healHpPercent, c.healHpPercent);
  huntTake(s.singleTargetSpellId, c.singleTargetSpellId);
  huntTake(s.areaSpellId, c.areaSpellId);
  huntTake(s.singleTargetFallbackSpellIds, c.singleTargetFallbackSpellIds);
  huntTake(s.areaFallbackSpellIds, c.areaFallbackSpellIds);
  huntTake(s.areaEnemyThreshold, c.areaEnemyThreshold);
  huntTake(s.countRangeTiles, c.countRangeTiles);
  huntTake(s.keepActiveSpellIds, c.keepActiveSpellIds);
  huntTake(s.autoAcceptPartyInvites, c.autoAcceptPartyInvites);
  huntTake(s.healPartyMembers, c.healPartyMembers);
  huntTake(s.healPartySpellIds, c.healPartySpellIds);
  huntTake(s.healPartyHpPercent, c.healPartyHpPercent);
  return s;
}

std::vector<int64_t> AutoHuntSettings::selfHealPriority() const { return huntPriority(healSpellId, selfHealFallbackSpellIds); }
std::vector<int64_t> AutoHuntSettings::singleTargetPriority() const {
  return huntPriority(singleTargetSpellId, singleTargetFallbackSpellIds);
}
std::vector<int64_t> AutoHuntSettings::areaPriority() const { return huntPriority(areaSpellId, areaFallbackSpellIds); }

size_t AutoHuntSettings::hash() const {
  size_t h = 0;
  for (int64_t v : {targetRangeTiles, int64_t(followTargets), returnAfterSeconds, hpPotionPercent, mpPotionPercent})
    huntMix(h, uint64_t(v));
  huntMixOptional(h, healSpellId);
  huntMixList(h, selfHealFallbackSpellIds);
  huntMix(h, uint64_t(healHpPercent));
  huntMixOptional(h, singleTargetSpellId);
  huntMixOptional(h, areaSpellId);
  huntMixList(h, singleTargetFallbackSpellIds);
  huntMixList(h, areaFallbackSpellIds);
  huntMix(h, uint64_t(areaEnemyThreshold));
  huntMix(h, uint64_t(countRangeTiles));
  huntMixList(h, keepActiveSpellIds);
  huntMix(h, uint64_t(autoAcceptPartyInvites));
  huntMix(h, uint64_t(healPartyMembers));
  huntMixList(h, healPartySpellIds);
  huntMix(h, uint64_t(healPartyHpPercent));
  return h;
}

}  // namespace vorthune
