/*
 * Decides whether a hit drains its victim and, if so, starts a blood sparkle swarm from the hit
 * point towards a target. Local hits are judged by the DrainState handed in, remote ones by spell
 * id or by a timed extraction mark for the source actor. The marks and their clock live in one
 * state shared by the whole process. onSelfLeech relies on a swarm already pending under the same
 * key and ties the held gain to its landing.
 */
#include "components/game/lighting/drain_presentation.h"

#include <map>

#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/game/lighting/glow_spawners.h"
#include "platform/runtime/frame_pacing.h"

namespace vorthune {

namespace {
struct DrainState_ {
  std::map<std::string, double> extractionUntil;
  std::function<double()> clock;
};
DrainState_& drainGlobals() {
  // Allocated once and not deleted, so calls made while other statics are torn down still find it.
  static auto* s = new DrainState_();
  return *s;
}
double drainNow() {
  auto& c = drainGlobals().clock;
  // Microseconds become seconds here, the unit of the marks' end times and of kDefaultExtraction.
  return c ? c() : double(engine::FramePacing::monotonicMicros()) / 1e6;
}
std::shared_ptr<ManaSparklesFx> startSwarm(const std::string& key, ManaSparklesFx::Target target,
                                           engine::e2d::Vector2 at) {
  EnhancedLightingLayer* layer = EnhancedGlowSpawners::host();
  if (!layer || !std::isfinite(at.x) || !std::isfinite(at.y)) return nullptr;
  auto fx = ManaSparklesFx::create(key, std::move(target), at.x, at.y, SparkleStyle::blood);
  layer->addGlowFx(fx);
  // The layer marks an effect dropped when its list is full; null then keeps the caller from
  // holding a swarm that was turned away.
  return fx->dropped() ? nullptr : fx;
}
}  // namespace

void DrainPresentation::useClock(std::function<double()> clock) { drainGlobals().clock = std::move(clock); }

bool DrainPresentation::isLocalDrainHit(const DrainState& s, std::string_view element, std::optional<int64_t> spell) {
  // Without a spell id, a blood hit counts while the aura runs; anything else rests on the
  // extraction flag. With an unlisted id the element is not looked at.
  if (!spell) return element == "blood" && s.bloodAuraSeconds > 0 ? true : s.extraction;
  switch (*spell) {
    case kLifeDrain: return s.lifeDrain;
    case kConsumeSoul: return s.consumeSoul;
    case kBloodAura: return s.bloodAuraSeconds > 0;
    default: return s.extraction;
  }
}

std::shared_ptr<ManaSparklesFx> DrainPresentation::noteHit(const std::string& localActorId, const DrainState& state,
                                                           ManaSparklesFx::Target casterCentre,
                                                           std::string_view element, std::optional<int64_t> spellId,
                                                           std::optional<engine::e2d::Vector2> point) {
  if (!point || !isLocalDrainHit(state, element, spellId)) return nullptr;
  return startSwarm(localActorId, std::move(casterCentre), *point);
}

bool DrainPresentation::isRemoteDrainHit(const std::string& source, std::optional<int64_t> spell) {
  // No DrainState is known for other actors, so these three ids are enough alone; any other spell,
  // or none, needs a running mark.
  if (spell && (*spell == kLifeDrain || *spell == kBloodAura || *spell == kConsumeSoul)) return true;
  return remoteExtracting(source);
}

std::shared_ptr<ManaSparklesFx> DrainPresentation::noteRemoteHit(const std::string& localActorId,
                                                                 ManaSparklesFx::Target target,
                                                                 const std::string& sourceActorId,
                                                                 std::optional<int64_t> spellId,
                                                                 std::optional<engine::e2d::Vector2> point) {
  if (!point || sourceActorId == localActorId || !isRemoteDrainHit(sourceActorId, spellId)) return nullptr;
  return startSwarm(sourceActorId, std::move(target), *point);
}

bool DrainPresentation::remoteExtracting(const std::string& actorId) {
  const auto& m = drainGlobals().extractionUntil;
  const auto it = m.find(actorId);
  // The end time itself is already outside: a mark until 105 holds at 104.9 and not at 105.
  return it != m.end() && drainNow() < it->second;
}

void DrainPresentation::noteRemoteExtraction(const std::string& actorId, bool active, double lastsSeconds) {
  auto& m = drainGlobals().extractionUntil;
  const double now = drainNow();
  // Expired marks go on every write: a long session keeps no dead players.
  std::erase_if(m, [now](const auto& kv) { return !(now < kv.second); });
  if (!active) {
    m.erase(actorId);
    return;
  }
  // Replaces an earlier mark, so a repeat can shorten it as well as extend it. At 100 with 5
  // seconds it ends at 105; a NaN or infinite length becomes 3600 seconds.
  m[actorId] = now + (std::isfinite(lastsSeconds) ? lastsSeconds : kDefaultExtraction);
}

// Counts stored marks, including those that ran out since the last write.
size_t DrainPresentation::extractionMarks() { return drainGlobals().extractionUntil.size(); }

bool DrainPresentation::onSelfLeech(const std::string& key, const std::shared_ptr<LeechHold>& hold, int64_t hpGain,
                                    int64_t manaGain, std::function<void()> onRelease) {
  // Each false return leaves the gain unheld and onRelease uncalled, so the caller must show the
  // gain itself.
  if (hpGain <= 0 && manaGain <= 0) return false;
  if (!EnhancedLightingLayer::enhancedActive()) return false;
  auto swarm = ManaSparklesFx::pendingFor(key);
  if (!swarm) return false;
  // Held before the landing callback is registered, so the release cannot come ahead of its hold.
  if (hold) hold->hold(hpGain, manaGain);
  swarm->onLanded([hold, onRelease = std::move(onRelease)] {
    if (hold) hold->release();
    if (onRelease) onRelease();
  });
  return true;
}

}  // namespace vorthune
