/*
 * Switches the game's language at run time. boot() and choose() settle on a code, resolve() turns
 * it into a table entry, and apply() loads the translations, installs them, notifies listeners and
 * then fetches the script font. Failures of the store, table or font are caught on the way, so a
 * switch still ends with some language installed unless a newer one overtakes it. The current
 * instance and the set of font families are shared by the whole process.
 */
#include "l10n/game_locale.h"

#include <boost/json.hpp>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "assets/game_fonts.h"
#include "platform/intl/locale.h"
#include "core/error_text.h"

namespace vorthune {
namespace {

std::unique_ptr<GameLocale>& slot() {
  // Filled on the first instance() call. resetInstance() destroys the old object, so references
  // taken earlier must not be used after it.
  static std::unique_ptr<GameLocale> p;
  return p;
}

}  // namespace

engine::Future<engine::Preferences*> GameLocale::Services::preferences() { return engine::Preferences::getInstance(); }

engine::Future<std::string> GameLocale::Services::loadAsset(const std::string& key) {
  return engine::AssetBundle::root().loadString(key);
}

std::string GameLocale::Services::deviceLanguage() { return engine::intl::languageOf(engine::intl::deviceLocaleTag()); }

// The bundle's font file when it ships one, else the installed font behind the family.
engine::Future<void> GameLocale::Services::loadFont(const std::string& family, const std::string& assetPath) {
  return GameFonts::loadScriptFont(family, assetPath, engine::AssetBundle::root());
}

void GameLocale::Services::debugPrint(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

GameLocale::GameLocale(std::shared_ptr<Services> services)
    : _services(std::move(services)), _language(&GameLanguages::english()) {}

GameLocale& GameLocale::instance() {
  if (!slot()) slot() = std::make_unique<GameLocale>();
  return *slot();
}

void GameLocale::resetInstance(std::shared_ptr<Services> services) {
  slot() = std::make_unique<GameLocale>(std::move(services));
  // The set outlives the instance; without clearing it, the new services would never be asked for
  // a family loaded before.
  loadedFonts().clear();
}

std::set<std::string>& GameLocale::loadedFonts() {
  static std::set<std::string> s;
  return s;
}

std::string GameLocale::scriptFontFamily(GameScript script) {
  switch (script) {
    case GameScript::chineseSimplified: return "NotoSansSC";
    case GameScript::japanese: return "NotoSansJP";
    case GameScript::korean: return "NotoSansKR";
    // Latin, Thai and Devanagari end up here; the empty name makes loadScriptFont() return at
    // once.
    default: return "";
  }
}

const GameLanguage& GameLocale::resolve(const std::optional<std::string>& code) const {
  // Only a missing code follows the device. A stored code that is not in the table gives English,
  // whatever the device says.
  if (!code) return GameLanguages::forDeviceLocale(_services->deviceLanguage());
  return GameLanguages::byCode(*code);
}

engine::Future<void> GameLocale::boot() {
  std::optional<std::string> stored;
  try {
    engine::Preferences* prefs = co_await _services->preferences();
    if (prefs) stored = prefs->getString(kPreferenceKey);
  } catch (...) {
    stored.reset();  // an unreadable store means: follow the device
  }
  _chosenCode = stored;
  co_await apply(resolve(_chosenCode));
}

engine::Future<void> GameLocale::choose(std::optional<std::string> code) {
  // Set before the first await, so chosenCode() already reports the choice while the store is
  // still being written.
  _chosenCode = code;
  const GameLanguage& lang = resolve(code);
  try {
    engine::Preferences* prefs = co_await _services->preferences();
    if (prefs) {
      // A failed write keeps the choice for this run only.
      if (code) co_await prefs->setString(kPreferenceKey, *code);
      else co_await prefs->remove(kPreferenceKey);
    }
  } catch (...) {
  }
  co_await apply(lang);
}

engine::Future<L10nTable> GameLocale::loadTable(const std::string& code) {
  std::string text = co_await _services->loadAsset("assets/l10n/" + code + ".json");
  // With an error code, a syntax error is reported through ec and rethrown below with a readable
  // message.
  boost::system::error_code ec;
  boost::json::value doc = boost::json::parse(text, ec);
  if (ec) throw std::runtime_error("bad JSON: " + ec.message());
  if (!doc.is_object()) throw std::runtime_error("the table is not a JSON object");
  L10nTable table;
  table.reserve(doc.get_object().size());
  for (const auto& [key, value] : doc.get_object()) {
    // One bad value rejects the whole table, so apply() falls back to English instead of showing a
    // partly filled language.
    if (!value.is_string()) throw std::runtime_error("the value of \"" + std::string(key) + "\" is not a string");
    table.emplace_back(std::string(key), std::string(value.get_string()));
  }
  co_return table;
}

engine::Future<void> GameLocale::apply(const GameLanguage& wanted) {
  // Taken before any await. If German takes 1 and French takes 2 while German is still loading,
  // German later finds 1 != 2 and leaves without installing.
  uint64_t generation = ++_applyGeneration;
  const GameLanguage* lang = &wanted;
  L10nTable table;
  // English reads no asset: it installs an empty table and does not wait before doing so.
  if (lang->code != "en") {
    std::exception_ptr failure;
    try {
      table = co_await loadTable(std::string(lang->code));
    } catch (...) {
      // Kept until after the generation check, so an overtaken load neither logs nor falls back.
      failure = std::current_exception();
    }
    if (generation != _applyGeneration) co_return;  // a newer choice took over
    if (failure) {
      _services->debugPrint("l10n: no table for " + std::string(lang->code) + ": " + errorText(failure));
      table.clear();
      // Code and script both switch to English from here on, but _chosenCode keeps what the player
      // picked.
      lang = &GameLanguages::english();
    }
  }
  // Language and table must be in place before notifyListeners(), or listeners would re-read the
  // old text. The font comes last, so the new text does not wait for it.
  _language = lang;
  L10n::install(lang->code, table);
  notifyListeners();
  co_await loadScriptFont(lang->script);
}

engine::Future<void> GameLocale::loadScriptFont(GameScript script) {
  std::string family = scriptFontFamily(script);
  if (family.empty()) co_return;
  // The family is entered before the await, so a second call during the load returns immediately
  // instead of loading twice; it does not wait for the first to finish.
  if (!loadedFonts().insert(family).second) co_return;
  std::exception_ptr failure;
  try {
    co_await _services->loadFont(family, fontAssetPath(family));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    loadedFonts().erase(family);  // the next apply tries again
    _services->debugPrint("l10n: font " + family + " failed: " + errorText(failure));
  }
}

}  // namespace vorthune
