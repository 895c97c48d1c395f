#pragma once
// The Thornqueen's truce: a player on the truce quest who carries its token
// may parley with her. For a minute she is the storyteller NPC
// "thornqueen_sylvara" and keeps still; a hit breaks it, and she cannot be
// petitioned again for two minutes. The state lives on the monster.
#include <string>
#include <vector>

#include "sim/protocol/event.h"

namespace vorthune {

class HeadlessDungeonState;
class HeadlessActor;
struct HeadlessMonsterSnapshot;
using SimEvents = std::vector<SimEventPtr>;

struct SylvaraTruce {
  static constexpr int64_t kCreatureId = 1271;
  static constexpr double kTruceSeconds = 60;
  static constexpr double kCooldownSeconds = 120;
  static constexpr int64_t kTokenItemId = 11430;
  static constexpr const char* kQuestId = "faction_truce_of_thorns";
  static constexpr const char* kFlag = "story.sylvara_truce";
  static constexpr const char* kNpcId = "thornqueen_sylvara";

  // Once per monster step: true while she is calmed this step.
  static bool tick(HeadlessDungeonState& world, HeadlessMonsterSnapshot& monster, SimEvents& events, double dt);
  // A truce runs on her floor and the player is within talk range.
  static bool actorMayTalk(const HeadlessDungeonState& world, const HeadlessActor& player);
};

}  // namespace vorthune
