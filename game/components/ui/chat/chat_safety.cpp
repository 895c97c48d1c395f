/*
 * Holds back a chat line until the account has accepted the chat rules, and passes reports and
 * blocks to that account. The functions find the account through one shared ports object, and what
 * comes of a call is told to the player as a line in the chat.
 */
#include "components/ui/chat/chat_safety.h"

#include "audio/game_sfx.h"
#include "core/ascii_text.h"
#include "components/ui/chat/chat_state.h"

namespace vorthune {

ChatSafetyPorts& chatSafetyPorts() {
  static ChatSafetyPorts ports;
  return ports;
}

engine::Future<void> answerAdminRefusal(ChatState& chat) {
  ChatSafetyAccount* account = chatSafetyPorts().account;
  if (!account) co_return;
  std::string why;
  try {
    why = co_await account->explainAdminRefusal();
  } catch (const std::exception&) {
    // The explanation is optional, so a failure to get it adds nothing to the chat.
    co_return;  // the refusal's own line stands alone
  }
  if (!ascii_text::trimBlanks(why).empty()) chat.addAnswer(why);
}

engine::Future<bool> ensureChatTerms() {
  ChatSafetyAccount* account = chatSafetyPorts().account;
  // Without an account or a sign-in there is nobody to ask, so the line may go out.
  if (!account || !account->signedIn() || account->termsAccepted()) co_return true;
  const bool agreed = co_await account->askTerms();
  if (!agreed) co_return false;
  try {
    co_await account->acceptTerms();
  } catch (const std::exception&) {
    chatState().addSystem("Could not save chat rules. Try again.");
    co_return false;
  }
  co_return true;
}

engine::Future<void> submitChatWithTerms() {
  // Checked first, so that a blank input never brings up the chat rules.
  if (ascii_text::trimBlanks(chatState().input.text()).empty()) co_return;
  const bool agreed = co_await ensureChatTerms();
  if (!agreed) co_return;  // the line stays in the input
  chatState().submitInput();
  GameSfx::ui("social/chat_send");
}

std::optional<std::string> chatReportableName(const ChatMessage& line) {
  if (line.channel == ChatChannelType::system || line.outgoing) return std::nullopt;
  std::string name(ascii_text::trimBlanks(line.senderName));
  if (name.empty()) return std::nullopt;
  return name;
}

// The line and name are taken by value, because the coroutine still needs them after its first
// wait, when the caller's own may be gone.
engine::Future<void> applyChatSafetyAction(ChatMessage line, std::string name, ChatSafetyAction action) {
  ChatSafetyAccount* account = chatSafetyPorts().account;
  if (!account || !account->signedIn()) {
    chatState().addSystem("Log in to report or block a player.");
    co_return;
  }
  // Filled only once the account call has completed; left empty, it selects the failure text
  // below.
  std::optional<std::string> done;
  try {
    if (action == ChatSafetyAction::report) {
      co_await account->report(std::string(chatChannelName(line.channel)), name, line.text);
      done = "Report sent.";
    } else {
      co_await account->block(name);
      done = "Blocked " + name + ".";
    }
  } catch (const std::exception&) {
    done.reset();
  }
  chatState().addSystem(done.value_or("Could not update chat safety."));
}

}  // namespace vorthune
