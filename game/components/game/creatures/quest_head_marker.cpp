/*
 * Turns small character grids into one-pixel rectangles and paints them with a pulsing colour.
 * Construction sorts the cells once into body, highlight and outline, and painting only replays
 * those lists. The marker picks a glyph, derives the frame from the time and snaps the position
 * before it paints. Both glyphs are built on first use and shared from then on.
 */
#include "components/game/creatures/quest_head_marker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/gfx/canvas.h"

namespace vorthune {

using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

namespace {
Paint questPixelPaint(Color c) {
  Paint p = Paint::fill(c);
  p.antiAlias = false;
  return p;
}
}  // namespace

// The grid gains a border of one cell on each side for the outline, so 7 rows of 2 characters make
// a sprite 4 wide and 9 high.
QuestGlyphSprite::QuestGlyphSprite(const std::vector<std::string>& rows, std::vector<Color> frameColors, Color highlight,
                                   Color outline)
    : _frameColors(std::move(frameColors)),
      _width(rows.empty() ? 2 : int64_t(rows[0].size()) + 2),
      _height(int64_t(rows.size()) + 2),
      _highlightPaint(questPixelPaint(highlight)),
      _outlinePaint(questPixelPaint(outline)),
      _bodyPaint(questPixelPaint(Color::black())) {
  const int64_t rowCount = int64_t(rows.size());
  const int64_t len = rows.empty() ? 0 : int64_t(rows[0].size());
  // Cells outside the grid read as blank, which lets the loops below visit the border and its
  // neighbours without special cases.
  auto at = [&](int64_t x, int64_t y) -> char {
    if (y < 0 || y >= rowCount || x < 0 || x >= int64_t(rows[size_t(y)].size())) return '.';
    return rows[size_t(y)][size_t(x)];
  };
  for (int64_t x = -1; x <= len; ++x)
    for (int64_t y = -1; y <= rowCount; ++y) {
      const Rect px = Rect::fromLTWH(double(x + 1), double(y + 1), 1, 1);
      const char ch = at(x, y);
      if (ch != '.') {
        (ch == '+' ? _highlight : _body).push_back(px);
        continue;
      }
      // A blank cell becomes outline when one of its eight neighbours is inked, diagonals
      // included.
      bool near = false;
      for (int64_t dy = -1; dy <= 1 && !near; ++dy)
        for (int64_t dx = -1; dx <= 1; ++dx)
          if ((dx || dy) && at(x + dx, y + dy) != '.') {
            near = true;
            break;
          }
      if (near) _outline.push_back(px);
    }
}

void QuestGlyphSprite::paint(engine::gfx::Canvas& canvas, int64_t frame, double x, double y) const {
  if (_frameColors.empty()) return;
  frame = std::clamp<int64_t>(frame, 0, int64_t(_frameColors.size()) - 1);
  // The sprite is const and shared, so the frame's colour goes into the mutable body paint just
  // before drawing.
  _bodyPaint.color = _frameColors[size_t(frame)];
  canvas.save();
  canvas.translate(x, y);
  for (const auto& r : _outline) canvas.drawRect(r, _outlinePaint);
  for (const auto& r : _body) canvas.drawRect(r, _bodyPaint);
  // Frame 0 has no separate highlight: those pixels take the body colour.
  for (const auto& r : _highlight) canvas.drawRect(r, frame != 0 ? _highlightPaint : _bodyPaint);
  canvas.restore();
}

const QuestGlyphSprite& QuestHeadMarker::sprite(QuestHeadGlyph glyph) {
  static const QuestGlyphSprite offer({"+#", "+#", "+#", "+#", "..", "+#", "##"},
                                      {Color(0xFFE98F8B), Color(0xFFF4A6A0), Color(0xFFFDBDB4)}, Color(0xFFFFE1DA),
                                      Color(0xFF2E0B0E));
  static const QuestGlyphSprite forge({".++++.", "+#..##", "....##", "...+#.", "..+#..", "..+#..", "......", "..+#..",
                                       "..##.."},
                                      {Color(0xFFD99A1E), Color(0xFFFFC93C), Color(0xFFFFDE73)}, Color(0xFFFFF2B8));
  return glyph == QuestHeadGlyph::forge ? forge : offer;
}

int64_t QuestHeadMarker::pulseStep(int64_t count, double t) {
  if (count <= 0) return 0;
  // One pulse lasts one unit of t. With 3 frames, t = 0 gives 1.5 and frame 1, t = 0.75 gives
  // frame 0, and t = 0.25 gives 3, which the clamp brings back to frame 2.
  const double v = (std::sin(2 * std::numbers::pi * t / 1.0) * 0.5 + 0.5) * double(count);
  return std::clamp<int64_t>(int64_t(std::floor(v)), 0, count - 1);
}

void QuestHeadMarker::paintAt(engine::gfx::Canvas& canvas, QuestHeadGlyph glyph, double t, double bottomY,
                              double centreX) {
  const QuestGlyphSprite& s = sprite(glyph);
  const int64_t count = int64_t(s.frameCount());
  const int64_t frame = pulseStep(count, t);
  const double x = std::round(centreX - double(s.width()) / 2);
  // The last frame lifts the glyph by one pixel. The offer mark at centre 8 and bottom -10 lands
  // at x = 6, y = -19, or -20 when lifted.
  const double y = std::round(bottomY - double(s.height()) - (frame == count - 1 ? 1 : 0));
  s.paint(canvas, frame, x, y);
}

}  // namespace vorthune
