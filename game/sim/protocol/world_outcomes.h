#pragma once
// Outcomes of the travel and world-feature rules. Events the event family
// already has travel as SimEventPtr; the story-flag, sign, waygate and pocket
// notices are records with the fields of their wire events, which the world
// model turns into events.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sim/protocol/event.h"

namespace vorthune {

// "story_flags"
struct StoryFlagsNotice {
  std::string actorId;
  std::vector<std::string> flags;         // set to true
  std::vector<std::string> clearedFlags;  // removed
  std::optional<std::string> message;
  std::optional<std::string> loreId;
  friend bool operator==(const StoryFlagsNotice&, const StoryFlagsNotice&) = default;
};

// "sign_read"
struct SignReadNotice {
  std::string actorId;
  std::string message;
  int64_t signX = 0;
  int64_t signY = 0;
  std::optional<std::string> loreId;
  friend bool operator==(const SignReadNotice&, const SignReadNotice&) = default;
};

// "waygate_travel"; times are UTC timestamp texts.
struct WaygateTravelNotice {
  std::string actorId;
  std::string npcId;
  std::string leg;
  int64_t goldSpent = 0;
  int64_t goldAfter = 0;
  int64_t floorId = 0;
  int64_t toX = 0;
  int64_t toY = 0;
  std::optional<std::string> usedAt;
  std::string markNpcId;
  std::optional<std::string> markExpiresAt;
  friend bool operator==(const WaygateTravelNotice&, const WaygateTravelNotice&) = default;
};

// "waygate_rejected"
struct WaygateRejectedNotice {
  std::string actorId;
  std::string npcId;
  std::string leg;
  std::string reason;
  int64_t remainingSeconds = 0;
  int64_t requiredLevel = 0;
  friend bool operator==(const WaygateRejectedNotice&, const WaygateRejectedNotice&) = default;
};

enum class HiddenPocketPhase { entered, warning, expired, left };

// "hidden_pocket"
struct HiddenPocketNotice {
  std::string actorId;
  std::string pocketId;
  std::string pocketName;
  HiddenPocketPhase phase = HiddenPocketPhase::entered;
  int64_t remainingSeconds = 0;
  int64_t xpBonusPct = 0;
  int64_t floorId = 0;
  int64_t toX = 0;
  int64_t toY = 0;
  friend bool operator==(const HiddenPocketNotice&, const HiddenPocketNotice&) = default;
};

using WorldOutcome = std::variant<SimEventPtr, StoryFlagsNotice, SignReadNotice, WaygateTravelNotice,
                                  WaygateRejectedNotice, HiddenPocketNotice>;
using WorldOutcomes = std::vector<WorldOutcome>;

inline void appendEvents(WorldOutcomes& out, const std::vector<SimEventPtr>& events) {
  for (const auto& e : events) out.emplace_back(e);
}

}  // namespace vorthune
