/*
 * Turns a spell effect record into a JSON object and back. Reading is all or nothing: a value of
 * the wrong JSON type, a non-finite number, a fractional or huge floor or an overlong point list
 * drops the whole record, while an absent or null field keeps the struct's default. Writing leaves
 * out empty points and unset optional texts, and reading takes their absence as that same state.
 */
#include "net/client/net_spell_fx.h"

#include <boost/json.hpp>
#include <cmath>

namespace vorthune {
namespace bj = boost::json;

namespace {

// Relayed records are small; a longer list is hostile and not worth reading.
constexpr size_t kNetFxMaxPointValues = 4096;

std::optional<double> netFxNumber(const bj::value& v) {
  double d = 0;
  if (v.is_double())
    d = v.get_double();
  else if (v.is_int64())
    d = double(v.get_int64());
  else if (v.is_uint64())
    d = double(v.get_uint64());
  else
    return std::nullopt;
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

// False means a value that is no finite number, not a missing one: an absent or null key returns
// true and leaves `out` as the caller set it.
bool netFxReadNumber(const bj::object& o, std::string_view key, double& out) {
  const bj::value* v = o.if_contains(key);
  if (!v || v->is_null()) return true;
  const auto d = netFxNumber(*v);
  if (!d) return false;
  out = *d;
  return true;
}

bool netFxReadText(const bj::object& o, std::string_view key, std::optional<std::string>& out) {
  const bj::value* v = o.if_contains(key);
  if (!v || v->is_null()) return true;
  if (!v->is_string()) return false;
  out = std::string(v->get_string());
  return true;
}

}  // namespace

bj::object NetSpellFx::toJson() const {
  bj::object o;
  o["kind"] = kind;
  o["floorId"] = floorId;
  o["fromX"] = fromX;
  o["fromY"] = fromY;
  o["toX"] = toX;
  o["toY"] = toY;
  o["radius"] = radius;
  if (!points.empty()) {
    bj::array a;
    for (double p : points) a.emplace_back(p);
    o["points"] = std::move(a);
  }
  if (peerId) o["peerId"] = *peerId;
  if (spriteAsset) o["spriteAsset"] = *spriteAsset;
  if (targetId) o["targetId"] = *targetId;
  return o;
}

std::optional<NetSpellFx> NetSpellFx::fromJson(const bj::value& v) {
  if (!v.is_object()) return std::nullopt;
  const bj::object& o = v.as_object();
  NetSpellFx fx;
  std::optional<std::string> kind;
  if (!netFxReadText(o, "kind", kind)) return std::nullopt;
  if (kind) fx.kind = *kind;
  double floor = 0;
  if (!netFxReadNumber(o, "floorId", floor)) return std::nullopt;
  // Tested before the cast, because converting a double outside the range of int64_t is undefined.
  // Up to 1e15 a double holds whole numbers exactly, so 3 passes, while 2.5 differs from its
  // truncation 2 and drops the record.
  if (std::fabs(floor) > 1e15 || floor != std::trunc(floor)) return std::nullopt;
  fx.floorId = int64_t(floor);
  if (!netFxReadNumber(o, "fromX", fx.fromX) || !netFxReadNumber(o, "fromY", fx.fromY) ||
      !netFxReadNumber(o, "toX", fx.toX) || !netFxReadNumber(o, "toY", fx.toY) ||
      !netFxReadNumber(o, "radius", fx.radius))
    return std::nullopt;
  if (const bj::value* p = o.if_contains("points"); p && !p->is_null()) {
    if (!p->is_array()) return std::nullopt;
    const bj::array& a = p->get_array();
    // Tested before the reserve, so a peer's list cannot make this allocate for more than 4096
    // values.
    if (a.size() > kNetFxMaxPointValues) return std::nullopt;
    fx.points.reserve(a.size());
    for (const bj::value& e : a) {
      const auto d = netFxNumber(e);
      if (!d) return std::nullopt;
      fx.points.push_back(*d);
    }
  }
  if (!netFxReadText(o, "peerId", fx.peerId) || !netFxReadText(o, "spriteAsset", fx.spriteAsset) ||
      !netFxReadText(o, "targetId", fx.targetId))
    return std::nullopt;
  return fx;
}

}  // namespace vorthune
