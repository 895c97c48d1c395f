// Every visible text has its entry in every translation table. The screens of
// the shell are driven through their states headless while a probe language
// records each text asked for; the texts the code passes to L10n as literals
// are added; then each of the 15 tables must translate every one of them.
#include <gtest/gtest.h>
#include <boost/json.hpp>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "components/game/items/weapon.h"
#include "components/ui/build_version_dialogs.h"
#include "components/ui/character_select/create_character_dialog.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/language_button.h"
#include "components/ui/save_exit_policy.h"
#include "components/ui/settings_sheet.h"
#include "components/ui/shell_services.h"
#include "components/ui/welcome_page.h"
#include "l10n/game_languages.h"
#include "l10n/game_locale.h"
#include "l10n/l10n.h"
#include "l10n/l10n_scope.h"
#include "legal/play_legal.h"
#include "platform/intl/regex.h"
#include "platform/ui/navigator.h"
#include "save/character_name.h"
#include "sim/protocol/character_piece_catalog.h"
#include "../shell/shell_test_support.h"

using namespace vorthune;
namespace fs = std::filesystem;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

const fs::path kRepo = fs::path(VORTHUNE_TEST_FIXTURES) / ".." / "..";

std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool hasLetter(const std::string& s) {
  for (char c : s)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return false;
}

// The creation dialog: solo with each difficulty and an empty name, then
// online with a taken name and a failed service; what its pickers step
// through and the name rules.
void driveCreationDialog(Tester& t, engine::ui::BuildContext& page) {
  showCreateCharacterDialog(page, true);
  t.pumpFor(engine::milliseconds(100));
  for (const char* d : {"create-difficulty-easy", "create-difficulty-hard", "create-difficulty-normal"}) {
    t.tap(find::byKey(d));
    t.pump();
  }
  t.tap(find::byKey("create-sex-female"));
  t.pump();
  t.tap(find::byKey("create-submit"));
  t.pumpFor(engine::milliseconds(100));
  engine::ui::Navigator::of(page).popToFirst();
  t.pump();
  // What its pickers step through: each starting weapon, hair and face.
  for (const StartingWeapon& w : StartingWeapon::all()) L10n::render(w.name);
  for (GameDifficulty d : {GameDifficulty::easy, GameDifficulty::normal, GameDifficulty::hard})
    L10n::render(game_difficulty::description(d));
  for (const char* look : {"ragdoll", "ragdoll_female"}) {
    for (std::string_view hair : RagdollLooks::hairs(look)) L10n::render(hair);
    for (std::string_view face : RagdollLooks::faces(look)) L10n::render(face);
  }
  for (bool taken : {true, false}) {
    showCreateCharacterDialog(page, false, [taken](const CreateCharacterDraft&) -> engine::Future<void> {
      if (taken) return engine::Future<void>::error(std::make_exception_ptr(CharacterNameTakenError()));
      return engine::Future<void>::error(std::make_exception_ptr(std::runtime_error("503")));
    });
    t.pumpFor(engine::milliseconds(100));
    t.enterText(find::byKey("create-name-field"), "Mira");
    t.tap(find::byKey("create-submit"));
    t.pumpFor(engine::milliseconds(100));
    engine::ui::Navigator::of(page).popToFirst();
    t.pump();
  }
  for (const char* name : {"Mi", "Mira Lune Vale Dawn", "Mira  Lune", "Miravellanoraquinta", "Mira9", "admin"})
    if (auto error = CharacterName::parse(name).error) L10n::render(*error);
}

