// The welcome page as a player sees it in Thai and in Hindi, with the shipped
// tables and fonts: the language menu open with Thai chosen, and the version
// dialog in Hindi. Both are written under screenshots/ to be looked at; the
// checks are what a picture would show at once: the chosen row in view inside
// the window's margin, and no English left among the translated texts.
#include <gtest/gtest.h>

#include <filesystem>

#include "components/ui/character_select/create_character_dialog.h"
#include "components/ui/language_button.h"
#include "components/ui/welcome_page.h"
#include "l10n/game_locale.h"
#include "l10n/l10n.h"
#include "l10n/l10n_scope.h"
#include "../shell/shell_test_support.h"

using namespace vorthune;
namespace fs = std::filesystem;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

fs::path shot(const char* name) {
  auto dir = fs::path(VORTHUNE_BUILD_DIR) / "screenshots";
  fs::create_directories(dir);
  return dir / name;
}

// The welcome page in one language, with the language button in its corner.
struct PageInLanguage {
  Tester t;  // first: the store's writes answer on the tester's clock
  shelltest::FreshSettings settings;
  std::shared_ptr<shelltest::FakeAccountSession> session = std::make_shared<shelltest::FakeAccountSession>();
  std::unique_ptr<GameLocale> locale;
  std::shared_ptr<ShellServices> shell = shelltest::gameShell();

  explicit PageInLanguage(const char* code) {
    setAccountSession(session);
    // The program's tables and fonts over this test's store, on an English device.
    struct Quiet final : GameLocale::Services {
      explicit Quiet(engine::Preferences* prefs) : prefs(prefs) {}
      engine::Future<engine::Preferences*> preferences() override {
        return engine::Future<engine::Preferences*>::value(prefs);
      }
      std::string deviceLanguage() override { return "en"; }
      void debugPrint(const std::string&) override {}
      engine::Preferences* prefs;
    };
    locale = std::make_unique<GameLocale>(std::make_shared<Quiet>(settings.prefs.get()));
    auto chosen = locale->choose(std::string(code));
    t.executor().runUntilIdle();
    EXPECT_TRUE(chosen.isReady() && !chosen.hasError()) << code;
    EXPECT_EQ(locale->language().code, code);
    GameLocale* l = locale.get();
    shelltest::testPages(*shell).language = [l] { return engine::ui::make<LanguageButton>(l); };
    t.mount(l10nScope(l, shelltest::hostPage(
                             [] {
                               return engine::ui::make<WelcomePage>(
                                   launchExternalUrl, [] { return engine::Future<std::string>::value("1.8.18+156"); });
                             },
                             shell)));
    t.pumpFor(engine::milliseconds(600));
  }
  ~PageInLanguage() {
    t.mount(engine::ui::emptyBox());  // the page lets go of the locale before it goes
    setAccountSession(nullptr);
    L10n::install("en", {});
  }
};

bool hasLatinWord(const std::string& s) {
  int run = 0;
  for (char c : s) {
    run = ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) ? run + 1 : 0;
    if (run >= 3) return true;
  }
  return false;
}

}  // namespace

TEST(ScreensInLanguages, ThaiLanguageMenuShowsTheChosenRowInsideTheWindow) {
  PageInLanguage p("th");
  EXPECT_TRUE(p.t.exists(find::text(L10n::render("Solo & Co-op play"))));
  EXPECT_NE(L10n::render("Solo & Co-op play"), "Solo & Co-op play");
  p.t.tap(find::byKey("language-button"));
  p.t.pumpFor(engine::milliseconds(600));  // the scene behind never settles
  ASSERT_TRUE(p.t.exists(find::byKey("language-menu")));
  auto menu = p.t.rectOf(find::byKey("language-menu"));
  auto row = p.t.rectOf(find::byKey("language-choice-th"));
  // The menu keeps off the window's edges, and the chosen row is in view in it.
  EXPECT_GE(menu.top, 4);
  EXPECT_LE(menu.bottom, 716);
  EXPECT_LE(menu.right, 1276);
  EXPECT_GE(row.top, menu.top - 0.5);
  EXPECT_LE(row.bottom, menu.bottom + 0.5);
  // The tooltip of the globe does not stand over the open menu.
  if (p.t.exists(find::text(L10n::render("Language")))) {
    auto tip = p.t.rectOf(find::text(L10n::render("Language")));
    EXPECT_TRUE(tip.right <= menu.left || tip.left >= menu.right || tip.bottom <= menu.top || tip.top >= menu.bottom);
  }
  EXPECT_TRUE(p.t.screenshot(shot("welcome_language_menu_th.png").string()));
}

TEST(ScreensInLanguages, HindiVersionDialogIsHindiAndFitsItsLines) {
  PageInLanguage p("hi");
  p.t.tap(find::byKey("welcome-build-version-button"));
  p.t.pumpFor(engine::milliseconds(400));
  ASSERT_TRUE(p.t.exists(find::byKey("welcome-build-version-text")));
  const std::string line = p.t.textOf(find::byKey("welcome-build-version-text"));
  EXPECT_NE(line.find("1.8.18+156"), std::string::npos);
  EXPECT_FALSE(hasLatinWord(line)) << line;  // "Version" is translated
  for (const char* english : {"Close", "Check for updates", "Version"})
    EXPECT_FALSE(p.t.exists(find::text(english))) << english;
  // Sized to its few lines, not to the window's height: the title stands
  // close above the line, far from the window's top.
  auto text = p.t.rectOf(find::byKey("welcome-build-version-text"));
  auto title = p.t.rectOf(find::text("Vorthune"));
  EXPECT_GT(title.top, 200);
  EXPECT_LT(text.bottom - title.top, 120);
  EXPECT_TRUE(p.t.screenshot(shot("welcome_version_dialog_hi.png").string()));
}

// The new-adventurer dialog in Russian: its title, headings, hints, styles
// and the weapon it starts on are translated.
TEST(ScreensInLanguages, RussianCreationDialogIsRussian) {
  PageInLanguage p("ru");
  showCreateCharacterDialog(p.t.find(find::byKey("welcome-page")), true);
  p.t.pumpFor(engine::milliseconds(400));
  ASSERT_TRUE(p.t.exists(find::byKey("create-character-dialog")));
  for (const char* english : {"New adventurer", "SEX", "STARTING WEAPON", "Bow", "Cancel", "Create"})
    EXPECT_FALSE(p.t.exists(find::text(english))) << english;
  EXPECT_TRUE(p.t.exists(find::text("Новый искатель приключений")));
  EXPECT_FALSE(hasLatinWord(p.t.textOf(find::byKey("create-weapon-name"))));
  EXPECT_TRUE(p.t.screenshot(shot("create_character_dialog_ru.png").string()));
}
