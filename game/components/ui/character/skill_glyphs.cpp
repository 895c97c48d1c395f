/*
 * Draws each skill icon as a single-colour shape from paths, circles and rectangles in a small
 * unit space around the origin. paintSkillGlyph sets up that space, then offers the icon to
 * paintGearGlyph and, if that refuses it, to paintPowerGlyph. Both may leave rotations behind,
 * because the outer save and restore undo them. Holes are made in two ways: by the even-odd rule
 * within one path, or by clearing inside a layer of its own.
 */
#include "components/ui/character/skill_glyphs.h"

#include <cmath>
#include <numbers>

#include "platform/gfx/path.h"

namespace vorthune {

namespace gfx = engine::gfx;
using gfx::Offset;
using gfx::Path;

namespace {

// Both curves run between the bottom tip and the notch at the top, and are mirror images across x
// = 0.
Path glyphHeart() {
  Path p;
  p.moveTo(0, 0.85);
  p.cubicTo(-1.25, 0, -0.8, -0.95, 0, -0.32);
  p.cubicTo(0.8, -0.95, 1.25, 0, 0, 0.85);
  p.close();
  return p;
}

Path glyphDrop() {
  Path p;
  p.moveTo(0, -0.92);
  p.cubicTo(0.8, 0.05, 0.64, 0.88, 0, 0.88);
  p.cubicTo(-0.64, 0.88, -0.8, 0.05, 0, -0.92);
  p.close();
  return p;
}

// The control points lie at 0.14 of the radius, close to the centre, which pulls the four sides
// inward and leaves sharp tips.
Path glyphSparkle(double r) {
  Path p;
  p.moveTo(0, -r);
  p.quadraticBezierTo(0.14 * r, -0.14 * r, r, 0);
  p.quadraticBezierTo(0.14 * r, 0.14 * r, 0, r);
  p.quadraticBezierTo(-0.14 * r, 0.14 * r, -r, 0);
  p.quadraticBezierTo(-0.14 * r, -0.14 * r, 0, -r);
  p.close();
  return p;
}

// Vertices alternate between the outer radius 0.95 and the inner one, beginning at the top. With 5
// points there are 10 vertices 36 degrees apart, the even ones being tips. A larger inner value
// gives a fuller shape with shallower notches.
Path glyphBurst(int points, double inner) {
  Path p;
  for (int i = 0; i < 2 * points; ++i) {
    const double a = i * std::numbers::pi / points - std::numbers::pi / 2, rad = i % 2 == 0 ? 0.95 : inner;
    if (i == 0) p.moveTo(std::cos(a) * rad, std::sin(a) * rad);
    else p.lineTo(std::cos(a) * rad, std::sin(a) * rad);
  }
  p.close();
  return p;
}

gfx::RRect roundRect(double l, double t, double r, double b, double radius) {
  return gfx::RRect::fromRectAndRadius(gfx::Rect{l, t, r, b}, gfx::Radius::circular(radius));
}

// The blade points up, so tip is negative. Its shoulders sit 0.22 below the tip and must stay
// above the guard at 0.3: the sword's -0.95 puts them at -0.73, the dagger's -0.6 at -0.38. Grip
// and pommel are the same for both.
void glyphBlade(gfx::Canvas& c, const gfx::Paint& fill, double tip, double guard) {
  Path blade;
  blade.addPolygon({{0, tip}, {0.15, tip + 0.22}, {0.15, 0.3}, {-0.15, 0.3}, {-0.15, tip + 0.22}}, true);
  c.drawPath(blade, fill);
  c.drawRRect(roundRect(-guard, 0.3, guard, 0.44, 0.06), fill);
  c.drawRect(gfx::Rect{-0.07, 0.44, 0.07, 0.76}, fill);
  c.drawCircle({0, 0.84}, 0.12, fill);
}

// The width is in glyph units and grows with the canvas scale: 0.17 at a scale of 14 comes out as
// 2.38 pixels.
gfx::Paint glyphStroke(gfx::Color color, double width) {
  gfx::Paint p = gfx::Paint::stroke(color, width);
  p.strokeCap = gfx::StrokeCap::round;
  p.strokeJoin = gfx::StrokeJoin::round;
  return p;
}

// Cuts the holes out of what was just filled inside the layer.
gfx::Paint holePaint() {
  // Clear erases whatever the colour is. Used outside a saveLayer it would also erase the picture
  // beneath the glyph.
  gfx::Paint p = gfx::Paint::fill(gfx::Color::black());
  p.blendMode = gfx::BlendMode::clear;
  return p;
}
// The glyphs of the body, its weapons and its gear; false for another icon.
bool paintGearGlyph(gfx::Canvas& c, SkillIcon icon, gfx::Color color, const gfx::Paint& fill) {
  // The default case must return before touching the canvas, because the caller then paints the
  // same icon through the other function with the same transform.
  switch (icon) {
    case SkillIcon::heart: c.drawPath(glyphHeart(), fill); break;
    case SkillIcon::mana: c.drawPath(glyphDrop(), fill); break;
    case SkillIcon::sword:
      // With y pointing down a positive turn is clockwise, so the sword leans to the upper right
      // and the dagger, turned the other way, to the upper left.
      c.rotate(std::numbers::pi / 4);
      glyphBlade(c, fill, -0.95, 0.44);
      break;
    case SkillIcon::axe: {
      c.rotate(-0.35);
      c.drawRRect(roundRect(-0.08, -0.9, 0.08, 0.9, 0.08), fill);
      Path head;
      head.moveTo(0.06, -0.82);
      head.quadraticBezierTo(0.95, -0.85, 0.86, 0.02);
      head.quadraticBezierTo(0.5, -0.28, 0.06, -0.2);
      head.close();
      c.drawPath(head, fill);
      break;
    }
    case SkillIcon::dagger:
      c.rotate(-std::numbers::pi / 4);
      glyphBlade(c, fill, -0.6, 0.3);
      break;
    case SkillIcon::fist:
      c.drawRRect(roundRect(-0.58, -0.3, 0.58, 0.65, 0.24), fill);
      // Four overlapping circles along the top edge of the hand form the knuckles.
      for (double x : {-0.42, -0.14, 0.14, 0.42}) c.drawCircle({x, -0.38}, 0.19, fill);
      c.drawRRect(roundRect(-0.86, 0, -0.52, 0.5, 0.15), fill);
      break;
    case SkillIcon::bow: {
      Path limb;
      limb.moveTo(-0.35, -0.9);
      limb.quadraticBezierTo(0.75, 0, -0.35, 0.9);
      // The limb is stroked and left open. Its curve passes through x = 0.2 half-way, not through
      // the control point at 0.75.
      c.drawPath(limb, glyphStroke(color, 0.17));
      c.drawLine({-0.35, -0.9}, {-0.35, 0.9}, glyphStroke(color, 0.06));
      c.drawLine({-0.8, 0}, {0.6, 0}, glyphStroke(color, 0.1));
      Path head;
      head.addPolygon({{0.95, 0}, {0.5, -0.24}, {0.5, 0.24}}, true);
      c.drawPath(head, fill);
      break;
    }
    case SkillIcon::shield: {
      Path p;
      p.moveTo(0, -0.88);
      p.lineTo(0.72, -0.62);
      p.lineTo(0.72, 0.05);
      p.quadraticBezierTo(0.62, 0.66, 0, 0.92);
      p.quadraticBezierTo(-0.62, 0.66, -0.72, 0.05);
      p.lineTo(-0.72, -0.62);
      p.close();
      c.drawPath(p, fill);
      break;
    }
    case SkillIcon::thorns: c.drawPath(glyphBurst(8, 0.3), fill); break;
    case SkillIcon::boot: {
      Path p;
      p.moveTo(-0.38, -0.88);
      p.lineTo(0.16, -0.88);
      p.lineTo(0.16, 0.14);
      p.quadraticBezierTo(0.85, 0.3, 0.85, 0.62);
      p.lineTo(0.85, 0.82);
      p.lineTo(-0.38, 0.82);
      p.close();
      c.drawPath(p, fill);
      break;
    }
    default: return false;
  }
  return true;
}

// The glyphs of the powers: pace, blood, the elements, the summons and the
// sky.
void paintPowerGlyph(gfx::Canvas& c, SkillIcon icon, gfx::Color color, const gfx::Paint& fill) {
  switch (icon) {
    case SkillIcon::speed:
      // Two open chevrons side by side, the first from x = -0.75 to 0 and the second from -0.1 to
      // 0.65.
      for (double x0 : {-0.45, 0.2}) {
        Path p;
        p.moveTo(x0 - 0.3, -0.7);
        p.lineTo(x0 + 0.45, 0);
        p.lineTo(x0 - 0.3, 0.7);
        c.drawPath(p, glyphStroke(color, 0.24));
      }
      break;
    case SkillIcon::regen:
      c.drawRRect(roundRect(-0.22, -0.82, 0.22, 0.82, 0.1), fill);
      c.drawRRect(roundRect(-0.82, -0.22, 0.82, 0.22, 0.1), fill);
      break;
    case SkillIcon::blood:
      // Each drop has its own save and restore, so the second offset is measured from the glyph's
      // centre and not from the first drop.
      c.save();
      c.translate(-0.2, 0.05);
      c.scale(0.82);
      c.drawPath(glyphDrop(), fill);
      c.restore();
      c.save();
      c.translate(0.55, -0.4);
      c.scale(0.42);
      c.drawPath(glyphDrop(), fill);
      c.restore();
      break;
    case SkillIcon::skull:
      // The layer keeps the clearing of the eyes and the tooth gap to the skull itself. The
      // restore then lays the finished shape over the canvas.
      c.saveLayer(gfx::Rect{-1, -1, 1, 1}, gfx::Paint{});
      c.drawCircle({0, -0.18}, 0.7, fill);
      c.drawRRect(roundRect(-0.36, 0.25, 0.36, 0.85, 0.12), fill);
      c.drawCircle({-0.28, -0.14}, 0.2, holePaint());
      c.drawCircle({0.28, -0.14}, 0.2, holePaint());
      c.drawRect(gfx::Rect{-0.05, 0.5, 0.05, 0.9}, holePaint());
      c.restore();
      break;
    case SkillIcon::fire: {
      Path p;
      p.moveTo(0.05, -0.95);
      p.cubicTo(0.2, -0.4, 0.85, -0.2, 0.64, 0.38);
      p.cubicTo(0.5, 0.9, -0.5, 0.9, -0.64, 0.38);
      p.cubicTo(-0.78, -0.05, -0.34, -0.22, -0.3, -0.55);
      p.cubicTo(-0.1, -0.4, 0.02, -0.6, 0.05, -0.95);
      p.close();
      c.drawPath(p, fill);
      break;
    }
    case SkillIcon::ice: {
      const gfx::Paint s = glyphStroke(color, 0.15);
      for (int k = 0; k < 3; ++k) {
        c.save();
        c.rotate(k * std::numbers::pi / 3);
        c.drawLine({0, -0.9}, {0, 0.9}, s);
        for (double sg : {-1.0, 1.0}) {
          c.drawLine({0, 0.58 * sg}, {0.24, 0.84 * sg}, s);
          c.drawLine({0, 0.58 * sg}, {-0.24, 0.84 * sg}, s);
        }
        c.restore();
      }
      break;
    }
    case SkillIcon::bolt: {
      Path p;
      p.addPolygon({{0.2, -0.95}, {-0.55, 0.12}, {-0.06, 0.12}, {-0.24, 0.95}, {0.55, -0.18}, {0.06, -0.18}}, true);
      c.drawPath(p, fill);
      break;
    }
    case SkillIcon::leaf: {
      Path p;
      p.moveTo(-0.78, 0.78);
      p.quadraticBezierTo(-0.9, -0.7, 0.82, -0.82);
      p.quadraticBezierTo(0.7, 0.9, -0.78, 0.78);
      p.close();
      c.drawPath(p, fill);
      break;
    }
    case SkillIcon::star: c.drawPath(glyphBurst(5, 0.4), fill); break;
    case SkillIcon::eye: {
      Path p;
      // Under the even-odd rule the circle inside the outline becomes a hole without a layer. The
      // pupil has to be a separate draw, or it would not be filled over that hole in the same
      // simple way.
      p.fillType = gfx::PathFillType::evenOdd;
      p.moveTo(-0.95, 0);
      p.quadraticBezierTo(0, -0.85, 0.95, 0);
      p.quadraticBezierTo(0, 0.85, -0.95, 0);
      p.close();
      p.addCircle({0, 0}, 0.34);
      c.drawPath(p, fill);
      c.drawCircle({0, 0}, 0.15, fill);
      break;
    }
    case SkillIcon::summon: {
      Path p;
      p.fillType = gfx::PathFillType::evenOdd;
      p.moveTo(-0.62, 0.85);
      p.lineTo(-0.62, -0.2);
      // The ends are 1.24 apart, twice the radius, so the arc is an exact half circle and the dome
      // peaks at y = -0.82.
      p.arcToPoint({0.62, -0.2}, 0.62, false, true);
      p.lineTo(0.62, 0.85);
      p.lineTo(0.31, 0.56);
      p.lineTo(0, 0.85);
      p.lineTo(-0.31, 0.56);
      p.close();
      p.addCircle({-0.24, -0.2}, 0.14);
      p.addCircle({0.24, -0.2}, 0.14);
      c.drawPath(p, fill);
      break;
    }
    case SkillIcon::spell:
      c.drawPath(glyphSparkle(0.95), fill);
      c.save();
      c.translate(0.62, -0.62);
      c.drawPath(glyphSparkle(0.34), fill);
      c.restore();
      break;
    case SkillIcon::rage: c.drawPath(glyphBurst(12, 0.52), fill); break;
    case SkillIcon::wall:
      c.drawRect(gfx::Rect{-0.66, -0.36, 0.66, 0.84}, fill);
      // Three blocks 0.34 wide with gaps of 0.15 span the wall from edge to edge. They reach down
      // to -0.32, past the wall's top at -0.36, so no seam shows.
      for (double x : {-0.66, -0.17, 0.32}) c.drawRect(gfx::Rect{x, -0.82, x + 0.34, -0.32}, fill);
      break;
    case SkillIcon::phoenix: {
      Path p;
      p.moveTo(0, -0.05);
      p.quadraticBezierTo(-0.45, -1, -0.98, -0.55);
      p.quadraticBezierTo(-0.6, -0.1, -0.2, 0.35);
      p.lineTo(0, 0.95);
      p.lineTo(0.2, 0.35);
      p.quadraticBezierTo(0.6, -0.1, 0.98, -0.55);
      p.quadraticBezierTo(0.45, -1, 0, -0.05);
      p.close();
      c.drawPath(p, fill);
      c.drawCircle({0, -0.42}, 0.17, fill);
      break;
    }
    case SkillIcon::moon:
      // The crescent is a disc with a smaller, shifted disc cleared out of it, again inside a
      // layer.
      c.saveLayer(gfx::Rect{-1, -1, 1, 1}, gfx::Paint{});
      c.drawCircle({0, 0}, 0.88, fill);
      c.drawCircle({0.4, -0.2}, 0.74, holePaint());
      c.restore();
      break;
    // An icon that neither function knows draws nothing.
    default: break;
  }
}
}  // namespace

// Translating before scaling keeps the centre in the caller's units. With centre (100, 50) and
// scale 14, the glyph point (0, -0.95) lands at (100, 36.7).
void paintSkillGlyph(gfx::Canvas& c, Offset center, SkillIcon icon, gfx::Color color, double scale) {
  const gfx::Paint fill = gfx::Paint::fill(color);
  c.save();
  c.translate(center.x, center.y);
  c.scale(scale);
  if (!paintGearGlyph(c, icon, color, fill)) paintPowerGlyph(c, icon, color, fill);
  c.restore();
}

}  // namespace vorthune
