/*
 * Builds a corner icon button that redraws with the locale and opens the shared language menu at
 * its own place on screen.
 */
#include "components/ui/language_button.h"

#include "components/ui/language_picker.h"
#include "components/ui/my_app_theme.h"
#include "l10n/l10n_scope.h"
#include "platform/ui/kit.h"

namespace vorthune {

namespace ui = engine::ui;

ui::V LanguageButton::build(ui::BuildContext&) const {
  GameLocale* loc = locale ? locale : &GameLocale::instance();
  return ui::listenableBuilder(loc, [loc](ui::BuildContext& c) -> ui::V {
    L10nScope::watch(c);
    ui::ButtonOptions o;
    o.tooltip = L10n::render("Language");
    o.semanticLabel = o.tooltip;
    ui::Element* self = &c;
    auto alive = c.mountedFlag();
    auto press = [self, alive, loc] {
      // The element behind self may be gone when the press arrives, so the shared flag is read
      // before self is touched.
      if (!*alive) return;
      openLanguageMenu(*self, self->globalRect(), 280, *loc);
    };
    o.icon = "language";
    o.iconSize = 22;
    o.color = ui::Color(0xFFD4A84B);
    o.onPressed = press;
    // The same ring as the sound and help buttons beside and below it.
    return ui::keyed("language-button", MyAppTheme::cornerIconButton(o));
  });
}

}  // namespace vorthune
