/*
 * Draws line-art symbols for gear slots, written as coordinates in a 24 by 24 box with y pointing
 * down. The painting entry point fits that box into the given size, prepares an outline pen and a
 * faint fill of the same colour, and hands over to two painters that share the kinds between them.
 * The widget form draws through a cache of finished images when the canvas is neither scaled nor
 * rotated, and paints directly otherwise. Two tables translate slot numbers 0..11 into a symbol
 * and a short label.
 */
#include "components/ui/inventory/gear_glyphs.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <cmath>
#include <numbers>

#include "platform/gfx/path.h"
#include "platform/ui/painting.h"

namespace vorthune::inventory_ui {

namespace gfx = engine::gfx;
using gfx::Offset;
using gfx::Path;

namespace {

constexpr double kPi = std::numbers::pi;

// Both pens carry the glyph's colour; the fill is the fainter of the two.
struct Pens {
  gfx::Paint line, fill;
};

// A closed outline: filled, then stroked.
void shape(gfx::Canvas& c, const Pens& p, const Path& path) {
  // The fill goes first because half the stroke lies inside the outline and would otherwise be
  // tinted over.
  c.drawPath(path, p.fill);
  c.drawPath(path, p.line);
}

void line(gfx::Canvas& c, const Pens& p, Offset a, Offset b) { c.drawLine(a, b, p.line); }

Path polygon(std::initializer_list<Offset> points) {
  Path path;
  path.addPolygon(std::vector<Offset>(points), true);
  return path;
}

// An arrow from the quiver's mouth: its shaft and two barbs 2.2 back.
void arrow(gfx::Canvas& c, const Pens& p, Offset from, Offset tip) {
  line(c, p, from, tip);
  // The unit vector points from the tip back along the shaft, and swapping its parts with one sign
  // changed gives the sideways direction. From {12, 10} to the tip {12, 2.2} it is {0, 1}, so the
  // barbs end at {10.7, 4.4} and {13.3, 4.4}. The two points must differ, or the length divides by
  // zero.
  const double dx = from.x - tip.x, dy = from.y - tip.y, len = std::hypot(dx, dy);
  const double ux = dx / len, uy = dy / len;
  const Offset back{tip.x + ux * 2.2, tip.y + uy * 2.2};
  line(c, p, tip, {back.x - uy * 1.3, back.y + ux * 1.3});
  line(c, p, tip, {back.x + uy * 1.3, back.y - ux * 1.3});
}

// The jewellery, the weapons and the armour of the chest and arm; false
// for another kind.
bool paintWornKind(gfx::Canvas& c, const Pens& p, GearGlyphKind kind) {
  switch (kind) {
    case GearGlyphKind::necklace: {
      Path chain;
      // Starting at 0.25 and sweeping pi - 0.5 ends at pi - 0.25, so the chain hangs evenly on
      // both sides.
      chain.addArc(gfx::Rect{3, 1.5, 21, 15.5}, 0.25, kPi - 0.5);
      c.drawPath(chain, p.line);
      line(c, p, {4.2, 8}, {7.2, 13});
      line(c, p, {19.8, 8}, {16.8, 13});
      shape(c, p, polygon({{12, 11.5}, {8.2, 16.5}, {12, 21.5}, {15.8, 16.5}}));
      return true;
    }
    case GearGlyphKind::sword:
      shape(c, p, polygon({{12, 2}, {14.6, 5}, {14.6, 15}, {9.4, 15}, {9.4, 5}}));
      line(c, p, {12, 5}, {12, 13});
      line(c, p, {6, 15.5}, {18, 15.5});
      line(c, p, {12, 15.5}, {12, 20});
      c.drawCircle({12, 21.3}, 1.3, p.line);
      return true;
    case GearGlyphKind::dagger: {
      // The dagger is written upright and turned 45 degrees about the box's centre: move the
      // centre to the origin, rotate, move back. Restoring keeps the turn from reaching later
      // drawing.
      c.save();
      c.translate(12, 12);
      c.rotate(kPi / 4);
      c.translate(-12, -12);
      Path blade;
      blade.moveTo(12, 4);
      blade.quadraticBezierTo(15, 9, 14.2, 13);
      blade.lineTo(9.8, 13);
      blade.quadraticBezierTo(9, 9, 12, 4);
      blade.close();
      shape(c, p, blade);
      line(c, p, {7.5, 13.5}, {16.5, 13.5});
      line(c, p, {12, 13.5}, {12, 18.5});
      c.drawCircle({12, 19.8}, 1.3, p.line);
      c.restore();
      return true;
    }
    case GearGlyphKind::cuirass: {
      Path plate;
      plate.moveTo(8.5, 3);
      plate.lineTo(4, 5.5);
      plate.lineTo(4.8, 11);
      plate.lineTo(6.8, 11);
      plate.lineTo(6.8, 19.5);
      // A quadratic curve goes only halfway towards its control point: the hem runs from 19.5
      // towards 22.5 and is lowest at 21.
      plate.quadraticBezierTo(12, 22.5, 17.2, 19.5);
      plate.lineTo(17.2, 11);
      plate.lineTo(19.2, 11);
      plate.lineTo(20, 5.5);
      plate.lineTo(15.5, 3);
      plate.quadraticBezierTo(12, 7, 8.5, 3);
      plate.close();
      shape(c, p, plate);
      return true;
    }
    case GearGlyphKind::shield: {
      Path heater;
      heater.moveTo(12, 3);
      heater.lineTo(19.5, 6);
      heater.cubicTo(19.8, 13.5, 16.5, 18.5, 12, 21.5);
      heater.cubicTo(7.5, 18.5, 4.2, 13.5, 4.5, 6);
      heater.close();
      shape(c, p, heater);
      line(c, p, {12, 6.5}, {12, 18});
      line(c, p, {7.5, 10.5}, {16.5, 10.5});
      return true;
    }
    case GearGlyphKind::ring:
      c.drawCircle({12, 14.5}, 6, p.line);
      // The band's top is at 14.5 - 6 = 8.5 and the stone reaches down to 8.6, so the two touch.
      // The stone is drawn second and lies over the band.
      shape(c, p, polygon({{12, 2.5}, {15.2, 6}, {12, 8.6}, {8.8, 6}}));
      return true;
    // False tells paintKind to try the other painter, so a kind added here needs its own return
    // true.
    default: return false;
  }
  return true;
}

// The quiver, the pouch, the pet and what the head, legs, feet and back wear.
void paintCarriedKind(gfx::Canvas& c, const Pens& p, GearGlyphKind kind) {
  switch (kind) {
    case GearGlyphKind::quiver:
      shape(c, p, polygon({{6.5, 10}, {17.5, 10}, {16, 21.5}, {8, 21.5}}));
      line(c, p, {7, 13.5}, {17, 13.5});
      arrow(c, p, {9.5, 10}, {7.5, 3});
      arrow(c, p, {12, 10}, {12, 2.2});
      arrow(c, p, {14.5, 10}, {16.5, 3});
      return;
    case GearGlyphKind::pouch: {
      Path bag;
      bag.addRRect(gfx::RRect::fromRectAndRadius(gfx::Rect{6.5, 9, 17.5, 20}, gfx::Radius::circular(3.5)));
      shape(c, p, bag);
      line(c, p, {7, 10.5}, {17, 10.5});
      line(c, p, {12, 10.5}, {12, 13});
      Path handle;
      // The angles run from 3.4 to 5.9, between pi and two pi, which is the upper half with y
      // pointing down; so just the top of the oval shows as a handle.
      handle.addArc(gfx::Rect{8, 5, 16, 12.5}, 3.4, 2.5);
      c.drawPath(handle, p.line);
      return;
    }
    case GearGlyphKind::bat: {
      Path bat;
      // The right half mirrors the left about x = 12, so a point at x has a partner at 24 - x,
      // such as 2.5 and 21.5. A change on one side needs the same on the other.
      bat.moveTo(12, 9);
      bat.lineTo(10.5, 6.5);
      bat.lineTo(9.5, 8.5);
      bat.quadraticBezierTo(6, 6.5, 2.5, 9);
      bat.quadraticBezierTo(3.5, 12, 3.5, 15);
      bat.quadraticBezierTo(5.2, 13.8, 7, 15);
      bat.quadraticBezierTo(8.6, 14.6, 10, 16);
      bat.quadraticBezierTo(11, 16.6, 12, 18);
      bat.quadraticBezierTo(13, 16.6, 14, 16);
      bat.quadraticBezierTo(15.4, 14.6, 17, 15);
      bat.quadraticBezierTo(18.8, 13.8, 20.5, 15);
      bat.quadraticBezierTo(20.5, 12, 21.5, 9);
      bat.quadraticBezierTo(18, 6.5, 14.5, 8.5);
      bat.lineTo(13.5, 6.5);
      bat.close();
      shape(c, p, bat);
      return;
    }
    case GearGlyphKind::helmet: {
      Path helm;
      helm.moveTo(4.5, 17);
      helm.lineTo(4.5, 11);
      // Both control points are at y = 3, yet the crown peaks at y = 5, which leaves room for the
      // stroke.
      helm.cubicTo(4.5, 3, 19.5, 3, 19.5, 11);
      helm.lineTo(19.5, 17);
      helm.lineTo(15.5, 19.5);
      helm.lineTo(15.5, 12.5);
      helm.lineTo(8.5, 12.5);
      helm.lineTo(8.5, 19.5);
      helm.close();
      shape(c, p, helm);
      line(c, p, {12, 12.5}, {12, 18});
      line(c, p, {4.8, 9}, {19.2, 9});
      return;
    }
    case GearGlyphKind::trousers:
      shape(c, p, polygon({{6, 3}, {18, 3}, {19, 21}, {14, 21}, {12, 9.5}, {10, 21}, {5, 21}}));
      line(c, p, {6.2, 6}, {17.8, 6});
      return;
    case GearGlyphKind::boots: {
      Path boot;
      boot.moveTo(7, 3);
      boot.lineTo(14, 3);
      boot.lineTo(14, 13);
      boot.quadraticBezierTo(20.5, 14, 20.5, 18.5);
      boot.lineTo(20.5, 20.5);
      boot.lineTo(4.5, 20.5);
      boot.lineTo(4.5, 15);
      boot.quadraticBezierTo(7, 12, 7, 9);
      boot.close();
      shape(c, p, boot);
      line(c, p, {7, 7}, {14, 7});
      line(c, p, {4.5, 18}, {20.5, 18});
      return;
    }
    case GearGlyphKind::wings:
      // One wing is drawn twice, the second time mirrored. With the origin moved to x = 12, the
      // wing tip at 11 lands at 23 and then at 1. Each pass saves and restores, or the second
      // would start from the first one's shifted origin.
      for (const double side : {1.0, -1.0}) {
        c.save();
        c.translate(12, 0);
        c.scale(side, 1);
        Path wing;
        wing.moveTo(1, 14);
        wing.quadraticBezierTo(4, 5, 11, 3.5);
        wing.quadraticBezierTo(10, 8, 11, 10.5);
        wing.quadraticBezierTo(8.5, 11, 9.5, 14);
        wing.quadraticBezierTo(6.5, 14, 6.5, 17.5);
        wing.quadraticBezierTo(3.5, 16, 1, 18);
        wing.close();
        shape(c, p, wing);
        c.restore();
      }
      return;
    default: return;
  }
}

void paintKind(gfx::Canvas& c, const Pens& p, GearGlyphKind kind) {
  // Exactly one painter draws a kind: the second runs only when the first has drawn nothing.
  if (!paintWornKind(c, p, kind)) paintCarriedKind(c, p, kind);
}

}  // namespace

std::optional<GearGlyphKind> gearGlyphForSlot(int64_t slot) {
  using K = GearGlyphKind;
  // Slots 4 and 5 share the ring. The order has to match the table in gearSlotShortLabel, since
  // both are indexed by the same slot number.
  static constexpr K bySlot[12] = {K::necklace, K::sword,    K::cuirass, K::dagger, K::ring,  K::ring,
                                   K::quiver,   K::bat,      K::helmet,  K::trousers, K::boots, K::wings};
  if (slot < 0 || slot >= 12) return std::nullopt;
  return bySlot[slot];
}

std::string gearSlotShortLabel(int64_t slot) {
  static const char* const bySlot[12] = {"Neck", "Main", "Armor", "Off", "Ring", "Ring",
                                         "Ammo", "Pet",  "Head",  "Legs", "Feet", "Wings"};
  // Tested before the lookup, so a slot such as -1 or 12 gives an empty label instead of reading
  // outside the table.
  if (slot < 0 || slot >= 12) return {};
  return bySlot[slot];
}

void paintGearGlyph(gfx::Canvas& canvas, gfx::Size size, GearGlyphKind kind, gfx::Color color) {
  const double s = std::min(size.width, size.height);
  // Written as a negation so that a NaN side is turned away too, which a test for s <= 0 would let
  // through.
  if (!(s > 0)) return;
  canvas.save();
  // Centres the largest square that fits and scales the 24-unit box to it. For 48 by 36 the side
  // is 36, the shift {6, 0} and the scale 1.5, so {12, 12} lands at {24, 18} and the 1.7 stroke
  // becomes 2.55 wide.
  canvas.translate((size.width - s) / 2, (size.height - s) / 2);
  canvas.scale(s / 24, s / 24);
  // The fill takes 22 percent of the colour's own opacity, so a colour at 0.5 is filled at 0.11
  // and a faded glyph fades as a whole.
  Pens p{gfx::Paint::stroke(color, 1.7), gfx::Paint::fill(color.withOpacity(color.opacity() * 0.22))};
  p.line.strokeCap = gfx::StrokeCap::round;
  p.line.strokeJoin = gfx::StrokeJoin::round;
  paintKind(canvas, p, kind);
  canvas.restore();
}

namespace {

// A drawing at one size and colour, drawn once into pixels and kept for
// the run: a bag opens with a dozen of them, each a few curves stroked
// with round caps, which the canvas can only draw on its general path.
// The sizes in use are few (the cells of a layout, the tabs, the chips).
const gfx::Image* keptGearGlyph(GearGlyphKind kind, gfx::Color color, int w, int h) {
  // Null sends the caller to direct painting. This covers boxes that round to nothing and keeps
  // images above 256 pixels a side out of the cache.
  if (w <= 0 || h <= 0 || w > 256 || h > 256) return nullptr;
  // Holds everything the image depends on. A further input to the drawing must also join the
  // comparison, or two different images would share one entry.
  struct Key {
    GearGlyphKind kind;
    uint32_t argb;
    int w, h;
    bool operator<(const Key& o) const { return std::tie(kind, argb, w, h) < std::tie(o.kind, o.argb, o.w, o.h); }
  };
  static std::map<Key, gfx::Image> kept;
  const Key key{kind, color.value, w, h};
  auto it = kept.find(key);
  if (it == kept.end()) {
    // Clearing happens before the new entry goes in, so the pointer returned below stays valid. It
    // lasts until a later call clears the map, so callers should draw with it at once and not
    // store it.
    if (kept.size() >= 512) kept.clear();  // a bound on sizes no layout keeps using
    gfx::Image image = gfx::Image::create(w, h);
    {
      // The inner block ends the canvas before the image it draws into is moved into the map.
      gfx::Canvas c(image);
      paintGearGlyph(c, {double(w), double(h)}, kind, color);
    }
    it = kept.emplace(key, std::move(image)).first;
  }
  return &it->second;
}

}  // namespace

engine::ui::V gearGlyph(GearGlyphKind kind, gfx::Color color) {
  return engine::ui::customPaint([kind, color](gfx::Canvas& c, engine::ui::Size s) {
    // Kept pixels only where the canvas is unscaled (a fraction of a pixel
    // of the box's size is lost to the rounding).
    const gfx::Matrix m = c.getTransform();
    // Scale, rotation and skew are tested but not the offset, so a glyph that is merely moved
    // still uses the kept image.
    const bool plain = m.a == 1 && m.d == 1 && m.b == 0 && m.c == 0;
    // A side of 23.6 uses a 24-pixel image, and one below 0.5 rounds to 0, which keptGearGlyph
    // refuses.
    const int w = int(std::lround(s.width)), h = int(std::lround(s.height));
    if (plain) {
      if (const gfx::Image* image = keptGearGlyph(kind, color, w, h)) {
        c.drawImage(*image, {0, 0}, gfx::Paint{});
        return;
      }
    }
    paintGearGlyph(c, {s.width, s.height}, kind, color);
  });
}

}  // namespace vorthune::inventory_ui
