/*
 * Turns typed lines and simulation events into log entries, private tabs, speech bubbles and
 * intents for the world. A typed line goes from submitInput to sendRaw, which tries admin, party
 * and bot commands before it resolves a channel, runs the local refusals, logs the line and
 * submits a ChatIntent. Lines from others enter through applySimChat, which filters them by block
 * list and visibility before they reach the same log. Names are matched by their trimmed,
 * lower-cased key throughout, while the tabs keep a spelling to show. Private tabs must be updated
 * before the matching push, because push is what notifies the listeners.
 */
#include "components/ui/chat/chat_state.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "components/game/scheduler/world_states.h"
#include "components/ui/chat/chat_safety.h"
#include "components/ui/hud_chat_port.h"
#include "core/codec/wire_text.h"
#include "l10n/l10n.h"
#include "platform/runtime/executor.h"
#include "sim/admin/admin_command_authority.h"
#include "sim/bots/virtual_player_chat_command.h"
#include "sim/client_runtime.h"
#include "sim/protocol/intent_items.h"
#include "sim/protocol/event_social.h"
#include "sim/protocol/intent_social.h"
#include "sim/social/chat_authority.h"
#include "sim/social/chat_text.h"

namespace vorthune {

// Only a visible chat looks at its text: hidden gives open even when text is left in the input.
// Visible with "  " gives close, visible with "hi" gives send. The lambda takes unsigned char
// because std::isspace is undefined for negative values, which bytes of UTF-8 text can be as plain
// char.
ChatEnterAction chatEnterAction(bool shown, const std::string& text) {
  if (!shown) return ChatEnterAction::open;
  bool blank = std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
  return blank ? ChatEnterAction::close : ChatEnterAction::send;
}

namespace {

std::string trimmed(std::string_view s) { return std::string(codec::trimWhiteSpace(s)); }
// Names compare trimmed and lower-cased.
std::string nameKey(std::string_view name) { return chat_text::lowerAscii(codec::trimWhiteSpace(name)); }
// compare clamps its range to the length of s, so a string shorter than the prefix simply fails to
// match: "/y" does not start with "/y ".
bool startsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// The peer of a whisper line: the addressee of an outgoing one, else the sender.
std::optional<std::string> whisperPeerKey(const ChatMessage& m) {
  // An outgoing whisper without a usable addressee yields none rather than falling back to the
  // sender, so it matches no private chat.
  if (m.outgoing) {
    if (m.targetName && !nameKey(*m.targetName).empty()) return nameKey(*m.targetName);
    return std::nullopt;
  }
  if (nameKey(m.senderName).empty()) return std::nullopt;
  return nameKey(m.senderName);
}

// The first `units` UTF-16 units of a text, whole code points only.
std::string firstUnits(const std::string& text, size_t units) {
  // The lead byte gives the length of a code point, and a four-byte one costs two units because
  // UTF-16 stores it as a surrogate pair. With 3 units, "ab" followed by an emoji stops after
  // "ab": 2 + 2 would exceed 3, and the pair is not split.
  size_t taken = 0, i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const size_t cost = len == 4 ? 2 : 1;
    if (taken + cost > units) break;
    taken += cost;
    i += len;
  }
  // A sequence cut off at the end of the text can push i past the size, hence the min.
  return text.substr(0, std::min(i, text.size()));
}

}  // namespace

