#pragma once
// What chat asks of the account service: the one-time acceptance of the chat
// rules before the first line goes out, and reporting a line or blocking its
// sender. Signed out, lines go without the rules and reports are refused
// with a line in the log; every outcome is told as a system line.
#include <optional>
#include <string>

#include "components/ui/chat/chat_state.h"
#include "platform/runtime/future.h"

namespace vorthune {

// The account as the chat sees it; the game screen answers it over its
// account session (none: signed out) and the rules dialog.
class ChatSafetyAccount {
 public:
  virtual ~ChatSafetyAccount() = default;
  virtual bool signedIn() const = 0;
  virtual bool termsAccepted() const = 0;
  // The chat rules dialog: true when the player agreed.
  virtual engine::Future<bool> askTerms() = 0;
  // Asked only while signed in.
  virtual engine::Future<void> acceptTerms() = 0;
  virtual engine::Future<void> report(std::string channel, std::string name, std::string text) = 0;
  virtual engine::Future<void> block(std::string name) = 0;
  // Why the account may not run an admin command; empty: no explanation.
  virtual engine::Future<std::string> explainAdminRefusal() = 0;
  // Loads the account's admin role before this client's own world runs a command.
  virtual engine::Future<void> ensureAdminRoleLoaded() = 0;
};

// Process-wide; the game screen binds its account while it is shown unless
// a test bound one first. None: signed out, no admin role to load.
struct ChatSafetyPorts {
  ChatSafetyAccount* account = nullptr;
  bool bound() const { return account != nullptr; }
};
ChatSafetyPorts& chatSafetyPorts();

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
