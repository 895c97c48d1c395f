/*
 * Feeds chat lines to parsePartyChatCommand and compares the whole result, kind and name together,
 * with the expected command; std::nullopt stands for a line that is no party command.
 */
#include <gtest/gtest.h>

#include "sim/social/party_chat_command.h"

using namespace vorthune;

namespace party_chat_command_test {

TEST(PartyChatCommandTest, WordsMatchInAnyCaseAndNamesKeepTheirs) {
  using K = PartyChatCommandKind;
  struct Case {
    const char* line;
    std::optional<PartyChatCommand> command;
  };
  // Runs of spaces inside a name shrink to one. Text after a word that takes no name is dropped,
  // so "/leave now" gives an empty name.
  const Case cases[] = {
      {"/invite Ann Lee", PartyChatCommand{K::invite, "Ann Lee"}},
      {"  /p invite   Ann   Lee ", PartyChatCommand{K::invite, "Ann Lee"}},
      {"/party INVITE Ann Lee", PartyChatCommand{K::invite, "Ann Lee"}},
      {"/KICK bo", PartyChatCommand{K::kick, "bo"}},
      {"/leave now", PartyChatCommand{K::leave, ""}},
      {"/p accept", PartyChatCommand{K::accept, ""}},
      {"/deny", PartyChatCommand{K::decline, ""}},
      {"/party", std::nullopt},
      {"/invite", std::nullopt},
      {"/p hello", std::nullopt},
      {"invite Ann", std::nullopt},
      {"/", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parsePartyChatCommand(c.line), c.command) << c.line;
}

}  // namespace party_chat_command_test
