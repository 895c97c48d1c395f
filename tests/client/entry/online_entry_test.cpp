/*
 * Drives the online entry pages from the sign-in through the clusters to the worlds, and checks
 * the rules for ordering and release matching by direct calls. A page test builds an OnlineHost,
 * sets what the fake service lists, opens a page, acts on keyed widgets and pumps until the
 * outcome shows. The chosen cluster's origin lives outside the host and outlasts it, so the tests
 * that follow it clear it before they start.
 */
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
#include "net/client/relay_client.h"
#include "net/client/world_ping.h"
#include "online_entry_support.h"
#include "platform/ui/editable_text.h"
#include "platform/ui/keys.h"
#include "platform/ui/navigator.h"

using namespace vorthune;
using entrytest::onlineCluster;
using entrytest::OnlineHost;
using entrytest::onlineWorld;
using entrytest::withDirect;
namespace find = engine::testing::find;
namespace bj = boost::json;

namespace {

// Cards are laid out downwards, so a smaller top means an earlier place in the list.
double topOf(OnlineHost& o, const std::string& key) { return o.h.t.rectOf(find::byKey(key)).top; }

// The text field at or under the keyed element.
engine::ui::EditableTextState& fieldUnder(OnlineHost& o, const std::string& key) {
  engine::ui::EditableTextState* found = nullptr;
  std::function<void(engine::ui::Element&)> walk = [&](engine::ui::Element& e) {
    // The visit cannot be cut short from inside, so the remaining elements return here once a
    // field is found.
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
  // Throws rather than returning null, even inside a pumpUntil condition. A wait that reads a
  // field therefore needs the form to be mounted already.
  if (!found) throw engine::testing::TestFailure("no text field under " + key);
  return *found;
}

}  // namespace

TEST(MultiplayerAuth, RememberedNameFillsTheFormAndALoginOpensTheClusters) {
  OnlineHost o("annabel");
  // Listed in an order that differs from the expected one. The player counts 86, 51, 50 and 10 do
  // not give the expected order either, whether sorted up or down, so only the name and the
  // default flag can explain it.
  o.service.setClusters(bj::array{onlineCluster("hc", "Hard Core", false, 86), onlineCluster("main", "Main", true, 51),
                                    onlineCluster("es", "Easy Street", false, 50), onlineCluster("m2", "Main 2", false)});
  o.open([&] { return engine::ui::make<MultiplayerAuthPage>(false, std::nullopt, &o.h.services); });
  ASSERT_TRUE(o.pumpUntil([&] { return fieldUnder(o, "auth-username").controller().text() == "annabel"; }));
  // With the name filled in, the typing starts at the password. The typeText call below relies on
  // this, as it taps no field first.
  EXPECT_TRUE(fieldUnder(o, "auth-password").focusNode().hasPrimaryFocus());
  o.h.screenshot("entry_sign_in");

  EXPECT_TRUE(fieldUnder(o, "auth-password").view().options.obscure);  // the password is drawn hidden
  EXPECT_FALSE(fieldUnder(o, "auth-username").view().options.obscure);

  // A wrong password shows the service's text and leaves the form usable; the
  // failure's log line holds that text and nothing typed.
  o.h.t.typeText("wrong-password");
  // The capture has to begin before the tap and end before the first assertion that can leave the
  // test. That is why the result of the wait is kept in `failed` and asserted only after the log
  // was taken back.
  testing::internal::CaptureStderr();
  o.h.t.tap(find::byKey("auth-login"));
  const bool failed = o.pumpUntil([&] { return o.h.t.exists(find::byKey("auth-error")); });
  const std::string logged = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(failed);
  // The log is compared with the text on the page and not with a fixed sentence, so the service's
  // wording can change without breaking the test.
  const std::string shownError = o.h.t.textOf(find::byKey("auth-error"));
  EXPECT_NE(logged.find("MultiplayerAuthPage login failed: " + shownError), std::string::npos) << logged;
  EXPECT_EQ(logged.find("wrong-password"), std::string::npos) << logged;
  EXPECT_TRUE(entrytest::buttonEnabled(o.h.t, "auth-login"));
  EXPECT_EQ(fieldUnder(o, "auth-username").controller().text(), "annabel");

  // Replaces whatever the field holds, where typing would add to it.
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
  // One frame is enough here, since the check of empty fields waits for no answer from the
  // service.
  o.h.t.pump();
  EXPECT_EQ(o.h.t.textOf(find::byKey("auth-error")), "Enter your username.");
  // A name of blanks alone counts as empty and gets the same message.
  o.h.t.enterText(find::byKey("auth-username"), "  ");
  o.h.t.tap(find::byKey("auth-login"));
  o.h.t.pump();
  EXPECT_EQ(o.h.t.textOf(find::byKey("auth-error")), "Enter your username.");
  // The name is checked before the password, so the second message appears only once a name is
  // there.
  o.h.t.enterText(find::byKey("auth-username"), "mira");
  o.h.t.tap(find::byKey("auth-login"));
  o.h.t.pump();
  EXPECT_EQ(o.h.t.textOf(find::byKey("auth-error")), "Enter your password.");
  // A tap near the top of the password's box, above its line of text, moves
  // the typing there (it used to stay with the name).
  fieldUnder(o, "auth-username").focusNode().requestFocus();
  const engine::ui::Rect box = o.h.t.rectOf(find::byKey("auth-password"));
  o.h.t.tapAt({box.left + 100, box.bottom - 38});
  o.h.t.typeText("pw");
  EXPECT_EQ(fieldUnder(o, "auth-password").controller().text(), "pw");
  EXPECT_EQ(fieldUnder(o, "auth-username").controller().text(), "mira");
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

  // This refers to the state of the mounted field, so it holds only while the form stays in
  // registration mode.
  auto& retype = fieldUnder(o, "auth-email-retype");
  o.h.t.tap(find::byKey("auth-email-retype"));
  o.h.t.pump();
  // Pasting by key or by any multi-character insertion leaves the field
  // unchanged, and the key goes no further; typing one by one works.
  for (auto modifier : {engine::ui::keys::controlLeft, engine::ui::keys::metaLeft}) {
    // The modifier is held down around the key press, once for each of the two keys that can mean
    // paste.
    o.h.t.sendKey(modifier.keyval, engine::KeyPhase::Down);
    // True means that the key press was consumed.
    EXPECT_TRUE(o.h.t.pressKey('v'));
    o.h.t.sendKey(modifier.keyval, engine::KeyPhase::Up);
  }
  retype.insertText("brenna@example.test");
  o.h.t.pump();
  EXPECT_EQ(retype.controller().text(), "");
  // Capitals and a trailing blank are typed on purpose. The field keeps them as written, yet the
  // registration below goes through against the lower-case first address, so the comparison
  // ignores both.
  o.h.t.typeText("BRENNA@example.test ");
  EXPECT_EQ(retype.controller().text(), "BRENNA@example.test ");
  // The first address field takes a pasted address.
  auto& first = fieldUnder(o, "auth-email");
  first.insertText("brenna@example.test");
  EXPECT_EQ(first.controller().text(), "brenna@example.test");

  fieldUnder(o, "auth-username").controller().setText("brenna");
  fieldUnder(o, "auth-password").controller().setText("another-pw-77");
  o.h.t.tap(find::byKey("auth-register"));
  // Waits for an error as well as for the two pages that can follow. A refusal then ends the wait
  // at once and is reported by the next check, instead of using up all the rounds.
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("world-selection-page")) ||
                                       o.h.t.exists(find::byKey("cluster-selection-page")) ||
                                       o.h.t.exists(find::byKey("auth-error")); }));
  EXPECT_FALSE(o.h.t.exists(find::byKey("auth-error")));
  EXPECT_TRUE(o.session->isSignedIn());
}

