/*
 * Picks the minimum interval between costly snapshot requests and measures what a connection
 * sends. One function chooses the interval for a request, and another reduces the request to a
 * kind name from a fixed set. The meter adds up messages by kind until rollWindow finds the window
 * due, summarises it if it was heavy and starts again from zero.
 */
#include "sim/server/sim_traffic_policy.h"

#include <boost/json.hpp>
#include <cmath>

namespace vorthune {

namespace bj = boost::json;

namespace {

std::optional<int64_t> trafficInt(const bj::object& o, const char* key) {
  const auto* v = o.if_contains(key);
  if (!v) return std::nullopt;
  if (v->is_int64()) return v->get_int64();
  if (v->is_uint64()) return int64_t(std::min<uint64_t>(v->get_uint64(), INT64_MAX));
  if (v->is_double() && std::isfinite(v->get_double())) {
    // Converting a double outside the int64 range is undefined, so the bounds sit just inside it.
    return static_cast<int64_t>(std::clamp(v->get_double(), -9.2e18, 9.2e18));
  }
  return std::nullopt;
}

}  // namespace

int64_t SimTrafficPolicy::snapshotRequestIntervalFor(const bj::object& request,
                                                     std::optional<int64_t> lastInterestFloorId) {
  const auto* t = request.if_contains("t");
  // Two empty optionals compare equal. Without the test of lastInterestFloorId, a request with no
  // readable floorId would match a connection that has no earlier interest and get the long
  // interval.
  if (t && t->is_string() && t->get_string() == "sim_floor_interest" && lastInterestFloorId &&
      trafficInt(request, "floorId") == lastInterestFloorId) {
    return kSameFloorInterestIntervalMs;
  }
  return kSnapshotIntervalMs;
}

std::string simSnapshotRequestKind(const bj::object& request) {
  const auto* t = request.if_contains("t");
  if (t && t->is_string() && t->get_string() == "sim_floor_interest") return "floor_interest";
  static constexpr std::string_view kReasons[] = {"manual_refresh", "recovery", "reconnect", "login", "ready",
                                                  "online_roster",  "teleport", "floor_interest_changed"};
  const auto* r = request.if_contains("snapshotReason");
  if (!r || !r->is_string()) return "refresh:manual_refresh";
  const std::string_view reason = r->get_string();
  for (std::string_view known : kReasons) {
    if (reason == known) return "refresh:" + std::string(reason);
  }
  return "refresh:other";
}

void SimTrafficMeter::noteInbound(const std::string& kind, int64_t bytes) {
  ++_messages;
  _bytes += bytes;
  // A kind already in the map keeps its own entry when the map is full. With 32 kinds counted, a
  // new one goes to "other", which can itself become entry 33.
  const bool known = _messagesByKind.count(kind) != 0 || _messagesByKind.size() < kMaxKinds;
  const std::string& key = known ? kind : "other";
  ++_messagesByKind[key];
  _bytesByKind[key] += bytes;
}

std::optional<std::string> SimTrafficMeter::rollWindow(int64_t nowMs) {
  if (nowMs - _windowStartMs < kWindowMs) return std::nullopt;
  std::optional<std::string> summary;
  if (_messages >= kHeavyMessages || _bytes >= kHeavyBytes) {
    std::string s = "messages=" + std::to_string(_messages) + " bytes=" + std::to_string(_bytes);
    // The kind that cost most, so the operator sees what the client sent.
    std::string top;
    int64_t topCount = -1;
    for (const auto& [kind, count] : _messagesByKind) {
      // On a tie the first kind in map order stays.
      if (count > topCount) {
        top = kind;
        topCount = count;
      }
    }
    if (!top.empty()) s += " top=" + top + ":" + std::to_string(topCount);
    summary = s;
  }
  _windowStartMs = nowMs;
  _messages = 0;
  _bytes = 0;
  _messagesByKind.clear();
  _bytesByKind.clear();
  return summary;
}

}  // namespace vorthune
