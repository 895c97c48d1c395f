#pragma once
// A conversation's world for tests: the name and story context it is given,
// and a line for each answer that reached it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/ui/dialogue/dialogue_overlay_state.h"
#include "sim/protocol/intent_quest.h"

namespace vorthune::dialogue_test {

struct DialogueRecorder final : DialogueWorld {
  std::optional<std::string> name;
  std::function<std::optional<StoryContext>()> context;
  std::vector<StoryChoiceIntent> sent;
  // "chronicle", "<npc>:<leg>", "utility:<npc>", "gamble:<npc>".
  std::vector<std::string> ran;
  int nodesShown = 0;

  std::optional<StoryContext> storyContext() const override { return context ? context() : std::nullopt; }
  std::optional<std::string> playerName() const override { return name; }
  void submitChoice(const StoryChoiceIntent& choice) override { sent.push_back(choice); }
  void openChronicle() override { ran.push_back("chronicle"); }
  void askUtility(const std::string& npcId, bool gamble) override {
    ran.push_back((gamble ? "gamble:" : "utility:") + npcId);
  }
  void travelWaygate(const std::string& npcId, const std::string& leg) override { ran.push_back(npcId + ":" + leg); }
  void nodeShown() override { ++nodesShown; }
};

}  // namespace vorthune::dialogue_test
