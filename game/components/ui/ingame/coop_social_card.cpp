#include "components/ui/ingame/coop_social_card.h"

#include <cctype>
#include <memory>

#include "audio/game_sfx.h"
#include "components/ui/account_buttons.h"
#include "components/ui/game_text_style.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/hud_widgets.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/night_reign/night_reign_client.h"
#include "components/ui/overlay_frame.h"
#include "components/ui/leave_game_scope.h"
#include "components/ui/shell_services.h"
#include "components/ui/social/friend_social_service.h"
#include "components/game/spells/friend_heal_pin.h"
#include "components/ui/party/party_hud.h"
#include "components/ui/party/party_states.h"
#include "components/ui/social/social_tabs.h"
#include "core/ascii_text.h"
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
#include "platform/ui/ui_root.h"

namespace vorthune {

using namespace engine::ui;

namespace {

constexpr Color kGold{0xFFD4A84B};
constexpr Color kText{0xFFEDE3D0};
constexpr Color kError{0xFFE08A7A};
constexpr Color kMuted{0xFF9A9080};
// The card's size: 560 by 640 with the keyboard; on touch 420 wide and 88 %
// of the screen high. The tabs get what the frame leaves under the bar.
constexpr double kFrameHeight = 640;
constexpr double kFrameChrome = 240;

TextStyle cardStyle(double size, int weight = 500, Color c = kText) { return gameTextStyle(size, weight, c); }

// A room code takes letters and digits only; any other edit is refused.
TextEditingValue friendCodeCharacters(const TextEditingValue& old, const TextEditingValue& next) {
  for (unsigned char ch : next.text)
    if (!std::isalnum(ch)) return old;
  return next;
}

// A nickname takes letters, digits, space, underscore, hyphen and apostrophe.
TextEditingValue nicknameCharacters(const TextEditingValue& old, const TextEditingValue& next) {
  for (unsigned char ch : next.text)
    if (!std::isalnum(ch) && ch != ' ' && ch != '_' && ch != '-' && ch != '\'') return old;
  return next;
}

// The card over this process: the device's code, the process-wide co-op
// session and presence, and the account's sign-in dialog.
class ProcessCoopSocial final : public CoopSocialWorld {
 public:
  engine::Future<std::string> ownFriendCode() override {
    engine::Preferences* prefs = co_await engine::Preferences::getInstance();
    if (!prefs) co_return std::string();
    DeviceFriendCodeStore store(*prefs);
    co_return co_await store.myCode();
  }
  engine::Future<std::optional<std::string>> openRoom(CoopRole role, std::string room, std::string name) override {
    // Presence and a room would be two relay connections for one player.
    co_await presenceService().stop();
    co_await netSession().relayUrlReady;
    co_return co_await coopSession().openRoom(std::move(name), netSession().relayHost, role, std::move(room));
  }
  engine::Future<void> startPresence(std::string code, std::string name) override {
    if (presenceService().isConnected()) co_return;
    co_await netSession().relayUrlReady;
    co_await presenceService().start(std::move(code), std::move(name), netSession().relayHost);
  }
  std::optional<std::string> presenceError() const override { return presenceService().lastError; }
  Listenable& presenceChanges() override { return presenceService(); }
  engine::Future<bool> ensureSignedIn(BuildContext& c) override { return ensureAccountSignedIn(c); }
};

CoopSocialWorld& processCoopSocial() {
  static ProcessCoopSocial world;
  return world;
}

CoopSocialWorld& coopWorld() {
  CoopSocialWorld* w = coopSocialPorts().world;
  return w ? *w : processCoopSocial();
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
    _presence = &coopWorld().presenceChanges();
    _presenceListener = _presence->addListener([this] { setState(); });
    // The party card and the session card follow their states.
    _party = Subscription(&partyState(), [this] { setState(); });
    _pin = Subscription(&friendHealPin(), [this] { setState(); });
    _coop = Subscription(&coopSession(), [this] { setState(); });
    _loadOwnCode();
  }
  void dispose() override {
    if (_presence) _presence->removeListener(_presenceListener);
    _party.cancel();
    _pin.cancel();
    _coop.cancel();
  }
  V build(BuildContext& c) override;

