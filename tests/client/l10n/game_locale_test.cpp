/*
 * Runs GameLocale against scripted preferences, assets, fonts and device language, and checks
 * which language ends up active. A test sets the fixture's fields, calls boot or choose, drains
 * the virtual executor and then reads the locale, the installed L10n table and the recorded log
 * lines. boot resolves a stored choice or else the device language; choose also stores the code.
 * The installed table and the set of loaded fonts are reached through static calls, so they are
 * not tied to one GameLocale object.
 */
#include "l10n/game_locale.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/intl/locale.h"

namespace fs = std::filesystem;
using namespace vorthune;

namespace {

// Holds everything the scripted services answer from, plus records of what they were asked to do.
// Each test gets a fresh fixture and its own preferences file.
class GameLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep test processes that run at the same time out of each
    // other's directory.
    dir = fs::temp_directory_path() /
          ("locale-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that ended early may have left a directory of the same name, whose stored choice would
    // change the result.
    fs::remove_all(dir);
    fs::create_directories(dir);
    prefs = std::make_unique<engine::Preferences>(dir / "preferences.json");
    assets["assets/l10n/de.json"] = R"({"Settings":"Einstellungen","Language":"Sprache"})";
    assets["assets/l10n/fr.json"] = R"({"Settings":"Paramètres"})";
    assets["assets/l10n/pt.json"] = R"({"Settings":"Configurações"})";
    assets["assets/l10n/id.json"] = R"({"Settings":"Pengaturan"})";
    assets["assets/l10n/ja.json"] = R"({"Settings":"設定"})";
    assets["assets/l10n/ko.json"] = R"({"Settings":"설정"})";
    // One value that is not a string makes the whole table unusable, although its "Settings" entry
    // is fine.
    assets["assets/l10n/pl.json"] = R"({"Settings":"Ustawienia","Count":3})";
    // Valid JSON, but an array where an object is needed.
    assets["assets/l10n/it.json"] = R"(["Settings"])";
  }
  void TearDown() override {
    // L10n::render reads a table shared by the process, so English goes back in for whichever test
    // runs next.
    L10n::install("en", {});
    fs::remove_all(dir);
  }

  // The locale's outside as this fixture scripts it; `realDevice` asks the
  // program's own device language instead.
  struct Scripted final : GameLocale::Services {
    explicit Scripted(GameLocaleTest& t) : t(t) {}
    engine::Future<engine::Preferences*> preferences() override {
      // Failures arrive as futures holding an error, not as exceptions thrown from the call.
      if (t.prefsFail)
        return engine::Future<engine::Preferences*>::error(std::make_exception_ptr(std::runtime_error("no store")));
      return engine::Future<engine::Preferences*>::value(t.prefs.get());
    }
    engine::Future<std::string> loadAsset(const std::string& key) override {
      // Pending keys are looked up before the assets, so a test can hold a load open and finish it
      // by hand even when the asset exists.
      if (auto p = t.pending.find(key); p != t.pending.end()) return p->second.future();
      auto it = t.assets.find(key);
      if (it == t.assets.end())
        return engine::Future<std::string>::error(std::make_exception_ptr(engine::AssetNotFound(key)));
      return engine::Future<std::string>::value(it->second);
    }
    std::string deviceLanguage() override { return t.realDevice ? Services::deviceLanguage() : t.device; }
    engine::Future<void> loadFont(const std::string& family, const std::string& path) override {
      t.fontLoads.push_back(family + "@" + path);
      if (t.fontFails) return engine::Future<void>::error(std::make_exception_ptr(std::runtime_error("bad font")));
      return engine::Future<void>::value();
    }
    void debugPrint(const std::string& line) override { t.debug.push_back(line); }
    // A reference, so a flag changed midway, such as fontFails, also affects services already
    // handed to a locale.
    GameLocaleTest& t;
  };
  std::shared_ptr<GameLocale::Services> services() { return std::make_shared<Scripted>(*this); }

  fs::path dir;
  // Tests drain this with runUntilIdle after boot or choose and before they read the outcome.
  engine::VirtualExecutor ex;
  std::unique_ptr<engine::Preferences> prefs;
  bool prefsFail = false;
  bool fontFails = false;
  bool realDevice = false;
  std::string device = "en";
  std::map<std::string, std::string> assets;
  std::map<std::string, engine::Completer<std::string>> pending;
  std::vector<std::string> fontLoads;
  std::vector<std::string> debug;
};

}  // namespace

