/*
 * Folds the simulation's chest events into one list of views and answers tile, floor and panel
 * queries from it. Views change through apply and clear, which then tell the listeners, while the
 * queries only read them. chestToOpen also stamps the time of each answer, and that stamp holds
 * the same chest back for a while. A removal or clear drops the stamps again.
 */
#include "components/ui/boss_chest/boss_chest_state.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "components/game/scheduler/world_states.h"
#include "platform/runtime/executor.h"
#include "sim/protocol/event_items.h"

namespace vorthune {

namespace {
// Turns a remaining time into an absolute one, so 2.5 s becomes now plus 2500000 microseconds. NaN
// and infinity count as zero, and the clamp to one day keeps the rounded product well inside
// int64_t.
int64_t expiryFrom(double secondsRemaining) {
  const double s = std::isfinite(secondsRemaining) ? std::clamp(secondsRemaining, 0.0, 86400.0) : 0.0;
  return BossChestState::nowMicros() + int64_t(std::llround(s * 1e6));
}
}  // namespace

bool BossChestState::apply(const SimEvent& ev) {
  auto find = [this](const std::string& key) {
    return std::find_if(_chests.begin(), _chests.end(), [&](const BossChestView& c) { return c.chestKey == key; });
  };
  if (ev.kind() == BossChestEvent::kKind) {
    const auto& e = static_cast<const BossChestEvent&>(ev);
    BossChestView v{e.chestKey, e.floorId, e.tileX, e.tileY, e.eligible, std::max<int64_t>(0, e.itemCount),
                    expiryFrom(e.secondsRemaining)};
    // A chest announced again is replaced in its place, so the key stays unique and the list keeps
    // its order.
    if (auto it = find(e.chestKey); it != _chests.end())
      *it = std::move(v);
    else
      _chests.push_back(std::move(v));
  } else if (ev.kind() == BossChestOpenedEvent::kKind) {
    const auto& e = static_cast<const BossChestOpenedEvent&>(ev);
    auto it = find(e.chestKey);
    // An answer for an unknown chest changes nothing, so the listeners are not told, yet it still
    // counts as handled.
    if (it == _chests.end()) return true;
    if (e.expired) {
      _chests.erase(it);
    } else if (e.ok) {
      it->itemCount = std::max<int64_t>(0, e.remainingCount);
    }
  } else if (ev.kind() == BossChestExpiringEvent::kKind) {
    const auto& e = static_cast<const BossChestExpiringEvent&>(ev);
    if (auto it = find(e.chestKey); it != _chests.end()) it->expiresAtMicros = expiryFrom(e.secondsRemaining);
  } else if (ev.kind() == BossChestRemovedEvent::kKind) {
    const auto& e = static_cast<const BossChestRemovedEvent&>(ev);
    if (auto it = find(e.chestKey); it != _chests.end()) _chests.erase(it);
    // Without this a chest announced again under the same key could still be held back by the old
    // stamp.
    _lastAsked.erase(e.chestKey);
  } else {
    return false;
  }
  notifyListeners();
  return true;
}

std::vector<BossChestView> BossChestState::onFloor(int64_t floorId) const {
  std::vector<BossChestView> out;
  for (const auto& c : _chests)
    if (c.floorId == floorId) out.push_back(c);
  return out;
}

std::optional<std::string> BossChestState::chestToOpen(int64_t floorId, int64_t tileX, int64_t tileY) {
  for (const auto& c : _chests) {
    if (c.floorId != floorId || c.tileX != tileX || c.tileY != tileY || !c.openable || c.itemCount < 1) continue;
    const int64_t now = nowMicros();
    // The division drops the fraction: 2.9 s gives 2 and still waits, 3.0 s gives 3 and passes.
    if (auto it = _lastAsked.find(c.chestKey); it != _lastAsked.end() && (now - it->second) / 1000000 <= 2)
      continue;
    _lastAsked[c.chestKey] = now;
    return c.chestKey;
  }
  return std::nullopt;
}

std::optional<int64_t> BossChestState::openableItems(const std::string& chestKey) const {
  for (const auto& c : _chests)
    if (c.chestKey == chestKey) return c.openable ? std::optional<int64_t>(c.itemCount) : std::nullopt;
  return std::nullopt;
}

std::optional<std::string> BossChestState::openedMessage(const BossChestOpenedEvent& e) {
  auto items = [](int64_t n) { return n == 1 ? std::string("1 item") : std::to_string(n) + " items"; };
  const int64_t taken = e.takenCount, left = e.remainingCount;
  // Expiry is tested before ok, so a faded chest reports its counts whatever ok says. With 1 taken
  // and 2 left it reads "1 item sent to your bag, 2 items lost (bag full)."
  if (e.expired)
    return left <= 0 ? "The boss chest faded: " + items(taken) + " sent to your bag."
                     : "The boss chest faded: " + items(taken) + " sent to your bag, " + items(left) +
                           " lost (bag full).";
  if (!e.ok) {
    if (e.reason == "bag_full") return std::string("Your bag is full. Your loot waits in the boss chest.");
    if (e.reason == "sealed") return std::string("This chest is sealed for you.");
    return std::nullopt;
  }
  if (taken <= 0) return std::nullopt;
  if (left <= 0) return "Boss chest: took " + items(taken) + ".";
  return "Boss chest: took " + items(taken) + ", " + items(left) + " left (bag full).";
}

void BossChestState::clear() {
  _chests.clear();
  _lastAsked.clear();
  notifyListeners();
}

BossChestState& bossChestState() {
  static const WorldStateSlot<BossChestState> slot;
  return slot.get();
}

}  // namespace vorthune
