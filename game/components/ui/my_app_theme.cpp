/*
 * Fills the theme record with the dark palette and wraps an icon button in a disc, with colours
 * written as alpha, red, green, blue.
 */
#include "components/ui/my_app_theme.h"

#include "assets/game_fonts.h"

namespace vorthune {

const std::vector<std::string>& MyAppTheme::fontFamilies() { return GameFonts::textFamilies(); }

engine::ui::ThemeData MyAppTheme::data() {
  engine::ui::ThemeData t;
  t.primary = 0xFFD4A84B;
  t.onPrimary = 0xFF16110E;
  t.secondary = 0xFF9A7A3A;
  t.onSecondary = 0xFFEDE3D0;
  t.error = 0xFFC45C5C;
  t.surface = 0xFF1F1814;
  t.onSurface = 0xFFEDE3D0;
  t.text.fontFamilies = fontFamilies();
  t.text.color = engine::gfx::Color(0xFFEDE3D0);
  t.text.fontSize = 14;
  t.buttonRadius = 12;
  t.buttonMinHeight = 52;
  return t;
}

engine::ui::V MyAppTheme::cornerIconButton(engine::ui::ButtonOptions o) {
  // The options came by value, so this overrides the caller's kind without touching the caller's
  // copy.
  o.kind = engine::ui::ButtonKind::icon;
  engine::ui::BoxDecoration d;
  // Alpha 0xB3 is 179 of 255, about 70 percent opaque.
  d.color = engine::ui::Color(0xB3140F0C);
  d.circle = true;
  d.border = engine::ui::BorderSide{engine::ui::Color(0xFF6A5838), 1};
  return engine::ui::decoratedBox(d, engine::ui::button(std::move(o)));
}

}  // namespace vorthune