TEST(MultiplayerAuth, AResetReturnsToTheLoginWithItsNotice) {
  OnlineHost o;
  o.open([&] {
    // The notice comes from whoever opens the page, here as after a session that ran out.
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
  // One character short of the new password, so the page refuses the form by itself.
  fieldUnder(o, "auth-confirm-password").controller().setText("fresh-pw-12");
  o.h.t.tap(find::byKey("auth-reset"));
  o.h.t.pump();
  EXPECT_EQ(o.h.t.textOf(find::byKey("auth-error")), "New passwords do not match.");
  fieldUnder(o, "auth-confirm-password").controller().setText("fresh-pw-123");
  o.h.screenshot("entry_reset_password");
  std::string mail;
  // Set before the valid reset is sent, so that its mail is caught.
  o.service.mailWith([&mail](const std::string&, const std::string& text) { mail = text; });
  o.h.t.tap(find::byKey("auth-reset"));
  // The mode switch removed the first notice, so one that exists now must come from the reset.
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("auth-notice")); }));
  // The page says what happened: a link went out, nothing changed yet.
  EXPECT_EQ(o.h.t.textOf(find::byKey("auth-notice")),
            "If the account matches, a link to set the password was e-mailed. Open it, then log in.");
  EXPECT_EQ(o.h.t.textOf(find::byKey("auth-heading")), "Multiplayer");
  EXPECT_EQ(fieldUnder(o, "auth-username").controller().text(), "annabel");
  // Signs in through the session and not the form, so the page stays as it is while the new
  // password is tried.
  auto early = o.session->login("annabel", "fresh-pw-123");
  ASSERT_TRUE(o.pumpUntil([&] { return early.isReady(); }));
  EXPECT_TRUE(early.hasError()) << "the new password worked before its link was opened";
  // The new password works once the mailed link is opened.
  const size_t at = mail.find("/auth/reset-password/confirm?code=");
  ASSERT_NE(at, std::string::npos) << mail;
  engine::HttpRequest open;
  open.host = "127.0.0.1";
  open.port = o.service.port();
  // Cuts the link from its path to the end of the line. If no line break follows, the length is
  // larger than what is left and substr takes the rest of the mail.
  open.target = mail.substr(at, mail.find('\n', at) - at);
  auto opened = o.client->send(open);
  ASSERT_TRUE(o.pumpUntil([&] { return opened.isReady(); }));
  // The link must have been answered before the login below, since that is what makes the new
  // password count.
  ASSERT_EQ(opened.get().status, 200);
  auto in = o.session->login("annabel", "fresh-pw-123");
  ASSERT_TRUE(o.pumpUntil([&] { return in.isReady(); }));
  EXPECT_FALSE(in.hasError());
}

