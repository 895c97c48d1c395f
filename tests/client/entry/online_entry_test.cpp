#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cstdlib>
#include <fstream>
#include <map>

#include "components/ui/character_select/character_select_page.h"
#include "components/ui/character_select/online_entry_pages.h"
#include "components/ui/character_select/selection_list.h"
#include "components/ui/game_composition.h"
#include "legal/play_legal.h"
#include "../tools/fakes/connect_answering_port.h"
#include "net/client/world_ping.h"
#include "online_entry_support.h"
#include "platform/ui/editable_text.h"
#include "platform/ui/keys.h"
#include "platform/ui/navigator.h"

using namespace vorthune;
using entrytest::OnlineHost;
namespace find = engine::testing::find;
namespace bj = boost::json;

namespace {

bj::object onlineCluster(const char* id, const char* name, bool isDefault, int players = 10, int worlds = 2) {
  return {{"id", id},         {"name", name},       {"status", "online"}, {"default", isDefault},
          {"worlds", worlds}, {"players", players}, {"maxPlayers", 100}};
}

bj::object onlineWorld(const char* id, int players = 3, int maxPlayers = 70) {
  return {{"shardId", id}, {"host", "127.0.0.1"}, {"tcpPort", 8790}, {"wsPort", 8791},
          {"playerCount", players}, {"maxPlayers", maxPlayers}, {"region", "eu"}};
}

void withDirect(bj::object& world, int port) {
  world["direct"] = bj::object{{"host", "127.0.0.1"}, {"port", port}, {"certSha256", std::string(64, 'a')}};
}

double topOf(OnlineHost& o, const std::string& key) { return o.h.t.rectOf(find::byKey(key)).top; }

// The text field at or under the keyed element.
engine::ui::EditableTextState& fieldUnder(OnlineHost& o, const std::string& key) {
  engine::ui::EditableTextState* found = nullptr;
  std::function<void(engine::ui::Element&)> walk = [&](engine::ui::Element& e) {
    if (found) return;
    if (auto* se = dynamic_cast<engine::ui::StatefulElement*>(&e)) {
      if (auto* s = dynamic_cast<engine::ui::EditableTextState*>(se->state())) {
        found = s;
        return;
      }
    }
    e.visitChildren(walk);
  };
  walk(o.h.t.find(find::byKey(key)));
  if (!found) throw engine::testing::TestFailure("no text field under " + key);
  return *found;
}

}  // namespace

TEST(MultiplayerAuth, RememberedNameFillsTheFormAndALoginOpensTheClusters) {
  OnlineHost o("annabel");
  o.service.setClusters(bj::array{onlineCluster("hc", "Hard Core", false, 86), onlineCluster("main", "Main", true, 51),
                                    onlineCluster("es", "Easy Street", false, 50), onlineCluster("m2", "Main 2", false)});
  o.open([&] { return engine::ui::make<MultiplayerAuthPage>(false, std::nullopt, &o.h.services); });
  ASSERT_TRUE(o.pumpUntil([&] { return fieldUnder(o, "auth-username").controller().text() == "annabel"; }));
  EXPECT_TRUE(fieldUnder(o, "auth-password").focusNode().hasPrimaryFocus());
  o.h.screenshot("entry_sign_in");

  EXPECT_TRUE(fieldUnder(o, "auth-password").view().options.obscure);  // the password is drawn hidden
  EXPECT_FALSE(fieldUnder(o, "auth-username").view().options.obscure);

  // A wrong password shows the service's text and leaves the form usable; the
  // failure's log line holds that text and nothing typed.
  o.h.t.typeText("wrong-password");
  testing::internal::CaptureStderr();
  o.h.t.tap(find::byKey("auth-login"));
  const bool failed = o.pumpUntil([&] { return o.h.t.exists(find::byKey("auth-error")); });
  const std::string logged = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(failed);
  const std::string shownError = o.h.t.textOf(find::byKey("auth-error"));
  EXPECT_NE(logged.find("MultiplayerAuthPage login failed: " + shownError), std::string::npos) << logged;
  EXPECT_EQ(logged.find("wrong-password"), std::string::npos) << logged;
  EXPECT_TRUE(entrytest::buttonEnabled(o.h.t, "auth-login"));
  EXPECT_EQ(fieldUnder(o, "auth-username").controller().text(), "annabel");

  fieldUnder(o, "auth-password").controller().setText(entrytest::kOnlinePassword);
  o.h.t.pressKey(engine::ui::keys::enter.keyval);  // Enter anywhere submits
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("cluster-card-hc")); }));
  EXPECT_FALSE(o.h.t.exists(find::byKey("multiplayer-auth-page")));  // replaced, not stacked
  EXPECT_FALSE(o.h.t.exists(find::byKey("selection-back")));
  // Easiest first, the default before the others of its difficulty, stable.
  EXPECT_LT(topOf(o, "cluster-card-es"), topOf(o, "cluster-card-main"));
  EXPECT_LT(topOf(o, "cluster-card-main"), topOf(o, "cluster-card-m2"));
  EXPECT_LT(topOf(o, "cluster-card-m2"), topOf(o, "cluster-card-hc"));
  EXPECT_EQ(o.h.t.textOf(find::byKey("cluster-card-main-subtitle")), "2 worlds");
  o.h.screenshot("entry_clusters");
  // The password was never written to the device.
  o.accountPrefs->flush();
  std::ifstream stored(o.accountDir / "prefs.json");
  std::string prefsText((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
  EXPECT_EQ(prefsText.find(entrytest::kOnlinePassword), std::string::npos);
}

// An empty sign-in asks for the missing field and sends nothing.
TEST(MultiplayerAuth, AnEmptySignInAsksForTheNameThenThePassword) {
  OnlineHost o;
  o.open([&] { return engine::ui::make<MultiplayerAuthPage>(false, std::nullopt, &o.h.services); });
  o.h.t.tap(find::byKey("auth-login"));
  o.h.t.pump();
  EXPECT_EQ(o.h.t.textOf(find::byKey("auth-error")), "Enter your username.");
  o.h.t.enterText(find::byKey("auth-username"), "  ");
  o.h.t.tap(find::byKey("auth-login"));
  o.h.t.pump();
  EXPECT_EQ(o.h.t.textOf(find::byKey("auth-error")), "Enter your username.");
  o.h.t.enterText(find::byKey("auth-username"), "mira");
  o.h.t.tap(find::byKey("auth-login"));
  o.h.t.pump();
  EXPECT_EQ(o.h.t.textOf(find::byKey("auth-error")), "Enter your password.");
}

TEST(MultiplayerAuth, RegistrationChecksTheRetypedAddressAndRefusesItsPaste) {
  OnlineHost o;
  o.open([&] { return engine::ui::make<MultiplayerAuthPage>(false, std::nullopt, &o.h.services); });
  o.h.t.tap(find::byKey("auth-register-mode"));
  o.h.t.pump();
  // An empty first address never matches, even against an empty second one.
  o.h.t.tap(find::byKey("auth-register"));
  o.h.t.pump();
  EXPECT_EQ(o.h.t.textOf(find::byKey("auth-error")), "Email addresses do not match.");
  o.h.screenshot("entry_register");

  auto& retype = fieldUnder(o, "auth-email-retype");
  o.h.t.tap(find::byKey("auth-email-retype"));
  o.h.t.pump();
  // Pasting by key or by any multi-character insertion leaves the field
  // unchanged, and the key goes no further; typing one by one works.
  for (auto modifier : {engine::ui::keys::controlLeft, engine::ui::keys::metaLeft}) {
    o.h.t.sendKey(modifier.keyval, engine::KeyPhase::Down);
    EXPECT_TRUE(o.h.t.pressKey('v'));
    o.h.t.sendKey(modifier.keyval, engine::KeyPhase::Up);
  }
  retype.insertText("brenna@example.test");
  o.h.t.pump();
  EXPECT_EQ(retype.controller().text(), "");
  o.h.t.typeText("BRENNA@example.test ");
  EXPECT_EQ(retype.controller().text(), "BRENNA@example.test ");
  // The first address field takes a pasted address.
  auto& first = fieldUnder(o, "auth-email");
  first.insertText("brenna@example.test");
  EXPECT_EQ(first.controller().text(), "brenna@example.test");

  fieldUnder(o, "auth-username").controller().setText("brenna");
  fieldUnder(o, "auth-password").controller().setText("another-pw-77");
  o.h.t.tap(find::byKey("auth-register"));
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("world-selection-page")) ||
                                       o.h.t.exists(find::byKey("cluster-selection-page")) ||
                                       o.h.t.exists(find::byKey("auth-error")); }));
  EXPECT_FALSE(o.h.t.exists(find::byKey("auth-error")));
  EXPECT_TRUE(o.session->isSignedIn());
}

