/*
 * Finds the theme in scope, or a default one, and installs themes together with their text style,
 * coloured onSurface when unset.
 */
#include "platform/ui/theme.h"

namespace engine::ui {

const ThemeData& ThemeData::of(BuildContext& c) {
  static const ThemeData fallback;
  auto* t = ValueScope<ThemeData>::maybeOf(c);
  return t ? *t : fallback;
}

V theme(ThemeData data, V child) {
  TextStyle s = data.text;
  if (!s.color) s.color = data.onSurface;
  return make<ValueScope<ThemeData>>(std::move(data), make<DefaultTextStyle>(std::move(s), std::move(child)));
}

}  // namespace engine::ui