// The sign-in page says which account service it signs in to: the public
// origin, the one named for the run, the account host setting, or this
// machine's once it stood in for a built-in origin that did not answer.
TEST(MultiplayerAuth, ThePageSaysWhichAccountServiceItSignsInTo) {
  auto shown = [](OnlineHost& o) {
    o.open([&] { return engine::ui::make<MultiplayerAuthPage>(false, std::nullopt, &o.h.services); });
    o.h.t.pump();
    return o.h.t.textOf(find::byKey("auth-service"));
  };
  // Takes away the public origin, so that the page has to fall back on the host of the run or on
  // the setting.
  auto offline = [](OnlineHost& o) { o.accountHost.origin.reset(); };
  {
    // Each case has a block of its own because hosts in one process share a temporary folder. A
    // new host clears it and an old one removes it on its way out, so two must not overlap.
    OnlineHost o;
    EXPECT_EQ(shown(o), "Account service: " + o.service.origin());
  }
  {
    OnlineHost o;
    offline(o);
    o.session->runApiHost = "192.168.0.9:18780";
    EXPECT_EQ(shown(o), "Account service: http://192.168.0.9:18780 (named for this run)");
  }
  {
    OnlineHost o;
    offline(o);
    (void)o.accountPrefs->setString(AccountSession::kApiHostKey, "10.0.0.7");
    EXPECT_EQ(shown(o), "Account service: http://10.0.0.7:8780 (the account host setting)");
  }
  // A built-in origin nobody answers at, and the service on this machine.
  OnlineHost o;
  fakes::LoopbackServerOptions plain;
  // The service on this machine is reached over plain http, as the expected text at the end shows.
  plain.tls = false;
  fakes::AccountServiceFake local{plain};
  local.addAccount("annabel", entrytest::kOnlinePassword);
  // A port where nothing listens refuses the connect at once, so the switch to the local service
  // does not have to wait for a time limit.
  const std::string builtIn = "https://127.0.0.1:" + std::to_string(entrytest::closedPort());
  o.accountHost.builtIn = o.accountHost.origin = builtIn;
  o.session->runApiHost = "127.0.0.1:" + std::to_string(local.port());
  // Nothing has been tried yet, so the page still names the public origin although a host for the
  // run is set.
  EXPECT_EQ(shown(o), "Account service: " + builtIn);
  fieldUnder(o, "auth-username").controller().setText("annabel");
  // A wrong password keeps the page open, so its service line can be read after the switch. The
  // right one would move on to the clusters.
  fieldUnder(o, "auth-password").controller().setText("not-the-password");
  o.h.t.tap(find::byKey("auth-login"));
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("auth-error")); }));
  EXPECT_EQ(o.h.t.textOf(find::byKey("auth-service")),
            "Account service: http://127.0.0.1:" + std::to_string(local.port()) +
                " (this machine's; the public one did not answer)");
}

