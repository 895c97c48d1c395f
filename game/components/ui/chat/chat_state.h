#pragma once
// The client's chat: the log of lines (at most 300), the private chats, the
// sending of typed lines (party commands, channel prefixes, whispers, local
// refusals), the recall history and the speech bubbles over speakers.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/game/creatures/creature_hud.h"
#include "platform/runtime/future.h"
#include "platform/ui/editable_text.h"
#include "platform/ui/focus.h"
#include "sim/protocol/intent.h"
#include "sim/social/party_chat_command.h"
#include "utils/change_notifier.h"

namespace vorthune {

enum class ChatEnterAction { open, send, close };
// Enter outside the input: open a hidden chat, send left-over text, close an empty one.
ChatEnterAction chatEnterAction(bool shown, const std::string& inputText);

class ClientRuntime;
struct VirtualPlayerChatCommand;

struct ChatEvent;
struct ChatRejectedEvent;

enum class ChatChannelType : uint8_t { say, yell, whisper, guild, system };
// The channel views of the chat: the players' lines, or the system lines.
enum class ChatViewTab : uint8_t { defaultView, serverLog };
// The wire name ("say", "yell", "whisper", "guild", "system").
std::string_view chatChannelName(ChatChannelType channel);

struct ChatMessage {
  ChatChannelType channel = ChatChannelType::say;
  std::string text;
  std::string senderName;
  std::optional<std::string> targetName;  // an outgoing whisper's addressee
  int64_t floorId = 0;
  int64_t timeMs = 0;
  bool outgoing = false;
  // A system line that answers a line the local player typed (a command's
  // usage, a refusal): the players' view shows it beside their lines.
  bool answer = false;
  // Which line of the log it is, counted from the first line of the run:
  // a line keeps it while older ones leave the log (set by the log).
  int64_t seq = 0;
  // "Ann says: hi", "To Bo: hi", "[Guild] Ann: hi" in the player's
  // language (the players' own words stay as typed); system lines
  // translated, with the time of day before them when asked ("[09:05:07] ...").
  std::string formattedLine(bool withTimestamp = false) const;
  // The local time of day of a time in milliseconds since the epoch.
  static std::string formatTimestamp(int64_t timeMs);
};

struct PrivateChatTab {
  std::string name;  // as first seen, trimmed
  bool unread = false;
};

// A parsed line: its channel, the message and a whisper's addressee.
struct ChatSendInput {
  ChatChannelType channel = ChatChannelType::say;
  std::string message;
  std::optional<std::string> whisperTarget;
  bool operator==(const ChatSendInput&) const = default;
};

// The lines sent, for recall with the arrow keys: 50 distinct ones.
class ChatInputHistory {
 public:
  static constexpr size_t kCapacity = 50;
  void add(const std::string& line);
  // The next older line; the input of the moment is kept for `newer`.
  std::optional<std::string> older(const std::string& currentInput);
  std::optional<std::string> newer();
  std::vector<std::string> newestFirst() const;

 private:
  std::vector<std::string> _entries;  // oldest first
  std::optional<size_t> _cursor;
  std::string _saved;
};

// Where the local player stands, as sender of lines and as listener.
struct ChatSenderContext {
  std::string displayName = "Adventurer";
  int64_t floorId = 0;
  double x = 0, y = 0;
};

// What the chat reads of the game and hands on to it. The game answers it the
// same way in every way it runs (the session, the guild, the block list).
class ChatWorld {
 public:
  virtual ~ChatWorld() = default;
  // The world session welcomed this client.
  virtual bool connected() const = 0;
  // The actor the world knows this client as; none (or empty) before a welcome.
  virtual std::optional<std::string> actorId() const = 0;
  virtual ChatSenderContext sender() const = 0;
  // The names of the players the session's last snapshot holds.
  virtual std::vector<std::string> sessionPlayerNames() const = 0;
  virtual bool inGuild() const = 0;
  virtual bool blocks(const std::string& name) const = 0;
  // A typed party command, for the party state to carry out.
  virtual void partyCommand(const PartyChatCommand& command) = 0;
};

// The running world the chat speaks into; both none while no world is loaded.
struct ChatPorts {
  // This world's door for intents, which also says whether this client runs
  // the simulation itself (solo play, a co-op host). None: nothing is sent.
  const ClientRuntime* runtime = nullptr;
  // None: the default sender, never connected, no guild, no one blocked.
  ChatWorld* world = nullptr;
};

class ChatState : public ChangeNotifier {
 public:
  static constexpr size_t kMaxLog = 300;
  static constexpr size_t kMaxMessageUnits = 255;
  static constexpr double kBubbleSeconds = 4;

