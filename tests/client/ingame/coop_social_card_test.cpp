// The social card's co-op section in the game screen, headless: the O key
// opens it, Host and Join open a relay room (the own friend code, or the
// typed code) and only then leave the game view with a co-op launch request,
// a refusal stays on the card, Add friend shows the answer, and presence's
// last error follows the service. The screenshot goes to build/screenshots.
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "client/shell/shell_test_support.h"
#include "components/game/world/solo_play_page.h"
#include "components/ui/chat/chat_safety.h"
#include "components/ui/chat/chat_state.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/ingame/coop_social_card.h"
#include "components/game/spells/friend_heal_pin.h"
#include "components/ui/party/party_hud.h"
#include "components/ui/party/party_states.h"
#include "sim/protocol/event_social.h"
#include "sim/protocol/intent_social.h"
#include "components/ui/game_boot_state.h"
#include "components/ui/ingame/main_game_view.h"
#include "components/ui/settings_sheet.h"
#include "components/ui/social/friend_social_service.h"
#include "components/ui/guild/guild_state.h"
#include "components/ui/social/social_tabs.h"
#include "components/ui/shell_services.h"
#include "net/client/sim_session.h"
#include "components/ui/ingame/ingame_states.h"
#include "ingame_test_support.h"
#include "platform/store/preferences.h"
#include "platform/ui/keys.h"
#include "client/social/social_world_recorder.h"
#include "client/social/friend_doors_fake.h"
#include "client/ingame/chat_safety_fake.h"

using namespace vorthune;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

// A world server's session that is up.
struct ConnectedSimSession : SimSession {
  bool isConnected() const override { return true; }
};

// The card's world is the host's: the code, the rooms opened, presence and
// the sign-in are its fields.
struct CardHost final : CoopSocialWorld {
  Tester t{engine::ui::Size{1280, 720}};
  shelltest::FreshSettings settings;
  std::optional<std::any> result;
  std::vector<std::tuple<CoopRole, std::string, std::string>> opened;
  std::optional<std::string> openRefusal;
  // The relay's answers to a friend by code and to a request, behind the
  // service the card uses.
  socialtest::BoundFriendDoors friends;
  std::vector<std::string>& friendRequests = friends.doors.added;
  FriendAddResult& friendAnswer = friends.doors.addAnswer;
  std::optional<std::string> presenceStartedWith, presenceErrorText;
  bool signedIn = true;
  engine::ui::ChangeNotifier presence;

  // With `session`, the game screen plays on it (a world server's).
  explicit CardHost(std::shared_ptr<SimSession> session = nullptr) {
    ingametest::resetInGameStates();
    if (session) setSimSession(std::move(session));
    coopSocialPorts().world = this;
    friends.doors.online = simSession().isConnected();
    clearFriends();
    t.mount(shelltest::hostPage([] { return engine::ui::keyed("entry-page", engine::ui::text("entry")); }));
    GameScreenOptions o;
    o.characterName = "Mira";
    o.makeSession = [] { return std::unique_ptr<SoloGameSession>(); };
    o.persist = [] { return engine::Future<void>::value(); };
    openGameScreen(t.find(find::byKey("entry-page")), o).then([this](const std::any& r) { result = r; });
    t.pump();
    equipmentStateManager().setHudCharacter(LocalCharacterView{});
    gameBootState().end();
    for (int i = 0; i < 4; ++i) t.pump(engine::milliseconds(16));
  }
  engine::Future<std::string> ownFriendCode() override { return engine::Future<std::string>::value("K7QX"); }
  engine::Future<std::optional<std::string>> openRoom(CoopRole role, std::string room, std::string name) override {
    opened.emplace_back(role, room, name);
    return engine::Future<std::optional<std::string>>::value(openRefusal);
  }
  engine::Future<void> startPresence(std::string code, std::string) override {
    presenceStartedWith = code;
    return engine::Future<void>::value();
  }
  std::optional<std::string> presenceError() const override { return presenceErrorText; }
  engine::ui::Listenable& presenceChanges() override { return presence; }
  engine::Future<bool> ensureSignedIn(engine::ui::BuildContext&) override {
    return engine::Future<bool>::value(signedIn);
  }
  ~CardHost() override {
    t.mount(engine::ui::sizedBox(1, 1));
    t.pump();
    ingametest::resetInGameStates();
    resetCoopSocialPorts();
    clearFriends();
    friendSocialService().notice.reset();
    friendSocialService().message.reset();
  }
  static void clearFriends() {
    FriendsRepository& repo = friendsRepository();
    repo.ensureLoaded();
    for (const FriendEntry& e : std::vector<FriendEntry>(repo.friends())) repo.removeLocalEntry(e.id);
  }
  void openCard() {
    t.pressKey('o', "o");
    t.pumpAndSettle();
    ASSERT_TRUE(t.exists(find::byKey("panel-social")));
  }
  // The card's column scrolls: a control below its fold is brought into
  // view before the player can reach it.
  void reveal(const std::string& key) {
    for (int i = 0; i < 16; ++i) {
      const auto view = t.rectOf(find::byKey("social-scroll"));
      const auto r = t.rectOf(find::byKey(key));
      if (r.top >= view.top && r.bottom <= view.bottom) return;
      t.drag(find::byKey("social-scroll"), {0, r.top < view.top ? 100.0 : -100.0});
      t.pumpAndSettle();
    }
  }
  void tapKey(const std::string& key) {
    reveal(key);
    t.tap(find::byKey(key));
  }
  void typeKey(const std::string& key, const std::string& text) {
    reveal(key);
    t.enterText(find::byKey(key), text);
  }
  std::optional<CoopRole> launched() const {
    if (!result) return std::nullopt;
    const auto* r = std::any_cast<CoopLaunchRequest>(&*result);
    return r ? std::optional<CoopRole>(r->role) : std::nullopt;
  }
};

