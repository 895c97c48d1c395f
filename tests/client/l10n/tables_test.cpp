// The shipped translation tables: every one loads, and every translation keeps
// the placeholders of its key so that filled texts never lose a value.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "l10n/game_locale.h"
#include "platform/intl/regex.h"

using namespace vorthune;

namespace {
// Names come back without braces and as a set, so order and repeats do not count: "{count} {item}"
// and "{item} x{count}" both give count and item. A form such as {1} does not match, as a name
// starts with a letter or an underscore.
std::set<std::string> placeholderNames(const std::string& text) {
  std::set<std::string> out;
  static const engine::intl::Regex kPlaceholder("\\{([A-Za-z_][A-Za-z0-9_]*)\\}");
  for (const auto& m : kPlaceholder.findAll(text)) out.insert(*m.groups[1]);
  return out;
}
}  // namespace

TEST(TranslationTables, EveryLanguageLoadsWithMatchingPlaceholders) {
  std::filesystem::path root = std::filesystem::path(VORTHUNE_TEST_FIXTURES) / ".." / "..";
  engine::VirtualExecutor ex;
  // Choosing a language stores it: into a store of this test, never the player's.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("translation-tables-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  engine::Preferences prefs(dir / "preferences.json");
  std::vector<std::string> debug;
  // The repository's tables, read as the bundle holds them.
  struct RepoTables final : GameLocale::Services {
    // In the initialiser, root(std::move(root)) moves from the parameter, not the member; prefs
    // and debug are kept by reference and must outlive the locale.
    RepoTables(std::filesystem::path root, engine::Preferences& prefs, std::vector<std::string>& debug)
        : root(std::move(root)), prefs(prefs), debug(debug) {}
    engine::Future<engine::Preferences*> preferences() override {
      return engine::Future<engine::Preferences*>::value(&prefs);
    }
    engine::Future<std::string> loadAsset(const std::string& key) override {
      std::ifstream in(root / key);
      if (!in) return engine::Future<std::string>::error(std::make_exception_ptr(engine::AssetNotFound(key)));
      std::stringstream ss;
      ss << in.rdbuf();
      return engine::Future<std::string>::value(ss.str());
    }
    void debugPrint(const std::string& line) override { debug.push_back(line); }
    std::filesystem::path root;
    engine::Preferences& prefs;
    std::vector<std::string>& debug;
  };
  GameLocale locale(std::make_shared<RepoTables>(root, prefs, debug));
  for (const auto& lang : GameLanguages::all()) {
    if (lang.code == "en") {
      EXPECT_FALSE(std::filesystem::exists(root / "assets/l10n/en.json"));  // English is never read
      continue;
    }
    auto f = locale.loadTable(std::string(lang.code));
    ex.runUntilIdle();
    // Both asserts come before get(), which needs a finished load without an error.
    ASSERT_TRUE(f.isReady());
    ASSERT_FALSE(f.hasError()) << lang.code;
    const L10nTable& table = f.get();
    // The loop below checks nothing in an empty table, so a floor on the size keeps a nearly empty
    // file from passing.
    EXPECT_GE(table.size(), 30u) << lang.code;
    for (const auto& [english, translation] : table) {
      EXPECT_FALSE(translation.empty()) << lang.code << ": " << english;
      // A translation that drops {name} gives an empty set against one holding name, and fails
      // here.
      EXPECT_EQ(placeholderNames(english), placeholderNames(translation)) << lang.code << ": " << english;
    }
  }
  // A text assembled at run time is translated through its template.
  locale.choose(std::string("de"));
  ex.runUntilIdle();
  // Covers the loads in the loop as well as the choice: the locale printed nothing for either.
  EXPECT_TRUE(debug.empty());
  EXPECT_EQ(L10n::render("Cannot log out yet. Wait 3s after monsters stop targeting you."),
            "Abmelden noch nicht möglich. Warte 3s, nachdem Monster dich nicht mehr anvisieren.");
  // Here render has to match the filled text against a key and capture Deutsch, whereas trf below
  // is given the key and its value outright.
  EXPECT_EQ(L10n::render("Device language (Deutsch)"), "Gerätesprache (Deutsch)");
  EXPECT_EQ(L10n::trf("Device language ({name})", {{"name", "English"}}), "Gerätesprache (English)");
  EXPECT_EQ(prefs.getString(GameLocale::kPreferenceKey), "de");
  // Puts back the process-wide table, so that tests run later start from English.
  L10n::install("en", {});
  std::filesystem::remove_all(dir);
}
