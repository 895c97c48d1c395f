#include "components/ui/ingame/coop_social_card.h"

#include <cctype>
#include <memory>

#include "audio/game_sfx.h"
#include "components/ui/game_text_style.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/ingame/hud_widgets.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/ingame/night_reign_client.h"
#include "components/ui/ingame/leave_game_scope.h"
#include "components/ui/shell_services.h"
#include "components/ui/social/social_tabs.h"
#include "core/error_text.h"
#include "l10n/l10n.h"
#include "net/client/coop_session.h"
#include "net/client/net_session.h"
#include "net/client/sim_session.h"
#include "platform/store/preferences.h"
#include "platform/ui/editable_text.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"

namespace vorthune {

using namespace engine::ui;

namespace {

constexpr Color kGold{0xFFD4A84B};
constexpr Color kText{0xFFEDE3D0};
constexpr Color kError{0xFFE08A7A};

TextStyle cardStyle(double size, int weight = 500, Color c = kText) { return gameTextStyle(size, weight, c); }

// A room code takes letters and digits only; any other edit is refused.
TextEditingValue friendCodeCharacters(const TextEditingValue& old, const TextEditingValue& next) {
  for (unsigned char ch : next.text)
    if (!std::isalnum(ch)) return old;
  return next;
}

engine::Future<std::string> deviceFriendCode() {
  engine::Preferences* prefs = co_await engine::Preferences::getInstance();
  if (!prefs) co_return std::string();
  DeviceFriendCodeStore store(*prefs);
  co_return co_await store.myCode();
}

engine::Future<std::optional<std::string>> openProcessRoom(CoopRole role, std::string room, std::string name) {
  // Presence and a room would be two relay connections for one player.
  co_await presenceService().stop();
  co_await netSession().relayUrlReady;
  co_return co_await coopSession().openRoom(std::move(name), netSession().relayHost, role, std::move(room));
}

CoopSocialPorts defaultPorts() {
  CoopSocialPorts p;
  p.ownFriendCode = deviceFriendCode;
  p.openRoom = openProcessRoom;
  p.addFriend = [](std::string code, std::string ownCode, std::string name) {
    // The relay host is read when the request is made.
    FriendNet net(relayServices(), [] { return netSession().relayHost; });
    return net.addFriend(std::move(code), std::move(ownCode), std::move(name));
  };
  p.startPresence = [](std::string code, std::string name) -> engine::Future<void> {
    if (presenceService().isConnected()) co_return;
    co_await netSession().relayUrlReady;
    co_await presenceService().start(std::move(code), std::move(name), netSession().relayHost);
  };
  p.presenceError = [] { return presenceService().lastError; };
  p.presenceChanges = &presenceService();
  p.launch = [](BuildContext& c, CoopLaunchRequest request) { (void)LeaveGameScope::leave(c, std::any(request)); };
  return p;
}

class CoopSocialCard : public StatefulView {
 public:
  explicit CoopSocialCard(std::function<void()> close) : close(std::move(close)) {}
  std::function<void()> close;
  std::unique_ptr<ViewStateBase> createState() const override;
};

class CoopSocialCardState : public ViewState<CoopSocialCard> {
 public:
  void initState() override {
    if (Listenable* changes = coopSocialPorts().presenceChanges) {
      _presence = changes;
      _presenceListener = changes->addListener([this] { setState(); });
    }
    _loadOwnCode();
  }
  void dispose() override {
    if (_presence) _presence->removeListener(_presenceListener);
  }
  V build(BuildContext& c) override;

 private:
  engine::Future<void> _loadOwnCode();
  engine::Future<void> _open(CoopRole role, std::string room);
  engine::Future<void> _addFriend();
  V _line(const std::string& key, const std::string& text, Color color) const {
    return keyed(key, gameUiText(text, false, cardStyle(12, 500, color)));
  }

  std::optional<std::string> _ownCode;
  std::optional<std::string> _coopError, _friendResult;
  SocialTab _tab = SocialTab::friends;
  bool _busy = false;
  TextEditingController _room, _friend;
  Listenable* _presence = nullptr;
  ListenerId _presenceListener = 0;