  engine::ui::FocusNode inputFocus{"chat-input"};
  engine::ui::FocusNode logFocus{"chat-log"};
  engine::ui::TextEditingController input;
  ChatInputHistory history;
  ChatPorts ports;
  // Wall-clock milliseconds since the epoch (tests set their own).
  std::function<int64_t()> clockMs;

  bool shown() const { return _shown; }
  // Collapsed, the panel keeps only its input row; showing it expands it.
  bool expanded() const { return _expanded; }
  // Shows the chat and focuses its input after the frame.
  void focusInput();
  void close();
  void toggleVisible();
  void toggleExpanded();
  ChatViewTab viewTab() const { return _viewTab; }
  // Leaves a selected private chat for that channel view.
  void setViewTab(ChatViewTab tab);

  // ---- the log
  const std::deque<ChatMessage>& messages() const { return _log; }
  // Empties the log (the tabs stay): a fresh start for whoever shows it.
  void clearLog();
  // A system line: plain text, never markup.
  void addSystem(const std::string& text);
  // The system lines' texts, oldest first.
  std::vector<std::string> systemLines() const;
  // The system line that answers the local player's own typed line.
  void addAnswer(const std::string& text);
  // Say, yell and guild lines and the answers to the player's own lines (no
  // whispers, no other system lines).
  std::vector<ChatMessage> defaultViewMessages() const;
  // A channel view's lines: the system lines, or the players' lines.
  std::vector<ChatMessage> messagesForTab(ChatViewTab tab) const;
  // The selected private chat's lines, else the view tab's.
  std::vector<ChatMessage> messagesForActiveTab() const;
  // The whispers with one player, either way.
  std::vector<ChatMessage> messagesForPrivateChat(const std::string& name) const;
  const std::vector<PrivateChatTab>& privateTabs() const { return _tabs; }
  std::optional<std::string> activePrivateDisplayName() const;
  void selectPrivateChat(const std::string& name);
  void closePrivateChat(const std::string& name);
  // A private message to start: that player's tab selected, the chat shown,
  // the input emptied and focused after the frame. A blank name does nothing.
  void beginPrivateMessage(const std::string& name);
  // Another player's line from the simulation (never the local player's).
  void applySimChat(const ChatEvent& e);
  void applyChatRejected(const ChatRejectedEvent& e);

  // The short notice of an incoming private message (sender and text start).
  const std::optional<std::string>& privateNotice() const { return _privateNotice; }
  void setPrivateNotice(std::optional<std::string> notice);
  bool hasUnreadPrivate = false;

  // ---- sending
  // The panel's submit: sends the input's line, remembers it and empties it.
  void submitInput();
  void sendRaw(const std::string& line);
  ChatSendInput parseInput(const std::string& line) const;
  // As parsed, but a plain line in a selected private chat is whispered.
  ChatSendInput resolveSendInput(const std::string& line) const;
  // A whisper's rest split into addressee and message: a quoted name, else
  // the longest known name (ignoring case) followed by a space, else the
  // first word.
  static std::pair<std::string, std::string> splitWhisperRest(const std::string& rest,
                                                              const std::vector<std::string>& knownNames);

  // ---- speech bubbles ("local" for the local player, else the speaker's actor id)
  SpeechBubbles& bubbles() { return _bubbles; }
  void showBubble(ChatChannelType channel, const std::string& key, const std::string& text);
  // A non-player speaker's line, in the player's language: a bubble under
  // its key and a say line in the log (no range rules).
  void speakAsEntity(const std::string& bubbleKey, int64_t floorId, const std::string& speaker,
                     const std::string& line);

 private:
  int64_t nowMs() const;
  std::string localActorId() const;
  ChatSenderContext senderContext() const;
  bool connected() const { return ports.world && ports.world->connected(); }
  bool runsAuthority() const;
  void push(ChatMessage m);
  void noteWhisperTab(const ChatMessage& m);
  void ensurePrivateTab(const std::string& name, bool activate);
  void showIncomingPrivateNotice(const std::string& name, const std::string& text);
  engine::Future<void> sendAdminAfterRoleLoad(std::string line);
  void submitChatIntent(ChatChannelType channel, const std::string& text, const std::optional<std::string>& target);
  // A "/spawn" or "/despawn" line: its usage text, or the intent for the world.
  void sendVirtualPlayerCommand(const VirtualPlayerChatCommand& command);
  std::vector<std::string> tabWhisperNames() const;

  bool _shown = false;
  bool _expanded = true;
  ChatViewTab _viewTab = ChatViewTab::defaultView;
  std::deque<ChatMessage> _log;
  int64_t _nextSeq = 0;
  std::vector<PrivateChatTab> _tabs;
  std::optional<std::string> _activePrivate;  // the key of the selected tab
  std::optional<std::string> _privateNotice;
  int64_t _noticeGeneration = 0;
  SpeechBubbles _bubbles;
};
ChatState& chatState();

}  // namespace vorthune