TEST(CoopSocialCard, HostOpensTheRoomOfTheOwnCodeThenLeavesTheGameToHost) {
  CardHost h;
  h.openCard();
  EXPECT_TRUE(h.t.exists(find::text("Your friend / room code")));
  EXPECT_TRUE(h.t.exists(find::text("K7QX")));
  EXPECT_TRUE(h.t.exists(find::text("Offline (solo)")));
  EXPECT_EQ(h.presenceStartedWith, "K7QX");
  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(h.t.screenshot((dir / "ingame_social_coop.png").string()));

  h.tapKey("social-coop-host");
  h.t.pumpAndSettle();
  ASSERT_EQ(h.opened.size(), 1u);
  EXPECT_EQ(h.opened[0], std::make_tuple(CoopRole::host, std::string("K7QX"), std::string("Mira")));
  EXPECT_EQ(h.launched(), CoopRole::host);
}

// A room is opened only for a signed-in account: a refused sign-in opens
// nothing, says nothing and leaves the card ready again.
TEST(CoopSocialCard, HostingAsksForTheSignInFirst) {
  CardHost h;
  h.signedIn = false;
  h.openCard();
  h.tapKey("social-coop-host");
  h.t.pumpAndSettle();
  EXPECT_TRUE(h.opened.empty());
  EXPECT_FALSE(h.result.has_value());
  EXPECT_FALSE(h.t.exists(find::byKey("social-notice")));
  EXPECT_TRUE(h.t.exists(find::text("Host world")));
}

