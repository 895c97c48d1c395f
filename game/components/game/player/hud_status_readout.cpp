/*
 * Keeps the client's running passive cooldowns and fetches the HUD's reading of the local
 * character. Cooldown events enter through apply, tick counts them down and drops the finished
 * ones, and active copies out what is left. The reading comes from a function kept in a world
 * state slot; an unset or throwing one gives an empty result.
 */
#include "components/game/player/hud_status_readout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "components/game/scheduler/world_states.h"

namespace vorthune {

// ---------------------------------------------------------------- passive cooldowns

std::string statusChipsClock(double seconds) {
  // Rounding up comes before the split into minutes, so 59.2 becomes 60 and prints as "1:00", not
  // "60s".
  const int64_t s = int64_t(std::ceil(seconds));
  if (s < 60) return std::to_string(s) + "s";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld:%02lld", (long long)(s / 60), (long long)(s % 60));
  return buf;
}

std::string PassiveCooldownStatus::clock() const { return statusChipsClock(remainingSeconds); }

void PassiveCooldownTracker::apply(const std::string& passive, double remaining, double total) {
  auto p = unique_passive_cooldown::tryParse(passive);
  if (!p) return;
  if (std::isfinite(remaining) && remaining > 0) {
    // A total below the remaining time is raised to it, so remaining over total never exceeds 1.
    const double t = std::isfinite(total) ? std::max(total, remaining) : remaining;
    _running[*p] = PassiveCooldownStatus{*p, remaining, t};
  } else {
    _running.erase(*p);
  }
}

void PassiveCooldownTracker::tick(double dt) {
  // The negated test also turns away NaN, which would make every remaining time NaN and keep the
  // entries from ever ending.
  if (!(dt > 0) || _running.empty()) return;
  for (auto it = _running.begin(); it != _running.end();) {
    it->second.remainingSeconds -= dt;
    if (it->second.remainingSeconds <= 0) it = _running.erase(it);
    else ++it;
  }
}

std::vector<PassiveCooldownStatus> PassiveCooldownTracker::active() const {
  // The map is keyed by the enumeration, so it iterates in declaration order.
  std::vector<PassiveCooldownStatus> out;
  out.reserve(_running.size());
  for (const auto& [p, s] : _running) out.push_back(s);
  return out;
}

// ---------------------------------------------------------------- the reading

std::function<HudStatusReadout()>& hudStatusReader() {
  static const WorldStateSlot<std::function<HudStatusReadout()>> slot;
  return slot.get();
}

std::optional<HudStatusReadout> readHudStatus() {
  auto& reader = hudStatusReader();
  if (!reader) return std::nullopt;
  try {
    return reader();
  } catch (...) {
    // Before the world exists the character cannot be read: show nothing.
    return std::nullopt;
  }
}

}  // namespace vorthune
