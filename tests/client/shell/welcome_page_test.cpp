/*
 * Drives the welcome page and the dialogs opened from it with taps and keys, in a headless window
 * with a fake account session. Most tests build a host that installs the session and mounts the
 * page; then they act, pump frames and look elements up by key or text. A pump is needed after
 * each action because futures and routes take effect on the test's loop. The session, the language
 * and the selected origin belong to the process, so the tests that set them put them back. The
 * remaining tests call the text and address functions directly.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "components/ui/build_version_dialogs.h"
#include "components/ui/save_exit_policy.h"
#include "components/ui/welcome_page.h"
#include "l10n/l10n.h"
#include "legal/play_legal.h"
#include "shell_test_support.h"
#include "web_update/update_check.h"

using namespace vorthune;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

// The order of the members matters. The Tester comes first because FreshSettings throws unless a
// test executor is current. Members are destroyed in reverse, so the settings go before the
// Tester, whose views may still write through them while they are torn down.
struct WelcomeHost {
  Tester t;
  shelltest::FreshSettings settings;
  std::shared_ptr<shelltest::FakeAccountSession> session = std::make_shared<shelltest::FakeAccountSession>();
  // Registered before the constructor's body runs, so the launcher channel is answered by the time
  // the page is mounted.
  shelltest::RecordingLauncher launcher;
  WelcomeHost() {
    setAccountSession(session);
    t.mount(shelltest::hostPage([] {
      return engine::ui::make<WelcomePage>(launchExternalUrl, [] { return engine::Future<std::string>::value("1.8.18+156"); });
    }));
    t.pump();
  }
  // Runs before any member is destroyed, so the process no longer holds the fake session when the
  // next test starts.
  ~WelcomeHost() { setAccountSession(nullptr); }
};

}  // namespace

TEST(WelcomePage, RendersTheTitleButtonsAndCornerControls) {
  WelcomeHost h;
  for (const char* key : {"welcome-discord-button", "welcome-build-version-button", "sound-mute-button",
                          "welcome-solo-button", "welcome-multiplayer-button"})
    EXPECT_TRUE(h.t.exists(find::byKey(key))) << key;
  EXPECT_TRUE(h.t.exists(find::text("Solo & Co-op play")));
  EXPECT_TRUE(h.t.exists(find::text("Multiplayer")));
  EXPECT_GE(h.t.count(find::text("VORTHUNE")), 5u);  // the stacked copies of the word-mark
  // Corners: community bottom left, build bottom right, sound top right.
  auto discord = h.t.rectOf(find::byKey("welcome-discord-button"));
  auto build = h.t.rectOf(find::byKey("welcome-build-version-button"));
  auto mute = h.t.rectOf(find::byKey("sound-mute-button"));
  // The window is 1280 x 720, so 640 is its middle: these checks fix the corner, not the exact
  // place.
  EXPECT_LT(discord.right, 640);
  EXPECT_GT(discord.bottom, 600);
  EXPECT_GT(build.left, 640);
  EXPECT_GT(build.bottom, 600);
  EXPECT_GT(mute.left, 640);
  EXPECT_LT(mute.top, 100);
  auto solo = h.t.rectOf(find::byKey("welcome-solo-button"));
  EXPECT_LE(solo.width(), 560);
  EXPECT_GE(solo.height(), 52);
  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(h.t.screenshot((dir / "welcome_page.png").string()));
}

TEST(WelcomePage, MultiplayerWaitsForTheSavedLoginThenChoosesThePage) {
  WelcomeHost h;
  // From here ready() returns the gate's future, which stays open until the test completes it.
  h.session->readyAtOnce = false;
  h.t.tap(find::byKey("welcome-multiplayer-button"));
  h.t.pump();
  EXPECT_FALSE(h.t.exists(find::byKey("multiplayer-auth-placeholder")));
  EXPECT_FALSE(h.t.exists(find::byKey("cluster-selection-placeholder")));
  // The login must be in place before the gate opens, because the page chooses between the two
  // screens once the wait is over.
  h.session->signIn("Mira");  // the restore found a login
  h.session->readyGate.complete();
  h.t.pump();
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::byKey("cluster-selection-placeholder")));
  h.t.tap(find::text("Back"));
  h.t.pump();
  // ready() answers at once again, so the second tap depends only on the login, which the logout
  // clears.
  h.session->readyAtOnce = true;
  h.session->logout(false);
  h.t.tap(find::byKey("welcome-multiplayer-button"));
  h.t.pump();
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::byKey("multiplayer-auth-placeholder")));
}

TEST(WelcomePage, SoloOpensItsPageAndTheCommunityLinkReportsFailure) {
  WelcomeHost h;
  // The launcher still records the address and then answers false, so the message can be compared
  // with the recorded address instead of a fixed one.
  h.launcher.opens = false;
  h.t.tap(find::byKey("welcome-discord-button"));
  h.t.pump();
  h.t.pump();
  ASSERT_EQ(h.launcher.urls.size(), 1u);
  EXPECT_TRUE(h.t.exists(find::text("Could not open " + h.launcher.urls[0])));
  h.t.tap(find::byKey("welcome-solo-button"));
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::byKey("character-select-placeholder")));
}

// The pages reach the record their host hands down, never a table of the
// process: the solo button opens the host's page; a host that left its
// pages out is told so when one is needed instead of showing nothing; a page
// mounted outside any host is told what is missing.
TEST(WelcomePage, ReachesItsHostsServicesAndNamesAMissingPort) {
  Tester t;
  shelltest::FreshSettings settings;
  auto session = std::make_shared<shelltest::FakeAccountSession>();
  setAccountSession(session);
  // The test keeps its own pointer to the record so that it can change it after the page is
  // mounted.
  auto services = shelltest::pageShell();
  shelltest::testPages(*services).solo = [] { return engine::ui::keyed("hosts-solo-page", engine::ui::text("Mine")); };
  t.mount(shelltest::hostPage(
      [] { return engine::ui::make<WelcomePage>(launchExternalUrl, [] { return engine::Future<std::string>::value("1"); }); },
      services));
  t.pump();
  t.tap(find::byKey("welcome-solo-button"));
  t.pump();
  EXPECT_TRUE(t.exists(find::byKey("hosts-solo-page")));
  // Pops through the navigator found from the page itself; this page has no Back button.
  engine::ui::Navigator::of(t.find(find::byKey("hosts-solo-page"))).pop();
  t.pumpFor(engine::milliseconds(600));  // the background keeps animating

  // Removed while the page is already showing: the record is read at the tap, not kept from the
  // first build.
  services->pages = nullptr;
  std::string missing;
  // The error comes straight out of the tap on the test's own stack, so it can be caught here.
  try {
    t.tap(find::byKey("welcome-solo-button"));
  } catch (const std::logic_error& e) {
    missing = e.what();
  }
  EXPECT_NE(missing.find("pages are not set"), std::string::npos) << missing;
  // The page must survive the failed tap and still build.
  t.pump();
  EXPECT_TRUE(t.exists(find::byKey("welcome-page")));

  std::string outside;
  t.mount(engine::ui::builder([&outside](engine::ui::BuildContext& c) -> engine::ui::V {
    // Caught inside the builder, so the build still returns a view and only the message leaves it.
    try {
      (void)ShellServicesScope::of(c);
    } catch (const std::logic_error& e) {
      outside = e.what();
    }
    return engine::ui::emptyBox();
  }));
  EXPECT_NE(outside.find("not in scope"), std::string::npos) << outside;
  // This test has no WelcomeHost to clear the session for it.
  setAccountSession(nullptr);
}

TEST(WelcomePage, BuildVersionDialogAndADevelopmentBuildCheck) {
  WelcomeHost h;
  h.t.tap(find::byKey("welcome-build-version-button"));
  h.t.pump();
  h.t.pump();
  EXPECT_EQ(h.t.textOf(find::byKey("welcome-build-version-text")), "Version 1.8.18+156");
  // The check dialog of a development build: the message and only "Close".
  auto check = [] { return engine::Future<UpdateCheckResult>::value({UpdateCheckStatus::checksDisabled, {}}); };
  // Any mounted element inside the navigator will do as the place to open the dialog from; the
  // page's own is used.
  showUpdateCheckDialog(h.t.find(find::byKey("welcome-page")), check);
  h.t.pump();
  h.t.pump();
  EXPECT_EQ(h.t.textOf(find::byKey("welcome-check-updates-status")), "Update checks are off in development builds.");
  EXPECT_FALSE(h.t.exists(find::byKey("welcome-check-updates-primary")));
}

TEST(UpdateDialogs, TryAgainAndAStoreThatCannotOpen) {
  WelcomeHost h;
  // Each run of the check appends its own completer, so back() is the run in progress. The test
  // decides when and how that run ends.
  std::vector<engine::Completer<UpdateCheckResult>> checks;
  auto check = [&checks] {
    checks.emplace_back();
    return checks.back().future();
  };
  auto request = [](StoreUpdatePlatform) { return engine::Future<StoreUpdateStatus>::value(StoreUpdateStatus::couldNotOpen); };
  showUpdateCheckDialog(h.t.find(find::byKey("welcome-page")), check, request);
  h.t.pump();
  EXPECT_EQ(h.t.textOf(find::byKey("welcome-check-updates-status")), "Checking for updates…");
  // A check that ends in an error must show as a failed check with a retry, not escape into the
  // loop.
  checks.back().completeError(std::make_exception_ptr(std::runtime_error("offline")));
  h.t.pump();
  h.t.pump();
  EXPECT_EQ(h.t.textOf(find::byKey("welcome-check-updates-primary")), "Try again");
  h.t.tap(find::byKey("welcome-check-updates-primary"));
  h.t.pump();
  EXPECT_EQ(h.t.textOf(find::byKey("welcome-check-updates-status")), "Checking for updates…");
  // The retry has called the check again, so back() is now the second completer.
  checks.back().complete({UpdateCheckStatus::updateAvailable, 157});
  h.t.pump();
  h.t.pump();
  EXPECT_EQ(h.t.textOf(find::byKey("welcome-check-updates-primary")), "Update");
  h.t.tap(find::byKey("welcome-check-updates-primary"));
  h.t.pump();
  h.t.pump();
  EXPECT_EQ(h.t.textOf(find::byKey("welcome-check-updates-store-message")), "Could not open the store. Try again.");
  // The button stays after the store fails to open, so the player can press it again.
  EXPECT_TRUE(h.t.find(find::byKey("welcome-check-updates-primary")).mounted());
  EXPECT_EQ(updateStatusMessage(UpdateCheckStatus::updateAvailable),
            "A new version of Vorthune is available. Update opens " + productionGameOrigin().host + " to get it.");
}

TEST(UpdateDialogs, ReleaseMismatchTextsAndChoices) {
  // The app's version is shown without its build number. An empty world version, as in the second
  // text, reads as "another version".
  EXPECT_EQ(releaseMismatchMessage(WorldReleaseMatch::newer, "1.9.0"),
            "This world runs version 1.9.0 and your app is version 1.8.18. The game might not work correctly. Update "
            "the app or choose a different world.");
  EXPECT_EQ(releaseMismatchMessage(WorldReleaseMatch::older, ""),
            "This world runs another version and your app is version 1.8.18. The game might not work correctly. "
            "Choose a world on your version, or join anyway.");
  WelcomeHost h;
  std::vector<bool> answers;
  auto open = [&](WorldReleaseMatch m) {
    // The answer arrives through then() when the dialog closes, so open() returns while the dialog
    // is still showing.
    showReleaseMismatchDialog(h.t.find(find::byKey("welcome-page")), m, "1.9.0").then([&](bool b) { answers.push_back(b); });
    h.t.pump();
  };
  open(WorldReleaseMatch::older);
  EXPECT_FALSE(h.t.exists(find::byKey("release-mismatch-update")));
  h.t.tapAt({5, 5});  // outside: dismissed
  h.t.pump();
  // Only a newer world offers the update, since updating the app cannot help with an older one.
  open(WorldReleaseMatch::newer);
  EXPECT_TRUE(h.t.exists(find::byKey("release-mismatch-update")));
  h.t.tap(find::byKey("release-mismatch-join"));
  h.t.pump();
  EXPECT_EQ(answers, (std::vector<bool>{false, true}));
}

TEST(Links, WikiAndPrivacyAddressesFollowTheLanguageAndTheOrigin) {
  // Cleared at the start as well as at the end, so an origin selected earlier in the process
  // cannot change the first addresses.
  WebOrigins::setSelectedClusterOrigin(std::nullopt);
  L10n::install("en", {});
  EXPECT_EQ(gameWikiUri().toString(), "https://vorthune.com/wiki/");
  L10n::install("de", {});
  // English is the default and adds no parameter; other languages are named in the query.
  EXPECT_EQ(gameWikiUri().toString(), "https://vorthune.com/wiki/?lang=de");
  L10n::install("en", {});
  EXPECT_EQ(playPrivacyPolicyUri().toString(), "https://vorthune.com/legal/privacy");
  // Only scheme, host and port survive as the origin: the path and the query are dropped, but port
  // 8443 must still be there in the policy's address.
  WebOrigins::setSelectedClusterOrigin(WebAddress::origin("https://eu.vorthune.com:8443/some/path?q=1"));
  EXPECT_EQ(playPrivacyPolicyUri().toString(), "https://eu.vorthune.com:8443/legal/privacy");
  WebOrigins::setSelectedClusterOrigin(std::nullopt);
}

TEST(Links, ChatRulesDismissedOutsideAreNotAgreed) {
  WelcomeHost h;
  std::vector<bool> answers;
  int clicks = 0;
  auto open = [&] {
    showChatTermsDialog(h.t.find(find::byKey("welcome-page")), [&] { ++clicks; }).then([&](bool b) {
      answers.push_back(b);
    });
    h.t.pump();
  };
  open();
  // A tap outside closes the dialog with false, so dismissing the rules is never taken for
  // consent.
  h.t.tapAt({5, 5});
  h.t.pump();
  open();
  h.t.tap(find::text("I agree"));
  h.t.pump();
  EXPECT_EQ(answers, (std::vector<bool>{false, true}));
  EXPECT_EQ(clicks, 1);  // the button, not the tap outside
  EXPECT_EQ(chatTermsText().back(), '\n');
}

TEST(ExitPolicy, RefusalTexts) {
  struct Case {
    bool blocked, targeting;
    double block, fight;
    std::optional<std::string> want;
  };
  // The reasons have an order: an active fight comes first, even when blocked is false, then a
  // targeting monster, then the wait. Seconds are rounded up, so 2.2 shows as 3. Zero and NaN
  // become "a moment", and infinity is capped because it has no integer value. In the last row
  // nothing blocks, so targeting and the 5 s left give no message.
  const Case cases[] = {
      {false, false, 0, 0.5, "Cannot log out while fight status is active."},
      {true, true, 4, 0.5, "Cannot log out while fight status is active."},
      {true, true, 4, 0, "Cannot log out while a monster is targeting you."},
      {true, false, 2.2, 0, "Cannot log out yet. Wait 3s after monsters stop targeting you."},
      {true, false, 0, 0, "Cannot log out yet. Wait a moment after monsters stop targeting you."},
      {true, false, NAN, NAN, "Cannot log out yet. Wait a moment after monsters stop targeting you."},
      {true, false, INFINITY, 0, "Cannot log out yet. Wait 1000000000000s after monsters stop targeting you."},
      {false, true, 5, 0, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(settingsExitBlockedMessage(c.blocked, c.targeting, c.block, c.fight), c.want) << c.block << " " << c.fight;
}

namespace {
// The key of the control that holds the keyboard focus (nearest keyed element around it).
std::string focusedKey(Tester& t) {
  // Gives an empty string when nothing has the focus and "?" when no element around the focus has
  // a plain key. Global keys are passed over on the way up.
  auto* n = t.root().focus().primaryFocus();
  if (!n) return "";
  for (engine::ui::Element* e = n->context(); e; e = e->parent())
    if (e->view().key.isSet() && !e->view().key.isGlobal()) return e->view().key.value();
  return "?";
}
}  // namespace

TEST(WelcomePage, TabReachesEveryControlInReadingOrderEnterOpensAndEscapeComesBack) {
  WelcomeHost h;
  std::vector<std::string> want;
  if (h.t.exists(find::byKey("language-button"))) want.push_back("language-button");
  for (const char* k : {"sound-mute-button", "welcome-solo-button", "welcome-multiplayer-button",
                        "welcome-discord-button", "welcome-build-version-button"})
    want.push_back(k);
  std::vector<std::string> seen;
  // One Tab per expected control, starting with nothing focused. Comparing the whole list catches
  // a wrong order as well as a skipped or extra stop.
  for (size_t i = 0; i < want.size(); ++i) {
    h.t.pressKey(engine::ui::keys::tab.keyval);
    h.t.pump();
    seen.push_back(focusedKey(h.t));
  }
  EXPECT_EQ(seen, want);
  // Back to the solo button, and Enter opens its page.
  while (focusedKey(h.t) != "welcome-solo-button") h.t.pressKey(engine::ui::keys::tab.keyval);
  h.t.pump();
  EXPECT_TRUE(h.t.pressKey(engine::ui::keys::enter.keyval));
  h.t.pump();
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::byKey("character-select-placeholder")));
  EXPECT_TRUE(h.t.pressKey(engine::ui::keys::escape.keyval));
  // A fixed stretch of time lets the closing transition finish; waiting for an idle screen would
  // not work, since the background keeps moving.
  h.t.pumpFor(engine::milliseconds(600));
  EXPECT_FALSE(h.t.exists(find::byKey("character-select-placeholder")));
  EXPECT_TRUE(h.t.exists(find::byKey("welcome-solo-button")));
  // The focus is back where it was.
  EXPECT_EQ(focusedKey(h.t), "welcome-solo-button");
}

TEST(WelcomePage, TheVersionDialogIsAsTallAsItsTextAndClosingTheCheckClosesBoth) {
  WelcomeHost h;
  // A check that answers at once and sends nothing.
  auto check = [] { return engine::Future<UpdateCheckResult>::value({UpdateCheckStatus::checksDisabled, {}}); };
  // Opened directly instead of through the corner button, so that the test can pass its own check.
  showBuildVersionDialog(h.t.find(find::byKey("welcome-page")),
                         [] { return engine::Future<std::string>::value("1.8.18+156"); }, check);
  h.t.pump();
  h.t.pump();
  ASSERT_TRUE(h.t.exists(find::byKey("welcome-build-version-text")));
  // A dialog of a few lines, not the window's height.
  EXPECT_GT(h.t.rectOf(find::byKey("welcome-build-version-text")).top, 200);
  // The window is 720 high. A dialog stretched to that height would put its text near the top and
  // its buttons near the bottom, outside these bounds.
  EXPECT_LT(h.t.rectOf(find::byKey("welcome-check-updates-button")).bottom, 520);
  h.t.tap(find::byKey("welcome-check-updates-button"));
  h.t.pump();
  h.t.pump();
  // The check takes the place of the version dialog instead of lying on top of it, so the single
  // Escape below must leave neither.
  EXPECT_FALSE(h.t.exists(find::byKey("welcome-build-version-text")));
  EXPECT_TRUE(h.t.exists(find::byKey("welcome-check-updates-status")));
  h.t.pressKey(engine::ui::keys::escape.keyval);
  h.t.pumpFor(engine::milliseconds(600));
  EXPECT_FALSE(h.t.exists(find::byKey("welcome-check-updates-status")));
  EXPECT_FALSE(h.t.exists(find::byKey("welcome-build-version-text")));
}
