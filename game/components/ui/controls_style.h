#pragma once
// The one text style of the controls' views: a size, a colour and a weight.
#include <cstdint>
#include <string>

#include "platform/ui/text.h"

namespace vorthune {

inline engine::ui::TextStyle controlsTextStyle(double size, uint32_t color, int weight = 400) {
  engine::ui::TextStyle s;
  s.fontSize = size;
  s.color = engine::ui::Color(color);
  s.fontWeight = weight;
  return s;
}

inline engine::ui::V controlsText(const std::string& text, double size, uint32_t color, int weight = 400) {
  return engine::ui::text(text, controlsTextStyle(size, color, weight));
}

}  // namespace vorthune
