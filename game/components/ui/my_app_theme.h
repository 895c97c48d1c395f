#pragma once
// The dark theme of the application root.
#include <string>
#include <vector>

#include "platform/ui/kit.h"
#include "platform/ui/theme.h"

namespace vorthune {

struct MyAppTheme {
  // "Ancient", then the fallbacks in order.
  static const std::vector<std::string>& fontFamilies();
  static engine::ui::ThemeData data();
  static constexpr int kThemeChangeMs = 200;
  // The round icon button of the welcome page's corners: the icon on a dark,
  // slightly transparent disc with a thin brown ring.
  static engine::ui::V cornerIconButton(engine::ui::ButtonOptions o);
};

}  // namespace vorthune
