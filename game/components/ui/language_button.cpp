#include "components/ui/language_button.h"

#include "components/ui/language_picker.h"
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
      if (!*alive) return;
      openLanguageMenu(*self, self->globalRect(), 280, *loc);
    };
    return ui::keyed("language-button", ui::iconButton("language", press, o));
  });
}

}  // namespace vorthune