TEST(MultiplayerAuth, AResetReturnsToTheLoginWithItsNotice) {
  OnlineHost o;
  o.open([&] {
    return engine::ui::make<MultiplayerAuthPage>(false, std::string("Your session expired. Please log in again."),
                                                 &o.h.services);
  });
  EXPECT_EQ(o.h.t.textOf(find::byKey("auth-notice")), "Your session expired. Please log in again.");
  o.h.t.tap(find::byKey("auth-forgot"));
  o.h.t.pump();
  EXPECT_FALSE(o.h.t.exists(find::byKey("auth-notice")));  // a mode switch clears it
  EXPECT_EQ(o.h.t.textOf(find::byKey("auth-heading")), "Reset password");
  fieldUnder(o, "auth-username").controller().setText("annabel");
  fieldUnder(o, "auth-email").controller().setText("ann@example.test");
  fieldUnder(o, "auth-new-password").controller().setText("fresh-pw-123");
  fieldUnder(o, "auth-confirm-password").controller().setText("fresh-pw-12");
  o.h.t.tap(find::byKey("auth-reset"));
  o.h.t.pump();
  EXPECT_EQ(o.h.t.textOf(find::byKey("auth-error")), "New passwords do not match.");
  fieldUnder(o, "auth-confirm-password").controller().setText("fresh-pw-123");
  o.h.screenshot("entry_reset_password");
  o.h.t.tap(find::byKey("auth-reset"));
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("auth-notice")); }));
  EXPECT_EQ(o.h.t.textOf(find::byKey("auth-notice")), "Password updated. You can log in now.");
  EXPECT_EQ(o.h.t.textOf(find::byKey("auth-heading")), "Multiplayer");
  EXPECT_EQ(fieldUnder(o, "auth-username").controller().text(), "annabel");
  // The new password works.
  auto in = o.session->login("annabel", "fresh-pw-123");
  ASSERT_TRUE(o.pumpUntil([&] { return in.isReady(); }));
  EXPECT_FALSE(in.hasError());
}

TEST(MultiplayerAuth, ASubLoginClosesWithTrue) {
  OnlineHost o;
  o.h.t.mount(shelltest::hostPage([] { return engine::ui::keyed("online-host", engine::ui::text("Welcome")); }));
  o.h.t.pump();
  auto closed = engine::ui::pushPage(o.h.t.find(find::byKey("online-host")), [&](engine::ui::BuildContext&) {
    return engine::ui::V(engine::ui::make<MultiplayerAuthPage>(true, std::nullopt, &o.h.services));
  });
  o.h.t.pump();
  fieldUnder(o, "auth-username").controller().setText("annabel");
  fieldUnder(o, "auth-password").controller().setText(entrytest::kOnlinePassword);
  o.h.t.tap(find::byKey("auth-login"));
  ASSERT_TRUE(o.pumpUntil([&] { return closed.isReady(); }));
  EXPECT_EQ(engine::ui::resultAs<bool>(closed.get()), std::optional<bool>(true));
  EXPECT_FALSE(o.h.t.exists(find::byKey("cluster-selection-page")));
}