TEST(CoopSocialCard, JoinTakesTheTypedCodeAndARefusalStaysOnTheCard) {
  struct Case {
    const char* typed;
    std::optional<std::string> refusal;
    std::optional<std::string> room;   // what was opened, if anything
    std::optional<std::string> shown;  // the error line
  };
  const Case cases[] = {
      // The field keeps letters and digits, four at most.
      {" ab-12 ", std::nullopt, "AB12", std::nullopt},
      {"zz99x", "No host for that room", "ZZ99", "No host for that room"},
      {"  -- ", std::nullopt, std::nullopt, "Room code must be 4 letters"},
      {"ab1", std::nullopt, std::nullopt, "Room code must be 4 letters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CardHost h;
    h.openRefusal = c.refusal;
    h.openCard();
    h.typeKey("social-room-code", c.typed);
    h.tapKey("social-coop-join");
    h.t.pumpAndSettle();
    if (c.room) {
      ASSERT_EQ(h.opened.size(), 1u);
      EXPECT_EQ(h.opened[0], std::make_tuple(CoopRole::guest, *c.room, std::string("Mira")));
    } else {
      EXPECT_TRUE(h.opened.empty());
    }
    if (c.shown) {
      EXPECT_FALSE(h.result.has_value());
      EXPECT_TRUE(h.t.exists(find::byKey("panel-social")));
      EXPECT_TRUE(h.t.exists(find::text(*c.shown)));
    } else {
      EXPECT_EQ(h.launched(), CoopRole::guest);
    }
  }
}

// "Add friend" goes through the friend service, so the friend the relay
// names is kept in the device's list (and so after a restart); a refusal
// stays under the form with the typed code; presence's error follows it.
TEST(CoopSocialCard, AddFriendKeepsTheFriendInTheListAndPresenceErrorsFollowTheService) {
  CardHost h;
  h.openCard();
  EXPECT_FALSE(h.t.exists(find::byKey("social-presence-error")));
  h.presenceErrorText = "Relay not connected";
  h.presence.notifyListeners();
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::text("Relay not connected")));

  h.friendAnswer = FriendAddResult{false, std::nullopt, std::nullopt, "No player online with that code"};
  h.typeKey("social-friend-code", "zz-11");
  h.tapKey("social-add-friend");
  h.t.pumpAndSettle();
  EXPECT_TRUE(h.t.exists(find::text("No player online with that code")));
  EXPECT_TRUE(friendsRepository().friends().empty());
  // Three letters never reach the relay.
  h.typeKey("social-friend-code", "ZZ1");
  h.tapKey("social-add-friend");
  h.t.pumpAndSettle();
  EXPECT_TRUE(h.t.exists(find::text("Friend code must be 4 letters")));

  h.friendAnswer = FriendAddResult{true, "Ann", "ZZ11", std::nullopt};
  h.typeKey("social-friend-code", "ZZ11");
  h.typeKey("social-friend-nickname", "Mira's alt");
  EXPECT_TRUE(h.t.exists(find::text("10 / 24"))) << "the nickname counts its letters";
  h.tapKey("social-add-friend");
  h.t.pumpAndSettle();
  EXPECT_TRUE(h.t.exists(find::text("Added Ann")));
  EXPECT_TRUE(h.t.exists(find::text("Friends (1)")));
  ASSERT_EQ(friendsRepository().friends().size(), 1u);
  EXPECT_EQ(friendsRepository().friends()[0].displayName, "Ann");
  EXPECT_EQ(friendsRepository().friends()[0].friendCode, "ZZ11");
  EXPECT_EQ(h.friendRequests, (std::vector<std::string>{"ZZ11 from K7QX as Mira", "ZZ11 from K7QX as Mira's alt"}));
  EXPECT_FALSE(h.result.has_value());
  // The device's list, read again as the next start reads it.
  FriendsRepository again(engine::Preferences::instance(), nullptr, [] { return int64_t(0); });
  again.load();
  ASSERT_EQ(again.friends().size(), 1u);
  EXPECT_EQ(again.friends()[0].displayName, "Ann");

  h.presenceErrorText.reset();
  h.presence.notifyListeners();
  h.t.pump();
  EXPECT_FALSE(h.t.exists(find::byKey("social-presence-error")));
}

TEST(CoopSocialCard, TabsShowTheFriendsTheGuildAndTheBoardOfThisDevice) {
  CardHost h;
  h.openCard();
  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(h.t.exists(find::text("Friends - Co-op - O")));
  EXPECT_TRUE(h.t.exists(find::byKey("social-friends")));

  // Solo play keeps no guilds: the page says so and asks nothing.
  h.t.tap(find::byKey("social-tab-guild"));
  h.t.pumpAndSettle();
  EXPECT_TRUE(h.t.exists(find::byKey("guild-online-only")));
  EXPECT_TRUE(h.t.exists(find::text("Guild")));
  EXPECT_TRUE(h.t.screenshot((dir / "ingame_social_guild.png").string()));

  h.t.tap(find::byKey("social-tab-leaderboard"));
  h.t.pumpAndSettle();
  EXPECT_TRUE(h.t.exists(find::byKey("social-leaderboard")));
  EXPECT_TRUE(h.t.exists(find::byKey("leaderboard-category-wealth")));
  EXPECT_TRUE(h.t.screenshot((dir / "ingame_social_leaderboard.png").string()));

  // Back on Friends the co-op controls are where they were.
  h.t.tap(find::byKey("social-tab-friends"));
  h.t.pumpAndSettle();
  EXPECT_TRUE(h.t.exists(find::byKey("social-coop-host")));
  EXPECT_TRUE(h.t.screenshot((dir / "ingame_social_friends.png").string()));
}

// While a friend is being added the card reads "Contacting…" and neither
// hosts nor joins; a friend's join icon joins by that friend's code.
TEST(CoopSocialCard, AFriendRequestInFlightLocksHostAndJoinAndAFriendsIconJoins) {
  CardHost h;
  FriendsRepository& repo = friendsRepository();
  repo.ensureLoaded();
  for (const FriendEntry& e : std::vector<FriendEntry>(repo.friends())) repo.removeLocalEntry(e.id);
  engine::Completer<FriendAddResult> answer;
  h.friends.doors.addLater = &answer;
  h.openCard();
  EXPECT_TRUE(h.t.exists(find::text("No friends yet.\nShare your code and add theirs.")));

  h.typeKey("social-friend-code", "ZZ11");
  h.tapKey("social-add-friend");
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::text("Contacting\u2026")));
  EXPECT_TRUE(h.t.exists(find::text("Connecting\u2026")));
  h.typeKey("social-room-code", "AB12");
  h.tapKey("social-coop-join");
  h.tapKey("social-coop-host");
  h.t.pump();
  EXPECT_TRUE(h.opened.empty());
  answer.complete(FriendAddResult{true, "Ann", "ZZ11", std::nullopt});
  h.t.pumpAndSettle();
  EXPECT_TRUE(h.t.exists(find::text("Host world")));

  // The relay's answer put the friend into the device's list.
  ASSERT_EQ(repo.friends().size(), 1u);
  EXPECT_EQ(repo.friends().front().friendCode, "ZZ11");
  const std::string id = repo.friends().front().id;
  h.tapKey("friend-join-" + id);
  h.t.pumpAndSettle();
  ASSERT_EQ(h.opened.size(), 1u);
  EXPECT_EQ(h.opened[0], std::make_tuple(CoopRole::guest, std::string("ZZ11"), std::string("Mira")));
  repo.removeLocalEntry(id);
}

