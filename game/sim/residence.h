#pragma once
// Residences: the land a character wakes in after death, kept as story flags,
// and the one-time starting choice.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/protocol/intent_movement.h"
#include "sim/lands.h"
#include "sim/respawn_destinations.h"
#include "sim/protocol/story_flags.h"
#include "sim/travel_actor.h"
#include "sim/protocol/world_outcomes.h"

namespace vorthune {

struct ResidenceFlagChange {
  std::vector<std::string> clear;
  std::vector<std::string> set;
  friend bool operator==(const ResidenceFlagChange&, const ResidenceFlagChange&) = default;
};

struct ResidenceSettlement {
  std::vector<std::string> flags;
  std::optional<RespawnDestination> destination;  // none: the character stays
  friend bool operator==(const ResidenceSettlement&, const ResidenceSettlement&) = default;
};

struct Residence {
  static constexpr std::string_view kChosenFlag = "residence.chosen";

  static const Land& landOf(const StoryFlags& flags);
  // The same over a test of the flags that hold true.
  static const Land& landOf(const std::function<bool(const std::string& flag)>& isTrue);
  static std::optional<std::string> townName(std::string_view landId);
  static std::string settledMessage(std::string_view landId);
  static std::optional<ResidenceFlagChange> changesFor(std::string_view landId);
  static bool owesStartingChoice(const StoryFlags& flags, int64_t level);
  static std::optional<std::string> startingChoiceRejection(const StoryFlags& flags, std::string_view landId,
                                                            int64_t level);
};

// What the residence rules need of the world model.
class ResidenceWorld {
 public:
  virtual ~ResidenceWorld() = default;
  virtual TravelActor* actor(const std::string& actorId) = 0;
  virtual int64_t levelOf(const TravelActor& actor) const = 0;  // from the actor's experience
  virtual std::vector<SimEventPtr> relocateActorTo(const std::string& actorId, int64_t floorId, int64_t x,
                                                   int64_t y) = 0;
};

struct ResidenceAuthority {
  static ResidenceSettlement settlementOf(const Land& land);
  static WorldOutcomes chooseStarting(const ChooseStartingResidenceIntent& intent, ResidenceWorld& world);
  static std::optional<ResidenceSettlement> newCharacterStart(const StoryFlags& flags, std::string_view landId,
                                                              int64_t level);
  static WorldOutcomes settleOnJoin(const std::string& actorId, std::string_view landId, ResidenceWorld& world);
};

}  // namespace vorthune