TEST(MultiplayerAuth, ASubLoginClosesWithTrue) {
  OnlineHost o;
  o.h.t.mount(shelltest::hostPage([] { return engine::ui::keyed("online-host", engine::ui::text("Welcome")); }));
  o.h.t.pump();
  // Pushed by hand and not with open(), because the test needs the future that carries the page's
  // result.
  auto closed = engine::ui::pushPage(o.h.t.find(find::byKey("online-host")), [&](engine::ui::BuildContext&) {
    // The first argument makes this a sign-in on behalf of another page: it closes with a result
    // where the other tests see it replaced by the clusters.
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
  // Two clusters keep the cluster page on screen; a single one would be skipped.
  o.service.setClusters(bj::array{onlineCluster("main", "Main", true), onlineCluster("es", "Easy Street", false)});
  o.h.keyring.unavailable = true;
  auto key = o.h.repo->ensureKey();  // what Create asks before its form
  ASSERT_TRUE(o.pumpUntil([&] { return key.isReady(); }));
  EXPECT_THROW(key.get(), SaveKeyError);
  // The number of calls that ensureKey makes is left open. It is taken as the base, and the later
  // counts must equal it.
  const int asked = o.h.keyring.calls;
  const std::string fix = AccountSession::kRememberLoginFix;
  // The second round shows that the finding outlasts a sign-out and is not kept for one sign-in
  // only.
  for (int signIn = 1; signIn <= 2; ++signIn) {
    SCOPED_TRACE("sign-in " + std::to_string(signIn));
    o.open([&] { return engine::ui::make<MultiplayerAuthPage>(false, std::nullopt, &o.h.services); });
    fieldUnder(o, "auth-username").controller().setText("annabel");
    fieldUnder(o, "auth-password").controller().setText(entrytest::kOnlinePassword);
    o.h.t.tap(find::byKey("auth-login"));
    // The session can be signed in while the old page is still on screen, so the wait also asks
    // for that page to be gone and for the cluster card to be there.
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
  // Asking again is what clears the earlier finding. Making the keyring available does not tell
  // the session anything by itself.
  auto again = o.h.repo->ensureKey();
  ASSERT_TRUE(o.pumpUntil([&] { return again.isReady(); }));
  again.get();
  o.signIn();
  EXPECT_FALSE(o.session->rememberProblem);
  // Read from the keyring of the saves, since the login is stored there as well. The read itself
  // can succeed with nothing found, so the value is checked too.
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
  // Offline and not the default, to show that neither keeps a lone cluster from being skipped.
  bj::object lone = onlineCluster("solo", "Lone", false);
  lone["status"] = "offline";
  lone["publicUrl"] = "https://lone.example.test";
  EXPECT_EQ(builtInDefaultCluster().name, "Classic");
  // The empty list leads to the built-in cluster, which sets no origin and is kept as "default".
  // The lone cluster sets the origin from its public URL and is kept as "solo".
  for (const Case& c : std::vector<Case>{{bj::array{}, std::nullopt, "default"},
                                         {bj::array{lone}, std::string("https://lone.example.test"), "solo"}}) {
    OnlineHost o;
    o.signIn();
    // Without this the host only records the choice, and the origin checked below would stay
    // unset.
    o.accountHost.followsClusters = true;
    setSelectedClusterOrigin(std::nullopt);
    o.service.setClusters(c.clusters);
    o.service.setWorlds(bj::array{onlineWorld("world-1")});
    o.open([&] { return engine::ui::make<ClusterSelectionPage>(&o.h.services); });
    ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("world-card-world-1")); }));
    EXPECT_FALSE(o.h.t.exists(find::byKey("cluster-selection-page")));
    EXPECT_FALSE(o.h.t.exists(find::byKey("selection-back")));  // nowhere to go back to
    // The skipped page's disposal keeps the lone cluster's origin, the one the relay reaches.
    EXPECT_EQ(relayServices().publicOrigin(), c.origin);
    EXPECT_EQ(o.accountPrefs->getString(AccountSession::kSelectedClusterKey), std::optional<std::string>(c.selected));
    // The origin outlives the host of this round, so it is cleared for the next one.
    setSelectedClusterOrigin(std::nullopt);
  }
  // An empty answer to a refresh shows the message instead.
  OnlineHost o;
  o.signIn();
  // Starts with two clusters, because an empty list at the first load would skip the page that
  // this part is about.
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
  o.accountHost.followsClusters = true;
  setSelectedClusterOrigin(std::nullopt);
  // Kept for the end of the test, where the link must be back to what it was before a cluster was
  // chosen.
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
  // Tapping the offline cluster has chosen nothing.
  EXPECT_EQ(relayServices().publicOrigin(), std::nullopt);
  o.h.t.tap(find::byKey("cluster-card-eu"));
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("world-card-world-1")); }));
  EXPECT_EQ(relayServices().publicOrigin(), std::optional<std::string>("https://eu.example.test:8443"));
  // The game's links follow the same choice.
  EXPECT_EQ(playPrivacyPolicyUri().toString(), "https://eu.example.test:8443/legal/privacy");
  // Back to the clusters keeps it; leaving the clusters clears it.
  o.h.t.tap(find::byKey("selection-back"));
  // Both pages can exist while one gives way to the other, so the wait also asks for the worlds to
  // be gone before the next tap.
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("cluster-selection-page")) &&
                                       !o.h.t.exists(find::byKey("world-selection-page")); }));
  EXPECT_EQ(relayServices().publicOrigin(), std::optional<std::string>("https://eu.example.test:8443"));
  o.h.t.tap(find::byKey("selection-logout"));
  // Waits until the page is really gone, since leaving it is what clears the origin.
  ASSERT_TRUE(o.pumpUntil([&] { return !o.h.t.exists(find::byKey("cluster-selection-page")); }));
  EXPECT_EQ(relayServices().publicOrigin(), std::nullopt);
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
  // "Main" and "Main 2" name no difficulty and rank between easy and hard. Of the two the default
  // comes first.
  const auto ordered = orderClusters({cluster("hc", "Hard Core", false), cluster("m", "Main", true),
                                      cluster("es", "Easy Street", false), cluster("m2", "Main 2", false)});
  std::vector<std::string> names;
  for (const auto& c : ordered) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Easy Street", "Main", "Main 2", "Hard Core"}));
  // When a name holds both words, easy wins.
  EXPECT_EQ(clusterDifficulty(cluster("x", "Hard but easy", false)), ClusterDifficulty::easy);
  ClusterSummary off = cluster("x", "Easy", false);
  off.isOnline = false;
  // Being offline decides the colour before the difficulty does: the same name gets the easy
  // colour when online.
  EXPECT_EQ(clusterAccent(off), engine::ui::Color(kSelectionMutedParchment));
  EXPECT_EQ(clusterAccent(cluster("x", "Easy", false)), engine::ui::Color(0xFF7FCB8A));
}

