#pragma once
// The auto-hunt bot of the local hero: every 200 ms a brain decides what to
// do next from a picture of the client world, and the controller carries the
// decisions out with the operations a player would use. A running hunt can
// be handed over to the world server, which keeps hunting after the player
// leaves.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/runtime/executor.h"
#include "platform/runtime/future.h"
#include "sim/protocol/auto_hunt_settings.h"

namespace vorthune {

class Character;

// What the brain may ask for.
struct AutoHuntWalkTo {
  int64_t floorId = 0, x = 0, y = 0, radius = 0;
};
struct AutoHuntSelectTarget {
  int64_t entityId = 0;
};
struct AutoHuntClearTarget {
  int64_t entityId = 0;
};
using AutoHuntAction = std::variant<AutoHuntWalkTo, AutoHuntSelectTarget, AutoHuntClearTarget>;

// The hunt's base and its brain's picture of the hero.
struct AutoHuntRunState {
  AutoHuntBasePoint base;
};
class AutoHuntBrainPort {
 public:
  virtual ~AutoHuntBrainPort() = default;
  virtual std::vector<AutoHuntAction> decide(const Character& hero, const AutoHuntSettings& settings,
                                             AutoHuntRunState& run) = 0;
};

class AutoHuntController {
 public:
  static constexpr int64_t kTickMs = 200;
  static constexpr int64_t kHandOverWaitMs = 8000;
  static constexpr double kWalkRepeatSeconds = 0.35;

  AutoHuntController(std::function<Character*()> hero, AutoHuntBrainPort& brain);
  ~AutoHuntController();

  void start();
  void stop();
  bool running() const { return _run.has_value(); }
  bool handingOver() const { return _handingOver; }
  // None on success, else a text for the player. Resolves at the world's
  // answer or after 8 s without one.
  engine::Future<std::optional<std::string>> handOverToWorld();
  // The bridge's answer to a hand-over; later answers are ignored.
  void completeHandOver(std::optional<std::string> refusal);

  AutoHuntSettings settings;

 private:
  void _tick();
  void _execute(Character& hero, const AutoHuntAction& action);
  void _finishHandOver(uint64_t generation, std::optional<std::string> answer);
  double _seconds() const;

  std::function<Character*()> _hero;
  AutoHuntBrainPort& _brain;
  std::optional<AutoHuntRunState> _run;
  engine::Timer _timer;
  double _lastWalkAt = -1e300;
  std::optional<AutoHuntWalkTo> _lastWalkTarget;
  bool _handingOver = false;
  std::optional<engine::Completer<std::optional<std::string>>> _handOver;
  engine::Timer _handOverTimer;
  uint64_t _handOverGeneration = 0;
  std::shared_ptr<AutoHuntController*> _self;
};

}  // namespace vorthune