  // The game screen's character; none outside a screen.
  std::string _playerName() const {
    auto* scope = context().findInherited<ValueScope<CoopPlayerName>>();
    return scope ? scope->value.value : std::string();
  }
};

std::unique_ptr<ViewStateBase> CoopSocialCard::createState() const { return std::make_unique<CoopSocialCardState>(); }

engine::Future<void> CoopSocialCardState::_loadOwnCode() {
  auto mounted = mountedFlag();
  std::string code;
  try {
    if (coopSocialPorts().ownFriendCode) code = co_await coopSocialPorts().ownFriendCode();
  } catch (...) {
    code.clear();
  }
  if (!*mounted) co_return;
  setState([&] { _ownCode = code; });
  // The card wants presence while it is shown, so friends can find this code.
  if (!code.empty() && coopSocialPorts().startPresence) {
    try {
      co_await coopSocialPorts().startPresence(code, _playerName());
    } catch (...) {
      // Presence keeps its own error, which the card shows.
    }
  }
}

engine::Future<void> CoopSocialCardState::_open(CoopRole role, std::string room) {
  if (_busy) co_return;
  if (room.size() != 4) {
    setState([&] { _coopError = L10n::render("Room code must be 4 letters"); });
    co_return;
  }
  auto mounted = mountedFlag();
  BuildContext* ctx = &context();
  const std::string name = _playerName();
  setState([&] {
    _busy = true;
    _coopError.reset();
  });
  std::optional<std::string> error;
  try {
    error = co_await coopSocialPorts().openRoom(role, room, name);
  } catch (...) {
    error = errorText(std::current_exception());
  }
  if (!*mounted) co_return;
  setState([&] {
    _busy = false;
    _coopError = error;
  });
  if (!error && coopSocialPorts().launch) coopSocialPorts().launch(*ctx, CoopLaunchRequest{role});
}

engine::Future<void> CoopSocialCardState::_addFriend() {
  if (_busy) co_return;
  const std::string code = normalizeFriendCode(_friend.text());
  if (code.empty()) {
    setState([&] { _friendResult = L10n::render("Enter a friend code"); });
    co_return;
  }
  auto mounted = mountedFlag();
  const std::string name = _playerName();
  setState([&] {
    _busy = true;
    _friendResult.reset();
  });
  std::string shown;
  bool added = false;
  try {
    FriendAddResult r = co_await coopSocialPorts().addFriend(code, _ownCode.value_or(""), name);
    added = r.ok;
    shown = r.ok ? L10n::render("Friend added") + ": " + r.name.value_or(r.friendCode.value_or(code))
                 : r.message.value_or(L10n::render("Could not add friend"));
  } catch (...) {
    shown = errorText(std::current_exception());
  }
  if (!*mounted) co_return;
  setState([&] {
    _busy = false;
    _friendResult = shown;
    if (added) _friend.clear();
  });
}

V CoopSocialCardState::build(BuildContext&) {
  const std::function<void()> close = view().close;
  const bool idle = !_busy;
  auto button = [&](const std::string& key, const char* label, std::function<void()> action) {
    return keyed(key, filledButton(L10n::render(label), idle ? GameSfx::withClick(std::move(action)) : nullptr));
  };
  // Online: a server character plays and no co-op room or hosted world is up.
  const bool online = serverPlaySession().has_value() && !coopSession().roomLink && !coopSession().hostedWorld;
  std::vector<V> head;
  head.push_back(gameUiText("Social", true, cardStyle(20, 700, kGold)));
  head.push_back(keyed("social-subtitle", gameUiText(socialSubtitle(_tab, online, false), true, cardStyle(12, 500, kText))));
  head.push_back(sizedBox(0, 8));
  head.push_back(tabs({{"friends", L10n::render("Friends"), ""},
                       {"guild", L10n::render("Guild"), ""},
                       {"leaderboard", L10n::render("Leaderboard"), ""},
                       {"events", L10n::render("Events"), ""}},
                      std::string(socialTabName(_tab)),
                      [this](const std::string& id) {
                        setState([&] {
                          _tab = id == "guild" ? SocialTab::guild
                                 : id == "leaderboard" ? SocialTab::leaderboard
                                 : id == "events"      ? SocialTab::events
                                                       : SocialTab::friends;
                        });
                      },
                      "social-tab-"));
  head.push_back(sizedBox(0, 10));
  std::vector<V> rows;
  if (_tab == SocialTab::guild) {
    rows.push_back(keyed("social-guild", guildTab(online && simSession().isConnected())));
  } else if (_tab == SocialTab::events) {
    // "Open" leaves the social card for the event's own panel.
    rows.push_back(keyed("social-events", globalEventsView([close] {
                           if (close) close();
                           nightReignState().openPopup();
                         },
                                                           false)));
  } else if (_tab == SocialTab::leaderboard) {
    rows.push_back(keyed("social-leaderboard",
                         leaderboardTab(online ? LeaderboardSource::global : LeaderboardSource::device)));
  } else {
    // A friend's join icon fills the join code and joins; none while busy
    // or already in a room.
    const bool inRoom = coopSession().roomLink || coopSession().hostedWorld;
    rows.push_back(friendsSection(online ? std::function<void(std::string)>()
                                         : std::function<void(std::string)>([this](std::string code) {
                                             _room.setText(code);
                                             (void)_open(CoopRole::guest, normalizeFriendCode(code));
                                           }),
                                  idle && !inRoom, inRoom));
    rows.push_back(sizedBox(0, 12));
    rows.push_back(gameUiText("Co-op", true, cardStyle(14, 700, kGold)));
    rows.push_back(sizedBox(0, 6));
    const std::string code = _ownCode.value_or("");
    rows.push_back(_line("social-own-code", L10n::render("Your friend code") + ": " + (code.empty() ? "\u2026" : code),
                         kText));
    rows.push_back(sizedBox(0, 6));
    // The room is named after the own code, so hosting waits until it is known.
    rows.push_back(keyed("social-coop-host",
                         filledButton(L10n::render(idle ? "Host world" : "Connecting\u2026"),
                                      idle && !code.empty() ? GameSfx::withClick([this, code] {
                           (void)_open(CoopRole::host, code);
                         })
                                                                                 : nullptr)));
    rows.push_back(sizedBox(0, 8));
    TextFieldOptions roomField;
    roomField.label = L10n::render("Join friend code");
    roomField.maxLength = 4;
    roomField.formatters.push_back(friendCodeCharacters);
    rows.push_back(row({expanded(keyed("social-room-code", textField(&_room, roomField))), sizedBox(8, 0),
                        button("social-coop-join", "Join",
                               [this] { (void)_open(CoopRole::guest, normalizeFriendCode(_room.text())); })},
                       {MainAxisAlignment::start, CrossAxisAlignment::end}));
    if (_coopError) rows.push_back(_line("social-coop-error", *_coopError, kError));
    rows.push_back(sizedBox(0, 12));
    TextFieldOptions friendField;
    friendField.label = L10n::render("Friend code");
    rows.push_back(row({expanded(keyed("social-friend-code", textField(&_friend, friendField))), sizedBox(8, 0),
                        button("social-add-friend", idle ? "Add friend" : "Contacting\u2026", [this] { (void)_addFriend(); })},
                       {MainAxisAlignment::start, CrossAxisAlignment::end}));
    if (_friendResult) rows.push_back(_line("social-friend-result", *_friendResult, kText));
    const auto& presenceError = coopSocialPorts().presenceError;
    if (std::optional<std::string> e = presenceError ? presenceError() : std::nullopt) {
      rows.push_back(sizedBox(0, 8));
      rows.push_back(_line("social-presence-error", *e, kError));
    }
  }
  head.push_back(sizedBox(0, 400, scrollView(column(std::move(rows), {MainAxisAlignment::start,
                                                                      CrossAxisAlignment::stretch, MainAxisSize::min}))));
  head.push_back(sizedBox(0, 12));
  head.push_back(keyed("panel-close", filledButton(L10n::render("Close"), close)));
  V card = hudFramedBox(Color(0xF2161210), kGold, 10, EdgeInsets::all(20),
                        column(std::move(head), {MainAxisAlignment::start, CrossAxisAlignment::stretch,
                                                 MainAxisSize::min}),
                        560);
  // The shade takes the taps meant for the game below; the card keeps its own.
  return keyed("panel-social", stack({positionedFill(absorbPointer(coloredBox(Color(0x66000000)))), center(card)}));
}

}  // namespace

CoopSocialPorts& coopSocialPorts() {
  static CoopSocialPorts ports = defaultPorts();
  return ports;
}

void resetCoopSocialPorts() { coopSocialPorts() = defaultPorts(); }

V coopSocialCard(std::function<void()> close) { return make<CoopSocialCard>(std::move(close)); }

}  // namespace vorthune
