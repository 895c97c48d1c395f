#pragma once
// The colours and text the kit draws with, found through the tree.
#include "platform/ui/painting.h"
#include "platform/ui/text.h"

namespace engine::ui {

struct ThemeData {
  Color primary = 0xFFD4A84B;
  Color onPrimary = 0xFF16110E;
  Color secondary = 0xFF9A7A3A;
  Color onSecondary = 0xFFEDE3D0;
  Color error = 0xFFC45C5C;
  Color surface = 0xFF1F1814;
  Color onSurface = 0xFFEDE3D0;
  Color disabled = 0xFF6B625A;
  TextStyle text;  // the base text style (families, size, colour)
  double buttonRadius = 12;
  double buttonMinHeight = 52;
  bool operator==(const ThemeData& o) const {
    return primary == o.primary && onPrimary == o.onPrimary && secondary == o.secondary && error == o.error &&
           surface == o.surface && onSurface == o.onSurface && disabled == o.disabled &&
           text.fontFamilies == o.text.fontFamilies && text.fontSize == o.text.fontSize &&
           text.color == o.text.color && buttonRadius == o.buttonRadius && buttonMinHeight == o.buttonMinHeight;
  }
  static const ThemeData& of(BuildContext& c);
};

// Puts a theme in scope, with its text style as the default one.
V theme(ThemeData data, V child);

}  // namespace engine::ui
