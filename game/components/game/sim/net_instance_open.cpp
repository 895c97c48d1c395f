#include "components/game/sim/net_instance_open_json.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <boost/json.hpp>

#include "sim/protocol/event_instance.h"

namespace vorthune {

namespace {

// A whole number within int64, from an integer or an integral double.
std::optional<int64_t> netInstanceOpenInt(const boost::json::value& v) {
  if (v.is_int64()) return v.as_int64();
  if (v.is_uint64()) {
    if (v.as_uint64() > uint64_t(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return int64_t(v.as_uint64());
  }
  if (v.is_double()) {
    const double d = v.as_double();
    if (!std::isfinite(d) || d != std::floor(d) || std::abs(d) > 9.0e15) return std::nullopt;
    return int64_t(d);
  }
  return std::nullopt;
}

}  // namespace

NetInstanceOpen netInstanceOpenOf(const InstanceOpenedEvent& e) {
  NetInstanceOpen r = netInstanceOpenFrom(e);
  r.playersInside = e.playersInside;
  return r;
}

boost::json::object netInstanceOpenToJson(const NetInstanceOpen& r) {
  boost::json::object o;
  o["classId"] = r.classId;
  o["seed"] = r.seed;
  if (r.instanceId) o["instanceId"] = *r.instanceId;
  boost::json::array ids;
  for (int64_t id : r.floorIds) ids.push_back(id);
  o["floorIds"] = std::move(ids);
  o["cityFloorId"] = r.cityFloorId;
  o["cityX"] = r.cityX;
  o["cityY"] = r.cityY;
  o["levelCount"] = r.levelCount;
  o["bossKilled"] = r.bossKilled;
  o["bossFightStarted"] = r.bossFightStarted;
  o["playersInside"] = r.playersInside;
  o["maxCapacity"] = r.maxCapacity;
  if (r.timeoutRemainingSeconds) o["timeoutRemainingSeconds"] = *r.timeoutRemainingSeconds;
  return o;
}

std::optional<NetInstanceOpen> netInstanceOpenFromJson(const boost::json::object& o, std::string* why) {
  auto fail = [why](std::string text) -> std::optional<NetInstanceOpen> {
    if (why) *why = std::move(text);
    return std::nullopt;
  };
  NetInstanceOpen r;
  const auto* cls = o.if_contains("classId");
  if (!cls || !cls->is_string()) return fail("classId is not a text");
  r.classId = std::string(cls->get_string());
  auto readInt = [&](const char* key, int64_t& out, bool required) -> bool {
    const auto* v = o.if_contains(key);
    if (!v || v->is_null()) return !required;
    auto n = netInstanceOpenInt(*v);
    if (!n) return false;
    out = *n;
    return true;
  };
  if (!readInt("seed", r.seed, true)) return fail("seed is not a whole number");
  for (auto [key, out] : {std::pair{"cityFloorId", &r.cityFloorId}, std::pair{"cityX", &r.cityX},
                          std::pair{"cityY", &r.cityY}, std::pair{"levelCount", &r.levelCount},
                          std::pair{"playersInside", &r.playersInside}, std::pair{"maxCapacity", &r.maxCapacity}})
    if (!readInt(key, *out, false)) return fail(std::string(key) + " is not a whole number");
  if (const auto* v = o.if_contains("instanceId"); v && !v->is_null()) {
    if (!v->is_string()) return fail("instanceId is not a text");
    if (!v->get_string().empty()) r.instanceId = std::string(v->get_string());
  }
  if (const auto* v = o.if_contains("floorIds"); v && !v->is_null()) {
    if (!v->is_array()) return fail("floorIds is not a list");
    for (const auto& e : v->get_array()) {
      auto n = netInstanceOpenInt(e);
      if (!n) return fail("floorIds holds a value that is not a whole number");
      r.floorIds.push_back(*n);
    }
  }
  for (auto [key, out] : {std::pair{"bossKilled", &r.bossKilled}, std::pair{"bossFightStarted", &r.bossFightStarted}}) {
    const auto* v = o.if_contains(key);
    if (!v || v->is_null()) continue;
    if (!v->is_bool()) return fail(std::string(key) + " is not true or false");
    *out = v->get_bool();
  }
  if (const auto* v = o.if_contains("timeoutRemainingSeconds"); v && !v->is_null()) {
    if (!v->is_number()) return fail("timeoutRemainingSeconds is not a number");
    const double d = v->to_number<double>();
    if (!std::isfinite(d)) return fail("timeoutRemainingSeconds is not a number");
    r.timeoutRemainingSeconds = std::max(0.0, d);
  }
  r.playersInside = std::max<int64_t>(0, r.playersInside);
  r.maxCapacity = std::max<int64_t>(0, r.maxCapacity);
  return r;
}

}  // namespace vorthune
