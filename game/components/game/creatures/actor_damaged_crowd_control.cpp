/*
 * Turns the status and slow fields of a hit into calls on the target. Player hits pass their main
 * status through applyCreatureStatusKind, while monster hits choose from a smaller set of kinds
 * themselves. A hit can carry a slow beside its status, so both paths decide whether the slow is
 * added, replaces the status or stands alone.
 */
#include "components/game/creatures/actor_damaged_crowd_control.h"

#include <algorithm>

#include "components/game/bridge_ports.h"
#include "sim/protocol/events.h"

namespace vorthune {

namespace {
// A factor of zero or less means none was given, so 0 becomes 0.85 while 0.6 stays.
double crowdControlFactor(double slowFactor) { return slowFactor > 0 ? slowFactor : kDefaultSlowFactor; }
}  // namespace

void applyCreatureStatusKind(CrowdControlTarget& target, const std::string& kind, double seconds, double slowFactor,
                             bool stunAlreadyResolved) {
  if (target.dying() || seconds < kMinStatusSeconds) return;
  // Shorter times have already returned, so only the upper bound changes anything here: 45 s
  // becomes 30.
  const double d = std::clamp(seconds, kMinStatusSeconds, kMaxStatusSeconds);
  if (kind == "freeze") {
    target.applyFreeze(d);
  } else if (kind == "stun") {
    if (stunAlreadyResolved) target.applyResolvedStun(d, false);
    else target.applyStun(d);
  } else if (kind == "confusion") {
    if (stunAlreadyResolved) target.applyResolvedStun(d, true);
    else target.applyConfusionStun(d);
  } else if (kind == "slow") {
    target.applySlow(d, slowFactor);
  } else if (kind == "snare") {
    target.applySnare(d);
  } else if (kind == "bleeding") {
    target.applyBleeding(d);
  }
}

void applyCrowdControlFromActorDamagedEvent(CrowdControlTarget& target, const ActorDamagedEvent& e) {
  if (target.dying()) return;
  const bool iceSlow = e.statusKind && *e.statusKind == "shard_ice_slow";
  // Inside the status branch below this can only mean a stun, since that branch excludes the ice
  // slow. A stun of 2 s with a slow of 3 s at 0.6 applies both.
  const bool alsoSlow = e.slowFactor > 0 && e.slowSeconds >= kMinStatusSeconds &&
                        (iceSlow || (e.statusKind && *e.statusKind == "stun"));
  if (e.statusKind && e.statusSeconds >= kMinStatusSeconds && !iceSlow) {
    applyCreatureStatusKind(target, *e.statusKind, e.statusSeconds, crowdControlFactor(e.slowFactor));
    if (alsoSlow) target.applySlow(e.slowSeconds, e.slowFactor);
    return;
  }
  if (iceSlow) {
    // The slow's own duration wins; the status duration stands in when it is under 0.1 s.
    target.applySlow(e.slowSeconds >= kMinStatusSeconds ? e.slowSeconds : e.statusSeconds, e.slowFactor);
  } else if (e.slowSeconds >= kMinStatusSeconds && e.slowFactor > 0) {
    target.applySlow(e.slowSeconds, e.slowFactor);
  }
}

void applyCrowdControlFromEntityDamagedEvent(CrowdControlTarget& monster, const EntityDamagedEvent& e) {
  if (e.statusKind && e.statusSeconds >= kMinStatusSeconds) {
    const std::string& kind = *e.statusKind;
    const double d = std::clamp(e.statusSeconds, kMinStatusSeconds, kMaxStatusSeconds);
    if (kind == "slow" || kind == "shard_ice_slow") {
      const double seconds = (kind == "shard_ice_slow" && e.slowSeconds >= kMinStatusSeconds) ? e.slowSeconds : d;
      monster.applySlow(seconds, crowdControlFactor(e.slowFactor));
      return;
    }
    if (kind == "freeze") {
      monster.applyFreeze(d);
      return;
    }
    // Other kinds end here, and a slow carried by the same hit is dropped with them.
    if (kind != "stun") return;
    // No return follows, so a stunned monster can also receive the slow below.
    monster.applyResolvedStun(d, false);
  }
  if (e.slowSeconds >= kMinStatusSeconds && e.slowFactor > 0) monster.applySlow(e.slowSeconds, e.slowFactor);
}

}  // namespace vorthune
