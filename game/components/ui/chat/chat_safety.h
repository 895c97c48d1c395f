#pragma once
// What chat asks of the account service: the one-time acceptance of the chat
// rules before the first line goes out, and reporting a line or blocking its
// sender. Signed out, lines go without the rules and reports are refused
// with a line in the log; every outcome is told as a system line.
#include <functional>
#include <optional>
#include <string>

#include "components/ui/chat/chat_state.h"
#include "platform/runtime/future.h"

namespace vorthune {

class AccountSession;

struct ChatSafetyPorts {
  std::function<bool()> signedIn;
  std::function<bool()> termsAccepted;
  // The chat rules dialog: true when the player agreed.
  std::function<engine::Future<bool>()> askTerms;
  std::function<engine::Future<void>()> acceptTerms;
  std::function<engine::Future<void>(std::string channel, std::string name, std::string text)> report;
  std::function<engine::Future<void>(std::string name)> block;
  // Why the account may not run an admin command; empty: no explanation.
  std::function<engine::Future<std::string>()> explainAdminRefusal;
  // Loads the account's admin role before this client's own world runs a command.
  std::function<engine::Future<void>()> ensureAdminRoleLoaded;
  bool bound() const { return bool(signedIn); }
};
// Process-wide; the game screen binds it to its account session while it
// is shown unless a test bound it first.
ChatSafetyPorts& chatSafetyPorts();
// Over an account client (none: signed out) and a dialog.
ChatSafetyPorts chatSafetyPortsOn(AccountSession* account, std::function<engine::Future<bool>()> askTerms);

// True when the line may go: signed out, already accepted, or agreed now
// (and the acceptance saved).
engine::Future<bool> ensureChatTerms();
// The chat input's send: nothing for a blank line; a refused dialog keeps
// the line in the input.
engine::Future<void> submitChatWithTerms();

// The second answer to an "admin_only" refusal: the account service's
// explanation, as an answer line of `chat` when it comes (nothing when it
// fails). The chat outlives the request (the game's is process-wide).
engine::Future<void> answerAdminRefusal(ChatState& chat);

// The sender a line can be reported or blocked for: none for system lines,
// the player's own and a blank sender.
std::optional<std::string> chatReportableName(const ChatMessage& line);
enum class ChatSafetyAction : uint8_t { report, block };
engine::Future<void> applyChatSafetyAction(ChatMessage line, std::string name, ChatSafetyAction action);

}  // namespace vorthune
