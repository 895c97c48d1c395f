// The captain's sea chart as a picture: an old parchment chart drawn in
// coarse pixels (one pixel of the picture covers 3 x 3 units), with stains,
// rhumb lines, wavelets, a serpent, fog over hidden lands, red routes, a
// compass rose, ash over an illegible chart and a double frame; each land an
// island of its own seeded shape, tint and landmark with its status marks.
// Every random element comes from a fixed seed, so the same chart paints
// the same pixels every time; only the pulse moves anything.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/ui/my_app_theme.h"
#include "components/ui/ship/ship_voyage_panel.h"
#include "core/rng.h"
#include "platform/gfx/image.h"
#include "platform/gfx/path.h"
#include "platform/gfx/text.h"

namespace vorthune {

using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Offset;
using engine::gfx::Paint;
using engine::gfx::Path;
using engine::gfx::Rect;

namespace ship_chart_art {

constexpr Color kBrownInk{0xFF4A3420};
constexpr Color kRedInk{0xFF8E2A1C};
constexpr Color kParchment{0xFFF3E4C0};
constexpr Color kAshInk{0xFF6E6A63};
constexpr double kPi = std::numbers::pi;

// Pixel paints: no anti-aliasing, so edges stay hard in the coarse picture.
Paint px(Color c) {
  Paint p = Paint::fill(c);
  p.antiAlias = false;
  return p;
}
// Round caps and joins are asked for on freehand lines; frames and rings keep the default ends.
Paint pxStroke(Color c, double width, bool round = false) {
  Paint p = Paint::stroke(c, width);
  p.antiAlias = false;
  if (round) {
    p.strokeCap = engine::gfx::StrokeCap::round;
    p.strokeJoin = engine::gfx::StrokeJoin::round;
  }
  return p;
}
Paint pxBlur(Color c, double sigma) {
  Paint p = px(c);
  p.maskFilter = engine::gfx::MaskFilter::blur(sigma);
  return p;
}

// Anchors are fractions of the chart: (0.5, 0.25) on a 300 x 200 chart lands at (150, 50), so
// lands keep their relative places at any size.
Offset anchorIn(std::string_view id, engine::ui::Size s) {
  const Offset a = shipChartAnchor(id);
  return {a.x * s.width, a.y * s.height};
}

// ---- the sea

void blots(Canvas& canvas, Rng& rng, int count, Color colour, double sigma, const auto& place) {
  for (int i = 0; i < count; ++i) {
    // Four draws are taken per blot in a fixed order, whatever the callback does with them.
    // Adding, dropping or swapping a draw shifts the sequence and changes all later blots of the
    // same generator.
    const double x = rng.nextDouble(), y = rng.nextDouble(), r = rng.nextDouble(), a = rng.nextDouble();
    const auto [centre, radius, opacity] = place(x, y, r, a);
    canvas.drawCircle(centre, radius, pxBlur(colour.withOpacity(opacity), sigma));
  }
}

// The factor k stretches the humps about the waterline at.y while their spacing stays fixed. A
// quadratic curve rises to half its control height, so a hump is 8 units high at k = 1 and 8.32 at
// k = 1.04.
void serpent(Canvas& canvas, Offset at, double k) {
  const Paint line = pxStroke(kBrownInk, 3, true);
  for (double v : {-22.0, 0.0, 22.0}) {
    Path hump;
    hump.moveTo(at.x + v - 9 * k, at.y);
    hump.quadraticBezierTo(at.x + v, at.y - 16 * k, at.x + v + 9 * k, at.y);
    hump.close();
    canvas.drawPath(hump, px(Color(0xFF6E7E5A)));
    canvas.drawPath(hump, line);
  }
  Path neck;
  // The neck starts at 31, the right edge of the last hump at k = 1 (22 + 9); the tail starts at
  // the mirrored place.
  neck.moveTo(at.x + 31, at.y);
  neck.quadraticBezierTo(at.x + 36, at.y - 22 * k, at.x + 46, at.y - 18 * k);
  neck.lineTo(at.x + 41, at.y - 12 * k);
  canvas.drawPath(neck, line);
  canvas.drawCircle({at.x + 40, at.y - 18 * k}, 1.4, px(kBrownInk));
  Path tail;
  tail.moveTo(at.x - 31, at.y);
  tail.quadraticBezierTo(at.x - 38, at.y - 10 * k, at.x - 44, at.y - 4 * k);
  canvas.drawPath(tail, line);
  // Drawn last, the waterline runs over the feet of the humps, neck and tail and ties them into
  // one figure.
  canvas.drawLine({at.x - 48, at.y}, {at.x + 50, at.y}, pxStroke(kBrownInk, 2.4, true));
}

void fogBank(Canvas& canvas, Offset f, double z) {
  // The seed comes from the bank's rounded centre, so two lands get different fog while one land
  // keeps its fog from frame to frame. A centre at (100, 50) gives 100 * 31 + 50 = 3150; resizing
  // the chart moves the centre and so reshapes the bank.
  Rng rng(uint64_t(int64_t(std::lround(f.x)) * 31 + int64_t(std::lround(f.y))));
  blots(canvas, rng, 9, Color(0xFFEDE6D6), 10, [&](double x, double y, double r, double a) {
    return std::make_tuple(Offset{f.x + (x - 0.5) * 1.6 * z, f.y + (y - 0.5) * z}, (0.35 + 0.3 * r) * z,
                           0.5 + 0.25 * a);
  });
  for (double v : {-0.18, 0.12}) {
    const double y0 = f.y + v * z;
    Path swirl;
    swirl.moveTo(f.x - 0.6 * z, y0);
    swirl.quadraticBezierTo(f.x - 0.2 * z, y0 - 0.18 * z, f.x + 0.1 * z, y0);
    swirl.quadraticBezierTo(f.x + 0.35 * z, y0 + 0.16 * z, f.x + 0.6 * z, y0);
    canvas.drawPath(swirl, pxStroke(kBrownInk.withAlpha(0x66), 2.4, true));
  }
}

// Every route bows to the same side of its chord, drawn as 15 dashes.
void dashedCurve(Canvas& canvas, Offset o, Offset t, const Paint& stroke) {
  // The control point is the middle of the chord moved sideways by 0.18 of its length. From (0, 0)
  // to (100, 0) it is (50, 18), and the curve passes (50, 9) halfway. The side is relative to the
  // direction of travel, so swapping the ends bows the curve the other way.
  const Offset k{(o.x + t.x) / 2 - 0.18 * (t.y - o.y), (o.y + t.y) / 2 + 0.18 * (t.x - o.x)};
  auto at = [&](double u) {
    const double a = (1 - u) * (1 - u), b = 2 * (1 - u) * u, c = u * u;
    return Offset{a * o.x + b * k.x + c * t.x, a * o.y + b * k.y + c * t.y};
  };
  // Even steps are drawn and odd ones left as gaps. The last dash runs from 28/30 to 29/30, so the
  // route stops just short of the target.
  for (int i = 0; i <= 28; i += 2) canvas.drawLine(at(i / 30.0), at((i + 1) / 30.0), stroke);
}

void compassRose(Canvas& canvas, Offset c, double r) {
  canvas.drawCircle(c, 1.05 * r, px(kParchment.withAlpha(0x55)));
  canvas.drawCircle(c, 1.05 * r, pxStroke(kBrownInk, 2.6));
  canvas.drawCircle(c, 0.92 * r, pxStroke(kBrownInk, 2));
  for (int i = 0; i < 8; ++i) {
    // Subtracting a quarter turn makes i = 0 point up, as y grows downwards. Even points are the
    // long cardinal ones, odd ones the short diagonals.
    const double a = i * kPi / 4 - kPi / 2, len = i % 2 == 0 ? r : 0.6 * r;
    const Offset tip{c.x + len * std::cos(a), c.y + len * std::sin(a)};
    // Half the width of a point, at right angles to it. The dark half lies on the +side and the
    // parchment half on the other; for the north point that puts red on the right.
    const Offset side{0.14 * r * std::cos(a + kPi / 2), 0.14 * r * std::sin(a + kPi / 2)};
    Path dark, light;
    dark.moveTo(c.x, c.y);
    dark.lineTo(tip.x, tip.y);
    dark.lineTo(c.x + side.x, c.y + side.y);
    dark.close();
    canvas.drawPath(dark, px(i == 0 ? kRedInk : kBrownInk));
    light.moveTo(c.x, c.y);
    light.lineTo(tip.x, tip.y);
    light.lineTo(c.x - side.x, c.y - side.y);
    light.close();
    canvas.drawPath(light, px(kParchment));
    canvas.drawPath(light, pxStroke(kBrownInk, 2));
  }
  engine::gfx::TextStyle st;
  st.fontFamilies = MyAppTheme::fontFamilies();
  st.fontSize = 12;
  st.fontWeight = 700;
  st.color = kRedInk;
  engine::gfx::TextLayout n("N", st, {});
  // The huge width keeps the layout from wrapping, so longestLine() is the letter's own width and
  // can be used to centre it.
  n.layout(1e6);
  canvas.drawText(n, {c.x - n.longestLine() / 2, c.y - 1.05 * r - n.height() - 1});
}

void ash(Canvas& canvas, engine::ui::Size s) {
  Rng rng(41);
  const Color soot{0xFF3C3833};
  // The offsets keep the blot centres off the outer tenth of the chart for draws between 0 and 1,
  // though a blurred edge may reach further.
  blots(canvas, rng, 26, soot, 9, [&](double x, double y, double r, double a) {
    return std::make_tuple(Offset{(0.1 + 0.8 * x) * s.width, (0.1 + 0.8 * y) * s.height}, 10 + 34 * r, 0.18 + 0.22 * a);
  });
  for (int i = 0; i < 5; ++i) {
    // Smears are centred at 0.25, 0.37, 0.49, 0.61 and 0.73 of the height. The left end is pushed
    // down and the right end up, so all of them lean the same way by differing amounts.
    const double c = (0.25 + 0.12 * i) * s.height;
    const double a = rng.nextDouble(), b = rng.nextDouble();
    canvas.drawLine({0.12 * s.width, c + 12 * a}, {0.88 * s.width, c - 12 * b},
                    pxStroke(soot.withAlpha(0x80), 7, true));
  }
}

void ocean(Canvas& canvas, engine::ui::Size s, double pulse, const std::optional<Offset>& origin,
           const std::vector<Offset>& targets, const std::vector<Offset>& fogs, bool ashen) {
  // Painting goes from back to front, and later steps cover earlier ones: routes lie over the fog,
  // the rose over its rhumb lines, the ash over all of these, and the frame stays readable above
  // the ash. The islands are added by the caller afterwards.
  const double w = s.width, h = s.height, minSide = std::min(w, h);
  Paint sea = px(Color(0xFFE9D6AC));
  sea.shader = engine::gfx::Shader::radialGradient(
      {0.5 * w, 0.45 * h}, 0.95 * minSide, {Color(0xFFE9D6AC), Color(0xFFDCC392), Color(0xFFA9844F)}, {0, 0.7, 1});
  canvas.drawRect(Rect{0, 0, w, h}, sea);
  Rng stains(13);
  blots(canvas, stains, 14, Color(0xFF8A6A3A), 8, [&](double x, double y, double r, double a) {
    return std::make_tuple(Offset{x * w, y * h}, 6 + 28 * r, 0.05 + 0.06 * a);
  });
  const Offset rose{0.87 * w, 0.24 * h};
  // From the rose the farthest corner is the lower left, at most about 1.16 times the longer side
  // away (0.87 across, 0.76 down). A reach of 1.2 therefore carries all the rhumb lines past the
  // chart's edges.
  const double reach = 1.2 * std::max(w, h);
  for (int i = 0; i < 16; ++i) {
    const double a = i * 2 * kPi / 16;
    canvas.drawLine(rose, {rose.x + reach * std::cos(a), rose.y + reach * std::sin(a)},
                    pxStroke(kBrownInk.withAlpha(0x33), 2.4));
  }
  Rng waves(7);
  for (int i = 0; i < 22; ++i) {
    const double x = waves.nextDouble(), y = waves.nextDouble(), l = waves.nextDouble();
    // Pulse moves the wavelets sideways about their resting place: 1.5 units left at 0, none at
    // 0.5, 1.5 right at 1. The generator is seeded anew on each call, so nothing else about them
    // changes.
    const double x0 = x * w + (pulse - 0.5) * 3, y0 = y * h, u = 14 + 8 * l;
    Path wave;
    wave.moveTo(x0, y0);
    wave.quadraticBezierTo(x0 + u / 4, y0 - 7, x0 + u / 2, y0);
    wave.quadraticBezierTo(x0 + 3 * u / 4, y0 - 7, x0 + u, y0);
    canvas.drawPath(wave, pxStroke(kBrownInk.withAlpha(0x88), 3, true));
  }
  serpent(canvas, {0.45 * w, 0.86 * h}, 1 + 0.04 * pulse);
  for (const Offset& f : fogs) fogBank(canvas, f, 0.2 * minSide);
  // Without an origin no route is drawn, even when there are targets. The opacity swings between
  // 0.65 and 0.95 as pulse goes from 0 to 1.
  if (origin) {
    const Paint route = pxStroke(kRedInk.withOpacity(0.65 + 0.3 * pulse), 3.4, true);
    for (const Offset& t : targets) dashedCurve(canvas, *origin, t, route);
  }
  compassRose(canvas, rose, 0.1 * minSide);
  if (ashen) ash(canvas, s);
  canvas.drawRect(Rect{3, 3, w - 3, h - 3}, pxStroke(kBrownInk, 3.4));
  canvas.drawRect(Rect{10, 10, w - 10, h - 10}, pxStroke(kBrownInk, 2.4));
}

// ---- the islands

struct IslandLook {
  Color tint;
  uint64_t seed;
};
IslandLook islandLook(std::string_view id, bool ashIsland) {
  // An id not listed below keeps this tint and seed, so a new land still gets an island, though it
  // shares its outline with any other unlisted one.
  IslandLook l{Color(0xFFA9B57E), 5};
  if (id == "kemet") l = {Color(0xFFE2C27E), 3};
  else if (id == "niflheim") l = {Color(0xFFDCE3DC), 11};
  else if (id == "hallowmere") l = {Color(0xFF98A08C), 17};
  else if (id == "crown_isle") l = {Color(0xFFC9C27A), 23};
  else if (id == "gauntlet_isle") l = {Color(0xFFC2A08A), 29};
  else if (id == "haunted_arena") l = {Color(0xFF8A9488), 31};
  // Ash replaces the tint alone; the seed stays, so a land keeps its recognisable outline.
  if (ashIsland) l.tint = Color(0xFFB9B5AD);
  return l;
}

// A smooth closed blob through 13 seeded points, a little flatter than high.
Path blob(Offset c, double r, uint64_t seed) {
  Rng rng(seed);
  Offset pts[13];
  for (int i = 0; i < 13; ++i) {
    // With draws from 0 to 1 the points lie between 0.7 and 1.04 of r, at even angles, so the
    // outline cannot cross itself. The 0.82 below shortens vertical offsets only.
    const double theta = i * 2 * kPi / 13, rho = (0.7 + 0.34 * rng.nextDouble()) * r;
    pts[i] = {c.x + rho * std::cos(theta), c.y + 0.82 * rho * std::sin(theta)};
  }
  auto mid = [](Offset a, Offset b) { return Offset{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
  Path p;
  // The curve passes through the midpoints between neighbours, and the points themselves serve as
  // controls. Two adjoining pieces then share a tangent at their midpoint, which keeps the coast
  // free of corners. The modulo brings the last piece back to this start.
  const Offset start = mid(pts[12], pts[0]);
  p.moveTo(start.x, start.y);
  for (int i = 0; i < 13; ++i) {
    const Offset m = mid(pts[i], pts[(i + 1) % 13]);
    p.quadraticBezierTo(pts[i].x, pts[i].y, m.x, m.y);
  }
  p.close();
  return p;
}

Path scaledAbout(const Path& p, Offset c, double f) {
  // The translation c * (1 - f) holds the centre still. With c.x = 100 and f = 1.2 it is -20, so
  // 100 maps to 120 - 20 = 100, and 110 maps to 112.
  return p.transform(engine::gfx::Matrix{f, 0, 0, f, c.x * (1 - f), c.y * (1 - f)});
}

void landmark(Canvas& canvas, std::string_view id, Offset c, double r, bool ashIsland) {
  const Color inkColour = ashIsland ? kAshInk : kBrownInk;
  const Paint ink = pxStroke(inkColour, 3, true);
  const Paint thin = pxStroke(inkColour, 2, true);
  // Landmarks are laid out in multiples of r around the island's centre, with y downwards: for c =
  // (100, 100) and r = 50, P(0.2, -0.1) is (110, 95). Line widths and blurs are not scaled by r.
  auto P = [&](double x, double y) { return Offset{c.x + x * r, c.y + y * r}; };
  auto poly = [&](std::initializer_list<Offset> pts, bool close = true) {
    Path p;
    bool first = true;
    for (const Offset& o : pts) {
      if (first) p.moveTo(o.x, o.y);
      else p.lineTo(o.x, o.y);
      first = false;
    }
    if (close) p.close();
    return p;
  };
  auto rectAt = [&](double cx, double cy, double w, double h) {
    // Takes a centre and full sizes, not corners: rectAt(0, -0.26, 0.1, 0.16) spans -0.34 to -0.18
    // vertically and so overlaps the tower top at -0.2.
    return Rect{c.x + (cx - w / 2) * r, c.y + (cy - h / 2) * r, c.x + (cx + w / 2) * r, c.y + (cy + h / 2) * r};
  };
  if (id == "hallowmere") {
    const Path tower = poly({P(-0.1, 0.2), P(-0.06, -0.2), P(0.06, -0.2), P(0.1, 0.2)});
    canvas.drawPath(tower, px(kParchment));
    canvas.drawLine(P(-0.09, 0.08), P(0.09, 0.08), thin);
    canvas.drawLine(P(-0.09, -0.06), P(0.09, -0.06), thin);
    canvas.drawPath(tower, ink);
    canvas.drawRect(rectAt(0, -0.26, 0.1, 0.16), ink);
    canvas.drawCircle(P(0, -0.26), 0.07 * r, pxBlur(ashIsland ? Color(0xFF8C8C8C) : Color(0xFF9FD8F0), 3));
    canvas.drawLine(P(-0.3, 0.22), P(0.3, 0.22), thin);
  } else if (id == "kemet") {
    for (auto [dx, ht] : {std::pair{-0.14, 0.34}, std::pair{0.16, 0.24}}) {
      // The half base follows the height, so both pyramids have the same slope: 0.34 high gives
      // 0.272 to each side. The smaller one is painted second and stands in front.
      const double m = 0.8 * ht;
      const Path pyramid = poly({P(dx - m, 0.16), P(dx + m, 0.16), P(dx, 0.16 - ht)});
      canvas.drawPath(pyramid, px(Color(0xFFD9B46A)));
      canvas.drawPath(pyramid, ink);
      canvas.drawLine(P(dx, 0.16 - ht), P(dx, 0.16), thin);
    }
  } else if (id == "niflheim") {
    for (auto [dx, ht] : {std::pair{-0.16, 0.36}, std::pair{0.14, 0.28}}) {
      const Path peak = poly({P(dx - 0.2, 0.18), P(dx + 0.2, 0.18), P(dx, 0.18 - ht)});
      canvas.drawPath(peak, px(Color(0xFF9AA79A)));
      // The cap begins 0.62 of the way up, where the peak is still 0.2 * 0.38 = 0.076 to each
      // side. Its own 0.07 stays within that, and the ink outline goes on afterwards to cover the
      // seam.
      canvas.drawPath(poly({P(dx - 0.07, 0.18 - 0.62 * ht), P(dx, 0.18 - ht), P(dx + 0.07, 0.18 - 0.62 * ht)}),
                      px(kParchment));
      canvas.drawPath(peak, ink);
    }
  } else if (id == "crown_isle") {
    const Path crown = poly(
        {P(-0.22, 0.12), P(-0.22, -0.12), P(-0.11, -0.02), P(0, -0.2), P(0.11, -0.02), P(0.22, -0.12), P(0.22, 0.12)});
    canvas.drawPath(crown, px(Color(0xFFE5C25A)));
    canvas.drawPath(crown, ink);
  } else if (id == "gauntlet_isle") {
    const Rect b = rectAt(0, 0.04, 0.3, 0.4);
    canvas.drawRect(b, px(kParchment));
    canvas.drawRect(b, ink);
    canvas.drawLine({b.center().x, b.top}, {b.center().x, b.bottom}, thin);
    canvas.drawLine({b.left, b.center().y}, {b.right, b.center().y}, thin);
    // The path first climbs the pole, then goes round the flag and ends on the pole again. It
    // stays open because a closing line would only retrace the pole; filling closes it by itself.
    const Path pennant = poly(
        {{b.left, b.top}, {b.left, b.top - 0.2 * r}, {b.left + 0.14 * r, b.top - 0.15 * r}, {b.left, b.top - 0.1 * r}},
        false);
    canvas.drawPath(pennant, px(kRedInk));
    canvas.drawPath(pennant, thin);
  } else if (id == "haunted_arena") {
    const Rect o = rectAt(0, 0.04, 0.36, 0.44);
    canvas.drawOval(o, px(kParchment));
    canvas.drawOval(o, ink);
    canvas.drawOval(Rect{o.left + 0.07 * r, o.top + 0.07 * r, o.right - 0.07 * r, o.bottom - 0.07 * r}, thin);
    const Offset m = o.center();
    const double hw = o.width() / 2, hh = o.height() / 2;
    for (int i = 0; i < 8; ++i) {
      const double a = i * kPi / 4, cs = std::cos(a), sn = std::sin(a);
      // Scaling cosine and sine by the two half axes keeps the spokes' ends on the oval; they run
      // from 0.7 of the way out to the rim and leave the middle free.
      canvas.drawLine({m.x + 0.7 * cs * hw, m.y + 0.7 * sn * hh}, {m.x + cs * hw, m.y + sn * hh}, thin);
    }
    canvas.drawCircle(m, 0.06 * r, pxBlur(ashIsland ? Color(0xFF8C8C8C) : Color(0xFF70FFB0), 3));
  } else {
    // Any id without a landmark of its own gets this keep.
    const Rect keep = rectAt(0, 0.02, 0.36, 0.2);
    canvas.drawRect(keep, px(kParchment));
    canvas.drawRect(keep, ink);
    const double L = keep.left, T = keep.top, W = keep.width();
    // Merlons of a fifth of the width start at 0, 2/5 and 4/5, so the gaps are equally wide and
    // the last one ends flush with the wall.
    for (int i = 0; i < 3; ++i)
      canvas.drawRect(Rect{L + i * W / 2.5, T - 0.06 * r, L + i * W / 2.5 + W / 5, T}, px(inkColour));
    canvas.drawRect(rectAt(0, 0.02 + 0.06, 0.1, 0.06), px(kBrownInk));
    canvas.drawCircle({c.x, T - 0.12 * r}, 0.07 * r, pxBlur(Color(0xFFE0662A), 3));
    canvas.drawCircle({c.x, T - 0.12 * r}, 0.035 * r, px(Color(0xFFF2A341)));
  }
}

void island(Canvas& canvas, engine::ui::Size square, std::string_view landId, ShipDestinationStatus status,
            double highlight, bool reading, bool ashIsland) {
  const double side = std::min(square.width, square.height);
  // Written as a negated comparison so that a NaN side is turned away as well as zero and negative
  // ones.
  if (!(side > 0)) return;
  const Offset c{square.width / 2, square.height / 2};
  const double r = 0.43 * side;
  const IslandLook look = islandLook(landId, ashIsland);
  // The coast reaches at most 1.04 * 0.43 * 0.82 = 0.367 of the side from the centre. Even the
  // largest halo, 1.22 times that at highlight 1, ends at 0.447 and stays inside the square.
  const Path shape = scaledAbout(blob(c, r, look.seed), c, 0.82);
  if (highlight > 0)
    canvas.drawPath(scaledAbout(shape, c, 1.16 + 0.06 * highlight),
                    px(Color(0xFFD4A84B).withOpacity(0.25 + 0.3 * highlight)));
  for (double f : {1.08, 1.17}) canvas.drawPath(scaledAbout(shape, c, f), pxStroke(kBrownInk.withAlpha(0x99), 2));
  canvas.drawPath(shape, px(look.tint));
  canvas.save();
  // The clip holds for the hatching only; without the restore below it would cut off the outline,
  // the flag and the outer rings.
  canvas.clipPath(shape);
  // The strokes move right by r while falling 2r, and starting at -2r lets the slanted rows cover
  // the whole island. The step of 9 units is three pixels of the coarse picture.
  for (double t = -2 * r; t < 2 * r; t += 9)
    canvas.drawLine({c.x + t, c.y - r}, {c.x + t + r, c.y + r}, pxStroke(kBrownInk.withAlpha(0x33), 2.4));
  canvas.restore();
  // Covers the hatching in the middle with the plain tint, which leaves a shaded band along the
  // coast and a clear ground for the landmark.
  canvas.drawPath(scaledAbout(shape, c, 0.78), px(look.tint));
  canvas.drawPath(shape, pxStroke(ashIsland ? kAshInk : kBrownInk, 3.4, true));
  landmark(canvas, landId, c, r, ashIsland);
  // A chart being read carries no status marks, so the status passed in has no effect past this
  // point.
  if (reading) return;
  if (status == ShipDestinationStatus::here) {
    const Offset f{c.x + 0.36 * r, c.y + 0.08 * r};
    canvas.drawLine(f, {f.x, f.y - 0.46 * r}, pxStroke(kBrownInk, 3));
    Path pennant;
    pennant.moveTo(f.x, f.y - 0.46 * r);
    pennant.quadraticBezierTo(f.x + 0.14 * r, f.y - 0.44 * r, f.x + 0.24 * r, f.y - 0.38 * r);
    pennant.lineTo(f.x, f.y - 0.28 * r);
    pennant.close();
    canvas.drawPath(pennant, px(kRedInk));
  }
  // The veil lies over the landmark and, at 1.18, also over the shore rings, the outer of which is
  // at 1.17; the whole island looks faded.
  if (status == ShipDestinationStatus::notEnoughGold || status == ShipDestinationStatus::guildIsleLocked)
    canvas.drawPath(scaledAbout(shape, c, 1.18), px(Color(0x77A9844F)));
  if (status == ShipDestinationStatus::available || highlight > 0)
    canvas.drawPath(scaledAbout(shape, c, 1.04), pxStroke(kRedInk, 3));
}

void chart(Canvas& canvas, engine::ui::Size size, const ShipChartScene& scene) {
  // Rounding up keeps the last strip covered: 100 units give 34 pixels, which stand for 102 units,
  // so the picture may reach up to almost 3 units past the size.
  const int cols = int(std::ceil(size.width / 3)), rows = int(std::ceil(size.height / 3));
  if (cols <= 0 || rows <= 0 || !std::isfinite(size.width) || !std::isfinite(size.height)) return;
  // While reading, the pulse is held at its middle value, where the wavelets are at rest and the
  // picture stands still.
  const double pulse = scene.reading ? 0.5 : scene.pulse;
  const double islandSize = 0.34 * std::min(size.width, size.height);
  std::vector<const ShipChartLand*> shown;
  std::vector<Offset> fogs, targets;
  auto isAsh = [&](std::string_view id) {
    return std::find(scene.ashIslands.begin(), scene.ashIslands.end(), std::string(id)) != scene.ashIslands.end();
  };
  std::optional<std::string> originId = scene.originLandId;
  for (const ShipChartLand& l : scene.lands) {
    const std::string_view id = l.port->land->id;
    if (l.status == ShipDestinationStatus::unknown) {
      // An unknown land becomes a fog bank and gets neither island nor route here. One that is
      // also an ash island gets no fog, since it is painted from the ash list further down.
      if (!isAsh(id)) fogs.push_back(anchorIn(id, size));
      continue;
    }
    shown.push_back(&l);
    // An origin given by the scene wins; otherwise the first land marked as the present port is
    // taken.
    if (!scene.reading && !originId && l.status == ShipDestinationStatus::here) originId = std::string(id);
    if (!scene.reading && l.status == ShipDestinationStatus::available) targets.push_back(anchorIn(id, size));
  }
  // In reading mode the routes lead to the revealed lands instead of the available ones, and the
  // origin comes from the scene alone.
  if (scene.reading) {
    originId = scene.originLandId;
    for (const std::string& id : scene.revealedLandIds) targets.push_back(anchorIn(id, size));
  }
  std::optional<Offset> origin;
  if (originId) origin = anchorIn(*originId, size);

  engine::gfx::Image picture = engine::gfx::Image::create(cols, rows);
  {
    // The inner block ends this canvas before the picture is drawn onto the outer one.
    Canvas pc(picture);
    // Painting code keeps working in chart units: a stroke 3 wide becomes one pixel, which is why
    // thinner lines than about 2 are avoided on the chart.
    pc.scale(1.0 / 3, 1.0 / 3);
    ocean(pc, size, pulse, origin, targets, fogs, scene.ashen);
    const engine::ui::Size square{islandSize, islandSize};
    // Leaves the canvas saved and moved so that the square's centre falls on the land's anchor;
    // the caller must restore it after painting. On a 300 x 200 chart the square is 68 wide, and
    // an anchor at (150, 100) puts its corner at (116, 66).
    auto place = [&](std::string_view id) {
      const Offset a = anchorIn(id, size);
      pc.save();
      pc.translate(a.x - islandSize / 2, a.y - islandSize / 2);
    };
    for (const ShipChartLand* l : shown) {
      const std::string_view id = l->port->land->id;
      // The land being sailed to pulses too, whatever its status, and a highlight above 0 also
      // gives it the red outline.
      const bool lit = l->status == ShipDestinationStatus::available || scene.sailingTo == std::string(id);
      place(id);
      paintShipIsland(pc, square, id, l->status, scene.reading || !lit ? 0 : pulse, scene.reading, false);
      pc.restore();
    }
    // Ash islands come after the ordinary ones and so lie on top. Reading is passed as true to
    // suppress the marks, which makes the status given here irrelevant.
    for (const std::string& id : scene.ashIslands) {
      place(id);
      paintShipIsland(pc, square, id, ShipDestinationStatus::available, 0, true, true);
      pc.restore();
    }
  }
  Paint blit;
  blit.antiAlias = false;
  // Without filtering the enlargement by exactly 3 keeps every pixel a hard square; smoothing
  // would blur the coarse look.
  blit.filterQuality = engine::gfx::FilterQuality::none;
  canvas.drawImageRect(picture, Rect{0, 0, double(cols), double(rows)}, Rect{0, 0, 3.0 * cols, 3.0 * rows}, blit);
}

void scroll(Canvas& canvas, engine::ui::Size s, bool highlighted) {
  // The paper is inset by 6 on both sides, so a width of 12 or less would leave none.
  if (!(s.width > 12) || !(s.height > 0)) return;
  const Rect body{6, 0, s.width - 6, s.height};
  const Paint outline = highlighted ? Paint::stroke(kRedInk, 1.6) : Paint::stroke(kBrownInk, 1);
  canvas.drawRRect(
      engine::gfx::RRect::fromRectXY(Rect{body.left + 1.5, body.top + 2, body.right + 1.5, body.bottom + 2}, 2, 2),
      Paint::fill(Color(0x40000000)));
  const engine::gfx::RRect paper = engine::gfx::RRect::fromRectXY(body, 2, 2);
  canvas.drawRRect(paper, Paint::fill(kParchment));
  canvas.drawRRect(paper, outline);
  // The rollers are centred on the paper's ends and stick out 2 units above and below the given
  // size, so a caller that clips to the size would cut their tips.
  for (double x : {6.0, s.width - 6}) {
    const engine::gfx::RRect roller =
        engine::gfx::RRect::fromRectXY(Rect{x - 3.5, -2, x + 3.5, s.height + 2}, 3.5, 3.5);
    canvas.drawRRect(roller, Paint::fill(Color(0xFFC9AE7A)));
    canvas.drawRRect(roller, outline);
  }
}

}  // namespace ship_chart_art

// The chart paints its own islands through this function too, so a change to the island drawing
// shows in both uses.
void paintShipIsland(Canvas& canvas, engine::ui::Size square, std::string_view landId, ShipDestinationStatus status,
                     double highlight, bool reading, bool ashIsland) {
  ship_chart_art::island(canvas, square, landId, status, highlight, reading, ashIsland);
}

void paintShipChart(Canvas& canvas, engine::ui::Size size, const ShipChartScene& scene) {
  ship_chart_art::chart(canvas, size, scene);
}

void paintShipScroll(Canvas& canvas, engine::ui::Size size, bool highlighted) {
  ship_chart_art::scroll(canvas, size, highlighted);
}

}  // namespace vorthune