std::string_view chatChannelName(ChatChannelType channel) {
  switch (channel) {
    case ChatChannelType::say: return "say";
    case ChatChannelType::yell: return "yell";
    case ChatChannelType::whisper: return "whisper";
    case ChatChannelType::guild: return "guild";
    case ChatChannelType::system: return "system";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so compilers can
  // still warn when a new channel is not handled.
  return "say";
}

std::string ChatMessage::formatTimestamp(int64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
  // Uses the re-entrant localtime_r with a local buffer; a time it cannot convert prints as
  // midnight instead of leaving the fields unset.
  if (!localtime_r(&seconds, &local)) return "00:00:00";
  char out[16];
  std::snprintf(out, sizeof out, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return out;
}

std::string ChatMessage::formattedLine(bool withTimestamp) const {
  // The fallback name covers a message whose sender is empty, so a line never starts with a bare
  // colon or verb.
  const std::string sender = senderName.empty() ? L10n::tr("Someone") : senderName;
  switch (channel) {
    case ChatChannelType::system:
      // A time of 0 is the field's default and means that no time was set, so no stamp is printed
      // for it even when one is asked for.
      if (withTimestamp && timeMs > 0) return "[" + formatTimestamp(timeMs) + "] " + L10n::render(text);
      return L10n::render(text);
    case ChatChannelType::whisper:
      if (outgoing && targetName && !targetName->empty())
        return L10n::trf("To {name}: {text}", {{"name", *targetName}, {"text", text}});
      return sender + ": " + text;
    case ChatChannelType::guild: return L10n::trf("[Guild] {name}: {text}", {{"name", sender}, {"text", text}});
    case ChatChannelType::say: return sender + " " + L10n::tr("says") + ": " + text;
    case ChatChannelType::yell: return sender + " " + L10n::tr("yells") + ": " + text;
  }
  return text;
}

// ---- recall history

void ChatInputHistory::add(const std::string& line) {
  // Adding ends any recall in progress, even for a blank line, so the next call of older starts
  // again from the newest entry and the saved draft is dropped.
  _cursor.reset();
  _saved.clear();
  if (codec::trimWhiteSpace(line).empty()) return;
  // A repeated line moves to the newest place instead of being stored twice: a, b, then a again
  // leaves b, a. This also keeps the capacity counted in distinct lines.
  std::erase(_entries, line);
  _entries.push_back(line);
  while (_entries.size() > kCapacity) _entries.erase(_entries.begin());
}

std::optional<std::string> ChatInputHistory::older(const std::string& currentInput) {
  if (_entries.empty()) return std::nullopt;
  // The first step back saves the unfinished input and lands on the newest entry. With entries a,
  // b the calls give b, then a, then none, and the cursor stays on a.
  if (!_cursor) {
    _saved = currentInput;
    _cursor = _entries.size() - 1;
    return _entries[*_cursor];
  }
  if (*_cursor == 0) return std::nullopt;
  return _entries[--*_cursor];
}

std::optional<std::string> ChatInputHistory::newer() {
  if (!_cursor) return std::nullopt;
  // Moves towards the newest entry; stepping past it ends the recall and hands back the draft
  // saved by older. With a, b and the cursor on a, the calls give b, then the draft, then none.
  if (*_cursor + 1 < _entries.size()) return _entries[++*_cursor];
  _cursor.reset();
  return std::exchange(_saved, std::string());
}

std::vector<std::string> ChatInputHistory::newestFirst() const { return {_entries.rbegin(), _entries.rend()}; }

// ---- visibility

void ChatState::focusInput() {
  _shown = true;
  _expanded = true;
  notifyListeners();
  // The callback holds this, so the state has to outlive the frame.
  engine::Executor::current().addPostFrameCallback([this](engine::Duration) { inputFocus.requestFocus(); });
}

void ChatState::close() {
  _shown = false;
  inputFocus.unfocus();
  notifyListeners();
}

void ChatState::toggleVisible() {
  _shown = !_shown;
  // A chat that was collapsed when it was hidden comes back expanded.
  if (_shown) _expanded = true;
  if (!_shown) inputFocus.unfocus();
  notifyListeners();
}

void ChatState::toggleExpanded() {
  if (!_shown) return;
  _expanded = !_expanded;
  notifyListeners();
}

void ChatState::setViewTab(ChatViewTab tab) {
  // The early return needs both conditions: with a private chat selected, choosing the view tab
  // already stored must still leave that chat.
  if (!_activePrivate && tab == _viewTab) return;
  _activePrivate.reset();
  _viewTab = tab;
  notifyListeners();
}

// ---- the log

int64_t ChatState::nowMs() const {
  if (clockMs) return clockMs();
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string ChatState::localActorId() const {
  if (ports.world)
    if (auto id = ports.world->actorId(); id && !id->empty()) return *id;
  // Stands in until the world reports an id. applyChatRejected accepts the same word, so a refusal
  // of a line sent under it still finds its way here.
  return "local";
}

ChatSenderContext ChatState::senderContext() const { return ports.world ? ports.world->sender() : ChatSenderContext{}; }

bool ChatState::runsAuthority() const { return ports.runtime && ports.runtime->runsAuthority(); }

void ChatState::push(ChatMessage m) {
  // The number comes from a counter and not from the log's size, so it stays unique once old lines
  // drop out: the 301st line gets 301 and the log then holds 2 to 301. clearLog leaves the counter
  // alone for the same reason.
  m.seq = ++_nextSeq;
  _log.push_back(std::move(m));
  while (_log.size() > kMaxLog) _log.pop_front();
  notifyListeners();
}

void ChatState::clearLog() {
  if (_log.empty()) return;
  _log.clear();
  notifyListeners();
}

void ChatState::addSystem(const std::string& text) {
  // The values are positional and follow the field order of ChatMessage, so a field inserted
  // before outgoing shifts them here and at the other places that build a message this way.
  push({ChatChannelType::system, text, "", std::nullopt, 0, nowMs(), false});
}

void ChatState::addAnswer(const std::string& text) {
  ChatMessage m{ChatChannelType::system, text, "", std::nullopt, 0, nowMs(), false};
  // This flag lets the line through defaultViewMessages; an answer still counts as a system line
  // and so appears in the system view as well.
  m.answer = true;
  push(std::move(m));
}

std::vector<std::string> ChatState::systemLines() const {
  std::vector<std::string> out;
  for (const ChatMessage& m : _log)
    if (m.channel == ChatChannelType::system) out.push_back(m.text);
  return out;
}

std::vector<ChatMessage> ChatState::defaultViewMessages() const {
  std::vector<ChatMessage> out;
  for (const ChatMessage& m : _log)
    if ((m.channel != ChatChannelType::system || m.answer) && m.channel != ChatChannelType::whisper) out.push_back(m);
  return out;
}

std::vector<ChatMessage> ChatState::messagesForTab(ChatViewTab tab) const {
  if (tab == ChatViewTab::defaultView) return defaultViewMessages();
  std::vector<ChatMessage> out;
  for (const ChatMessage& m : _log)
    if (m.channel == ChatChannelType::system) out.push_back(m);
  return out;
}

std::vector<ChatMessage> ChatState::messagesForActiveTab() const {
  // The private chat wins only while its tab still exists; otherwise the stored view tab decides.
  if (auto peer = activePrivateDisplayName()) return messagesForPrivateChat(*peer);
  return messagesForTab(_viewTab);
}

std::vector<ChatMessage> ChatState::messagesForPrivateChat(const std::string& name) const {
  const std::string key = nameKey(name);
  std::vector<ChatMessage> out;
  for (const ChatMessage& m : _log)
    if (m.channel == ChatChannelType::whisper && whisperPeerKey(m) == key) out.push_back(m);
  return out;
}

std::optional<std::string> ChatState::activePrivateDisplayName() const {
  if (!_activePrivate) return std::nullopt;
  for (const PrivateChatTab& t : _tabs)
    if (nameKey(t.name) == *_activePrivate) return t.name;
  return std::nullopt;
}

// Finds or creates the tab for a name, keeping the spelling it was first created with. It does not
// notify, so its callers must do that themselves or push a line afterwards.
void ChatState::ensurePrivateTab(const std::string& name, bool activate) {
  const std::string shown = trimmed(name);
  if (shown.empty()) return;
  const std::string key = nameKey(shown);
  auto it = std::find_if(_tabs.begin(), _tabs.end(), [&](const PrivateChatTab& t) { return nameKey(t.name) == key; });
  // insert returns a valid iterator even when the vector reallocates, so the code below can use it
  // for a found tab and a new one alike.
  if (it == _tabs.end()) it = _tabs.insert(_tabs.end(), PrivateChatTab{shown, false});
  if (activate) {
    _activePrivate = key;
    it->unread = false;
  }
  // Recomputed over the tabs because reading one must not hide that another is still unread.
  hasUnreadPrivate = std::any_of(_tabs.begin(), _tabs.end(), [](const PrivateChatTab& t) { return t.unread; });
}

void ChatState::selectPrivateChat(const std::string& name) {
  if (trimmed(name).empty()) return;
  ensurePrivateTab(name, true);
  notifyListeners();
}

void ChatState::beginPrivateMessage(const std::string& name) {
  if (trimmed(name).empty()) return;
  ensurePrivateTab(name, true);
  // Drops text typed for another channel, so it cannot be sent to this player by mistake.
  input.clear();
  focusInput();
}

void ChatState::closePrivateChat(const std::string& name) {
  const std::string key = nameKey(name);
  if (key.empty()) return;
  // The whispers remain in the log, so a tab opened later for the same player shows those that
  // have not yet been pushed out.
  std::erase_if(_tabs, [&](const PrivateChatTab& t) { return nameKey(t.name) == key; });
  // An empty optional never equals a key, so closing a tab that is not selected leaves the current
  // view as it is.
  if (_activePrivate == key) _activePrivate.reset();
  hasUnreadPrivate = std::any_of(_tabs.begin(), _tabs.end(), [](const PrivateChatTab& t) { return t.unread; });
  notifyListeners();
}

void ChatState::showIncomingPrivateNotice(const std::string& name, const std::string& message) {
  std::string text = trimmed(message);
  // Keeps the notice text to 64 units: a text of exactly 64 passes whole, while one of 65 is cut
  // to at most 63 plus the ellipsis. The second trim avoids a space before the ellipsis.
  if (chat_text::utf16Length(text) > 64) text = trimmed(firstUnits(text, 63)) + "\u2026";
  _privateNotice = text.empty() ? "Message from " + name : name + ": " + text;
  // Each notice takes its own number. If one comes at 0 s and another at 2 s, the timer at 3 s
  // sees the number has changed and does nothing, and the second notice goes at 5 s.
  const int64_t generation = ++_noticeGeneration;
  // A newer notice lives its own full 3 s; this timer then finds it replaced.
  engine::Executor::current().addTimer(engine::milliseconds(3000), [this, generation] {
    if (_noticeGeneration != generation) return;
    _privateNotice.reset();
    notifyListeners();
  });
}

// Brings the tabs in step with a whisper about to be logged. An outgoing one opens and selects the
// addressee's tab; an incoming one must not pull the player away from the current view, so it only
// marks its tab and raises a notice.
void ChatState::noteWhisperTab(const ChatMessage& m) {
  if (m.channel != ChatChannelType::whisper) return;
  const std::string peer = m.outgoing ? m.targetName.value_or("") : m.senderName;
  if (trimmed(peer).empty()) return;
  ensurePrivateTab(peer, m.outgoing);
  if (m.outgoing) return;
  // Counts as read only when the chat is visible, expanded and on this very tab; a collapsed panel
  // shows just its input row, so the whisper is marked unread there.
  if (_shown && _expanded && _activePrivate == nameKey(peer)) return;  // being read now
  for (PrivateChatTab& t : _tabs)
    if (nameKey(t.name) == nameKey(peer)) t.unread = true;
  hasUnreadPrivate = true;
  showIncomingPrivateNotice(trimmed(peer), m.text);
}

void ChatState::setPrivateNotice(std::optional<std::string> notice) {
  _privateNotice = std::move(notice);
  notifyListeners();
}

void ChatState::applySimChat(const ChatEvent& e) {
  // A channel name not in the list below stays say, and that includes "system": an event cannot
  // put a system line into the log.
  ChatChannelType channel = ChatChannelType::say;
  for (ChatChannelType c : {ChatChannelType::yell, ChatChannelType::whisper, ChatChannelType::guild})
    if (chatChannelName(c) == e.channel) channel = c;
  // Checked before any tab, notice, log line or bubble is made, so a blocked sender leaves no
  // trace.
  if (ports.world && ports.world->blocks(e.fromName)) return;
  const ChatSenderContext me = senderContext();
  if (!ChatAuthority::visibleToListener(chatChannelName(channel), e.entityBubbleKey, e.actorId, e.floorId,
                                        localActorId(), me.floorId, e.x, e.y, me.x, me.y, e.toActorId)) {
    return;
  }
  // A non-player speaker's words are the game's texts: shown in the
  // listener's language. A player's stay as typed.
  const bool entity = e.entityBubbleKey.has_value();
  const std::string text = entity ? L10n::render(e.text) : e.text;
  ChatMessage m{channel, text, entity ? L10n::render(e.fromName) : e.fromName, e.toName, e.floorId, nowMs(), false};
  // Comes before push so that listeners woken by the new line already find its tab and unread
  // mark.
  noteWhisperTab(m);
  push(m);
  showBubble(channel, e.entityBubbleKey.value_or(e.actorId), text);
}

void ChatState::applyChatRejected(const ChatRejectedEvent& e) {
  // Rejections meant for other actors are ignored.
  if (e.actorId != localActorId() && e.actorId != "local") return;
  if (auto line = chatRejectionLine(e.reason)) addAnswer(*line);
  // The account service says why this account is no admin, as a second line.
  if (e.reason == "admin_only") (void)answerAdminRefusal(*this);
}

// ---- bubbles

void ChatState::showBubble(ChatChannelType channel, const std::string& key, const std::string& text) {
  // Whispers are private and guild lines come from anywhere: no bubble.
  if (channel == ChatChannelType::whisper || channel == ChatChannelType::guild || channel == ChatChannelType::system)
    return;
  // Speaks under the given key for kBubbleSeconds; the key has to be the one the speaker's bubble
  // is looked up by.
  _bubbles.speak(key, text, kBubbleSeconds);
  notifyListeners();
}

void ChatState::speakAsEntity(const std::string& bubbleKey, int64_t floorId, const std::string& speaker,
                              const std::string& line) {
  // Rendered once, so the bubble and the log show the same words.
  const std::string said = L10n::render(line);
  showBubble(ChatChannelType::say, bubbleKey, said);
  push({ChatChannelType::say, said, L10n::render(speaker), std::nullopt, floorId, nowMs(), false});
}

// ---- sending

std::pair<std::string, std::string> ChatState::splitWhisperRest(const std::string& rest,
                                                                const std::vector<std::string>& knownNames) {
  // The search for the closing quote starts at index 2, so an empty pair of quotes is not taken as
  // a name. For "Ann Lee" hi, with the quotes typed, the result is Ann Lee and hi; without a
  // closing quote the code goes on to the known names.
  if (rest.size() >= 3 && rest.front() == '"') {
    if (const size_t close = rest.find('"', 2); close != std::string::npos) {
      return {trimmed(std::string_view(rest).substr(1, close - 1)), trimmed(std::string_view(rest).substr(close + 1))};
    }
  }
  // Key to spelling, in first-seen order; a later spelling replaces the earlier.
  std::vector<std::pair<std::string, std::string>> table;
  for (const std::string& n : knownNames) {
    const std::string spelled = trimmed(n);
    if (spelled.empty()) continue;
    const std::string key = nameKey(spelled);
    auto it = std::find_if(table.begin(), table.end(), [&](const auto& e) { return e.first == key; });
    if (it == table.end())
      table.emplace_back(key, spelled);
    else
      it->second = spelled;
  }
  const std::string lower = chat_text::lowerAscii(rest);
  const std::pair<std::string, std::string>* best = nullptr;
  for (const auto& entry : table) {
    const std::string& key = entry.first;
    // The space after the key keeps a known "Ann" from matching "Annabel hi". A rest that is
    // nothing but the name also fits and gives an empty message.
    const bool fits = lower == key || (startsWith(lower, key) && lower.size() > key.size() && lower[key.size()] == ' ');
    // The longest fit wins: with Ann and Ann Lee known, "ann lee hi" gives Ann Lee and "hi", not
    // Ann and "lee hi". The pointer into table stays valid because nothing is added after this.
    if (fits && (!best || key.size() > best->first.size())) best = &entry;
  }
  // The key's length is used as an offset into rest, which relies on lower-casing keeping the byte
  // count.
  if (best) return {best->second, trimmed(std::string_view(rest).substr(best->first.size()))};
  const size_t space = rest.find(' ');
  if (space == std::string::npos) return {trimmed(rest), ""};
  return {trimmed(std::string_view(rest).substr(0, space)), trimmed(std::string_view(rest).substr(space + 1))};
}

std::vector<std::string> ChatState::tabWhisperNames() const {
  std::vector<std::string> out;
  for (const PrivateChatTab& t : _tabs)
    if (!t.name.empty()) out.push_back(t.name);
  return out;
}

ChatSendInput ChatState::parseInput(const std::string& raw) const {
  const std::string line = trimmed(raw);
  if (line.empty()) return {};
  auto rest = [&line](size_t from) { return trimmed(std::string_view(line).substr(from)); };
  if (startsWith(line, "/y ")) return {ChatChannelType::yell, rest(3), std::nullopt};
  if (startsWith(line, "/yell ")) return {ChatChannelType::yell, rest(6), std::nullopt};
  if (startsWith(line, "/g ")) return {ChatChannelType::guild, rest(3), std::nullopt};
  if (startsWith(line, "/guild ")) return {ChatChannelType::guild, rest(7), std::nullopt};
  if (startsWith(line, "/w ") || startsWith(line, "/whisper ")) {
    // Index 2 tells the two prefixes apart: it is the space of "/w " (3 characters) or the h of
    // "/whisper " (9 characters). The names known here are those of the private tabs; sendRaw
    // splits again with the session's players added.
    auto [name, message] = splitWhisperRest(rest(line[2] == ' ' ? 3 : 9), tabWhisperNames());
    return {ChatChannelType::whisper, message, name};
  }
  return {ChatChannelType::say, line, std::nullopt};
}

ChatSendInput ChatState::resolveSendInput(const std::string& line) const {
  ChatSendInput in = parseInput(line);
  // An explicit prefix still wins in a private chat: "/y hi" stays a yell, while plain "hi"
  // becomes a whisper to the selected player.
  if (auto privateName = activePrivateDisplayName();
      privateName && in.channel == ChatChannelType::say && !in.message.empty()) {
    return {ChatChannelType::whisper, in.message, *privateName};
  }
  return in;
}

void ChatState::submitChatIntent(ChatChannelType channel, const std::string& text,
                                 const std::optional<std::string>& target) {
  if (!ports.runtime) return;  // no world loaded: shown, not sent
  ChatIntent intent;
  intent.actorId = localActorId();
  intent.channel = std::string(chatChannelName(channel));
  intent.text = text;
  intent.whisperTarget = target;
  ports.runtime->submitIntent(makeIntent(std::move(intent)));
}

// Takes the line by value because the coroutine can outlive the caller's string across the wait.
// The state itself must also outlive it, since the line is submitted through it afterwards.
engine::Future<void> ChatState::sendAdminAfterRoleLoad(std::string line) {
  ChatSafetyAccount* account = chatSafetyPorts().account;
  if (account) {
    try {
      co_await account->ensureAdminRoleLoaded();
    } catch (const std::exception&) {
      // Sent all the same: the world refuses a line of no admin.
    }
  }
  // The world may have been left meanwhile: then nothing is sent.
  submitChatIntent(ChatChannelType::say, line, std::nullopt);
}

void ChatState::submitInput() {
  // The text is copied before the input is cleared. It enters the history before any check, so a
  // refused line can be recalled and corrected.
  const std::string line = input.text();
  history.add(line);
  input.clear();
  sendRaw(line);
}

void ChatState::sendRaw(const std::string& line) {
  // Tested first, so an admin command is neither logged as speech nor subject to the length and
  // channel checks below. This holds in a private chat too, where a plain line would turn into a
  // whisper.
  if (AdminCommandAuthority::isAdminCommand(line)) {
    // The server decides; a line that never reached a world is refused here.
    const bool authority = runsAuthority();
    if (!ports.runtime) {
      addAnswer("Enter the world first, then try again.");
    } else if (!authority && !connected()) {
      addAnswer("Not connected to the server. Try again once you are back in the world.");
    } else if (!authority) {
      submitChatIntent(ChatChannelType::say, trimmed(line), std::nullopt);
    } else {
      // This client's own world checks the account's role: load it first.
      (void)sendAdminAfterRoleLoad(trimmed(line));
    }
    return;
  }
  if (auto party = parsePartyChatCommand(line)) {
    if (party->kind == PartyChatCommandKind::invite) addAnswer("Invited " + trimmed(party->name) + " to your party.");
    if (party->kind == PartyChatCommandKind::leave) addAnswer("Leaving the party.");
    if (ports.world) ports.world->partyCommand(*party);
    return;
  }
  if (auto bot = parseVirtualPlayerChatCommand(line)) {
    sendVirtualPlayerCommand(*bot);
    return;
  }
  ChatSendInput in = resolveSendInput(line);
  const std::string trimmedLine = trimmed(line);
  const bool whisperCommand = startsWith(trimmedLine, "/w ") || startsWith(trimmedLine, "/whisper ");
  // The typed whisper is split again with the session's names added to the tabs'. If Ann Lee is
  // online but has no tab, "/w ann lee hi" now goes to Ann Lee instead of "ann". Session names
  // come last, so their spelling replaces that of a tab.
  if (whisperCommand) {
    std::vector<std::string> known = tabWhisperNames();
    if (ports.world)
      for (std::string& n : ports.world->sessionPlayerNames()) known.push_back(std::move(n));
    auto [name, message] = splitWhisperRest(trimmed(trimmedLine.substr(trimmedLine[2] == ' ' ? 3 : 9)), known);
    in = {ChatChannelType::whisper, message, name};
  }
  if (in.message.empty()) {
    // "/w Bob" has an addressee but no message and gets the usage line; a blank line has neither
    // and is dropped silently.
    if (in.whisperTarget && !in.whisperTarget->empty()) addAnswer("Whisper usage: /w PlayerName message");
    return;
  }
  // Measured on the message alone, without prefix or addressee, and in UTF-16 units: a character
  // that needs a surrogate pair counts as two.
  if (chat_text::utf16Length(in.message) > kMaxMessageUnits) {
    addAnswer("Message too long (max 255 characters).");
    return;
  }
  if (in.channel == ChatChannelType::guild && !(ports.world && ports.world->inGuild())) {
    addAnswer(connected() ? "You are not in a guild." : "Guilds are available on online worlds.");
    return;
  }
  const ChatSenderContext me = senderContext();
  if (in.channel == ChatChannelType::whisper) {
    const std::string target = in.whisperTarget.value_or("");
    if (target.empty()) {
      addAnswer("Whisper usage: /w PlayerName message");
      return;
    }
    // Without a session there is no one to reach, so the name is reported as not found and no tab
    // is opened for it.
    if (!connected()) {
      addAnswer("Player \"" + target + "\" not found.");
      return;
    }
    if (ports.world && ports.world->blocks(target)) {
      addAnswer("You have blocked that player.");
      return;
    }
  } else {
    in.whisperTarget.reset();
  }
  // From here the line has passed the local checks. It is shown at once, without waiting for the
  // world, and then submitted; a later refusal arrives through applyChatRejected as an extra line
  // and does not remove this one.
  ChatMessage m{in.channel, in.message, me.displayName, in.whisperTarget, me.floorId, nowMs(), true};
  noteWhisperTab(m);
  push(m);
  // The player's own bubble uses the fixed key "local", not the actor id. showBubble itself drops
  // whispers.
  if (in.channel != ChatChannelType::guild) showBubble(in.channel, "local", in.message);
  submitChatIntent(in.channel, in.message, in.whisperTarget);
}

void ChatState::sendVirtualPlayerCommand(const VirtualPlayerChatCommand& command) {
  if (command.kind == VirtualPlayerChatKind::usage) {
    addAnswer(command.message.value_or(std::string(kVirtualPlayerUsage)));
    return;
  }
  // Bots need a world that will act on the intent: either this client runs the simulation, or a
  // session is connected. The usage text above needs neither.
  if (!ports.runtime || (!runsAuthority() && !connected())) {
    addAnswer("Connect to the world sim, or play local solo, to spawn bots.");
    return;
  }
  if (command.kind == VirtualPlayerChatKind::despawn) {
    DespawnVirtualPlayerIntent intent;
    intent.requestingActorId = localActorId();
    ports.runtime->submitIntent(makeIntent(std::move(intent)));
    addAnswer("Despawned your virtual players");
    return;
  }
  // A kind that is neither usage nor despawn ends here. No answer line is added on this side for a
  // spawn.
  SpawnVirtualPlayerIntent intent;
  intent.actorId = localActorId();
  intent.classId = command.classId.value_or("brawler");
  intent.level = command.level;
  intent.weaponProficiency = command.weaponProficiency;
  intent.equipmentGroup = command.equipmentGroup;
  intent.summonCreatureId = command.summonCreatureId;
  ports.runtime->submitIntent(makeIntent(std::move(intent)));
}

ChatState& chatState() {
  // The slot is built on the first call, and later calls go through the same one.
  static const WorldStateSlot<ChatState> slot;
  return slot.get();
}

// The HUD's banner and cards reach the chat through these.
engine::ui::Listenable& hudChatChanges() { return chatState(); }
std::optional<std::string> hudChatPrivateNotice() { return chatState().privateNotice(); }
void hudChatAddSystemLine(const std::string& line) { chatState().addSystem(line); }

}  // namespace vorthune