TEST(WorldSelection, PingsShowAsTheyComeAndTheOrderChangesOnceARoundEnds) {
  OnlineHost o;
  o.signIn();
  // world-1 gets no direct endpoint, so it cannot be pinged and has to end up last.
  bj::object a = onlineWorld("world-1", 56, 70), b = onlineWorld("world-2", 60, 70), c = onlineWorld("world-3");
  withDirect(b, 9002);
  withDirect(c, 9003);
  o.service.setWorlds(bj::array{a, b, c});
  // One open answer for each endpoint port. The test completes them by hand and so decides which
  // ping arrives when, and when the round ends.
  std::map<int64_t, engine::Completer<std::optional<int64_t>>> answers;
  o.net.probe = [&](const DirectSimEndpoint& e, engine::Duration timeout) {
    EXPECT_EQ(timeout, engine::milliseconds(2000));
    return answers[e.port].future();
  };
  o.open([&] { return engine::ui::make<WorldSelectionPage>(true, &o.h.services); });
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("world-card-world-3")); }));
  EXPECT_EQ(o.h.t.textOf(find::byKey("world-card-world-1-title")), "World 1");
  // With no pings yet, the worlds stand as the service listed them.
  EXPECT_LT(topOf(o, "world-card-world-1"), topOf(o, "world-card-world-2"));
  EXPECT_LT(topOf(o, "world-card-world-2"), topOf(o, "world-card-world-3"));
  ASSERT_EQ(answers.size(), 2u);  // the world without an endpoint is not probed

  // One of two answers is in: the card shows its figure at once, but the order has to wait for the
  // other.
  answers[9003].complete(40);
  o.h.t.pump();
  EXPECT_EQ(o.h.t.textOf(find::byKey("world-ping-world-3")), "40 ms");
  EXPECT_LT(topOf(o, "world-card-world-2"), topOf(o, "world-card-world-3"));  // the round is not over
  answers[9002].complete(120);
  o.h.settle(2);
  // Now 40 ms comes before 120 ms, and the world without a ping follows both.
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
  // The copy keeps the answers of the replaced round within reach, while the cleared map counts
  // the next round alone.
  auto stale = answers;
  answers.clear();
  o.h.t.tap(find::byKey("selection-refresh"));
  ASSERT_TRUE(o.pumpUntil([&] { return answers.size() == 2u; }));
  // If these late answers were taken, the cards would show 5 ms and 7 ms and world-2 would move
  // ahead of world-3.
  stale[9002].complete(5);
  stale[9003].complete(7);
  o.h.settle(2);
  EXPECT_EQ(o.h.t.textOf(find::byKey("world-ping-world-2")), "120 ms");
  EXPECT_EQ(o.h.t.textOf(find::byKey("world-ping-world-3")), "40 ms");
  // A round without answers leaves the order as the old figures gave it, 40 ms before 120 ms.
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
  o.net.probe = [](const DirectSimEndpoint& e, engine::Duration timeout) {
    // The object lives only for the length of this call, and the future it returns outlives it.
    return SimSessionWorldEntryNet().probeWorldPing(e, timeout);
  };
  o.open([&] { return engine::ui::make<WorldSelectionPage>(true, &o.h.services); });
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("world-ping-world-2")); }));
  const std::string shown = o.h.t.textOf(find::byKey("world-ping-world-2"));
  // Checks the form and not the figure, which differs from run to run. For "12 ms" the size is 5
  // and the first character that is no digit stands at 2, which is 5 - 3. A size above 3 demands
  // at least one digit.
  EXPECT_TRUE(shown.size() > 3 && shown.substr(shown.size() - 3) == " ms" &&
              shown.find_first_not_of("0123456789") == shown.size() - 3)
      << shown;
  // world-1 has no endpoint, so its card shows no ping at all.
  EXPECT_FALSE(o.h.t.exists(find::byKey("world-ping-world-1")));
  // Once the round is over the answering world moves ahead of the silent one.
  ASSERT_TRUE(o.pumpUntil([&] { return topOf(o, "world-card-world-2") < topOf(o, "world-card-world-1"); }));
  EXPECT_EQ(endpoint.accepted() >= 1, true);
}