// One keyring per device, found missing by the solo list's Create: the
// sign-ins after it in the same run do not ask it again (one that never
// answers costs each its whole time limit), they stand, and the player is
// told the login is not remembered and how to mend it. A keyring that
// answers again (Create asks it afresh) is used by the next sign-in.
TEST(MultiplayerAuth, AKeyringFoundMissingIsNotAskedAgainAtTheSignInsAfter) {
  OnlineHost o;
  o.service.setClusters(bj::array{onlineCluster("main", "Main", true), onlineCluster("es", "Easy Street", false)});
  o.h.keyring.unavailable = true;
  auto key = o.h.repo->ensureKey();  // what Create asks before its form
  ASSERT_TRUE(o.pumpUntil([&] { return key.isReady(); }));
  EXPECT_THROW(key.get(), SaveKeyError);
  const int asked = o.h.keyring.calls;
  const std::string fix = AccountSession::kRememberLoginFix;
  for (int signIn = 1; signIn <= 2; ++signIn) {
    SCOPED_TRACE("sign-in " + std::to_string(signIn));
    o.open([&] { return engine::ui::make<MultiplayerAuthPage>(false, std::nullopt, &o.h.services); });
    fieldUnder(o, "auth-username").controller().setText("annabel");
    fieldUnder(o, "auth-password").controller().setText(entrytest::kOnlinePassword);
    o.h.t.tap(find::byKey("auth-login"));
    ASSERT_TRUE(o.pumpUntil([&] {
      return o.session->isSignedIn() && !o.h.t.exists(find::byKey("multiplayer-auth-page")) &&
             o.h.t.exists(find::byKey("cluster-card-main"));
    })) << "the sign-in stands";
    EXPECT_EQ(o.h.keyring.calls, asked) << "the missing keyring was asked again";
    ASSERT_TRUE(o.session->rememberProblem);
    EXPECT_NE(o.session->rememberProblem->find(fix), std::string::npos) << *o.session->rememberProblem;
    EXPECT_TRUE(o.h.t.exists(find::textContaining(fix))) << "the way to mend it is shown";
    if (signIn == 1) o.h.screenshot("entry_sign_in_keyring_missing");
    auto out = o.session->logout();
    ASSERT_TRUE(o.pumpUntil([&] { return out.isReady(); }));
    EXPECT_EQ(o.h.keyring.calls, asked) << "the sign-out waited on it";
  }
  // Back, and found by Create: the next sign-in is remembered.
  o.h.keyring.unavailable = false;
  auto again = o.h.repo->ensureKey();
  ASSERT_TRUE(o.pumpUntil([&] { return again.isReady(); }));
  again.get();
  o.signIn();
  EXPECT_FALSE(o.session->rememberProblem);
  auto stored = o.h.keyring.read(SecureAuthCredentialStorage::kTokenKey);
  ASSERT_TRUE(o.pumpUntil([&] { return stored.isReady(); }));
  EXPECT_TRUE(stored.get());
}

TEST(ClusterSelection, NoneOrOneClusterIsSkippedToItsWorlds) {
  struct Case {
    bj::array clusters;
    std::optional<std::string> origin;  // the origin in use afterwards
    const char* selected;                // the cluster the account keeps
  };
  bj::object lone = onlineCluster("solo", "Lone", false);
  lone["status"] = "offline";
  lone["publicUrl"] = "https://lone.example.test";
  EXPECT_EQ(builtInDefaultCluster().name, "Classic");
  for (const Case& c : std::vector<Case>{{bj::array{}, std::nullopt, "default"},
                                         {bj::array{lone}, std::string("https://lone.example.test"), "solo"}}) {
    OnlineHost o;
    o.signIn();
    o.session->onClusterSelected = [](std::optional<std::string> origin) { setSelectedClusterOrigin(origin); };
    setSelectedClusterOrigin(std::nullopt);
    o.service.setClusters(c.clusters);
    o.service.setWorlds(bj::array{onlineWorld("world-1")});
    o.open([&] { return engine::ui::make<ClusterSelectionPage>(&o.h.services); });
    ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("world-card-world-1")); }));
    EXPECT_FALSE(o.h.t.exists(find::byKey("cluster-selection-page")));
    EXPECT_FALSE(o.h.t.exists(find::byKey("selection-back")));  // nowhere to go back to
    // The skipped page's disposal keeps the lone cluster's origin.
    EXPECT_EQ(selectedClusterOrigin(), c.origin);
    EXPECT_EQ(o.accountPrefs->getString(AccountSession::kSelectedClusterKey), std::optional<std::string>(c.selected));
    setSelectedClusterOrigin(std::nullopt);
  }
  // An empty answer to a refresh shows the message instead.
  OnlineHost o;
  o.signIn();
  o.service.setClusters(bj::array{onlineCluster("a", "Alpha", true), onlineCluster("b", "Beta", false)});
  o.open([&] { return engine::ui::make<ClusterSelectionPage>(&o.h.services); });
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("cluster-card-a")); }));
  o.service.setClusters(bj::array{});
  o.h.t.tap(find::byKey("selection-refresh"));
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("selection-empty")); }));
  EXPECT_EQ(o.h.t.textOf(find::byKey("selection-empty-text")), "No clusters are currently online.");
}

TEST(ClusterSelection, AChosenClustersOriginLastsUntilTheClustersAreLeft) {
  OnlineHost o;
  o.signIn();
  o.session->onClusterSelected = [](std::optional<std::string> origin) { setSelectedClusterOrigin(origin); };
  setSelectedClusterOrigin(std::nullopt);
  const std::string before = playPrivacyPolicyUri().toString();
  bj::object eu = onlineCluster("eu", "Europe", false);
  eu["publicUrl"] = "https://eu.example.test:8443/play";
  bj::object down = onlineCluster("down", "Far <b>North</b>", false);
  down["status"] = "maintenance";
  down["publicUrl"] = "https://north.example.test";
  o.service.setClusters(bj::array{onlineCluster("main", "Main", true), eu, down});
  o.service.setWorlds(bj::array{onlineWorld("world-1")});
  o.open([&] { return engine::ui::make<ClusterSelectionPage>(&o.h.services); });
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("cluster-card-eu")); }));
  // An offline cluster only says so; its name is shown as written.
  o.h.t.tap(find::byKey("cluster-card-down"));
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("cluster-offline-dialog")); }));
  EXPECT_TRUE(o.h.t.exists(find::text("Far <b>North</b> is offline")));
  o.h.screenshot("entry_cluster_offline");
  o.h.t.tap(find::byKey("cluster-offline-close"));
  o.h.settle(3);
  EXPECT_EQ(selectedClusterOrigin(), std::nullopt);
  o.h.t.tap(find::byKey("cluster-card-eu"));
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("world-card-world-1")); }));
  EXPECT_EQ(selectedClusterOrigin(), std::optional<std::string>("https://eu.example.test:8443"));
  // The game's links follow the same choice.
  EXPECT_EQ(playPrivacyPolicyUri().toString(), "https://eu.example.test:8443/legal/privacy");
  // Back to the clusters keeps it; leaving the clusters clears it.
  o.h.t.tap(find::byKey("selection-back"));
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("cluster-selection-page")) &&
                                       !o.h.t.exists(find::byKey("world-selection-page")); }));
  EXPECT_EQ(selectedClusterOrigin(), std::optional<std::string>("https://eu.example.test:8443"));
  o.h.t.tap(find::byKey("selection-logout"));
  ASSERT_TRUE(o.pumpUntil([&] { return !o.h.t.exists(find::byKey("cluster-selection-page")); }));
  EXPECT_EQ(selectedClusterOrigin(), std::nullopt);
  EXPECT_EQ(playPrivacyPolicyUri().toString(), before);
}