TEST_F(GameLocaleTest, BootFollowsTheDeviceLanguageWithoutAStoredChoice) {
  struct Case {
    const char* device;
    const char* code;
    const char* settings;
  } cases[] = {
      {"pt-PT", "pt", "Configurações"}, {"pt_BR", "pt", "Configurações"}, {"id", "id", "Pengaturan"},
      {"sv", "en", "Settings"},         {"DE-at", "de", "Einstellungen"},  {"", "en", "Settings"},
  };
  for (const auto& c : cases) {
    device = c.device;
    GameLocale locale(services());
    auto f = locale.boot();
    ex.runUntilIdle();
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(locale.uiLocale(), c.code) << c.device;
    // Following the device does not count as a choice, so the code stays empty even when the
    // language was found.
    EXPECT_FALSE(locale.chosenCode().has_value());
    EXPECT_EQ(L10n::render("Settings"), c.settings) << c.device;
  }
  EXPECT_FALSE(prefs->containsKey(GameLocale::kPreferenceKey));
  // An unsupported device language is no error. No en.json is scripted either, and a missing table
  // would be logged, so English needs no asset.
  EXPECT_TRUE(debug.empty());
}

TEST_F(GameLocaleTest, DeviceLanguageComesFromTheEnvironmentInCanonicalForm) {
  const char* saved = std::getenv("LC_ALL");
  // Copied because the setenv calls below may invalidate the pointer that getenv returned.
  std::string keep = saved ? saved : "";
  struct Case {
    const char* env;
    const char* code;
  } cases[] = {{"pt_PT.UTF-8", "pt"}, {"in_ID.UTF-8", "id"}, {"sv_SE.UTF-8", "en"}};
  // "in" is the older code for Indonesian and must come out as "id"; territory and encoding are
  // dropped.
  for (const auto& c : cases) {
    ::setenv("LC_ALL", c.env, 1);
    realDevice = true;
    GameLocale locale(services());
    locale.boot();
    ex.runUntilIdle();
    EXPECT_EQ(locale.uiLocale(), c.code) << c.env;
  }
  if (saved) ::setenv("LC_ALL", keep.c_str(), 1); else ::unsetenv("LC_ALL");
}

TEST_F(GameLocaleTest, StoredChoiceWinsAndUnknownOrBrokenStoresFallBack) {
  // Differs from the stored "de", so the result shows which source won.
  device = "fr";
  prefs->setString(GameLocale::kPreferenceKey, "de");
  {
    GameLocale locale(services());
    locale.boot();
    ex.runUntilIdle();
    EXPECT_EQ(locale.uiLocale(), "de");
    EXPECT_EQ(locale.chosenCode(), "de");
  }
  prefs->setString(GameLocale::kPreferenceKey, "sv");  // not one of ours
  {
    GameLocale locale(services());
    locale.boot();
    ex.runUntilIdle();
    // An unknown stored code leads to English, not to the device's "fr", and is still reported as
    // the choice.
    EXPECT_EQ(locale.uiLocale(), "en");
    EXPECT_EQ(locale.chosenCode(), "sv");
  }
  prefsFail = true;
  {
    GameLocale locale(services());
    locale.boot();
    ex.runUntilIdle();
    // With the store out of reach no choice is known, so the device language decides, although the
    // file still holds "sv".
    EXPECT_EQ(locale.uiLocale(), "fr");
    EXPECT_FALSE(locale.chosenCode().has_value());
  }
}

TEST_F(GameLocaleTest, UnusableTablesFallBackToEnglishAndKeepTheChoice) {
  struct Case {
    const char* code;
    const char* error;
  } cases[] = {
      {"pl", "l10n: no table for pl: the value of \"Count\" is not a string"},
      {"it", "l10n: no table for it: the table is not a JSON object"},
      {"es", "l10n: no table for es: asset not found: assets/l10n/es.json"},
  };
  for (const auto& c : cases) {
    debug.clear();
    GameLocale locale(services());
    int notified = 0;
    locale.addListener([&] { ++notified; });
    locale.choose(std::string(c.code));
    ex.runUntilIdle();
    EXPECT_EQ(locale.uiLocale(), "en") << c.code;
    EXPECT_EQ(locale.chosenCode(), c.code);
    EXPECT_EQ(L10n::languageCode(), "en");
    EXPECT_EQ(L10n::render("Settings"), "Settings");
    // Listeners hear of the change once, even though the load failed and English took its place.
    EXPECT_EQ(notified, 1);
    ASSERT_EQ(debug.size(), 1u);
    EXPECT_EQ(debug[0], c.error);
    // The code is stored although its table failed, so a later boot will resolve to the same
    // choice again.
    EXPECT_EQ(prefs->getString(GameLocale::kPreferenceKey), c.code);
  }
}

