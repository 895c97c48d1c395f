#pragma once
// A quest board's world for tests: the player it reads and a line for each
// request of the quest road ("accept <id>", "cancel <id>", "turn in <id>").
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/ui/quest/quest_board_state.h"

namespace vorthune::quest_test {

struct QuestBoardRecorder final : QuestBoardWorld {
  std::function<std::optional<QuestBoardPlayer>()> read;
  std::vector<std::string> sent;
  // What a hand-in answers; none: it went out.
  std::optional<std::string> turnInRefusal;

  std::optional<QuestBoardPlayer> player() const override { return read ? read() : std::nullopt; }
  void acceptQuest(const std::string& questId) override { sent.push_back("accept " + questId); }
  void cancelQuest(const std::string& questId) override { sent.push_back("cancel " + questId); }
  std::optional<std::string> turnInQuest(const std::string& questId) override {
    sent.push_back("turn in " + questId);
    return turnInRefusal;
  }
};

}  // namespace vorthune::quest_test
