#pragma once
// A text style by size, weight and colour: how the game's overlays and
// panels spell most of their texts.
#include "platform/gfx/text.h"

namespace vorthune {

inline engine::gfx::TextStyle gameTextStyle(double size, int weight, engine::gfx::Color color) {
  engine::gfx::TextStyle s;
  s.fontSize = size;
  s.fontWeight = weight;
  s.color = color;
  return s;
}

}  // namespace vorthune