TEST_F(GameLocaleTest, TheLastOfTwoQuickChoicesWins) {
  for (bool newerFirst : {true, false}) {
    // The first round completed its completers, so the second needs new ones.
    pending.clear();
    // Indexing the map creates the completer, and its presence is what makes loadAsset wait for
    // this key.
    pending["assets/l10n/de.json"];
    pending["assets/l10n/fr.json"];
    GameLocale locale(services());
    int notified = 0;
    locale.addListener([&] { ++notified; });
    auto a = locale.choose(std::string("de"));
    auto b = locale.choose(std::string("fr"));
    ex.runUntilIdle();
    EXPECT_EQ(locale.chosenCode(), "fr");
    auto& first = pending[newerFirst ? "assets/l10n/fr.json" : "assets/l10n/de.json"];
    auto& second = pending[newerFirst ? "assets/l10n/de.json" : "assets/l10n/fr.json"];
    // With newerFirst, "fr" is applied and the late "de" must not replace it. Otherwise "de"
    // arrives first and must be dropped because "fr" has already been chosen.
    first.complete(assets[newerFirst ? "assets/l10n/fr.json" : "assets/l10n/de.json"]);
    ex.runUntilIdle();
    second.complete(assets[newerFirst ? "assets/l10n/de.json" : "assets/l10n/fr.json"]);
    ex.runUntilIdle();
    // The overtaken choice still completes its future, so a caller waiting on it does not hang.
    EXPECT_TRUE(a.isReady());
    EXPECT_TRUE(b.isReady());
    EXPECT_EQ(locale.uiLocale(), "fr") << newerFirst;
    EXPECT_EQ(L10n::render("Settings"), "Paramètres") << newerFirst;
    // The overtaken choice must not notify.
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(prefs->getString(GameLocale::kPreferenceKey), "fr");
  }
}

TEST_F(GameLocaleTest, ChoosingStoresTheCodeAndLoadsEachScriptFontOnce) {
  device = "pt-BR";
  GameLocale::resetInstance(services());
  GameLocale& locale = GameLocale::instance();
  locale.choose(std::string("ja"));
  ex.runUntilIdle();
  EXPECT_EQ(prefs->getString(GameLocale::kPreferenceKey), "ja");
  EXPECT_EQ(L10n::render("Settings"), "設定");
  locale.choose(std::string("ko"));
  ex.runUntilIdle();
  locale.choose(std::string("ja"));
  ex.runUntilIdle();
  // Three choices but two loads: the second "ja" finds its font already loaded.
  EXPECT_EQ(fontLoads, (std::vector<std::string>{"NotoSansJP@assets/fonts/l10n/NotoSansJP-Regular.ttf",
                                                 "NotoSansKR@assets/fonts/l10n/NotoSansKR-Regular.ttf"}));
  // The device entry removes the stored choice and resolves the device again.
  locale.choose(std::nullopt);
  ex.runUntilIdle();
  EXPECT_FALSE(prefs->containsKey(GameLocale::kPreferenceKey));
  EXPECT_FALSE(locale.chosenCode().has_value());
  // The device's "pt-BR" resolves to "pt" once the stored choice is gone.
  EXPECT_EQ(locale.uiLocale(), "pt");
  // A store that cannot be reached keeps the choice for this run.
  prefsFail = true;
  locale.choose(std::string("de"));
  ex.runUntilIdle();
  EXPECT_EQ(locale.uiLocale(), "de");
  GameLocale::resetInstance(services());
}

TEST_F(GameLocaleTest, AFailedScriptFontIsReportedAndRetried) {
  fontFails = true;
  // A font loaded by an earlier test would otherwise suppress the load that has to fail here.
  GameLocale::resetInstance(services());
  GameLocale locale(services());
  locale.choose(std::string("ja"));
  ex.runUntilIdle();
  ASSERT_EQ(debug.size(), 1u);
  EXPECT_EQ(debug[0], "l10n: font NotoSansJP failed: bad font");
  EXPECT_EQ(L10n::render("Settings"), "設定");  // the language still applies
  fontFails = false;
  locale.choose(std::string("ja"));
  ex.runUntilIdle();
  // A failed family is not marked as loaded, so choosing the same language again makes a second
  // attempt.
  EXPECT_EQ(fontLoads.size(), 2u);
  EXPECT_TRUE(GameLocale::loadedFonts().count("NotoSansJP"));
  GameLocale::resetInstance(services());
}

TEST(GameLanguages, TableLookups) {
  // Stops the test on a wrong size, since index 15 below needs sixteen entries.
  ASSERT_EQ(GameLanguages::all().size(), 16u);
  EXPECT_EQ(GameLanguages::all()[0].code, "en");
  EXPECT_EQ(GameLanguages::all()[15].code, "hi");
  EXPECT_EQ(GameLanguages::byCode("ja").nativeName, "日本語");
  EXPECT_EQ(GameLanguages::byCode("JA").code, "en");  // case-sensitive
  // Script and region subtags are ignored; the next line shows that an underscore and upper case
  // are accepted as well.
  EXPECT_EQ(GameLanguages::forDeviceLocale("zh-Hant-TW").code, "zh");
  EXPECT_EQ(GameLanguages::forDeviceLocale("PT_pt").code, "pt");
  EXPECT_EQ(GameLanguages::byCode("ru").script, GameScript::latin);
  EXPECT_EQ(GameLanguages::byCode("th").script, GameScript::thai);
  EXPECT_EQ(GameLocale::scriptFontFamily(GameScript::chineseSimplified), "NotoSansSC");
  // An empty name means that this script has no font family of its own to load.
  EXPECT_EQ(GameLocale::scriptFontFamily(GameScript::thai), "");
}