 private:
  engine::Future<void> _loadOwnCode();
  engine::Future<void> _open(CoopRole role, std::string room);
  engine::Future<void> _addFriend();
  V _line(const std::string& key, const std::string& text, Color color) const {
    return keyed(key, gameUiText(text, false, cardStyle(12, 500, color)));
  }

  V _sessionCard(bool idle);
  // Where a friend row's or request's answer lands: the status line, while
  // the card is open.
  FriendStatusSink _told() {
    return [this, alive = mountedFlag()](const FriendStatusEdit& edit) {
      if (*alive) setState([&] { edit(_notice, _error); });
    };
  }
  V _partyCard();
  void _inviteParty();

  std::optional<std::string> _ownCode;
  // The status line (successes, hints, co-op start errors) and the add
  // form's error.
  std::optional<std::string> _notice, _error;
  SocialTab _tab = SocialTab::friends;
  bool _busy = false;
  TextEditingController _room, _friend, _nickname, _partyName;
  Listenable* _presence = nullptr;
  ListenerId _presenceListener = 0;
  Subscription _party, _pin, _coop;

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
    code = co_await coopWorld().ownFriendCode();
  } catch (...) {
    code.clear();
  }
  if (!*mounted) co_return;
  setState([&] { _ownCode = code; });
  // The card wants presence while it is shown, so friends can find this code.
  if (!code.empty()) {
    try {
      co_await coopWorld().startPresence(code, _playerName());
    } catch (...) {
      // Presence keeps its own error, which the card shows.
    }
  }
}

engine::Future<void> CoopSocialCardState::_open(CoopRole role, std::string room) {
  if (_busy) co_return;
  if (room.size() != 4) {
    setState([&] { _notice = L10n::render("Room code must be 4 letters"); });
    co_return;
  }
  auto mounted = mountedFlag();
  BuildContext* ctx = &context();
  const std::string name = _playerName();
  setState([&] {
    _busy = true;
    _notice.reset();
  });
  // A co-op room is the account's: sign in first (a refused or cancelled
  // sign-in ends the start without a notice).
  bool signedIn = true;
  try {
    auto asked = coopWorld().ensureSignedIn(*ctx);
    signedIn = co_await asked;
  } catch (...) {
    signedIn = false;
  }
  if (!*mounted) co_return;
  if (!signedIn) {
    setState([&] { _busy = false; });
    co_return;
  }
  std::optional<std::string> error;
  try {
    error = co_await coopWorld().openRoom(role, room, name);
  } catch (...) {
    error = errorText(std::current_exception());
  }
  if (!*mounted) co_return;
  setState([&] {
    _busy = false;
    _notice = error;
  });
  // The game view closes with the request.
  if (!error) (void)LeaveGameScope::leave(*ctx, std::any(CoopLaunchRequest{role}));
}

engine::Future<void> CoopSocialCardState::_addFriend() {
  if (_busy) co_return;
  auto mounted = mountedFlag();
  const std::string nickname(ascii_text::trimBlanks(_nickname.text()));
  const std::string sender = nickname.empty() ? _playerName() : nickname;
  setState([&] {
    _busy = true;
    _error.reset();
    _notice.reset();
  });
  FriendSocialService& service = friendSocialService();
  std::optional<std::string> error;
  try {
    service.repository().ensureLoaded();
    // The service keeps the friend in the device's list once the relay answers.
    auto sent = service.sendByFriendCode(_friend.text(), _ownCode.value_or(""), sender, nickname);
    error = co_await sent;
  } catch (...) {
    error = errorText(std::current_exception());
  }
  if (!*mounted) co_return;
  setState([&] {
    _busy = false;
    if (error) {
      _error = error;
      return;
    }
    _notice = service.notice.value_or(L10n::render("Friend request sent"));
    _friend.clear();
    _nickname.clear();
  });
}