TEST(ClusterSelection, ClusterRules) {
  auto cluster = [](const char* id, const char* name, bool isDefault) {
    ClusterSummary c;
    c.id = id;
    c.name = name;
    c.isDefault = isDefault;
    return c;
  };
  const auto ordered = orderClusters({cluster("hc", "Hard Core", false), cluster("m", "Main", true),
                                      cluster("es", "Easy Street", false), cluster("m2", "Main 2", false)});
  std::vector<std::string> names;
  for (const auto& c : ordered) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Easy Street", "Main", "Main 2", "Hard Core"}));
  EXPECT_EQ(clusterDifficulty(cluster("x", "Hard but easy", false)), ClusterDifficulty::easy);
  ClusterSummary off = cluster("x", "Easy", false);
  off.isOnline = false;
  EXPECT_EQ(clusterAccent(off), engine::ui::Color(kSelectionMutedParchment));
  EXPECT_EQ(clusterAccent(cluster("x", "Easy", false)), engine::ui::Color(0xFF7FCB8A));
}

TEST(WorldSelection, PingsShowAsTheyComeAndTheOrderChangesOnceARoundEnds) {
  OnlineHost o;
  o.signIn();
  bj::object a = onlineWorld("world-1", 56, 70), b = onlineWorld("world-2", 60, 70), c = onlineWorld("world-3");
  withDirect(b, 9002);
  withDirect(c, 9003);
  o.service.setWorlds(bj::array{a, b, c});
  std::map<int64_t, engine::Completer<std::optional<int64_t>>> answers;
  o.h.services.probeWorldPing = [&](const DirectSimEndpoint& e, engine::Duration timeout) {
    EXPECT_EQ(timeout, engine::milliseconds(2000));
    return answers[e.port].future();
  };
  o.open([&] { return engine::ui::make<WorldSelectionPage>(true, &o.h.services); });
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("world-card-world-3")); }));
  EXPECT_EQ(o.h.t.textOf(find::byKey("world-card-world-1-title")), "World 1");
  EXPECT_LT(topOf(o, "world-card-world-1"), topOf(o, "world-card-world-2"));
  EXPECT_LT(topOf(o, "world-card-world-2"), topOf(o, "world-card-world-3"));
  ASSERT_EQ(answers.size(), 2u);  // the world without an endpoint is not probed

  answers[9003].complete(40);
  o.h.t.pump();
  EXPECT_EQ(o.h.t.textOf(find::byKey("world-ping-world-3")), "40 ms");
  EXPECT_LT(topOf(o, "world-card-world-2"), topOf(o, "world-card-world-3"));  // the round is not over
  answers[9002].complete(120);
  o.h.settle(2);
  EXPECT_LT(topOf(o, "world-card-world-3"), topOf(o, "world-card-world-2"));
  EXPECT_LT(topOf(o, "world-card-world-2"), topOf(o, "world-card-world-1"));
  EXPECT_EQ(o.h.t.textOf(find::byKey("world-card-world-1-value")), "56/70");
  o.h.screenshot("entry_worlds");

  // A refresh keeps the old figures; answers of a round that a later refresh
  // replaced are dropped.
  answers.clear();
  o.h.t.tap(find::byKey("selection-refresh"));
  ASSERT_TRUE(o.pumpUntil([&] { return answers.size() == 2u; }));
  EXPECT_EQ(o.h.t.textOf(find::byKey("world-ping-world-2")), "120 ms");
  auto stale = answers;
  answers.clear();
  o.h.t.tap(find::byKey("selection-refresh"));
  ASSERT_TRUE(o.pumpUntil([&] { return answers.size() == 2u; }));
  stale[9002].complete(5);
  stale[9003].complete(7);
  o.h.settle(2);
  EXPECT_EQ(o.h.t.textOf(find::byKey("world-ping-world-2")), "120 ms");
  EXPECT_EQ(o.h.t.textOf(find::byKey("world-ping-world-3")), "40 ms");
  answers[9002].complete(std::nullopt);
  answers[9003].complete(std::nullopt);
  o.h.settle(2);
  EXPECT_LT(topOf(o, "world-card-world-3"), topOf(o, "world-card-world-2"));
}

TEST(WorldSelection, TheCardShowsThePingOfTheWorldsOwnEndpoint) {
  OnlineHost o;
  o.signIn();
  fakes::ConnectAnsweringPort endpoint;
  bj::object quiet = onlineWorld("world-1"), near = onlineWorld("world-2");
  withDirect(near, endpoint.port());
  o.service.setWorlds(bj::array{quiet, near});
  // The probe the game uses: timed TCP connects to the world's own endpoint.
  o.h.services.probeWorldPing = [](const DirectSimEndpoint& e, engine::Duration timeout) {
    return probeWorldPing(e, timeout);
  };
  o.open([&] { return engine::ui::make<WorldSelectionPage>(true, &o.h.services); });
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("world-ping-world-2")); }));
  const std::string shown = o.h.t.textOf(find::byKey("world-ping-world-2"));
  EXPECT_TRUE(shown.size() > 3 && shown.substr(shown.size() - 3) == " ms" &&
              shown.find_first_not_of("0123456789") == shown.size() - 3)
      << shown;
  EXPECT_FALSE(o.h.t.exists(find::byKey("world-ping-world-1")));
  // Once the round is over the answering world moves ahead of the silent one.
  ASSERT_TRUE(o.pumpUntil([&] { return topOf(o, "world-card-world-2") < topOf(o, "world-card-world-1"); }));
  EXPECT_EQ(endpoint.accepted() >= 1, true);
}

