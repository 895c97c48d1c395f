#pragma once
// The language icon button of the welcome page; it opens the language menu.
#include "l10n/game_locale.h"
#include "platform/ui/element.h"

namespace vorthune {

class LanguageButton : public engine::ui::StatelessView {
 public:
  explicit LanguageButton(GameLocale* locale = nullptr) : locale(locale) {}
  GameLocale* locale;  // GameLocale::instance() when null
  engine::ui::V build(engine::ui::BuildContext& context) const override;
};

}  // namespace vorthune
