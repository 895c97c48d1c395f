/*
 * Decides whether an account asking to enter gets in now, waits with a numbered place, or is
 * turned away. The order of `_entries` is the order of waiting, so an index gives the place, and
 * an erase moves those behind it up. A request drops lapsed entries, looks the account up, then
 * weighs its index against the free places. The wire functions carry that place to the client and
 * read it back within bounds.
 */
#include "sim/server/login_queue.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cmath>
#include <stdexcept>

namespace vorthune {

namespace bj = boost::json;

bj::object LoginQueueStatus::toWire() const {
  return {{"code", "login_queued"},
          {"message", "world is full"},
          {"queuePosition", queuePosition},
          {"queueLength", queueLength},
          {"retryAfterMs", retryAfterMs}};
}

std::optional<LoginQueueStatus> LoginQueueStatus::tryFromWire(const bj::object& frame) {
  const auto* code = frame.if_contains("code");
  if (!code || !code->is_string() || code->get_string() != "login_queued") return std::nullopt;
  auto number = [&](const char* key) -> std::optional<int64_t> {
    const auto* v = frame.if_contains(key);
    if (!v || v->is_null()) return std::nullopt;
    if (v->is_int64()) return v->get_int64();
    if (v->is_uint64()) return int64_t(std::min<uint64_t>(v->get_uint64(), INT64_MAX));
    // Clamped before the cast, since converting a double beyond int64_t's range is undefined.
    // Infinities and NaN fall through to the throw.
    if (v->is_double() && std::isfinite(v->get_double())) {
      return static_cast<int64_t>(std::clamp(v->get_double(), -9.2e18, 9.2e18));
    }
    throw std::invalid_argument(std::string("login queue frame: ") + key + " is not a number");
  };
  LoginQueueStatus s;
  s.queuePosition = std::max<int64_t>(1, number("queuePosition").value_or(1));
  s.retryAfterMs = std::clamp<int64_t>(number("retryAfterMs").value_or(15000), 1000, 60000);
  // Never shorter than the position: place 7 with a length of 3 reads as 7 of 7.
  s.queueLength = std::max(s.queuePosition, number("queueLength").value_or(0));
  return s;
}

LoginQueueStatus LoginQueue::statusAt(size_t index) const {
  return {.queuePosition = int64_t(index) + 1, .queueLength = int64_t(_entries.size()), .retryAfterMs = kRetryAfterMs};
}

LoginQueueDecision LoginQueue::request(const std::string& accountId, int64_t freePlaces, int64_t nowMs) {
  // Purging before the lookup sends an account that returns too late to the back. An entry exactly
  // 45000 ms old stays.
  std::erase_if(_entries, [&](const Entry& e) { return nowMs - e.lastRequestMs > kEntryTimeoutMs; });
  auto it = std::find_if(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.accountId == accountId; });
  size_t place = 0;
  if (it == _entries.end()) {
    // A newcomer may not overtake those waiting: with 2 waiting, 3 free places admit it, while 2
    // make it third in the queue.
    if (int64_t(_entries.size()) < freePlaces) return {LoginQueueOutcome::admitted, std::nullopt};
    if (_entries.size() >= kCapacity) return {LoginQueueOutcome::rejected, std::nullopt};
    place = _entries.size();
    _entries.push_back({accountId, nowMs});
  } else {
    place = size_t(it - _entries.begin());
    if (int64_t(place) < freePlaces) {
      _entries.erase(it);
      return {LoginQueueOutcome::admitted, std::nullopt};
    }
    it->lastRequestMs = nowMs;
  }
  return {LoginQueueOutcome::queued, statusAt(place)};
}

LoginQueueStatus LoginQueue::putFront(const std::string& accountId, int64_t nowMs) {
  // Dropping the old entry first keeps one per account. Capacity is not checked here, so the queue
  // may pass kCapacity.
  std::erase_if(_entries, [&](const Entry& e) { return e.accountId == accountId; });
  _entries.insert(_entries.begin(), Entry{accountId, nowMs});
  return statusAt(0);
}

bool LoginQueue::remove(const std::string& accountId) {
  return std::erase_if(_entries, [&](const Entry& e) { return e.accountId == accountId; }) > 0;
}

bool ShardAllowlist::allows(const std::string& shardId) const {
  size_t a = 0, b = shardId.size();
  while (a < b && std::isspace(static_cast<unsigned char>(shardId[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(shardId[b - 1]))) --b;
  // A blank id is refused even when the list is empty.
  if (a == b) return false;
  if (_ids.empty()) return true;
  const std::string trimmed = shardId.substr(a, b - a);
  return std::find(_ids.begin(), _ids.end(), trimmed) != _ids.end();
}

}  // namespace vorthune
