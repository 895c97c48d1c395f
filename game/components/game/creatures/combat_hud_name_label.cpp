/*
 * Lays one string out twice, as a black stroked outline and a coloured fill, and paints the pair
 * through a cached raster. layout() has to run before paint(), which draws nothing without a fill.
 * A change of text or colour rebuilds both layouts and drops the raster; width and height come
 * from the fill alone.
 */
#include "components/game/creatures/combat_hud_name_label.h"

#include "platform/gfx/canvas.h"
#include "platform/gfx/text.h"

namespace vorthune {

using engine::gfx::TextLayout;
using engine::gfx::TextStyle;

// Defined here because the header only forward-declares TextLayout, and unique_ptr needs the
// complete type to delete it.
CombatHudNameLabel::CombatHudNameLabel() = default;
CombatHudNameLabel::~CombatHudNameLabel() = default;

bool CombatHudNameLabel::layout(const std::string& text, engine::gfx::Color color) {
  if (_fill && text == _text && color == _color) return false;
  _text = text;
  _color = color;
  TextStyle style;
  style.fontFamilies = {"Ancient", "DejaVu Sans"};
  style.fontSize = 4.2;
  style.fontWeight = 500;
  style.letterSpacing = 0.25;
  style.height = 1.0;
  style.color = color;
  TextStyle outline = style;
  outline.foreground = engine::gfx::Paint::stroke(engine::gfx::Color::black(), 1.1);
  _fill = std::make_unique<TextLayout>(text, style);
  _fill->layout();
  _outline = std::make_unique<TextLayout>(text, outline);
  _outline->layout();
  _raster.invalidate();
  _width = _fill->width();
  _height = _fill->height();
  ++_layouts;
  return true;
}

void CombatHudNameLabel::paint(engine::gfx::Canvas& canvas, engine::gfx::Offset offset, SnappedBatch* batch) {
  if (!_fill) return;
  // The outline's stroke, its smoothing and overhanging glyphs reach past
  // the logical box.
  const auto bounds = engine::gfx::Rect::fromLTRB(0, 0, _width, _height).inflate(2.5);
  _raster.paint(
      canvas, offset, bounds,
      [this](engine::gfx::Canvas& c, engine::gfx::Offset at) {
        // Outline first, so the fill covers the inner half of the stroke.
        c.drawText(*_outline, at);
        c.drawText(*_fill, at);
      },
      batch);
}

}  // namespace vorthune