// The texts the shell's screens ask L10n for, in every state the test drives.
std::set<std::string> textsTheScreensShow() {
  std::set<std::string> seen;
  // A probe language: any table that is not empty makes every lookup count.
  L10n::install("xx", {{"\x01probe", "-"}});
  L10n::setMissObserver([&](const std::string& t) { seen.insert(t); });
  {
    Tester t;  // first: the store's writes answer on the tester's clock
    shelltest::FreshSettings settings;
    auto session = std::make_shared<shelltest::FakeAccountSession>();
    setAccountSession(session);
    shelltest::RecordingLauncher launcher;
    launcher.opens = false;
    // Empty tables and no fonts over this test's store, on an English device.
    struct Bare final : GameLocale::Services {
      explicit Bare(engine::Preferences* prefs) : prefs(prefs) {}
      engine::Future<engine::Preferences*> preferences() override {
        return engine::Future<engine::Preferences*>::value(prefs);
      }
      engine::Future<std::string> loadAsset(const std::string&) override {
        return engine::Future<std::string>::value("{}");
      }
      std::string deviceLanguage() override { return "en"; }
      engine::Future<void> loadFont(const std::string&, const std::string&) override {
        return engine::Future<void>::value();
      }
      void debugPrint(const std::string&) override {}
      engine::Preferences* prefs;
    };
    GameLocale locale(std::make_shared<Bare>(settings.prefs.get()));
    auto shell = shelltest::gameShell();
    shelltest::testPages(*shell).language = [&locale] { return engine::ui::make<LanguageButton>(&locale); };
    t.mount(shelltest::hostPage(
        [] {
          return engine::ui::keyed("game-screen", engine::ui::make<WelcomePage>(launchExternalUrl, [] {
            return engine::Future<std::string>::value("1.8.18+156");
          }));
        },
        shell));
    t.pumpFor(engine::milliseconds(400));
    auto& page = t.find(find::byKey("welcome-page"));
    // The corner controls: the language menu, the community link's failure.
    t.tap(find::byKey("language-button"));
    t.pump();
    t.tapAt({2, 700});
    t.pump();
    t.tap(find::byKey("welcome-discord-button"));
    t.pumpFor(engine::milliseconds(100));
    // The build-version dialog and each state of the update check.
    t.tap(find::byKey("welcome-build-version-button"));
    t.pumpFor(engine::milliseconds(100));
    engine::ui::Navigator::of(page).popToFirst();
    t.pump();
    using S = UpdateCheckStatus;
    for (S status : {S::upToDate, S::updateAvailable, S::checkFailed, S::checksDisabled, S::storeManaged}) {
      auto check = [status] { return engine::Future<UpdateCheckResult>::value({status, 157}); };
      showUpdateCheckDialog(page, check, [](StoreUpdatePlatform) {
        return engine::Future<StoreUpdateStatus>::value(StoreUpdateStatus::couldNotOpen);
      });
      t.pumpFor(engine::milliseconds(50));
      if (t.exists(find::byKey("welcome-check-updates-primary"))) {
        t.tap(find::byKey("welcome-check-updates-primary"));
        t.pumpFor(engine::milliseconds(50));
      }
      engine::ui::Navigator::of(page).popToFirst();
      t.pump();
    }
    for (StoreUpdateStatus s : {StoreUpdateStatus::declined, StoreUpdateStatus::listingUnavailable,
                                StoreUpdateStatus::couldNotOpen})
      if (auto m = storeUpdateMessage(s)) L10n::render(*m);
    showClientUpdateRequiredDialog(page);
    t.pumpFor(engine::milliseconds(50));
    engine::ui::Navigator::of(page).popToFirst();
    for (auto match : {WorldReleaseMatch::older, WorldReleaseMatch::newer, WorldReleaseMatch::unknown}) {
      showReleaseMismatchDialog(page, match, "1.9.0");
      t.pumpFor(engine::milliseconds(50));
      engine::ui::Navigator::of(page).popToFirst();
    }
    showChatTermsDialog(page, {});
    t.pumpFor(engine::milliseconds(50));
    engine::ui::Navigator::of(page).popToFirst();
    t.pump();
    // The pages behind the two ways into the game.
    t.tap(find::byKey("welcome-solo-button"));
    t.pumpFor(engine::milliseconds(100));
    engine::ui::Navigator::of(page).popToFirst();
    t.pump();
    session->signIn("Mira");
    t.tap(find::byKey("welcome-multiplayer-button"));
    t.pumpFor(engine::milliseconds(100));
    engine::ui::Navigator::of(page).popToFirst();
    t.pump();
    driveCreationDialog(t, page);
    // The settings sheet, scrolled through, and its refusals.
    openSettingsSheet(page);
    t.pumpFor(engine::milliseconds(100));
    for (int i = 0; i < 40; ++i) {
      t.scrollAt({640, 500}, 150);
      t.pump();
    }
    for (auto msg : {settingsExitBlockedMessage(false, false, 0, 0.5), settingsExitBlockedMessage(true, true, 4, 0),
                     settingsExitBlockedMessage(true, false, 2.2, 0), settingsExitBlockedMessage(true, false, 0, 0)})
      if (msg) L10n::render(*msg);
    engine::ui::Navigator::of(page).popToFirst();
    t.pumpFor(engine::milliseconds(100));
    // Again online, signed in, with the touch scheme: the rows of those
    // states, every hotkey spacing and the account deletion dialog.
    serverPlaySession() = "chr-1";
    gameUiSettings().setScheme(ControlScheme::mobile);
    for (int i = 0; i < 4; ++i) gameUiSettings().adjustMobileHotkeySpacing(-1);
    openSettingsSheet(page);
    t.pumpFor(engine::milliseconds(100));
    for (int i = 0; i < 40; ++i) {
      if (i % 8 == 0) gameUiSettings().adjustMobileHotkeySpacing(1);
      t.scrollAt({640, 500}, 150);
      t.pump();
    }
    if (t.exists(find::byKey("settings-delete-account"))) {
      t.tap(find::byKey("settings-delete-account"));
      t.pumpFor(engine::milliseconds(100));
    }
    engine::ui::Navigator::of(page).popToFirst();
    t.pumpFor(engine::milliseconds(100));
    serverPlaySession().reset();
    gameUiSettings().setScheme(ControlScheme::keyboard);
    t.mount(engine::ui::emptyBox());  // the screens let go of the locale before it goes
    setAccountSession(nullptr);
    settingsSheetOpen = false;
  }
  L10n::setMissObserver(nullptr);
  L10n::install("en", {});
  std::set<std::string> out;
  for (const auto& s : seen)
    if (hasLetter(s)) out.insert(s);
  return out;
}