// The room's state, its world rates and its one way out, or the host and
// join controls while no room is up.
V CoopSocialCardState::_sessionCard(bool idle) {
  const CoopSession& coop = coopSession();
  std::vector<V> rows;
  const bool inRoom = coop.roomLink || coop.hostedWorld;
  if (inRoom) {
    const std::string code = coop.roomInfo ? coop.roomInfo->room : std::string();
    std::string state;
    if (coop.roomOnline())
      state = (coop.role == CoopRole::guest ? L10n::render("Joined ") : L10n::render("Hosting ")) + code;
    else
      state = L10n::render("Room ") + code + L10n::render(" offline");
    rows.push_back(keyed("coop-state", row({expanded(gameUiText(state, false, cardStyle(13, 700, kGold))),
                                            gameUiText(std::to_string(coop.playerCount()) + L10n::render(" in world"),
                                                       false, cardStyle(12))},
                                           {MainAxisAlignment::start, CrossAxisAlignment::center})));
    if (simSession().isConnected()) {
      std::string rates = L10n::render("World rates: ") + simSession().worldRates.label();
      if (coop.role == CoopRole::guest) rates += L10n::render(" (set by host)");
      rows.push_back(_line("coop-world-rates", rates, kText));
    }
    rows.push_back(sizedBox(0, 6));
    // Leaving the room is leaving the game: back to the character list.
    rows.push_back(keyed("social-coop-leave",
                         filledButton(L10n::render("Leave co-op"),
                                      idle ? GameSfx::withClick([this] { (void)LeaveGameScope::leave(context()); })
                                           : nullptr)));
    return column(std::move(rows), {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
  }
  rows.push_back(keyed("coop-state", gameUiText(L10n::render("Offline (solo)"), false, cardStyle(13, 700, kMuted))));
  rows.push_back(sizedBox(0, 6));
  const std::string code = _ownCode.value_or("");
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
                      keyed("social-coop-join",
                            filledButton(L10n::render("Join"), idle ? GameSfx::withClick([this] {
                              (void)_open(CoopRole::guest, normalizeFriendCode(_room.text()));
                            })
                                                                    : nullptr))},
                     {MainAxisAlignment::start, CrossAxisAlignment::end}));
  return column(std::move(rows), {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
}

// The party: its share rule, an invite waiting for an answer, the members
// (the leader starred, kicks for the leader) with the way out, and an
// invite by name.
V CoopSocialCardState::_partyCard() {
  const PartyState& party = partyState();
  const std::string me = socialIntentPorts().actorId();
  std::vector<V> rows;
  const size_t count = party.members.size();
  // The share as the party rules pool it (the invite's prompt says the same):
  // an even split of the kill's experience, 15 % more for each extra member.
  rows.push_back(_line(
      "party-info",
      count < 2
          ? L10n::render(
                "Invite a player on this shard. Nearby members on the same floor share kill XP, +15% per extra member.")
          : std::to_string(count) + " / 5 - " +
                L10n::render("Nearby members on the same floor share kill XP, +15% per extra member."),
      kMuted));
  if (party.pendingInvite) {
    rows.push_back(sizedBox(0, 6));
    rows.push_back(row({expanded(_line("party-invite", party.pendingInvite->fromName + L10n::render(" invited you to a party."), kText)),
                        keyed("party-decline", textButton(L10n::render("Decline"), GameSfx::withClick([] { partyState().declineInvite(); }))),
                        sizedBox(6, 0),
                        keyed("party-accept", filledButton(L10n::render("Accept"), GameSfx::withClick([] { partyState().acceptInvite(); })))},
                       {MainAxisAlignment::start, CrossAxisAlignment::center}));
  }
  if (count >= 2) {
    const bool leading = party.leaderActorId && *party.leaderActorId == me;
    const bool canPin = socialIntentPorts().canPinFriendHeal();
    for (const PartyMemberView& m : party.members) {
      const bool leader = party.leaderActorId && *party.leaderActorId == m.actorId;
      // Plain text: the game font's sanitising would turn the star into "*".
      std::vector<V> cells{expanded(text((leader ? "\u2605 " : "") + m.name, cardStyle(13, 700)))};
      // The automatic friend heal, for a hero whose spellbook has it.
      if (canPin && !socialIntentPorts().isLocal(m.actorId)) {
        const bool pinned = friendHealPin().pinnedActorId() == m.actorId;
        ButtonOptions pin;
        pin.tooltip = L10n::render(pinned ? FriendHealPin::kUnpinLabel : FriendHealPin::kPinLabel);
        pin.semanticLabel = pin.tooltip;
        if (pinned) pin.color = Color(0xFF7FD68A);
        cells.push_back(keyed("party-card-pin-" + m.actorId,
                              iconButton(pinned ? "favorite" : "heart",
                                         GameSfx::withClick([id = m.actorId] { friendHealPin().toggle(id); }), pin)));
      }
      if (leading && !leader) {
        ButtonOptions kick;
        kick.tooltip = L10n::render("Kick");
        kick.semanticLabel = kick.tooltip;
        cells.push_back(keyed("party-kick-" + m.actorId,
                              iconButton("close", GameSfx::withClick([name = m.name] { partyState().kickByName(name); }), kick)));
      }
      rows.push_back(keyed("party-member-" + m.actorId, row(std::move(cells), {MainAxisAlignment::start, CrossAxisAlignment::center})));
    }
    rows.push_back(sizedBox(0, 4));
    rows.push_back(keyed("party-leave", filledButton(L10n::render("Leave party"), GameSfx::withClick([] { partyState().leave(); }))));
  }
  rows.push_back(sizedBox(0, 6));
  TextFieldOptions nameField;
  nameField.label = L10n::render("Player name");
  nameField.onSubmitted = [this](const std::string&) { _inviteParty(); };
  rows.push_back(row({expanded(keyed("party-invite-name", textField(&_partyName, nameField))), sizedBox(8, 0),
                      keyed("party-invite-send", filledButton(L10n::render("Invite"), GameSfx::withClick([this] { _inviteParty(); })))},
                     {MainAxisAlignment::start, CrossAxisAlignment::end}));
  return column(std::move(rows), {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
}

void CoopSocialCardState::_inviteParty() {
  const std::string name(ascii_text::trimBlanks(_partyName.text()));
  if (name.empty()) return;
  partyState().inviteByName(name);
  setState([&] {
    _partyName.clear();
    _notice = L10n::render("Invited ") + name;
  });
}

V CoopSocialCardState::build(BuildContext& c) {
  const std::function<void()> close = view().close;
  const bool touch = gameUiSettings().scheme == ControlScheme::mobile;
  const Size screen = ScreenMetrics::of(c).size;
  const double frameHeight = std::min(touch ? screen.height * 0.88 : kFrameHeight, screen.height);
  const double kBodyHeight = std::max(120.0, frameHeight - kFrameChrome);
  const bool idle = !_busy;
  auto button = [&](const std::string& key, const char* label, std::function<void()> action) {
    return keyed(key, filledButton(L10n::render(label), idle ? GameSfx::withClick(std::move(action)) : nullptr));
  };
  // Online: a server character plays and no co-op room or hosted world is up.
  const bool online = serverPlaySession().has_value() && !coopSession().roomLink && !coopSession().hostedWorld;
  std::vector<V> head;
  head.push_back(gameUiText("Social", true, cardStyle(20, 700, kGold)));
  head.push_back(keyed("social-subtitle", gameUiText(socialSubtitle(_tab, online, touch), true, cardStyle(12, 500, kText))));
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
  std::optional<V> friends;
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
    // The friends stay in view above the rest, in at most 40% of the tab.
    friends = friendsSection(online ? std::function<void(std::string)>()
                                    : std::function<void(std::string)>([this](std::string code) {
                                        _room.setText(code);
                                        (void)_open(CoopRole::guest, normalizeFriendCode(code));
                                      }),
                             idle && !inRoom, inRoom, kBodyHeight * 0.4, nullptr, _told());
    if (!online) {
      rows.push_back(gameUiText("Co-op", true, cardStyle(14, 700, kGold)));
      rows.push_back(sizedBox(0, 6));
      rows.push_back(_sessionCard(idle));
    }
    rows.push_back(sizedBox(0, 12));
    rows.push_back(gameUiText("Party", true, cardStyle(14, 700, kGold)));
    rows.push_back(sizedBox(0, 6));
    rows.push_back(keyed("social-party", _partyCard()));
    // Online too: the add form sends this code with each request, and a
    // friend can only add a code they were told.
    {
      rows.push_back(sizedBox(0, 12));
      rows.push_back(gameUiText("Your friend / room code", true, cardStyle(14, 700, kGold)));
      const std::string code = _ownCode.value_or("");
      const std::string shown = code.empty() ? "-" : code;
      rows.push_back(row({expanded(keyed("social-own-code", make<GameUiSelectableText>(shown, cardStyle(22, 800, kGold)))),
                          keyed("social-copy-code", textButton(L10n::render("Copy"), GameSfx::withClick([this, shown] {
                                  GameClipboard::copy(shown);
                                  setState([&] { _notice = L10n::render("Friend code copied"); });
                                })))},
                         {MainAxisAlignment::start, CrossAxisAlignment::center}));
    }
    rows.push_back(sizedBox(0, 12));
    rows.push_back(gameUiText("Add friend", true, cardStyle(14, 700, kGold)));
    rows.push_back(_line("social-add-hint",
                         L10n::render(online ? "Enter their account friend code to send a request."
                                             : "They must be online on the same relay (Social open or Hosting)."),
                         kMuted));
    TextFieldOptions friendField;
    friendField.label = L10n::render("Their friend code");
    friendField.maxLength = 4;
    friendField.formatters.push_back(friendCodeCharacters);
    friendField.onSubmitted = [this](const std::string&) { (void)_addFriend(); };
    rows.push_back(keyed("social-friend-code", textField(&_friend, friendField)));
    TextFieldOptions nickField;
    nickField.label = L10n::render("Nickname (optional)");
    nickField.maxLength = 24;
    nickField.showCounter = true;
    nickField.formatters.push_back(nicknameCharacters);
    rows.push_back(keyed("social-friend-nickname", textField(&_nickname, nickField)));
    rows.push_back(sizedBox(0, 6));
    rows.push_back(button("social-add-friend", idle ? "Add friend" : "Contacting\u2026", [this] { (void)_addFriend(); }));
    if (_error) rows.push_back(_line("social-friend-error", *_error, kError));
    rows.push_back(friendRequestsSection(!online, nullptr, _told()));
    if (std::optional<std::string> e = coopWorld().presenceError()) {
      rows.push_back(sizedBox(0, 8));
      rows.push_back(_line("social-presence-error", *e, kError));
    }
  }
  // The status line: the notice, else why the co-op room last closed.
  std::optional<V> status;
  if (_tab == SocialTab::friends) {
    if (_notice) status = _line("social-notice", *_notice, kGold);
    else if (coopSession().lastError) status = _line("social-coop-error", *coopSession().lastError, kError);
  }
  V scrolled = keyed("social-scroll", scrollView(column(std::move(rows), {MainAxisAlignment::start,
                                                                          CrossAxisAlignment::stretch, MainAxisSize::min})));
  // The status line is the tab's last row inside its fixed height, so a
  // notice neither grows the card nor moves its buttons.
  std::vector<V> body;
  if (friends) {
    body.push_back(*friends);
    body.push_back(sizedBox(0, 10));
  }
  body.push_back(expanded(std::move(scrolled)));
  if (status) {
    body.push_back(sizedBox(0, 8));
    body.push_back(center(*status));
  }
  head.push_back(
      sizedBox(NAN, kBodyHeight, column(std::move(body), {MainAxisAlignment::start, CrossAxisAlignment::stretch})));
  head.push_back(sizedBox(0, 12));
  head.push_back(keyed("panel-close", filledButton(L10n::render("Close"), close)));
  V card = hudFramedBox(Color(0xF2161210), kGold, 10, EdgeInsets::all(20),
                        column(std::move(head), {MainAxisAlignment::start, CrossAxisAlignment::stretch,
                                                 MainAxisSize::min}),
                        touch ? 420 : 560);
  // The shade takes the taps meant for the game below and closes the card;
  // the card keeps its own.
  return keyed("panel-social", stack({positionedFill(closingScrim(close, "social-scrim", Color(0x66000000))),
                                      center(card)}));
}

}  // namespace

CoopSocialPorts& coopSocialPorts() {
  static CoopSocialPorts ports{&processCoopSocial()};
  return ports;
}

void resetCoopSocialPorts() { coopSocialPorts() = {&processCoopSocial()}; }

V coopSocialCard(std::function<void()> close) { return make<CoopSocialCard>(std::move(close)); }

}  // namespace vorthune
