// The chat window at the lower left: a strip of tabs (the two channel views,
// then one tab per private chat), the lines of the selected view in a list
// that scrolls and follows new lines, Report and Block on another player's
// line, and the input row. The log, tabs and typed text live in chatState();
// the panel keeps only its scroll positions and the counts it last saw.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "audio/game_sfx.h"
#include "components/ui/game_text_style.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/game_ui_theme.h"
#include "components/ui/chat/chat_panel.h"
#include "components/ui/chat/chat_safety.h"
#include "components/ui/chat/chat_state.h"
#include "components/ui/hud_widgets.h"
#include "l10n/l10n.h"
#include "platform/runtime/executor.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/scroll.h"
#include "platform/ui/selection.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_root.h"
#include "sim/social/chat_text.h"

namespace vorthune {

using namespace engine::ui;

namespace {

constexpr Color kChatLine{0xFF6B5340};
constexpr Color kChatGold{0xFFD4A84B};
constexpr Color kWhisperTab{0xFFD4A0FF};

Color chatLineColor(const ChatMessage& m) {
  switch (m.channel) {
    case ChatChannelType::say: return Color(0xFFE8C872);
    case ChatChannelType::yell: return Color(0xFFE87878);
    case ChatChannelType::whisper: return m.outgoing ? Color(0xFFA8C8FF) : Color(0xFFD4A0FF);
    case ChatChannelType::guild: return Color(0xFF8EDB7A);
    case ChatChannelType::system: return Color(0xFF9A9080);
  }
  return Color(0xFFE8C872);
}

// What "Copy message" puts on the clipboard: a system line as the player
// reads it, any other line its words without the sender.
std::string chatCopiedText(const ChatMessage& line) {
  return line.channel == ChatChannelType::system ? L10n::render(line.text) : line.text;
}

// A sheet of the chat, risen from the bottom: at most half of the game's
// smallest window high; a long one scrolls inside.
V chatSheet(const std::string& key, std::vector<V> rows, bool scrolls) {
  BoxDecoration d;
  d.color = Color(0xF2161210);
  d.border = BorderSide{kChatLine, 1};
  constexpr double most = 300;
  V body = column(std::move(rows), {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
  if (scrolls) body = scrollView(std::move(body));
  return keyed(key, constrainedBox(Constraints{0, 420, 0, most},
                                   decoratedBox(d, padding(EdgeInsets::all(12), std::move(body)))));
}

// One entry of a sheet: the whole row answers the tap with `answer`.
V chatSheetEntry(const std::string& key, const std::string& label, BuildContext& c, std::string answer) {
  return keyed(key, tapTarget(padding(EdgeInsets::symmetric(6, 8), text(label, gameTextStyle(13, 700, kChatGold))),
                              GameSfx::withClick([&c, answer = std::move(answer)] { popRoute(c, answer); })));
}

// What a long press on a line offers (touch): the line itself, its words
// selectable, "Copy message", and Report and Block for another player's
// line. The sheet answers "copy", "report", "block" or nothing.
V chatLineSheet(BuildContext& c, const ChatMessage& line, const std::optional<std::string>& name) {
  TextOptions o;
  o.style = gameTextStyle(12, 500, chatLineColor(line));
  o.style.height = 1.25;
  auto words = make<SelectionArea>(selectableText(line.formattedLine(), o, line.seq));
  words->onCopy = [](const std::string& copied) { GameClipboard::copy(copied); };
  words->copyLabel = L10n::render("Copy");
  words->selectAllLabel = L10n::render("Select all");
  std::vector<V> rows{keyed("chat-line-sheet-text", std::move(words)), sizedBox(0, 8),
                      chatSheetEntry("chat-copy", L10n::render("Copy message"), c, "copy")};
  if (name) {
    rows.push_back(chatSheetEntry("chat-report", L10n::trf("Report {name}", {{"name", *name}}), c, "report"));
    rows.push_back(chatSheetEntry("chat-block", L10n::trf("Block {name}", {{"name", *name}}), c, "block"));
  }
  return chatSheet("chat-line-sheet", std::move(rows), false);
}

// One tab of the strip; a private one has a close control and, unread, a dot.
V chatTab(const std::string& key, const std::string& label, bool selected, bool isPrivate, bool unread,
          std::function<void()> onTap, std::function<void()> onClose) {
  const Color ink = isPrivate ? kWhisperTab : kChatGold;
  TextOptions o;
  o.style = gameTextStyle(11, selected ? 800 : 600, selected ? ink : ink.withAlpha(0xB0));
  o.maxLines = 1;
  o.overflow = TextOverflow::ellipsis;
  o.softWrap = false;
  std::vector<V> parts{constrainedBox(Constraints{0, 110, 0, kInfinity}, text(label, o))};
  if (unread) {
    BoxDecoration dot;
    dot.color = kWhisperTab;
    dot.borderRadius = 3;
    parts.insert(parts.begin(), sizedBox(6, 6, decoratedBox(dot)));
    parts.insert(parts.begin() + 1, sizedBox(4, 0));
  }
  if (onClose) {
    parts.push_back(sizedBox(4, 0));
    parts.push_back(keyed(key + "-close", tapTarget(text("x", gameTextStyle(10, 700, ink)), GameSfx::withClick(onClose))));
  }
  BoxDecoration d;
  d.color = selected ? Color(0x40D4A84B) : Color(0x00000000);
  d.border = BorderSide{selected ? ink : kChatLine, 1};
  d.borderRadius = 4;
  return keyed(key, tapTarget(decoratedBox(d, padding(EdgeInsets::symmetric(6, 2),
                                                      row(std::move(parts), {MainAxisAlignment::start,
                                                                             CrossAxisAlignment::center,
                                                                             MainAxisSize::min}))),
                              std::move(onTap)));
}

class ChatPanelView : public StatefulView {
 public:
  std::unique_ptr<ViewStateBase> createState() const override;
};

class ChatPanelState : public ViewState<ChatPanelView> {
 public:
  void initState() override {
    _chat = Subscription(&chatState(), [this] {
      if (mounted()) setState();
    });
  }
  void dispose() override {
    _chat.cancel();
  }

  V build(BuildContext& c) override {
    ChatState& chat = chatState();
    if (!chat.shown()) return emptyBox();
    const auto& settings = gameUiSettings();
    const bool touch = settings.scheme == ControlScheme::mobile;
    const double hudScale = double(settings.hudScalePercent) / 100;
    std::vector<V> parts;
    if (chat.expanded()) {
      parts.push_back(tabStrip(chat));
      parts.push_back(sizedBox(0, 4));
      parts.push_back(messageList(chat, touch, (touch ? 96 : 118) * hudScale));
      parts.push_back(sizedBox(0, 4));
    }
    parts.push_back(inputRow(chat));
    return keyed("chat-panel", hudFramedBox(Color(0xCC120E0B), kChatLine, 6, EdgeInsets::all(6),
                                            column(std::move(parts), {MainAxisAlignment::start,
                                                                      CrossAxisAlignment::stretch, MainAxisSize::min}),
                                            chatPanelWidth(touch, ScreenMetrics::of(c).size)));
  }

 private:
  V tabStrip(ChatState& chat) {
    const std::optional<std::string> active = chat.activePrivateDisplayName();
    std::vector<V> tabs;
    auto channel = [&](const char* key, const std::string& label, ChatViewTab tab) {
      const bool selected = !active && chat.viewTab() == tab;
      tabs.push_back(chatTab(key, label, selected, false, false, [tab] {
        ChatState& c = chatState();
        if (c.activePrivateDisplayName() || c.viewTab() != tab) GameSfx::ui("ui/tab_switch");
        c.setViewTab(tab);
      }, nullptr));
      tabs.push_back(sizedBox(4, 0));
    };
    channel("chat-tab-default", L10n::tr("Default"), ChatViewTab::defaultView);
    channel("chat-tab-server-log", L10n::tr("Server Log"), ChatViewTab::serverLog);
    const std::string activeKey = active ? chat_text::lowerAscii(*active) : std::string();
    for (const PrivateChatTab& t : chat.privateTabs()) {
      const bool selected = active && chat_text::lowerAscii(t.name) == activeKey;
      const std::string name = t.name;
      tabs.push_back(chatTab("chat-tab-pm-" + chat_text::lowerAscii(name), name, selected, true, t.unread,
                             [name, selected] {
                               if (!selected) GameSfx::ui("ui/tab_switch");
                               chatState().selectPrivateChat(name);
                             },
                             [name] { chatState().closePrivateChat(name); }));
      tabs.push_back(sizedBox(4, 0));
    }
    // A new private tab comes into view at the end of the strip.
    const size_t tabCount = chat.privateTabs().size();
    if (tabCount > _tabsSeen) scrollToEnd(_tabScroll);
    _tabsSeen = tabCount;
    ScrollOptions sideways;
    sideways.axis = Axis::horizontal;
    V strip = scrollView(row(std::move(tabs), {MainAxisAlignment::start, CrossAxisAlignment::center,
                                               MainAxisSize::min}),
                         &_tabScroll, sideways);
    V collapse = keyed("chat-collapse", iconButton("expand-more", GameSfx::withClick([] {
                                                     chatState().toggleExpanded();
                                                   }),
                                                   ButtonOptions{.iconSize = 16, .minHeight = 22,
                                                                 .tooltip = L10n::tr("Collapse chat"),
                                                                 .semanticLabel = "Collapse chat"}));
    return sizedBox(NAN, 24, row({expanded(std::move(strip)), collapse},
                                 {MainAxisAlignment::start, CrossAxisAlignment::center}));
  }

  V messageList(ChatState& chat, bool touch, double height) {
    auto shown = std::make_shared<const std::vector<ChatMessage>>(chat.messagesForActiveTab());
    const bool stamps = !chat.activePrivateDisplayName() && chat.viewTab() == ChatViewTab::serverLog;
    const double fontSize = touch ? 11 : 12;
    auto alive = mountedFlag();
    // One row a line, built only while in view: a full log of 300 lines
    // shapes the few rows the list shows. A line too long for its row ends
    // in an ellipsis and shows whole in its tooltip.
    auto row = [this, alive, shown, stamps, fontSize, touch](BuildContext&, int i) -> V {
      const ChatMessage& m = (*shown)[size_t(i)];
      TextOptions o;
      o.style = gameTextStyle(fontSize, 500, chatLineColor(m));
      o.style.height = 1.25;
      o.maxLines = 1;
      o.overflow = TextOverflow::ellipsis;
      o.softWrap = false;
      const std::string formatted = m.formattedLine(stamps);
      // Plain text, never markup. With the mouse its words can be selected
      // (the line's place in the log orders it among the others).
      V line = touch ? text(formatted, o) : selectableText(formatted, o, m.seq);
      if (formatted.size() > 48) line = tooltip(formatted, std::move(line));
      if (touch) {
        // A long press opens the line's sheet: its copy and, for another
        // player's line, Report and Block.
        GestureCallbacks open;
        open.onLongPress = [this, alive, m] {
          if (*alive) (void)showLineSheet(m);
        };
        line = gestureDetector(std::move(line), std::move(open), HitBehavior::opaque);
      } else {
        // The secondary button's press names the line its menu speaks of.
        PointerCallbacks press;
        press.onDown = [this, alive, m](const engine::PointerEvent& e, Offset) {
          if (!*alive || !(e.buttons & 2)) return;
          // The row hears the press before the list's menu opens.
          _contextLine = m;
          _contextLineFresh = true;
        };
        line = pointerListener(std::move(line), std::move(press), HitBehavior::translucent);
      }
      return keyed("chat-line-" + std::to_string(i), align(Alignment::centerLeft(), std::move(line)));
    };
    // Only a count that grew follows the end: at the log's cap the oldest
    // line goes as the new one comes, and a reader scrolled up stays put.
    if (shown->size() > _linesSeen) scrollToEnd(_listScroll);
    _linesSeen = shown->size();
    auto list = make<LazyList>(int(shown->size()), std::ceil(fontSize * 1.25) + 2, row, &_listScroll);
    // With the mouse a drag selects words; the wheel and the bar scroll.
    list->dragScrolls = touch;
    auto bar = make<Scrollbar>(&_listScroll, std::move(list));
    bar->thickness = touch ? 10 : 6;
    if (touch) return keyed("chat-list", sizedBox(NAN, height, std::move(bar)));
    auto area = make<SelectionArea>(std::move(bar));
    area->focusNode = &chat.logFocus;
    area->onCopy = [](const std::string& copied) { GameClipboard::copy(copied); };
    area->copyLabel = L10n::render("Copy");
    area->selectAllLabel = L10n::render("Select all");
    area->extraMenuItems = [this]() {
      std::vector<MenuItem> items;
      // A press between lines names none.
      if (!_contextLineFresh) _contextLine.reset();
      _contextLineFresh = false;
      if (!_contextLine) return items;
      // The line's words as they came, without a selection to make.
      items.push_back({"copy-line", L10n::render("Copy message"), "chat-copy", true});
      if (const std::optional<std::string> name = chatReportableName(*_contextLine)) {
        items.push_back({"report", L10n::trf("Report {name}", {{"name", *name}}), "chat-report", true});
        items.push_back({"block", L10n::trf("Block {name}", {{"name", *name}}), "chat-block", true});
      }
      return items;
    };
    area->onMenuItem = [this](const std::string& picked) {
      const std::optional<ChatMessage> line = std::exchange(_contextLine, std::nullopt);
      if (line && picked == "copy-line") return GameClipboard::copy(chatCopiedText(*line));
      const std::optional<std::string> name = line ? chatReportableName(*line) : std::nullopt;
      if (!name) return;
      (void)applyChatSafetyAction(*line, *name, picked == "block" ? ChatSafetyAction::block : ChatSafetyAction::report);
    };
    return keyed("chat-list", sizedBox(NAN, height, std::move(area)));
  }

  V inputRow(ChatState& chat) {
    TextFieldOptions o;
    const bool connected = chat.ports.world && chat.ports.world->connected();
    if (auto pm = chat.activePrivateDisplayName())
      o.hint = L10n::trf("Message {pm}…", {{"pm", *pm}});
    else
      o.hint = connected ? L10n::tr("Say…  /y yell  /w Name  /invite Name") : L10n::tr("Say… (solo)");
    o.hint = GameUiTheme::sanitizeDisplayText(o.hint);
    // A signed-in account accepts the chat rules before its first line.
    o.onSubmitted = [](const std::string&) { (void)submitChatWithTerms(); };
    V field = expanded(textField(&chat.input, o, &chat.inputFocus));
    V send = keyed(
        "chat-send",
        iconButton(
            "send", GameSfx::withClick([] { (void)submitChatWithTerms(); }),
            ButtonOptions{.iconSize = 16, .minHeight = 28, .tooltip = L10n::tr("Send"), .semanticLabel = "Send"}));
    std::vector<V> parts;
    if (!chat.expanded())
      parts.push_back(keyed("chat-expand", iconButton("expand-less", GameSfx::withClick([] {
                                                        chatState().toggleExpanded();
                                                      }),
                                                      ButtonOptions{.iconSize = 16, .minHeight = 28,
                                                                    .tooltip = L10n::tr("Expand chat"),
                                                                    .semanticLabel = "Expand chat"})));
    parts.push_back(std::move(field));
    if (!chat.history.newestFirst().empty())
      parts.push_back(keyed("chat-history", iconButton("history", GameSfx::withClick([this] { (void)showHistory(); }),
                                                       ButtonOptions{.iconSize = 16, .minHeight = 28,
                                                                     .tooltip = L10n::tr("Recent messages"),
                                                                     .semanticLabel = "Recent messages"})));
    parts.push_back(send);
    return row(std::move(parts), {MainAxisAlignment::start, CrossAxisAlignment::center});
  }

  // The lines sent, newest first: the one tapped goes back into the input
  // (and becomes the newest of the history again).
  engine::Future<void> showHistory() {
    const std::vector<std::string> lines = chatState().history.newestFirst();
    if (lines.empty()) co_return;
    auto alive = mountedFlag();
    std::function<V(BuildContext&)> sheet = [lines](BuildContext& c) -> V {
      std::vector<V> rows{text(L10n::render("Recent messages"), gameTextStyle(14, 800, kChatGold)), sizedBox(0, 8)};
      for (size_t i = 0; i < lines.size(); ++i) {
        TextOptions o;
        o.style = gameTextStyle(12, 500, Color(0xFFE8C872));
        o.maxLines = 2;
        o.overflow = TextOverflow::ellipsis;
        rows.push_back(keyed("chat-history-" + std::to_string(i),
                             tapTarget(padding(EdgeInsets::symmetric(4, 4), text(lines[i], o)),
                                       GameSfx::withClick([&c, line = lines[i]] { popRoute(c, line); }))));
      }
      return chatSheet("chat-history-sheet", std::move(rows), true);
    };
    // Named first: g++ 12 mishandles temporaries inside a co_await expression.
    auto shown = showBottomSheet(context(), std::move(sheet));
    const std::any picked = co_await shown;
    const auto* line = std::any_cast<std::string>(&picked);
    if (!line || !*alive) co_return;
    ChatState& chat = chatState();
    chat.history.add(*line);
    chat.input.setText(*line);
    chat.focusInput();
  }

  // The sheet of a line held down; nothing follows when the panel went
  // meanwhile (a report or block, once begun, writes its outcome anyway).
  engine::Future<void> showLineSheet(ChatMessage line) {
    auto alive = mountedFlag();
    const std::optional<std::string> name = chatReportableName(line);
    auto shown = showBottomSheet(context(), [line, name](BuildContext& c) { return chatLineSheet(c, line, name); });
    const std::any picked = co_await shown;
    const auto* answer = std::any_cast<std::string>(&picked);
    if (!answer || !*alive) co_return;
    if (*answer == "copy") {
      GameClipboard::copy(chatCopiedText(line));
    } else if (name && (*answer == "report" || *answer == "block")) {
      (void)applyChatSafetyAction(line, *name,
                                  *answer == "block" ? ChatSafetyAction::block : ChatSafetyAction::report);
    }
  }

  // After the frame (when the list knows its new extent), glide to the end.
  void scrollToEnd(ScrollController& controller) {
    engine::Executor::current().addPostFrameCallback([alive = mountedFlag(), c = &controller](engine::Duration) {
      if (!*alive || !c->hasExtents() || c->offset() >= c->maxExtent()) return;
      (void)c->animateTo(c->maxExtent(), engine::milliseconds(120), curves::easeOutCubic);
    });
  }

  ScrollController _listScroll, _tabScroll;
  size_t _linesSeen = 0, _tabsSeen = 0;
  // The line under the last press of the secondary button (mouse only).
  std::optional<ChatMessage> _contextLine;
  bool _contextLineFresh = false;
  Subscription _chat;
};

std::unique_ptr<ViewStateBase> ChatPanelView::createState() const { return std::make_unique<ChatPanelState>(); }

}  // namespace

V chatPanel(BuildContext&) { return make<ChatPanelView>(); }

double chatPanelWidth(bool touch, engine::ui::Size screen) {
  if (!touch) return 400;
  const bool portrait = screen.height > screen.width;
  return std::clamp(screen.width * (portrait ? 0.58 : 0.38), 220.0, 360.0);
}

}  // namespace vorthune