TEST(WorldSelection, ReleaseAndProtocolChecksGuardTheWay) {
  OnlineHost o;
  o.signIn();
  // Three worlds for three outcomes: one that asks for a newer protocol and blocks the way, one of
  // a newer release that can be joined after a question, and one of an older release that is
  // hidden at first.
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
  // The message lies on top of the world page in the same navigator, so this pop closes the
  // message and leaves the page.
  engine::ui::Navigator::of(o.h.t.find(find::byKey("world-selection-page"))).pop();
  o.h.settle(3);

  // A release that differs is only a warning, unlike the protocol above, so the dialog offers a
  // way on.
  o.h.t.tap(find::byKey("world-card-world-2"));
  o.h.settle(3);
  ASSERT_TRUE(o.h.t.exists(find::byKey("release-mismatch-join")));
  EXPECT_EQ(o.h.t.textOf(find::byKey("release-mismatch-join")), "Join anyway");
  o.h.screenshot("entry_world_mismatch");
  o.h.t.tap(find::byKey("release-mismatch-join"));
  // The character page has to load first; the two texts below belong to it.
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
  // A build other than 0 decides alone: 156 is the same, 157 newer and 12 older, whatever the
  // version says. With 0 the version decides by its first two numbers, so "1.8.2" is the same
  // release and "1.7.99+5" an older one. A leading v and a suffix such as "-rc1" do no harm. With
  // neither given, the match is unknown.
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
  // An id is turned into a title only if it is a lower-case "world-" with a number above zero.
  // Others are shown as they are.
  EXPECT_EQ(worldCardTitle(seven), "World 7");
  EXPECT_EQ(worldCardTitle(zero), "world-0");
  EXPECT_EQ(worldCardTitle(capital), "World-3");
  // Equal pings and missing pings keep the listed order.
  std::vector<WorldSummary> ws(4);
  for (size_t i = 0; i < ws.size(); ++i) ws[i].id = "w" + std::to_string(i);
  // w1 and w2 tie at 50 and keep their order. w0 and w3 have no ping and follow behind, also in
  // their listed order.
  const auto sorted = sortWorldsByPing(ws, {{"w1", 50}, {"w2", 50}});
  std::vector<std::string> ids;
  for (const auto& w : sorted) ids.push_back(w.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"w1", "w2", "w0", "w3"}));
}
