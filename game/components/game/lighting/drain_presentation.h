#pragma once
// Which hits are drain hits, the swarms they start, and the caster's held
// display of a leech heal until its first sparkle lands. Held HP and mana
// are display only: the rules and checks read the true values.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "components/game/sfx/enhanced/glow/mana_sparkles_glow.h"
#include "platform/engine2d/vector2.h"

namespace vorthune {

// The local character's drain state that decides a local drain hit.
struct DrainState {
  bool lifeDrain = false, consumeSoul = false;
  double bloodAuraSeconds = 0;
  bool extraction = false;
};

// How a leech heal is held on and let go of the caster's display (the
// hero's vitals); the swarm keeps it until it lands, so it holds its
// caster weakly.
class LeechHold {
 public:
  virtual ~LeechHold() = default;
  virtual void hold(int64_t hp, int64_t mana) = 0;
  virtual void release() = 0;
};

class DrainPresentation {
 public:
  static constexpr int64_t kLifeDrain = 9010, kConsumeSoul = 9060, kBloodAura = 9045, kManaDrainField = 9056;
  static constexpr double kDefaultExtraction = 3600;

  static bool isLocalDrainHit(const DrainState& state, std::string_view element, std::optional<int64_t> spellId);
  // A blood swarm from the hit point to the caster's centre, keyed by the
  // local actor id; none without lighting, a point or a drain hit.
  static std::shared_ptr<ManaSparklesFx> noteHit(const std::string& localActorId, const DrainState& state,
                                                 ManaSparklesFx::Target casterCentre, std::string_view element,
                                                 std::optional<int64_t> spellId,
                                                 std::optional<engine::e2d::Vector2> point);
  static bool isRemoteDrainHit(const std::string& sourceActorId, std::optional<int64_t> spellId);
  static std::shared_ptr<ManaSparklesFx> noteRemoteHit(const std::string& localActorId, ManaSparklesFx::Target target,
                                                       const std::string& sourceActorId,
                                                       std::optional<int64_t> spellId,
                                                       std::optional<engine::e2d::Vector2> point);
  static bool remoteExtracting(const std::string& actorId);
  static void noteRemoteExtraction(const std::string& actorId, bool active, double lastsSeconds = kDefaultExtraction);
  static size_t extractionMarks();
  // True when the gain is held until the caster's pending swarm lands.
  static bool onSelfLeech(const std::string& key, const std::shared_ptr<LeechHold>& hold, int64_t hpGain,
                          int64_t manaGain, std::function<void()> onRelease);
  // The clock of the extraction marks, in seconds; tests hand in their own.
  static void useClock(std::function<double()> clock);
};

}  // namespace vorthune