TEST(WorldSelection, ReleaseAndProtocolChecksGuardTheWay) {
  OnlineHost o;
  o.signIn();
  bj::object needsUpdate = onlineWorld("world-1");
  needsUpdate["minClientSimVersion"] = 2;
  bj::object newer = onlineWorld("world-2");
  newer["appVersion"] = "1.9.0";
  bj::object older = onlineWorld("world-3");
  older["appVersion"] = "1.7.2";
  o.service.setWorlds(bj::array{needsUpdate, newer, older});
  o.open([&] { return engine::ui::make<WorldSelectionPage>(false, &o.h.services); });
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("world-card-world-1")); }));
  // The older world hides until the toggle is set.
  EXPECT_FALSE(o.h.t.exists(find::byKey("world-card-world-3")));
  o.h.t.tap(find::byKey("show-other-releases"));
  o.h.t.pump();
  EXPECT_TRUE(o.h.t.exists(find::byKey("world-card-world-3")));
  EXPECT_EQ(o.h.t.textOf(find::byKey("world-card-world-2-badge")), "v1.9.0");

  o.h.t.tap(find::byKey("world-card-world-1"));
  o.h.settle(3);
  EXPECT_TRUE(o.h.t.exists(find::text("Update required")));
  o.h.screenshot("entry_world_update_required");
  engine::ui::Navigator::of(o.h.t.find(find::byKey("world-selection-page"))).pop();
  o.h.settle(3);

  o.h.t.tap(find::byKey("world-card-world-2"));
  o.h.settle(3);
  ASSERT_TRUE(o.h.t.exists(find::byKey("release-mismatch-join")));
  EXPECT_EQ(o.h.t.textOf(find::byKey("release-mismatch-join")), "Join anyway");
  o.h.screenshot("entry_world_mismatch");
  o.h.t.tap(find::byKey("release-mismatch-join"));
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("character-select-page")); }));
  EXPECT_TRUE(o.h.t.exists(find::text("Server characters are stored on your account.")));
  EXPECT_TRUE(o.h.t.exists(find::text("Logged in as annabel")));
}

TEST(WorldSelection, ReleaseRules) {
  struct Case {
    int64_t build;
    const char* version;
    WorldReleaseMatch match;
  };
  for (const Case& c : std::vector<Case>{{0, "1.8.2", WorldReleaseMatch::same},
                                         {0, "v1.9", WorldReleaseMatch::newer},
                                         {0, "1.7.99+5", WorldReleaseMatch::older},
                                         {0, "2.0.0-rc1", WorldReleaseMatch::newer},
                                         {156, "", WorldReleaseMatch::same},
                                         {157, "next", WorldReleaseMatch::newer},
                                         {12, "", WorldReleaseMatch::older},
                                         {0, "", WorldReleaseMatch::unknown}}) {
    EXPECT_EQ(worldReleaseMatchOf(c.build, c.version), c.match) << c.build << " " << c.version;
  }
  WorldSummary seven, zero, capital;
  seven.id = "world-7";
  zero.id = "world-0";
  capital.id = "World-3";
  EXPECT_EQ(worldCardTitle(seven), "World 7");
  EXPECT_EQ(worldCardTitle(zero), "world-0");
  EXPECT_EQ(worldCardTitle(capital), "World-3");
  // Equal pings and missing pings keep the listed order.
  std::vector<WorldSummary> ws(4);
  for (size_t i = 0; i < ws.size(); ++i) ws[i].id = "w" + std::to_string(i);
  const auto sorted = sortWorldsByPing(ws, {{"w1", 50}, {"w2", 50}});
  std::vector<std::string> ids;
  for (const auto& w : sorted) ids.push_back(w.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"w1", "w2", "w0", "w3"}));
}

// ---------------------------------------------------------------- entering a server world

namespace {

struct ServerEntry {
  OnlineHost o;
  std::string characterId;
  explicit ServerEntry(bj::object world = onlineWorld("world-1")) {
    o.signIn();
    o.service.setWorlds(bj::array{world});
    auto made = o.session->createCharacter("Brenna", bj::object{});
    EXPECT_TRUE(o.pumpUntil([&] { return made.isReady(); }));
    characterId = made.get().id;
    auto shown = std::make_shared<WorldSummary>(WorldSummary::fromJson(world));
    o.open([this, shown] {
      return engine::ui::make<CharacterSelectPage>(CharacterSelectMode::multiplayer, &o.h.services, shown);
    });
    EXPECT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("character-card-" + characterId)); }));
  }
  void enter() { o.h.t.tap(find::byKey("character-card-enter-" + characterId)); }
  std::string errorLine() {
    o.pumpUntil([&] { return o.h.t.exists(find::byKey("character-select-error")); });
    return o.h.t.exists(find::byKey("character-select-error")) ? o.h.t.textOf(find::byKey("character-select-error"))
                                                               : "(none)";
  }
};

}  // namespace

