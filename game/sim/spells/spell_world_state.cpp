/*
 * Turns casts into pending impacts. A call appends at most one entry to the shared list and sets
 * just the fields its kind needs, so the defaults of the others tell a single hit, a repeat and a
 * chain apart.
 */
#include "sim/spells/spell_world_state.h"

namespace vorthune {

void GroundSlamAuthority::queue(const CastSpellIntent& intent, double delaySeconds) {
  PendingGroundSlamImpact p;
  p.intent = intent;
  p.secondsLeft = delaySeconds;
  pending.push_back(std::move(p));
}

void GroundSlamAuthority::queueRepeating(const CastSpellIntent& intent, int64_t repeats, double intervalSeconds,
                                         double firstDelaySeconds) {
  PendingGroundSlamImpact p;
  p.intent = intent;
  p.secondsLeft = firstDelaySeconds;
  p.repeatsLeft = repeats;
  p.repeatIntervalSeconds = intervalSeconds;
  pending.push_back(std::move(p));
}

void GroundSlamAuthority::queueChainLightning(const CastSpellIntent& intent,
                                              const std::vector<ChainLightningHop>& hops) {
  // A chain without hops queues nothing, so a chain entry made here has a first hop.
  if (hops.empty()) return;
  PendingGroundSlamImpact p;
  p.intent = intent;
  p.secondsLeft = kChainFirstDelaySeconds;
  p.chainHops = hops;
  p.hopIntervalSeconds = kChainHopIntervalSeconds;
  pending.push_back(std::move(p));
}

}  // namespace vorthune