TEST(CoopSocialCard, TheEventsTabShowsTheZorerIziruRowAndOpensItsPanel) {
  CardHost h;
  h.openCard();
  h.t.tap(find::byKey("social-tab-events"));
  h.t.pumpAndSettle();
  EXPECT_TRUE(h.t.exists(find::text("Events")));
  EXPECT_TRUE(h.t.exists(find::byKey("global-events-mute-future")));
  EXPECT_TRUE(h.t.exists(find::byKey("global-events-night-reign")));
  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(h.t.screenshot((dir / "ingame_social_events.png").string()));
  h.t.tap(find::byKey("global-events-night-reign-open"));
  h.t.pumpAndSettle();
  EXPECT_FALSE(h.t.exists(find::byKey("panel-social")));
  EXPECT_TRUE(nightReignState().popupOpen());
  EXPECT_TRUE(h.t.exists(find::byKey("night-reign-panel")));
  nightReignState().closePopup();
}

}  // namespace

// The party card under "Party": its share rule alone while no party is up;
// with three members the count, the leader's star, a kick on every other
// row for the leader only, and "Leave party"; an invite by name and an
// invite waiting for an answer, each sent as the party state sends it.
TEST(CoopSocialCard, ThePartyCardShowsTheMembersKicksLeavesAndInvites) {
  CardHost h;
  socialtest::SocialRig social;
  std::vector<SimIntentPtr>& sent = social.sent;
  std::string& me = social.world.me;
  me = "chr-a";
  h.openCard();
  EXPECT_TRUE(h.t.exists(find::text(
      "Invite a player on this shard. Nearby members on the same floor share kill XP, +15% per extra member.")));
  EXPECT_FALSE(h.t.exists(find::byKey("party-leave")));

  // A blank name sends nothing; a name is invited and told.
  h.typeKey("party-invite-name", "   ");
  h.tapKey("party-invite-send");
  h.t.pumpAndSettle();
  EXPECT_TRUE(sent.empty());
  h.typeKey("party-invite-name", " Bertrand ");
  h.tapKey("party-invite-send");
  h.t.pumpAndSettle();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_NE(intentAs<InvitePartyIntent>(*sent[0]), nullptr);
  EXPECT_EQ(intentAs<InvitePartyIntent>(*sent[0])->targetName, "Bertrand");
  EXPECT_TRUE(h.t.exists(find::text("Invited Bertrand")));

  PartyUpdatedEvent up;
  up.partyId = "p1";
  up.leaderActorId = "chr-a";
  up.members = {{"chr-a", "Annabel"}, {"chr-b", "Bertrand"}, {"chr-c", "Cyra"}};
  up.reason = "joined";
  partyState().applyUpdated(up);
  partyState().setPendingInvite("Zed");
  h.t.pumpAndSettle();
  EXPECT_TRUE(h.t.exists(find::text("3 / 5 - Nearby members on the same floor share kill XP, +15% per extra member.")));
  EXPECT_TRUE(h.t.exists(find::text("\u2605 Annabel")));
  EXPECT_TRUE(h.t.exists(find::text("Zed invited you to a party.")));
  // The card answers the invite as the prompt over it does.
  partyState().pendingInvite.reset();
  partyState().notifyListeners();
  h.t.pumpAndSettle();
  EXPECT_FALSE(h.t.exists(find::byKey("party-kick-chr-a")));
  EXPECT_TRUE(h.t.exists(find::byKey("party-kick-chr-b")));
  EXPECT_TRUE(h.t.exists(find::byKey("party-kick-chr-c")));
  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(h.t.screenshot((dir / "ingame_social_party.png").string()));
  sent.clear();
  h.tapKey("party-kick-chr-c");
  h.t.pumpAndSettle();
  h.tapKey("party-leave");
  h.t.pumpAndSettle();
  ASSERT_EQ(sent.size(), 2u);
  ASSERT_NE(intentAs<KickPartyMemberIntent>(*sent[0]), nullptr);
  EXPECT_NE(intentAs<LeavePartyIntent>(*sent[1]), nullptr);

  // With the friend heal in the spellbook each other member has its heart:
  // a tap pins the member, a second unpins it.
  social.world.healer = false;
  partyState().notifyListeners();
  h.t.pumpAndSettle();
  EXPECT_FALSE(h.t.exists(find::byKey("party-card-pin-chr-b")));
  social.world.healer = true;
  partyState().notifyListeners();
  h.t.pumpAndSettle();
  EXPECT_FALSE(h.t.exists(find::byKey("party-card-pin-chr-a")));
  h.tapKey("party-card-pin-chr-b");
  h.t.pumpAndSettle();
  EXPECT_EQ(friendHealPin().pinnedActorId(), "chr-b");
  h.tapKey("party-card-pin-chr-b");
  h.t.pumpAndSettle();
  EXPECT_FALSE(friendHealPin().pinnedActorId());

  // A member who does not lead kicks nobody.
  me = "chr-b";
  partyState().notifyListeners();
  h.t.pumpAndSettle();
  EXPECT_FALSE(h.t.exists(find::byKey("party-kick-chr-c")));
  partyState().reset();
}

