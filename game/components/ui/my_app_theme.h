#pragma once
// The dark theme of the application root.
#include <string>
#include <vector>

#include "platform/ui/theme.h"

namespace vorthune {

struct MyAppTheme {
  // "Ancient", then the fallbacks in order.
  static const std::vector<std::string>& fontFamilies();
  static engine::ui::ThemeData data();
  static engine::ui::TextStyle largeLabel();
  static engine::ui::TextStyle raisedButtonText();
  static constexpr int kThemeChangeMs = 200;
};

}  // namespace vorthune
