/*
 * Checks the choice of language from end to end: what the picker and the button list, what a tap
 * stores, and how texts already on screen change. The fixture builds a real GameLocale over a
 * preference store in a temporary directory, while Scripted answers for tables and device language
 * from the fixture's own members, so a test can still change them after SetUp. Between a choice
 * and the checks on it, a test drains the executor or pumps the Tester to let pending work finish.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "audio/game_sfx.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/language_button.h"
#include "components/ui/language_picker.h"
#include "l10n/l10n_scope.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"

using namespace vorthune;
namespace ui = engine::ui;
namespace fs = std::filesystem;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

class LanguageControlsTest : public ::testing::Test {
 protected:
  // The locale's outside: this fixture's store, tables and device language.
  struct Scripted final : GameLocale::Services {
    explicit Scripted(LanguageControlsTest& f) : f(f) {}
    engine::Future<engine::Preferences*> preferences() override {
      return engine::Future<engine::Preferences*>::value(f.prefs.get());
    }
    engine::Future<std::string> loadAsset(const std::string& key) override {
      auto it = f.assets.find(key);
      // Only de, pt and ja have tables here; another code fails with AssetNotFound instead of
      // giving an empty table.
      if (it == f.assets.end())
        return engine::Future<std::string>::error(std::make_exception_ptr(engine::AssetNotFound(key)));
      return engine::Future<std::string>::value(it->second);
    }
    std::string deviceLanguage() override { return f.device; }
    engine::Future<void> loadFont(const std::string&, const std::string&) override {
      return engine::Future<void>::value();
    }
    void debugPrint(const std::string&) override {}
    LanguageControlsTest& f;
  };

 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("lang-controls-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A killed run may leave a directory behind, and a reused process id would then bring its
    // stored language into this test.
    fs::remove_all(dir);
    fs::create_directories(dir);
    prefs = std::make_unique<engine::Preferences>(dir / "preferences.json");
    // The delimiter j is needed because the JSON holds a closing parenthesis followed by a quote,
    // which would end a plain raw string; the Japanese table has no such pair in its text.
    assets["assets/l10n/de.json"] =
        R"j({"Settings":"Einstellungen","Language":"Sprache","Device language ({name})":"Gerätesprache ({name})"})j";
    assets["assets/l10n/pt.json"] =
        R"j({"Settings":"Configurações","Device language ({name})":"Idioma do dispositivo ({name})"})j";
    assets["assets/l10n/ja.json"] = R"({"Settings":"設定"})";
    locale = std::make_unique<GameLocale>(std::make_shared<Scripted>(*this));
  }
  void TearDown() override {
    // The installed table is static state shared with later tests in the process, so German or
    // Japanese must not stay behind.
    L10n::install("en", {});
    fs::remove_all(dir);
  }

  // The app's top: the localisation scope over a navigator with the page.
  ui::V app(ui::V page) {
    return l10nScope(locale.get(), ui::make<ui::Navigator>([page](ui::BuildContext&) { return page; }));
  }

  fs::path dir;
  std::unique_ptr<engine::Preferences> prefs;
  std::map<std::string, std::string> assets;
  std::string device = "en";
  // Declared last so that it is destroyed first: Scripted hands it a raw pointer to prefs, which
  // has to outlive it.
  std::unique_ptr<GameLocale> locale;
};

ui::V settingsPage(GameLocale* locale) {
  return ui::padding(ui::EdgeInsets::all(16),
                     ui::column({gameUiText("Settings"), ui::sizedBox(320, NAN, ui::make<LanguagePicker>(locale)),
                                 ui::make<LanguageButton>(locale)},
                                {.cross = ui::CrossAxisAlignment::start, .gap = 12}));
}

std::string screenshotPath(const std::string& name) {
  fs::create_directories(fs::path(VORTHUNE_BUILD_DIR) / "screenshots");
  return (fs::path(VORTHUNE_BUILD_DIR) / "screenshots" / name).string();
}

}  // namespace

TEST_F(LanguageControlsTest, ChoicesListTheDeviceEntryAndEveryLanguage) {
  engine::VirtualExecutor ex;
  device = "pt";
  auto boot = locale->boot();
  ex.runUntilIdle();
  auto choices = languageChoices(*locale);
  // One device entry plus 16 languages; the entry at i therefore pairs with all()[i - 1], up to
  // choices[16] with all()[15].
  ASSERT_EQ(choices.size(), 17u);
  EXPECT_EQ(choices[0].value, "");
  EXPECT_EQ(choices[0].label, "Idioma do dispositivo (Português (Brasil))");
  EXPECT_TRUE(choices[0].localize);
  for (size_t i = 1; i < choices.size(); ++i) {
    EXPECT_EQ(choices[i].value, GameLanguages::all()[i - 1].code);
    EXPECT_EQ(choices[i].label, GameLanguages::all()[i - 1].nativeName);
    EXPECT_FALSE(choices[i].localize);
  }
  EXPECT_EQ(currentLanguageChoice(*locale), "");  // following the device
  // A stored code outside the table shows English selected, as a choice was made.
  locale->choose(std::string("sv"));
  ex.runUntilIdle();
  // The two views differ: the selection falls back to en, while chosenCode below still gives the
  // stored sv.
  EXPECT_EQ(currentLanguageChoice(*locale), "en");
  chooseLanguage(*locale, std::nullopt);  // nothing picked: nothing changes
  EXPECT_EQ(locale->chosenCode(), std::optional<std::string>("sv"));
}

TEST_F(LanguageControlsTest, PickerShowsAllLanguagesAndSwitchingRerendersTexts) {
  // At 48 px a row the 17 entries take 816 px, less than this window's height of 900.
  Tester t({1280, 900});
  t.mount(app(settingsPage(locale.get())));
  EXPECT_TRUE(t.exists(find::text("Settings")));
  EXPECT_EQ(t.textOf(find::byKey("language-picker")), "Device language (English)");

  t.tap(find::byKey("language-picker"));
  t.pumpAndSettle();
  EXPECT_TRUE(t.exists(find::byKey("language-choice-device")));
  for (const auto& lang : GameLanguages::all()) {
    SCOPED_TRACE(std::string(lang.code));
    EXPECT_EQ(t.textOf(find::byKey("language-choice-" + std::string(lang.code))), lang.nativeName);
  }
  EXPECT_TRUE(t.screenshot(screenshotPath("language_picker_menu.png")));

  // The counter is static, so it is compared by difference; reading it here also leaves out any
  // sound of the tap that opened the menu.
  const int64_t sounds = GameSfx::uiSoundCount();
  t.tap(find::byKey("language-choice-de"));
  t.pumpAndSettle();
  EXPECT_EQ(GameSfx::uiSoundCount(), sounds + 1);  // the click after the pick
  EXPECT_EQ(locale->language().code, "de");
  EXPECT_EQ(prefs->getString(GameLocale::kPreferenceKey), std::optional<std::string>("de"));
  EXPECT_FALSE(t.exists(find::byKey("language-menu")));
  // Every visible text follows without a restart.
  EXPECT_TRUE(t.exists(find::text("Einstellungen")));
  EXPECT_FALSE(t.exists(find::text("Settings")));
  EXPECT_EQ(t.textOf(find::byKey("language-picker")), "Deutsch");

  // Dismissing the menu picks nothing and plays nothing.
  t.tap(find::byKey("language-picker"));
  t.pumpAndSettle();
  const int64_t before = GameSfx::uiSoundCount();
  // A point near the bottom right corner, away from the picker, which starts 16 px from the left
  // edge and is 320 wide.
  t.tapAt({1200, 880});
  t.pumpAndSettle();
  EXPECT_FALSE(t.exists(find::byKey("language-menu")));
  EXPECT_EQ(GameSfx::uiSoundCount(), before);
  EXPECT_EQ(locale->language().code, "de");
}

TEST_F(LanguageControlsTest, ButtonMenuMarksTheChoiceAndFollowsTheDevice) {
  Tester t;  // 720 high: the 17 rows of 48 px do not fit, so the menu scrolls
  locale->choose(std::string("ja"));
  t.executor().runUntilIdle();
  t.mount(app(ui::align(ui::Alignment::topRight(), ui::make<LanguageButton>(locale.get()))));
  t.tap(find::byKey("language-button"));
  t.pumpAndSettle();
  ui::Rect menu = t.rectOf(find::byKey("language-menu"));
  EXPECT_LE(menu.bottom, 720);
  EXPECT_GE(menu.top, 0);
  // The rows are not squeezed to make 816 px fit into 720.
  EXPECT_EQ(t.rectOf(find::byKey("language-choice-ja")).height(), kLanguageMenuRowHeight);
  // The entry in force carries the check mark.
  auto marks = t.findAll(find::byType<ui::Icon>());
  int checks = 0;
  // The cast holds because the search was for Icon views; icons other than the check add 0, so a
  // sum of 1 means a single marked row.
  for (auto* e : marks) checks += static_cast<const ui::Icon&>(e->view()).data == ui::iconNamed("check");
  EXPECT_EQ(checks, 1);
  EXPECT_TRUE(t.screenshot(screenshotPath("language_button_menu.png")));

  t.tap(find::byKey("language-choice-device"));
  t.pumpAndSettle();
  EXPECT_FALSE(locale->chosenCode().has_value());
  EXPECT_EQ(locale->language().code, "en");
  // Going back to the device removes the stored key instead of writing an empty code; the language
  // then comes from the device, en here.
  EXPECT_FALSE(prefs->getString(GameLocale::kPreferenceKey).has_value());
}

TEST_F(LanguageControlsTest, LanguageButtonCarriesItsTranslatedLabel) {
  Tester t;
  t.mount(app(ui::center(ui::make<LanguageButton>(locale.get()))));
  EXPECT_TRUE(t.exists(find::text("Language")));
  locale->choose(std::string("de"));
  // The button was mounted in English, so this shows that a label already on screen follows the
  // change.
  t.pumpAndSettle();
  EXPECT_TRUE(t.exists(find::text("Sprache")));
  EXPECT_TRUE(t.exists(find::byKey("language-button")));
}