TEST(ServerEntry, ADroppedWorldReturnsToTheListWithItsMessage) {
  struct Case {
    std::optional<std::string> lastError;
    const char* shown;
  };
  for (const Case& c : std::vector<Case>{{std::string("  kicked by the world  "), "Disconnected from server: kicked by the world"},
                                         {std::string("   "), "Disconnected from server"},
                                         {std::nullopt, "Disconnected from server"}}) {
    ServerEntry e;
    e.enter();
    ASSERT_TRUE(e.o.pumpUntil([&] { return e.o.h.t.exists(find::byKey("fake-game-view")); }));
    ASSERT_EQ(e.o.net.connects.size(), 1u);
    EXPECT_EQ(e.o.net.connects[0].shardId, "world-1");
    EXPECT_EQ(e.o.net.connects[0].token, *e.o.session->token);
    EXPECT_EQ(e.o.net.hosts, std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(e.o.h.opened.back().bootPlan, WorldEntryBoot::worldEntryPlan());
    EXPECT_EQ(e.o.h.marker.characterId(), std::optional<std::string>(e.characterId));
    e.o.net.lastError = c.lastError;
    engine::ui::Navigator::of(e.o.h.t.find(find::byKey("fake-game-view"))).pop(std::string(kSimDisconnectedResult));
    EXPECT_EQ(e.errorLine(), c.shown);
    if (c.lastError && c.lastError->size() > 3) {
      e.o.pumpUntil([&] { return e.o.h.t.exists(find::byKey("character-card-" + e.characterId)); });
      e.o.h.screenshot("entry_server_disconnected");
    }
    EXPECT_EQ(e.o.net.disconnects, 1);
    EXPECT_FALSE(e.o.h.marker.characterId());
    EXPECT_FALSE(e.o.h.boot.active());
    EXPECT_TRUE(entrytest::buttonEnabled(e.o.h.t, "character-select-create"));
  }
}

TEST(ServerEntry, RefusalsOfTheWorld) {
  // An update-requiring world: the dialog, and no connect at all.
  {
    bj::object w = onlineWorld("world-1");
    w["minClientSimVersion"] = 2;
    ServerEntry e(w);
    e.enter();
    ASSERT_TRUE(e.o.pumpUntil([&] { return e.o.h.t.exists(find::text("Update required")); }));
    EXPECT_TRUE(e.o.net.connects.empty());
    EXPECT_FALSE(e.o.h.boot.active());
  }
  // Refused at the welcome for the same reason: the same dialog.
  {
    ServerEntry e;
    e.o.net.outcomes.push_back([] { return engine::Future<void>::error(std::make_exception_ptr(ClientUpdateRequired())); });
    e.enter();
    ASSERT_TRUE(e.o.pumpUntil([&] { return e.o.h.t.exists(find::text("Update required")); }));
    EXPECT_FALSE(e.o.h.t.exists(find::byKey("character-select-error")));
  }
  // A newer login took over: nothing is shown.
  {
    ServerEntry e;
    e.o.net.outcomes.push_back([] { return engine::Future<void>::error(std::make_exception_ptr(SimLoginSuperseded())); });
    e.enter();
    ASSERT_TRUE(e.o.pumpUntil([&] { return e.o.net.connects.size() == 1 && !e.o.h.boot.active(); }));
    e.o.h.settle(4);
    EXPECT_FALSE(e.o.h.t.exists(find::byKey("character-select-error")));
    EXPECT_TRUE(entrytest::buttonEnabled(e.o.h.t, "character-select-create"));
  }
  // Any other refusal: its text under the list.
  {
    ServerEntry e;
    e.o.net.outcomes.push_back([] {
      return engine::Future<void>::error(std::make_exception_ptr(std::runtime_error("World route not reachable.")));
    });
    e.enter();
    EXPECT_EQ(e.errorLine(), "World route not reachable.");
  }
}

TEST(ServerEntry, AConfirmedTokenRejectionEndsOnSignInAboveTheWelcomePage) {
  ServerEntry e;
  // The account service no longer knows the token, so the check confirms it.
  e.o.service.revokeAllTokens();
  e.o.net.outcomes.push_back([] {
    return engine::Future<void>::error(std::make_exception_ptr(std::runtime_error("Login refused: invalid token")));
  });
  e.enter();
  ASSERT_TRUE(e.o.pumpUntil([&] { return e.o.h.t.exists(find::byKey("multiplayer-auth-page")); }, 3000));
  EXPECT_EQ(e.o.h.t.textOf(find::byKey("auth-notice")), "Your session expired. Please log in again.");
  EXPECT_FALSE(e.o.h.t.exists(find::byKey("character-select-page")));
  e.o.h.screenshot("entry_session_expired");
  e.o.h.t.tap(find::byKey("auth-back"));
  e.o.h.settle(4);
  EXPECT_TRUE(e.o.h.t.exists(find::byKey("online-host")));
  EXPECT_FALSE(e.o.h.t.exists(find::byKey("multiplayer-auth-page")));
}

TEST(ServerEntry, ACharacterMadeOnTheAccountIsListedWhenItsFirstEntryFails) {
  OnlineHost o;
  o.signIn();
  o.service.setWorlds(bj::array{onlineWorld("world-1")});
  auto shown = std::make_shared<WorldSummary>(WorldSummary::fromJson(onlineWorld("world-1")));
  o.open([&o, shown] {
    return engine::ui::make<CharacterSelectPage>(CharacterSelectMode::multiplayer, &o.h.services, shown);
  });
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("character-select-create")); }));
  o.net.outcomes.push_back([] {
    return engine::Future<void>::error(std::make_exception_ptr(std::runtime_error("World route not reachable.")));
  });
  o.h.t.tap(find::byKey("character-select-create"));
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("create-name-field")); }));
  o.h.t.enterText(find::byKey("create-name-field"), "Brenna");
  o.h.t.tap(find::byKey("create-submit"));
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("residency-confirm")); }));
  o.h.t.tap(find::byKey("residency-confirm"));
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("character-select-error")); }));
  EXPECT_EQ(o.h.t.textOf(find::byKey("character-select-error")), "World route not reachable.");
  ASSERT_EQ(o.net.connects.size(), 1u);
  const std::string id = o.net.connects[0].characterId;
  EXPECT_EQ(o.net.connects[0].startingLandId, std::optional<std::string>("niflheim"));
  // The list shows the new character, and the failure stays under it.
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("character-card-" + id)); }));
  EXPECT_FALSE(o.h.t.exists(find::textContaining("No heroes yet.")));
  EXPECT_EQ(o.h.t.textOf(find::byKey("character-select-error")), "World route not reachable.");
}

TEST(ServerEntry, WhileEnteringOnlyDeleteStaysUsable) {
  ServerEntry e;
  engine::Completer<void> held;
  e.o.net.outcomes.push_back([held] { return held.future(); });
  e.enter();
  ASSERT_TRUE(e.o.pumpUntil([&] { return e.o.net.connects.size() == 1; }));
  // The boot cover sits over the page; the page's own controls are off.
  auto& page = e.o.h.t.stateOf<CharacterSelectPageState>(find::byType<CharacterSelectPage>());
  EXPECT_TRUE(page.busy);
  EXPECT_TRUE(e.o.h.t.exists(find::byKey("world-entry-boot")));
  e.o.h.screenshot("entry_world_boot");
  EXPECT_FALSE(entrytest::buttonEnabled(e.o.h.t, "character-select-create"));
  EXPECT_FALSE(entrytest::buttonEnabled(e.o.h.t, "character-select-back"));
  EXPECT_FALSE(entrytest::buttonEnabled(e.o.h.t, "character-select-logout"));
  page._playSave(page.saves.front());
  page._confirmDelete(page.saves.front());
  e.o.h.settle(3);
  EXPECT_EQ(e.o.net.connects.size(), 1u);  // a second play did nothing
  EXPECT_TRUE(e.o.h.t.exists(find::byKey("delete-character-dialog")));
  engine::ui::Navigator::of(e.o.h.t.find(find::byKey("delete-character-dialog"))).pop(false);
  held.complete();
  ASSERT_TRUE(e.o.pumpUntil([&] { return e.o.h.t.exists(find::byKey("fake-game-view")); }));
}