// In the game screen the chat's "Recent messages" lists the lines sent,
// newest first, and the one chosen goes back into the input.
TEST(ChatInTheGameScreen, RecentMessagesPutTheChosenLineBackInTheInput) {
  CardHost h;
  chatState().history.add("first line");
  chatState().history.add("second line");
  chatState().focusInput();
  h.t.pumpAndSettle();
  ASSERT_TRUE(h.t.exists(find::byKey("chat-history")));
  h.t.tap(find::byKey("chat-history"));
  h.t.pumpAndSettle();
  EXPECT_TRUE(h.t.exists(find::byKey("chat-history-sheet")));
  EXPECT_EQ(h.t.textOf(find::byKey("chat-history-0")), "second line");
  EXPECT_TRUE(h.t.screenshot((std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots" / "ingame_chat_recent.png").string()));
  h.t.tap(find::byKey("chat-history-1"));
  h.t.pumpAndSettle();
  EXPECT_FALSE(h.t.exists(find::byKey("chat-history-sheet")));
  EXPECT_EQ(chatState().input.text(), "first line");
  EXPECT_EQ(chatState().history.newestFirst().front(), "first line");
  chatState().input.clear();
  chatState().close();
}

// A friend the server says is online has a teleport icon, which asks the
// world to take the player there; an offline friend has none.
TEST(CoopSocialCard, AnOnlineFriendsTeleportIconAsksTheWorld) {
  CardHost h;
  socialtest::SocialRig social;
  social.world.me = "chr-a";
  std::vector<SimIntentPtr>& sent = social.sent;
  FriendsRepository& repo = friendsRepository();
  ASSERT_EQ(repo.addVerifiedFriend("Bertrand", "ZZ11"), std::nullopt);
  const std::string id = repo.friends().front().id;
  h.openCard();
  EXPECT_FALSE(h.t.exists(find::byKey("friend-teleport-" + id)));
  friendSocialService().social.onlineAccountIds.insert(id);
  friendSocialService().notifyListeners();
  h.t.pumpAndSettle();
  h.tapKey("friend-teleport-" + id);
  h.t.pumpAndSettle();
  ASSERT_EQ(sent.size(), 1u);
  const auto* ask = intentAs<TeleportToFriendIntent>(*sent[0]);
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(ask->actorId, "chr-a");
  EXPECT_EQ(ask->friendId, id);
  EXPECT_EQ(ask->friendName, "Bertrand");
  friendSocialService().social.onlineAccountIds.clear();
}

// The friends stay in view above the rest of the tab: each row has the
// circle with its name's first letter ("?" for none), and the list grows
// with its rows up to 40% of the tab, then keeps that height and scrolls
// with its bar showing.
TEST(CoopSocialCard, TheFriendsListShowsAvatarsAndStopsGrowingAtItsCap) {
  EXPECT_EQ(friendAvatarLetter("bertrand"), "B");
  EXPECT_EQ(friendAvatarLetter("  ann"), "A");
  EXPECT_EQ(friendAvatarLetter(""), "?");
  EXPECT_EQ(friendAvatarLetter("\u00e9lise"), "\u00e9") << "a letter beyond ASCII stays whole";
  CardHost h;
  FriendsRepository& repo = friendsRepository();
  ASSERT_EQ(repo.addVerifiedFriend("bertrand", "ZZ11"), std::nullopt);
  h.openCard();
  const std::string first = repo.friends().front().id;
  EXPECT_EQ(h.t.textOf(find::byKey("friend-avatar-" + first)), "B");
  const double oneRow = h.t.rectOf(find::byKey("friends-list")).height();
  EXPECT_GT(oneRow, 20);
  EXPECT_FALSE(h.t.exists(find::byKey("scrollbar-thumb"))) << "one row needs no scrolling";

  // Two rows: two rows' height and the gap between them.
  ASSERT_EQ(repo.addVerifiedFriend("Friend ZZ12", "ZZ12"), std::nullopt);
  h.t.pumpAndSettle();
  EXPECT_NEAR(h.t.rectOf(find::byKey("friends-list")).height(), 2 * oneRow + 8, 1.0);

  // Twenty rows: the cap, and a scrollbar.
  for (int i = 0; i < 18; ++i) {
    const std::string code = "Y" + std::string(1, char('A' + i)) + "22";
    ASSERT_EQ(repo.addVerifiedFriend("Friend " + code, code), std::nullopt);
  }
  h.t.pumpAndSettle();
  EXPECT_TRUE(h.t.exists(find::text("Friends (20)")));
  const double capped = h.t.rectOf(find::byKey("friends-list")).height();
  EXPECT_LT(capped, 20 * oneRow);
  EXPECT_NEAR(capped, 400 * 0.4, 1.0);
  EXPECT_TRUE(h.t.exists(find::byKey("scrollbar-thumb")));
  // The rest of the tab still scrolls below the list: the add form is there.
  EXPECT_TRUE(h.t.exists(find::byKey("social-add-friend")));
  EXPECT_GE(h.t.rectOf(find::byKey("social-scroll")).top, h.t.rectOf(find::byKey("friends-list")).bottom);
  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(h.t.screenshot((dir / "ingame_social_friends_capped.png").string()));
  // The list scrolls inside its height to its last row.
  const std::string last = repo.friends().back().id;
  for (int i = 0; i < 12 && h.t.rectOf(find::byKey("friend-" + last)).bottom > h.t.rectOf(find::byKey("friends-list")).bottom + 1; ++i) {
    h.t.drag(find::byKey("friends-list"), {0, -120});
    h.t.pumpAndSettle();
  }
  EXPECT_LE(h.t.rectOf(find::byKey("friend-" + last)).bottom, h.t.rectOf(find::byKey("friends-list")).bottom + 1);
}

// The friends tab's answers land in the card's status line: a removal says
// "Removed <name>", an accepted request the service's notice (a failed one
// its error, the notice cleared), a declined one "Declined request". A tap
// on the shade beside the card closes it. The card does not move for them.
TEST(CoopSocialCard, FriendAnswersReachTheStatusLineAndTheShadeCloses) {
  CardHost h;
  FriendSocialService& service = friendSocialService();
  std::optional<std::string>& relayAnswer = h.friends.doors.relayAnswer;
  relayAnswer = "Relay not connected";
  FriendsRepository& repo = friendsRepository();
  ASSERT_EQ(repo.addVerifiedFriend("bertrand", "ZZ11"), std::nullopt);
  service.relayRequests = {{"rq-1", "Cy", "CYCY"}, {"rq-2", "Dee", "DEEE"}};
  h.openCard();
  const auto before = h.t.rectOf(find::byKey("panel-close"));

  h.tapKey("friend-remove-" + repo.friends().front().id);
  h.t.pumpAndSettle();
  EXPECT_EQ(h.t.textOf(find::byKey("social-notice")), "Removed bertrand");
  // The status line lives inside the tab: the card keeps its size and place.
  EXPECT_EQ(h.t.rectOf(find::byKey("panel-close")), before) << "a notice moves the card's buttons";
  EXPECT_TRUE(h.t.exists(find::text("Friends (0)")));

  h.tapKey("relay-accept-rq-1");
  h.t.pumpAndSettle();
  EXPECT_FALSE(h.t.exists(find::byKey("social-notice"))) << "a failed accept clears the notice";
  EXPECT_EQ(h.t.textOf(find::byKey("social-friend-error")), "Relay not connected");
  relayAnswer.reset();
  h.tapKey("relay-accept-rq-1");
  h.t.pumpAndSettle();
  EXPECT_EQ(h.t.textOf(find::byKey("social-notice")), "Added Cy");
  EXPECT_FALSE(h.t.exists(find::byKey("social-friend-error")));
  EXPECT_TRUE(h.t.exists(find::text("Friends (1)")));

  h.tapKey("relay-decline-rq-2");
  h.t.pumpAndSettle();
  EXPECT_EQ(h.t.textOf(find::byKey("social-notice")), "Declined request");
  EXPECT_TRUE(service.relayRequests.empty());

  const auto card = h.t.rectOf(find::byKey("panel-close"));
  // Beside the card, over the world (the docked panes stand further out).
  h.t.tapAt({card.left - 40, card.top});
  h.t.pumpAndSettle();
  EXPECT_FALSE(h.t.exists(find::byKey("panel-social")));
  service.relayRequests.clear();
}

// On touch the card is 420 wide and 88 % of the screen high, and its
// subtitle names no key.
TEST(CoopSocialCard, OnTouchTheCardIsNarrowAndTall) {
  CardHost h;
  gameUiSettings().setScheme(ControlScheme::mobile);
  h.t.resize({600, 900});
  h.t.pump();
  h.openCard();
  EXPECT_TRUE(h.t.exists(find::text("Friends - Co-op")));
  EXPECT_FALSE(h.t.exists(find::text("Friends - Co-op - O")));
  // The close button spans the card inside its padding of 20.
  EXPECT_NEAR(h.t.rectOf(find::byKey("panel-close")).width(), 420 - 40, 1);
  // The tabs' room grows with the screen: what 88 % of 900 leaves.
  const double body = h.t.rectOf(find::byKey("social-scroll")).bottom - h.t.rectOf(find::byKey("social-friends")).top;
  EXPECT_NEAR(body, 0.88 * 900 - 240, 1);
  gameUiSettings().setScheme(ControlScheme::keyboard);
}

// On an online world the guild tab asks an officer or member before leaving
// ("Stay" keeps the guild, "Leave" sends the request), and lets the leader
// of a guild of two leave at once: the server decides who leads next.
TEST(CoopSocialCard, LeavingTheGuildAsksAMemberFirstAndTheLeaderNot) {
  CardHost h(std::make_shared<ConnectedSimSession>());
  // A server character in play: the card is in online mode.
  serverPlaySession() = "chr-me";
  socialtest::SocialRig social;
  social.world.me = "chr-me";
  std::vector<SimIntentPtr>& sent = social.sent;
  auto leaves = [&] {
    size_t n = 0;
    for (const SimIntentPtr& i : sent) n += intentAs<LeaveGuildIntent>(*i) != nullptr;
    return n;
  };
  auto guildWith = [](GuildRole mine) {
    GuildView v;
    v.id = "g1";
    v.name = "Alpha";
    v.tag = "AB1";
    v.memberSlots = 10;
    for (auto [id, role] : {std::pair{"me", mine}, std::pair{"ann", mine == GuildRole::leader ? GuildRole::member
                                                                                              : GuildRole::leader}}) {
      GuildMemberView m;
      m.characterId = id;
      m.name = id;
      m.role = role;
      v.members.push_back(m);
    }
    guildState().guild = v;
    guildState().notifyListeners();
  };
  guildWith(GuildRole::member);
  h.openCard();
  // Online the card shows the player's own code to share, as the list asks.
  EXPECT_TRUE(h.t.exists(find::byKey("social-own-code")));
  EXPECT_TRUE(h.t.exists(find::text("Your friend / room code")));
  h.t.tap(find::byKey("social-tab-guild"));
  h.t.pumpAndSettle();
  EXPECT_TRUE(h.t.exists(find::text("Guild - MMO")));
  h.tapKey("guild-leave");
  h.t.pumpAndSettle();
  ASSERT_TRUE(h.t.exists(find::byKey("guild-leave-dialog")));
  EXPECT_EQ(h.t.textOf(find::byKey("guild-leave-title")), "Leave Alpha?");
  EXPECT_TRUE(h.t.exists(find::text("You lose your guild tag and guild chat. Rejoining needs a new invite.")));
  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(h.t.screenshot((dir / "ingame_social_guild_leave.png").string()));
  h.t.tap(find::byKey("guild-leave-stay"));
  h.t.pumpAndSettle();
  EXPECT_FALSE(h.t.exists(find::byKey("guild-leave-dialog")));
  EXPECT_EQ(leaves(), 0u);

  h.tapKey("guild-leave");
  h.t.pumpAndSettle();
  h.t.tap(find::byKey("guild-leave-confirm"));
  h.t.pumpAndSettle();
  EXPECT_FALSE(h.t.exists(find::byKey("guild-leave-dialog")));
  EXPECT_EQ(leaves(), 1u);

  guildWith(GuildRole::leader);
  h.t.pumpAndSettle();
  h.tapKey("guild-leave");
  h.t.pumpAndSettle();
  EXPECT_FALSE(h.t.exists(find::byKey("guild-leave-dialog")));
  EXPECT_EQ(leaves(), 2u);
  guildState().reset();
  serverPlaySession().reset();
}

// With the mouse the chat's words can be selected: a drag from one line into
// the next selects through both, Ctrl+C copies them, a press clears them.
// The secondary button's menu copies or selects everything, and on another
// player's line offers Report and Block for that player; a system line
// offers neither.
TEST(ChatInTheGameScreen, ADragSelectsAcrossLinesAndTheMenuCopiesOrReports) {
  CardHost h;
  chattest::BoundChatSafety safety;
  safety.account.accepted = true;
  const std::vector<std::string>& reports = safety.account.reports;
  chatState().clearLog();
  chatState().setViewTab(ChatViewTab::defaultView);
  for (auto [who, words] : {std::pair{"Ann", "hello there"}, std::pair{"Bo", "meet me at the stone"}}) {
    ChatEvent e;
    e.actorId = std::string("chr-") + who;
    e.fromName = who;
    e.channel = "say";
    e.text = words;
    chatState().applySimChat(e);
  }
  chatState().focusInput();
  h.t.pumpAndSettle();
  const std::string first = "Ann says: hello there", second = "Bo says: meet me at the stone";
  ASSERT_TRUE(h.t.exists(find::text(first)));
  const auto top = h.t.rectOf(find::text(first)), next = h.t.rectOf(find::text(second));

  h.t.dragFrom({top.left + 0.5, (top.top + top.bottom) / 2},
               {next.left + next.width() / 2 - top.left, (next.top + next.bottom) / 2 - (top.top + top.bottom) / 2});
  h.t.sendKey(engine::ui::keys::controlLeft.keyval, engine::KeyPhase::Down);
  h.t.pressKey('c', "c");
  h.t.sendKey(engine::ui::keys::controlLeft.keyval, engine::KeyPhase::Up);
  const std::string copied = GameClipboard::lastCopied();
  ASSERT_EQ(copied.rfind(first + "\nBo says: ", 0), 0u) << copied;
  const std::string part = copied.substr(first.size() + 1);
  EXPECT_LT(part.size(), second.size()) << "the drag ended halfway along the second line";
  EXPECT_EQ(second.rfind(part, 0), 0u) << part;
  // The list stayed where it was under the drag, and the input kept its text.
  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(h.t.screenshot((dir / "ingame_chat_selection.png").string()));

  // The menu of Bo's line: Copy copies the same again, Report reports Bo's words.
  GameClipboard::copy("");
  const engine::ui::Offset onBo{next.left + 10, (next.top + next.bottom) / 2};
  h.t.pointerDown(onBo, 1, 2);
  h.t.pointerUp(onBo);
  h.t.pumpAndSettle();
  ASSERT_TRUE(h.t.exists(find::byKey("selection-copy")));
  EXPECT_TRUE(h.t.exists(find::text("Report Bo")));
  EXPECT_TRUE(h.t.exists(find::text("Block Bo")));
  EXPECT_TRUE(h.t.screenshot((dir / "ingame_chat_selection_menu.png").string()));
  h.t.tap(find::byKey("selection-copy"));
  h.t.pumpAndSettle();
  EXPECT_EQ(GameClipboard::lastCopied(), copied);
  h.t.pointerDown(onBo, 1, 2);
  h.t.pointerUp(onBo);
  h.t.pumpAndSettle();
  h.t.tap(find::byKey("chat-report"));
  h.t.pumpAndSettle();
  EXPECT_EQ(reports, (std::vector<std::string>{"say|Bo|meet me at the stone"}));
  EXPECT_EQ(chatState().messages().back().text, "Report sent.");

  // A system line's menu has no one to report; "Select all" takes every line.
  chatState().addAnswer("The tide turns.");
  h.t.pumpAndSettle();
  const auto sys = h.t.rectOf(find::text("The tide turns."));
  const engine::ui::Offset onSystem{sys.left + 5, (sys.top + sys.bottom) / 2};
  h.t.pointerDown(onSystem, 1, 2);
  h.t.pointerUp(onSystem);
  h.t.pumpAndSettle();
  EXPECT_FALSE(h.t.exists(find::byKey("chat-report")));
  h.t.tap(find::byKey("selection-select-all"));
  h.t.pumpAndSettle();
  h.t.sendKey(engine::ui::keys::controlLeft.keyval, engine::KeyPhase::Down);
  h.t.pressKey('c', "c");
  h.t.sendKey(engine::ui::keys::controlLeft.keyval, engine::KeyPhase::Up);
  EXPECT_EQ(GameClipboard::lastCopied(), first + "\n" + second + "\nThe tide turns.");

  // A press alone clears the selection: nothing more is copied.
  GameClipboard::copy("");
  h.t.tapAt({top.left + 5, (top.top + top.bottom) / 2});
  h.t.sendKey(engine::ui::keys::controlLeft.keyval, engine::KeyPhase::Down);
  h.t.pressKey('c', "c");
  h.t.sendKey(engine::ui::keys::controlLeft.keyval, engine::KeyPhase::Up);
  EXPECT_EQ(GameClipboard::lastCopied(), "");
  chatState().clearLog();
  chatState().close();
}
