#pragma once
// The build's quest rules as a test gives them: each answer a test leaves
// empty is the one of a world without quest rules (no quest master known,
// every giver its own, nobody in an arena match).
#include <functional>
#include <optional>
#include <string>

#include "sim/character_build/build_authorities.h"

namespace vorthune {

class BuildQuestsRecorder final : public BuildQuests {
 public:
  struct Answers {
    std::function<std::optional<std::string>(const HeadlessDungeonState&, const HeadlessActor&, const std::string&)>
        respecRejection;
    std::function<std::string(const std::string&)> mainGiverOf;
    std::function<bool(const HeadlessDungeonState&, const std::string&)> inArenaMatch;
  };
  Answers give;

  std::optional<std::string> respecRejection(const HeadlessDungeonState& w, const HeadlessActor& a,
                                             const std::string& npcId) const override {
    return give.respecRejection ? give.respecRejection(w, a, npcId)
                                : std::optional<std::string>("unknown_quest_master");
  }
  std::string mainGiverOf(const std::string& giver) const override {
    return give.mainGiverOf ? give.mainGiverOf(giver) : giver;
  }
  bool inArenaMatch(const HeadlessDungeonState& w, const std::string& actorId) const override {
    return give.inArenaMatch && give.inArenaMatch(w, actorId);
  }
};

}  // namespace vorthune