TEST(ServerEntry, AFullWorldQueuesAndCancellingWithdrawsTheLogin) {
  ServerEntry e;
  e.o.net.outcomes.push_back([] {
    return engine::Future<void>::error(std::make_exception_ptr(LoginQueuedException({3, 12, 5000})));
  });
  e.o.net.outcomes.push_back([] {
    return engine::Future<void>::error(std::make_exception_ptr(LoginQueuedException({2, 11, 5000})));
  });
  e.enter();
  ASSERT_TRUE(e.o.pumpUntil([&] { return e.o.h.t.exists(find::byKey("login-queue-dialog")); }));
  EXPECT_EQ(e.o.h.t.textOf(find::byKey("login-queue-position")), "Position 3 of 12");
  EXPECT_TRUE(e.o.h.t.exists(find::byKey("login-queue-bar-1")));
  {
    // The bar spans the dialog's text column: as far from the right edge as
    // from the left, where the label starts.
    const auto bar = e.o.h.t.rectOf(find::byKey("login-queue-progress"));
    const auto label = e.o.h.t.rectOf(find::byKey("login-queue-position"));
    const auto dialog = e.o.h.t.rectOf(find::byKey("login-queue-dialog"));
    EXPECT_NEAR(bar.left, label.left, 0.5);
    EXPECT_NEAR(dialog.right - bar.right, bar.left - dialog.left, 1);
  }
  e.o.h.t.pumpFor(engine::milliseconds(2500));
  e.o.h.screenshot("entry_login_queue");
  // After the wait the retry is queued again: the new place, a new bar.
  e.o.h.t.pumpFor(engine::milliseconds(2700));
  ASSERT_TRUE(e.o.pumpUntil([&] { return e.o.h.t.textOf(find::byKey("login-queue-position")) == "Position 2 of 11"; }));
  EXPECT_TRUE(e.o.h.t.exists(find::byKey("login-queue-bar-2")));
  EXPECT_FALSE(e.o.h.t.exists(find::byKey("login-queue-bar-1")));
  EXPECT_EQ(e.o.net.connects.size(), 2u);
  // A tap outside the dialog leaves the queue; the entry ends without a message.
  e.o.h.t.tapAt({5, 5});
  ASSERT_TRUE(e.o.pumpUntil([&] { return e.o.net.leaves.size() == 1u; }));
  e.o.h.settle(4);
  EXPECT_FALSE(e.o.h.t.exists(find::byKey("login-queue-dialog")));
  EXPECT_FALSE(e.o.h.t.exists(find::byKey("character-select-error")));
  EXPECT_EQ(e.o.net.leaves[0].characterId, e.characterId);
  EXPECT_TRUE(e.o.h.opened.empty());
  EXPECT_TRUE(entrytest::buttonEnabled(e.o.h.t, "character-select-create"));
}

TEST(LoginQueueWaiter, RetriesCancelsAndWithdraws) {
  engine::testing::Tester t;
  // Cancelling while a retry runs: the retry got in, yet the login is withdrawn.
  engine::Completer<void> retried;
  int leaves = 0;
  LoginQueueWaiter w([&] { return retried.future(); }, {1, 1, 200},
                     [&] {
                       ++leaves;
                       return engine::Future<void>::value();
                     });
  auto run = w.run();
  t.pumpFor(engine::milliseconds(999));
  EXPECT_FALSE(w.retrying());  // 200 ms asked, held to 1 s
  t.pumpFor(engine::milliseconds(20));
  EXPECT_TRUE(w.retrying());
  w.cancel();
  retried.complete();
  t.pump();
  ASSERT_TRUE(run.isReady());
  EXPECT_FALSE(run.get());
  EXPECT_EQ(leaves, 1);
  EXPECT_EQ(w.attempts(), 1);
  // Another failure of the retry reaches the caller without a withdrawal.
  LoginQueueWaiter broken([] { return engine::Future<void>::error(std::make_exception_ptr(std::runtime_error("No."))); },
                          {1, 1, 1000}, [&] {
                            ++leaves;
                            return engine::Future<void>::value();
                          });
  auto failed = broken.run();
  t.pumpFor(engine::milliseconds(1100));
  ASSERT_TRUE(failed.isReady());
  EXPECT_TRUE(failed.hasError());
  EXPECT_EQ(leaves, 1);
}

TEST(LoginQueueWaiter, WaitsTheDelayTheWorldAskedForHeldToOneSecondToAMinute) {
  struct Case {
    boost::json::object answer;
    int64_t waitMs;
  };
  const Case cases[] = {
      {{{"code", "login_queued"}}, 15000},
      {{{"code", "login_queued"}, {"retryAfterMs", 200}}, 1000},
      {{{"code", "login_queued"}, {"retryAfterMs", 90000}}, 60000},
  };
  for (const Case& c : cases) {
    engine::testing::Tester t;
    auto status = LoginQueueStatus::tryFromWire(c.answer);
    ASSERT_TRUE(status);
    std::vector<engine::Duration> waits;
    engine::Completer<void> never;
    LoginQueueWaiter w([] { return engine::Future<void>::value(); }, *status,
                       [] { return engine::Future<void>::value(); },
                       [&](engine::Duration d) {
                         waits.push_back(d);
                         return never.future();
                       });
    auto run = w.run();
    w.cancel();
    t.pump();
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0], engine::milliseconds(c.waitMs));
    EXPECT_TRUE(run.isReady() && !run.get());  // cancelled during the delay: withdrawn, no retry
    never.complete();
  }
}

