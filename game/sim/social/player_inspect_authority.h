#pragma once
// Looking at another player's equipment: the checks in their fixed order and
// the texts of each refusal.
#include <optional>
#include <string>

#include "sim/protocol/event.h"
#include "sim/protocol/event_payloads.h"
#include "sim/protocol/intent_social.h"

namespace vorthune {

class HeadlessDungeonState;
class HeadlessActor;

struct PlayerInspectAuthority {
  // One "player_inspected" event for the viewer.
  static SimEventPtr apply(const InspectPlayerIntent& intent, const HeadlessDungeonState& world);
  static PlayerInspectResult check(const InspectPlayerIntent& intent, const HeadlessDungeonState& world);
  // None for `ok`.
  static std::optional<std::string> refusalMessage(PlayerInspectResult result, const std::string& targetName);
  // "male" or "female": the outfit's recorded sex, else the look's.
  static std::string sexOf(const HeadlessActor& actor);
};

}  // namespace vorthune