// The literals the game's code hands to L10n directly; a literal that is the
// head of a text joined at run time is left to the screens above.
std::set<std::string> literalsInTheCode() {
  std::set<std::string> out;
  static const engine::intl::Regex kCall("L10n::(?:render|trf|tr)\\(\"((?:[^\"\\\\]|\\\\.)*)\"\\s*([,)+])");
  for (const auto& entry : fs::recursive_directory_iterator(kRepo / "game")) {
    auto ext = entry.path().extension();
    if (ext != ".cpp" && ext != ".h") continue;
    std::string src = readFile(entry.path());
    for (const auto& m : kCall.findAll(src)) {
      if (*m.groups[2] == "+") continue;
      std::string text, raw = *m.groups[1];
      for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) {
          char c = raw[++i];
          text += c == 'n' ? '\n' : c;
        } else {
          text += raw[i];
        }
      }
      if (hasLetter(text)) out.insert(text);
    }
  }
  return out;
}

L10nTable loadTable(const std::string& code) {
  engine::VirtualExecutor ex;
  // The repository's tables, read as the bundle holds them.
  struct RepoTables final : GameLocale::Services {
    engine::Future<std::string> loadAsset(const std::string& key) override {
      return engine::Future<std::string>::value(readFile(kRepo / key));
    }
  };
  GameLocale locale(std::make_shared<RepoTables>());
  auto f = locale.loadTable(code);
  ex.runUntilIdle();
  return f.isReady() && !f.hasError() ? f.get() : L10nTable{};
}

}  // namespace

TEST(VisibleTexts, EveryTableTranslatesEveryTextTheScreensShow) {
  std::set<std::string> texts = textsTheScreensShow();
  // The screens were really driven: a few texts of each kind are among them.
  for (const char* known : {"Solo & Co-op play", "EXPLORE   CRAFT   SOLVE MYSTERIES", "Back",
                            "This screen is not ready yet.", "Check for updates", "Try again", "Settings"})
    EXPECT_TRUE(texts.count(known)) << known;
  for (const auto& literal : literalsInTheCode()) texts.insert(literal);
  ASSERT_GT(texts.size(), 60u);
  // The texts that lack a translation, by language, for whoever writes them.
  std::ofstream report(fs::path(VORTHUNE_BUILD_DIR) / "l10n_missing.txt");

  for (const auto& lang : GameLanguages::all()) {
    if (lang.code == "en") continue;
    L10nTable table = loadTable(std::string(lang.code));
    ASSERT_FALSE(table.empty()) << lang.code;
    L10n::install(lang.code, table);
    std::vector<std::string> missing;
    L10n::setMissObserver([&](const std::string& t) { missing.push_back(t); });
    for (const auto& text : texts) L10n::render(text);
    L10n::setMissObserver(nullptr);
    std::string list;
    for (const auto& m : missing) {
      list += "\n  \"" + m + "\"";
      report << lang.code << "\t" << boost::json::serialize(boost::json::value(m)) << "\n";
    }
    EXPECT_TRUE(missing.empty()) << lang.code << " lacks " << missing.size() << " texts:" << list;
  }
  L10n::install("en", {});
}

TEST(VisibleTexts, EveryTableHasTheSameEntries) {
  std::map<std::string, std::set<std::string>> keys;
  std::set<std::string> all;
  for (const auto& lang : GameLanguages::all()) {
    if (lang.code == "en") continue;
    for (const auto& [english, translation] : loadTable(std::string(lang.code))) {
      keys[std::string(lang.code)].insert(english);
      all.insert(english);
    }
  }
  for (const auto& [code, mine] : keys) {
    std::string lacking;
    for (const auto& k : all)
      if (!mine.count(k)) lacking += "\n  \"" + k + "\"";
    EXPECT_TRUE(lacking.empty()) << code << " lacks:" << lacking;
  }
}
