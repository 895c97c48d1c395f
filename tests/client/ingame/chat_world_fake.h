#pragma once
// A game and a runtime for the chat to speak into: every answer a field a
// test sets, every intent and party command kept.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "components/ui/chat/chat_state.h"
#include "sim/client_runtime.h"

namespace vorthune::chattest {

struct FakeChatWorld final : ChatWorld {
  bool online = false;
  std::optional<std::string> actor;
  ChatSenderContext me;
  std::vector<std::string> roster;
  bool guild = false;
  std::vector<std::string> blocked;
  std::vector<PartyChatCommand> party;

  bool connected() const override { return online; }
  std::optional<std::string> actorId() const override { return actor; }
  ChatSenderContext sender() const override { return me; }
  std::vector<std::string> sessionPlayerNames() const override { return roster; }
  bool inGuild() const override { return guild; }
  bool blocks(const std::string& name) const override {
    return std::find(blocked.begin(), blocked.end(), name) != blocked.end();
  }
  void partyCommand(const PartyChatCommand& command) override { party.push_back(command); }
};

// A runtime whose gate is open: every intent is kept, whichever way it goes.
struct RecordingRuntime {
  std::vector<SimIntentPtr> sent;
  bool authority = false;
  ClientRuntime runtime{[this] { return authority; }, [this](const SimIntentPtr& i) { sent.push_back(i); },
                        [this](const SimIntentPtr& i) { sent.push_back(i); }, nullptr, [] { return true; }};
  RecordingRuntime() = default;
  RecordingRuntime(const RecordingRuntime&) = delete;
  RecordingRuntime& operator=(const RecordingRuntime&) = delete;
};

}  // namespace vorthune::chattest
