/*
 * Paints a skull from a few shapes placed as fractions of one size, outline first, then bone, then
 * the dark eyes, nose and teeth on top.
 */
#include "components/game/sfx/death_skull_mark.h"

#include "platform/gfx/path.h"

namespace vorthune {

using engine::gfx::Color;
using engine::gfx::Offset;
using engine::gfx::Paint;
using engine::gfx::Path;
using engine::gfx::Rect;
using engine::gfx::RRect;

void paintDeathSkull(engine::gfx::Canvas& canvas, Offset c, double s) {
  // Written this way round, the test turns away NaN as well as zero and negative sizes.
  if (!(s > 0)) return;
  constexpr Color kBone(0xFFECE6D6), kDark(0xFF120E0B);
  const Offset cranium{c.x, c.y - 0.08 * s}, jaw{c.x, c.y + 0.27 * s};
  Path head;
  head.addOval(Rect::fromCircle(cranium, 0.38 * s));
  // Jaw and cranium overlap, at size 100 from 12 to 30 below the centre, so the bone fill also
  // hides the outline where they cross.
  head.addRRect(RRect::fromRectXY(Rect::fromCenter(jaw, 0.44 * s, 0.3 * s), 0.08 * s, 0.08 * s));
  // The fill covers the inner half of the stroke: the outline shows outside.
  canvas.drawPath(head, Paint::stroke(kDark, 0.07 * s));
  canvas.drawPath(head, Paint::fill(kBone));
  const Paint dark = Paint::fill(kDark);
  canvas.drawCircle({c.x - 0.15 * s, c.y - 0.04 * s}, 0.1 * s, dark);
  canvas.drawCircle({c.x + 0.15 * s, c.y - 0.04 * s}, 0.1 * s, dark);
  Path nose;
  nose.moveTo(c.x, c.y + 0.08 * s);
  nose.lineTo(c.x - 0.05 * s, c.y + 0.19 * s);
  nose.lineTo(c.x + 0.05 * s, c.y + 0.19 * s);
  nose.close();
  canvas.drawPath(nose, dark);
  const Paint teeth = Paint::stroke(kDark, 0.04 * s);
  for (double dx : {-0.08, 0.0, 0.08})
    canvas.drawLine({c.x + dx * s, c.y + 0.27 * s}, {c.x + dx * s, c.y + 0.41 * s}, teeth);
}

}  // namespace vorthune
