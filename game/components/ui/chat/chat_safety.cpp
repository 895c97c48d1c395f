#include "components/ui/chat/chat_safety.h"

#include "audio/game_sfx.h"
#include "core/ascii_text.h"
#include "net/account/account_session.h"
#include "components/ui/chat/chat_state.h"

namespace vorthune {

ChatSafetyPorts& chatSafetyPorts() {
  static ChatSafetyPorts ports;
  return ports;
}

ChatSafetyPorts chatSafetyPortsOn(AccountSession* account, std::function<engine::Future<bool>()> askTerms) {
  ChatSafetyPorts p;
  p.signedIn = [account] { return account && account->isSignedIn(); };
  p.termsAccepted = [account] { return account && account->chatTermsAccepted; };
  p.askTerms = std::move(askTerms);
  if (!account) return p;
  p.acceptTerms = [account] { return account->acceptChatTerms(); };
  p.report = [account](std::string channel, std::string name, std::string text) {
    return account->reportChat(std::move(channel), std::move(name), std::move(text));
  };
  p.block = [account](std::string name) { return account->blockCharacter(std::move(name)); };
  p.explainAdminRefusal = [account] { return account->explainAdminRefusal(); };
  p.ensureAdminRoleLoaded = [account] { return account->ensureAdminRoleLoaded(); };
  return p;
}

engine::Future<void> answerAdminRefusal(ChatState& chat) {
  const ChatSafetyPorts p = chatSafetyPorts();
  if (!p.explainAdminRefusal) co_return;
  std::string why;
  try {
    why = co_await p.explainAdminRefusal();
  } catch (const std::exception&) {
    co_return;  // the refusal's own line stands alone
  }
  if (!ascii_text::trimBlanks(why).empty()) chat.addAnswer(why);
}

engine::Future<bool> ensureChatTerms() {
  const ChatSafetyPorts p = chatSafetyPorts();
  if (!p.signedIn || !p.signedIn() || (p.termsAccepted && p.termsAccepted())) co_return true;
  if (!p.askTerms) co_return false;
  const bool agreed = co_await p.askTerms();
  if (!agreed) co_return false;
  try {
    if (!p.acceptTerms) throw std::runtime_error("no account client");
    co_await p.acceptTerms();
  } catch (const std::exception&) {
    chatState().addSystem("Could not save chat rules. Try again.");
    co_return false;
  }
  co_return true;
}

engine::Future<void> submitChatWithTerms() {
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

engine::Future<void> applyChatSafetyAction(ChatMessage line, std::string name, ChatSafetyAction action) {
  const ChatSafetyPorts p = chatSafetyPorts();
  if (!p.signedIn || !p.signedIn()) {
    chatState().addSystem("Log in to report or block a player.");
    co_return;
  }
  std::optional<std::string> done;
  try {
    if (action == ChatSafetyAction::report) {
      if (!p.report) throw std::runtime_error("no account client");
      co_await p.report(std::string(chatChannelName(line.channel)), name, line.text);
      done = "Report sent.";
    } else {
      if (!p.block) throw std::runtime_error("no account client");
      co_await p.block(name);
      done = "Blocked " + name + ".";
    }
  } catch (const std::exception&) {
    done.reset();
  }
  chatState().addSystem(done.value_or("Could not update chat safety."));
}

}  // namespace vorthune
