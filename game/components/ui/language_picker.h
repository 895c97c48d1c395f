#pragma once
// The two language controls: the drop-down of the settings sheet and (in
// language_button.h) the icon button of the welcome page. Both list the
// device entry and the 16 languages, mark the one in force and rebuild when
// the locale changes.
#include <optional>
#include <string>
#include <vector>

#include "l10n/game_locale.h"
#include "platform/runtime/future.h"
#include "platform/ui/element.h"

namespace vorthune {

struct LanguageChoice {
  std::string value;  // "" follows the device language, else a language code
  std::string label;
  bool localize = false;  // only the device entry is translated
  std::string key;        // control key of its menu row
};

// The 17 menu entries: the device entry, then every language in menu order.
std::vector<LanguageChoice> languageChoices(const GameLocale& locale);
// "" while the device language is followed, else the code in force.
std::string currentLanguageChoice(const GameLocale& locale);
// A pick: none does nothing, "" follows the device, a code chooses it (not awaited).
void chooseLanguage(GameLocale& locale, const std::optional<std::string>& value);

inline constexpr double kLanguageMenuRowHeight = 48;
// The menu of the entries by `anchor` (screen coordinates), scrolling when the
// screen is too short; completes with the picked value, or none when dismissed.
engine::Future<std::optional<std::string>> showLanguageMenu(engine::ui::BuildContext& context,
                                                            engine::ui::Rect anchor, double width,
                                                            GameLocale& locale);
// Opens the menu and passes a pick on to chooseLanguage behind the click sound.
void openLanguageMenu(engine::ui::BuildContext& context, engine::ui::Rect anchor, double width, GameLocale& locale);

class LanguagePicker : public engine::ui::StatelessView {
 public:
  explicit LanguagePicker(GameLocale* locale = nullptr) : locale(locale) {}
  GameLocale* locale;  // GameLocale::instance() when null
  engine::ui::V build(engine::ui::BuildContext& context) const override;
};

}  // namespace vorthune
