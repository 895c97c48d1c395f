#pragma once
// The language in force: the player's stored choice, else the device's
// language, else English. Loads and installs the translation table and the
// script font, and notifies so that every text re-renders without a restart.
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "l10n/game_languages.h"
#include "l10n/l10n.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/runtime/future.h"
#include "platform/store/preferences.h"
#include "utils/change_notifier.h"

namespace vorthune {

class GameLocale : public ChangeNotifier {
 public:
  static constexpr const char* kPreferenceKey = "ui_language_v1";

  // What the locale reaches outside itself: the program's own (the device's
  // store, bundle, language and fonts); a test overrides what it replaces.
  class Services {
   public:
    virtual ~Services() = default;
    virtual engine::Future<engine::Preferences*> preferences();
    // Reads an asset of the bundle as text.
    virtual engine::Future<std::string> loadAsset(const std::string& key);
    // The device's language code in canonical form ("in" reads as "id").
    virtual std::string deviceLanguage();
    // Registers the font family from the asset; fails when it cannot.
    virtual engine::Future<void> loadFont(const std::string& family, const std::string& assetPath);
    virtual void debugPrint(const std::string& line);
  };

  explicit GameLocale(std::shared_ptr<Services> services = std::make_shared<Services>());

  static GameLocale& instance();
  // Tests: a fresh process-wide instance with these services.
  static void resetInstance(std::shared_ptr<Services> services = std::make_shared<Services>());

  engine::Future<void> boot();
  // A code, or none to follow the device language.
  engine::Future<void> choose(std::optional<std::string> code);
  engine::Future<L10nTable> loadTable(const std::string& code);

  const std::optional<std::string>& chosenCode() const { return _chosenCode; }
  const GameLanguage& language() const { return *_language; }
  // The UI locale: the language code alone.
  std::string uiLocale() const { return std::string(_language->code); }
  std::string deviceLanguage() const { return _services->deviceLanguage(); }

  // The script font family of a script, or "" for scripts without one.
  static std::string scriptFontFamily(GameScript script);
  static std::string fontAssetPath(const std::string& family) {
    return "assets/fonts/l10n/" + family + "-Regular.ttf";
  }
  // Families loaded or being loaded (process-wide).
  static std::set<std::string>& loadedFonts();

 private:
  const GameLanguage& resolve(const std::optional<std::string>& code) const;
  engine::Future<void> apply(const GameLanguage& lang);
  engine::Future<void> loadScriptFont(GameScript script);

  std::shared_ptr<Services> _services;
  std::optional<std::string> _chosenCode;
  const GameLanguage* _language;
  // Each apply takes a number; only the newest one installs, so the last of
  // several quick choices wins whatever order their tables load in.
  uint64_t _applyGeneration = 0;
};

}  // namespace vorthune
