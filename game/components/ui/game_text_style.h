#pragma once
// A text style by size, weight and colour: how the game's overlays and
// panels spell most of their texts.
#include <memory>
#include <string>

#include "components/ui/game_ui_text.h"
#include "platform/gfx/text.h"

namespace vorthune {

inline engine::gfx::TextStyle gameTextStyle(double size, int weight, engine::gfx::Color color) {
  engine::gfx::TextStyle s;
  s.fontSize = size;
  s.fontWeight = weight;
  s.color = color;
  return s;
}

// One line of a panel's text, cut with an ellipsis where it runs out of room.
inline engine::ui::V gameUiLine(std::string text, double size, engine::gfx::Color color, int weight = 500,
                                bool localize = true) {
  auto t = std::make_shared<GameUiText>(std::move(text), localize, gameTextStyle(size, weight, color));
  t->maxLines = 1;
  t->overflow = engine::ui::TextOverflow::ellipsis;
  return t;
}

}  // namespace vorthune
