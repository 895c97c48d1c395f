#pragma once
// The pixel-art glyphs over NPCs that have something for the player: a pink
// exclamation mark for a quest offer, a golden question mark for the holy
// forge. Built once from rows of characters into one-pixel rectangles.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/geometry.h"
#include "platform/gfx/paint.h"

namespace engine::gfx {
class Canvas;
}

namespace vorthune {

enum class QuestHeadGlyph { offer, forge };

class QuestGlyphSprite {
 public:
  QuestGlyphSprite(const std::vector<std::string>& rows, std::vector<engine::gfx::Color> frameColors,
                   engine::gfx::Color highlight, engine::gfx::Color outline = engine::gfx::Color(0xFF120A08));
  void paint(engine::gfx::Canvas& canvas, int64_t frame, double x, double y) const;
  int64_t width() const { return _width; }
  int64_t height() const { return _height; }
  size_t frameCount() const { return _frameColors.size(); }
  const std::vector<engine::gfx::Rect>& outlinePixels() const { return _outline; }
  const std::vector<engine::gfx::Rect>& bodyPixels() const { return _body; }
  const std::vector<engine::gfx::Rect>& highlightPixels() const { return _highlight; }

 private:
  std::vector<engine::gfx::Color> _frameColors;
  int64_t _width, _height;
  std::vector<engine::gfx::Rect> _outline, _body, _highlight;
  engine::gfx::Paint _highlightPaint, _outlinePaint;
  mutable engine::gfx::Paint _bodyPaint;
};

struct QuestHeadMarker {
  static const QuestGlyphSprite& sprite(QuestHeadGlyph glyph);
  static int64_t pulseStep(int64_t count, double t);
  static void paintAt(engine::gfx::Canvas& canvas, QuestHeadGlyph glyph, double t, double bottomY, double centreX);
  static void paint(engine::gfx::Canvas& canvas, QuestHeadGlyph glyph, double t) {
    paintAt(canvas, glyph, t, -10, 8);
  }
};

}  // namespace vorthune