TEST(LoginQueueWaiter, TheFullWorldStandInQueuesStepByStepThenAnswersAsItsBase) {
  engine::testing::Tester t;
  int baseConnects = 0, baseLeaves = 0;
  WorldEntryNet base = simSessionWorldEntryNet();
  base.connect = [&](const WorldLoginRequest&) {
    ++baseConnects;
    return engine::Future<void>::error(std::make_exception_ptr(std::runtime_error("No world here.")));
  };
  base.leaveLoginQueue = [&](const WorldLoginRequest&) {
    ++baseLeaves;
    return engine::Future<void>::value();
  };
  WorldEntryNet net = queueingWorldEntryNet(base, 3);
  auto statusOf = [&](engine::Future<void> f) -> std::optional<LoginQueueStatus> {
    try {
      f.get();
    } catch (const LoginQueuedException& e) {
      return e.status;
    } catch (...) {
    }
    return std::nullopt;
  };
  const WorldLoginRequest login;
  EXPECT_EQ(statusOf(net.connect(login)), (LoginQueueStatus{3, 12, 3000}));
  EXPECT_EQ(statusOf(net.connect(login)), (LoginQueueStatus{2, 11, 3000}));
  // Withdrawing goes back to the end of the queue.
  net.leaveLoginQueue(login);
  EXPECT_EQ(baseLeaves, 1);
  EXPECT_EQ(statusOf(net.connect(login)), (LoginQueueStatus{3, 12, 3000}));
  EXPECT_EQ(statusOf(net.connect(login)), (LoginQueueStatus{2, 11, 3000}));
  EXPECT_EQ(statusOf(net.connect(login)), (LoginQueueStatus{1, 10, 3000}));
  EXPECT_EQ(baseConnects, 0);
  auto through = net.connect(login);
  ASSERT_TRUE(through.hasError());
  EXPECT_EQ(statusOf(through), std::nullopt);
  EXPECT_EQ(baseConnects, 1);
  // The depth comes from the environment, only as a number 1..100.
  struct Env {
    const char* value;
    std::optional<int64_t> places;
  };
  for (const Env& c : std::vector<Env>{{"3", 3}, {"100", 100}, {"0", std::nullopt}, {"101", std::nullopt},
                                       {"3x", std::nullopt}, {"", std::nullopt}, {nullptr, std::nullopt}}) {
    if (c.value) setenv("VORTHUNE_FAKE_WORLD_QUEUE", c.value, 1);
    else unsetenv("VORTHUNE_FAKE_WORLD_QUEUE");
    EXPECT_EQ(fakeWorldQueueFromEnvironment(), c.places) << (c.value ? c.value : "(unset)");
  }
  unsetenv("VORTHUNE_FAKE_WORLD_QUEUE");
}

// ---------------------------------------------------------------- co-op

TEST(CoopEntry, HostingFromASoloGameAndADropOfTheCoopWorld) {
  struct Case {
    std::optional<std::string> lastError;
    const char* shown;
  };
  for (const Case& c : std::vector<Case>{{std::string("host closed the room "),
                                          "Disconnected from the co-op world: host closed the room"},
                                         {std::nullopt, "Disconnected from the co-op world"}}) {
    OnlineHost o;
    auto save = CharacterSave::createNew("Brenna", {}, codec::WireTime{1734100000000000});
    o.h.await(o.h.repo->upsertSave(save));
    o.h.mountWelcome();
    o.h.t.tap(find::byKey("welcome-solo-button"));
    ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("character-card-" + save.id)); }));
    o.h.t.tap(find::byKey("character-card-enter-" + save.id));
    ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("fake-game-view")); }));
    EXPECT_EQ(o.h.opened.back().bootPlan, WorldEntryBoot::defaultPlan());
    // The social panel asks to host: the solo view closes and the co-op one opens.
    engine::ui::Navigator::of(o.h.t.find(find::byKey("fake-game-view"))).pop(CoopLaunchRequest{CoopRole::host});
    ASSERT_TRUE(o.pumpUntil([&] { return o.h.opened.size() == 2; }));
    EXPECT_EQ(o.net.coopStarts, 1);
    EXPECT_EQ(o.net.connects.back().shardId, "coop");
    EXPECT_EQ(o.h.opened.back().save->id, save.id);  // the same save is hosted
    EXPECT_EQ(o.h.opened.back().bootPlan, WorldEntryBoot::worldEntryPlan());
    o.net.lastError = c.lastError;
    engine::ui::Navigator::of(o.h.t.find(find::byKey("fake-game-view"))).pop(std::string(kSimDisconnectedResult));
    ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("character-select-error")); }));
    EXPECT_EQ(o.h.t.textOf(find::byKey("character-select-error")), c.shown);
    EXPECT_EQ(o.net.coopLeaves, 1);
    EXPECT_FALSE(o.h.boot.active());
  }
}

// The social card of a world server's game hosts or joins too: the world's
// session ends and the same character goes into the co-op room, not back to
// the list.
TEST(CoopEntry, HostingOrJoiningFromAWorldOfTheServerEntersTheRoom) {
  for (const CoopRole role : {CoopRole::host, CoopRole::guest}) {
    ServerEntry e;
    e.enter();
    ASSERT_TRUE(e.o.pumpUntil([&] { return e.o.h.t.exists(find::byKey("fake-game-view")); }));
    engine::ui::Navigator::of(e.o.h.t.find(find::byKey("fake-game-view"))).pop(CoopLaunchRequest{role});
    ASSERT_TRUE(e.o.pumpUntil([&] { return e.o.h.opened.size() == 2; }));
    EXPECT_EQ(e.o.net.disconnects, 1) << "the world's session was not ended first";
    EXPECT_EQ(e.o.net.coopRoles, std::vector<CoopRole>{role});
    ASSERT_EQ(e.o.net.connects.size(), 2u);
    EXPECT_EQ(e.o.net.connects.back().shardId, "coop");
    EXPECT_EQ(e.o.h.opened.back().save->id, e.characterId);
    EXPECT_EQ(e.o.h.marker.characterId(), std::optional<std::string>(e.characterId));
    EXPECT_FALSE(e.o.h.t.exists(find::byKey("character-select-error")));
    // Leaving the room comes back to the list, as from solo play.
    engine::ui::Navigator::of(e.o.h.t.find(find::byKey("fake-game-view"))).pop(std::any());
    ASSERT_TRUE(e.o.pumpUntil([&] { return e.o.net.coopLeaves == 1 && !e.o.h.boot.active(); }));
    EXPECT_TRUE(e.o.pumpUntil([&] { return entrytest::buttonEnabled(e.o.h.t, "character-select-create"); }));
    EXPECT_FALSE(e.o.h.marker.characterId());
  }
}

// Entering a world marks world play in the one record the game screen, the
// reconnect overlay and the session's authority read; leaving clears it.
// (The entry once kept its own marker, so the overlay never showed.)
TEST(OnlineEntry, TheEntrysWorldPlayMarkerIsTheProgramsOne) {
  // The set the program's start makes (kept: it is never destroyed).
  static WorldEntryServices* device = deviceWorldEntryServices();
  ServerPlaySession* marker = device->serverPlay;
  ASSERT_NE(marker, nullptr);
  serverPlaySession().reset();
  marker->begin("chr-7");
  EXPECT_TRUE(playingOnline());
  EXPECT_EQ(serverPlaySession(), std::optional<std::string>("chr-7"));
  marker->clear();
  EXPECT_FALSE(playingOnline());

  // A marker of its own (tests, tools) keeps to itself.
  ServerPlaySession own;
  own.begin("chr-8");
  EXPECT_FALSE(playingOnline());
  EXPECT_EQ(own.characterId(), std::optional<std::string>("chr-8"));
}
