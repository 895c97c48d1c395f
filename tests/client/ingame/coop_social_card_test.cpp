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
#include "components/ui/ingame/coop_social_card.h"
#include "components/ui/ingame/game_boot_state.h"
#include "components/ui/ingame/main_game_view.h"
#include "components/ui/settings_sheet.h"
#include "components/ui/social/friend_social_service.h"
#include "components/ui/ingame/ingame_states.h"
#include "ingame_test_support.h"
#include "platform/ui/keys.h"

using namespace vorthune;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

struct CardHost {
  Tester t{engine::ui::Size{1280, 720}};
  shelltest::FreshSettings settings;
  std::optional<std::any> result;
  std::vector<std::tuple<CoopRole, std::string, std::string>> opened;
  std::optional<std::string> openRefusal;
  std::vector<std::string> friendRequests;
  FriendAddResult friendAnswer;
  std::optional<std::string> presenceStartedWith, presenceError;
  engine::ui::ChangeNotifier presence;

  CardHost() {
    ingametest::resetInGameStates();
    auto& p = coopSocialPorts();
    p.ownFriendCode = [] { return engine::Future<std::string>::value("K7QX"); };
    p.startPresence = [this](std::string code, std::string) {
      presenceStartedWith = code;
      return engine::Future<void>::value();
    };
    p.openRoom = [this](CoopRole role, std::string room, std::string name) {
      opened.emplace_back(role, room, name);
      return engine::Future<std::optional<std::string>>::value(openRefusal);
    };
    p.addFriend = [this](std::string code, std::string ownCode, std::string) {
      friendRequests.push_back(code + " from " + ownCode);
      return engine::Future<FriendAddResult>::value(friendAnswer);
    };
    p.presenceError = [this] { return presenceError; };
    p.presenceChanges = &presence;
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
  ~CardHost() {
    t.mount(engine::ui::sizedBox(1, 1));
    t.pump();
    ingametest::resetInGameStates();
    resetCoopSocialPorts();
  }
  void openCard() {
    t.pressKey('o', "o");
    t.pumpAndSettle();
    ASSERT_TRUE(t.exists(find::byKey("panel-social")));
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
  EXPECT_TRUE(h.t.exists(find::text("Your friend code: K7QX")));
  EXPECT_EQ(h.presenceStartedWith, "K7QX");
  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(h.t.screenshot((dir / "ingame_social_coop.png").string()));

  h.t.tap(find::byKey("social-coop-host"));
  h.t.pumpAndSettle();
  ASSERT_EQ(h.opened.size(), 1u);
  EXPECT_EQ(h.opened[0], std::make_tuple(CoopRole::host, std::string("K7QX"), std::string("Mira")));
  EXPECT_EQ(h.launched(), CoopRole::host);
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
    h.t.enterText(find::byKey("social-room-code"), c.typed);
    h.t.tap(find::byKey("social-coop-join"));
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

TEST(CoopSocialCard, AddFriendShowsTheAnswerAndPresenceErrorsFollowTheService) {
  CardHost h;
  h.openCard();
  EXPECT_FALSE(h.t.exists(find::byKey("social-presence-error")));
  h.presenceError = "Relay not connected";
  h.presence.notifyListeners();
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::text("Relay not connected")));

  h.friendAnswer = FriendAddResult{false, std::nullopt, std::nullopt, "No player online with that code"};
  h.t.enterText(find::byKey("social-friend-code"), "qx-zz11");
  h.t.tap(find::byKey("social-add-friend"));
  h.t.pumpAndSettle();
  EXPECT_TRUE(h.t.exists(find::text("No player online with that code")));
  h.friendAnswer = FriendAddResult{true, "Ann", "ZZ11", std::nullopt};
  h.t.tap(find::byKey("social-add-friend"));
  h.t.pumpAndSettle();
  EXPECT_TRUE(h.t.exists(find::text("Friend added: Ann")));
  EXPECT_EQ(h.friendRequests, (std::vector<std::string>{"ZZ11 from K7QX", "ZZ11 from K7QX"}));
  EXPECT_FALSE(h.result.has_value());

  h.presenceError.reset();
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
  coopSocialPorts().addFriend = [&](std::string, std::string, std::string) { return answer.future(); };
  h.openCard();
  EXPECT_TRUE(h.t.exists(find::text("No friends yet.\nShare your code and add theirs.")));

  h.t.enterText(find::byKey("social-friend-code"), "ZZ11");
  h.t.tap(find::byKey("social-add-friend"));
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::text("Contacting\u2026")));
  EXPECT_TRUE(h.t.exists(find::text("Connecting\u2026")));
  h.t.enterText(find::byKey("social-room-code"), "AB12");
  h.t.tap(find::byKey("social-coop-join"));
  h.t.tap(find::byKey("social-coop-host"));
  h.t.pump();
  EXPECT_TRUE(h.opened.empty());
  answer.complete(FriendAddResult{true, "Ann", "ZZ11", std::nullopt});
  h.t.pumpAndSettle();
  EXPECT_TRUE(h.t.exists(find::text("Host world")));

  ASSERT_EQ(repo.addVerifiedFriend("Ann", "ZZ11"), std::nullopt);
  h.t.pumpAndSettle();
  ASSERT_FALSE(repo.friends().empty());
  const std::string id = repo.friends().front().id;
  h.t.tap(find::byKey("friend-join-" + id));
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
