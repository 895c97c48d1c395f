// Objects chosen by the file stem, world tiles and animated tiles.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "fixed_tables.h"
#include "painters.h"

namespace assetgen {

using vorthune::Rng;

namespace {

// The bundle handed to each painter: where to draw, how big the cell is, and the random stream and
// frame to draw with. It holds the pixmap and generator by reference, so both must outlive it, and
// each random draw moves the caller's stream on.
struct Box {
  Pixmap& p;
  int w, h;
  Rng& rng;
  int frame;
  // Turns a fraction of the width into pixels, which lets one painter serve several sizes. The
  // result stays fractional for ellipses, strokes and polygons; rectangles need the casts, which
  // truncate, so on a 16 wide cell X(0.16) is 2.56 and becomes 2.
  double X(double f) const { return f * w; }
  double Y(double f) const { return f * h; }
};

using Painter = std::function<void(Box&, const Ramp&)>;

// Draws the trunk first so that tiers or crown cover its upper end. The dead branch returns before
// pine is looked at, so dead wins if both flags are set, and r is then unused because bare wood
// takes the wood ramp.
void tree(Box& b, const Ramp& r, bool pine, bool dead) {
  const double cx = b.X(0.5);
  // On a 16 by 16 cell this gives x 6, y 8, width 2 and height 6. The floor of 2 matters below 13
  // pixels of width, where 0.16 of the width would truncate to 1 or 0.
  Mask trunk = rectMask(b.w, b.h, static_cast<int>(cx - b.X(0.08)), static_cast<int>(b.Y(0.55)),
                        std::max(2, static_cast<int>(b.X(0.16))), static_cast<int>(b.Y(0.4)));
  fillBevel(b.p, trunk, ramp::wood, 1);
  if (dead) {
    Mask branches = strokeMask(b.w, b.h, {{cx, b.Y(0.6)}, {cx - b.X(0.25), b.Y(0.3)}}, 1.5);
    branches.unite(strokeMask(b.w, b.h, {{cx, b.Y(0.5)}, {cx + b.X(0.3), b.Y(0.2)}}, 1.5));
    branches.unite(strokeMask(b.w, b.h, {{cx, b.Y(0.6)}, {cx, b.Y(0.12)}}, 1.5));
    fillBevel(b.p, branches, ramp::wood, 1);
    return;
  }
  if (pine) {
    // Three triangles from the top down, each wider than the last and starting above the foot of
    // the one before: the first spans 0.05 to 0.45 of the height, the second 0.25 to 0.62.
    // Painting downwards lets each lower tier overlap the upper one.
    for (int k = 0; k < 3; ++k) {
      double top = b.Y(0.05 + 0.2 * k), bot = b.Y(0.45 + 0.17 * k), half = b.X(0.22 + 0.1 * k);
      Mask m = polygonMask(b.w, b.h, {{cx, top}, {cx + half, bot}, {cx - half, bot}});
      fillRound(b.p, m, r, cx, (top + bot) / 2, half * 1.4);
    }
    return;
  }
  Mask crown = ellipseMask(b.w, b.h, cx, b.Y(0.38), b.X(0.42), b.Y(0.32));
  // The side lobes join the mask before it is filled, so the whole crown is shaded as one ball
  // around the main ellipse rather than as three separate ones.
  crown.unite(ellipseMask(b.w, b.h, cx - b.X(0.22), b.Y(0.5), b.X(0.22), b.Y(0.18)));
  crown.unite(ellipseMask(b.w, b.h, cx + b.X(0.22), b.Y(0.5), b.X(0.22), b.Y(0.18)));
  fillRound(b.p, crown, r, cx, b.Y(0.38), b.X(0.42));
  // Leaf speckles: the number of tries follows the area, 256 / 24 = 10 on a 16 by 16 cell, and
  // tries that miss the crown are dropped. Testing the pixel diagonally below as well keeps specks
  // off the lower right rim. Both coordinates are drawn before the test, so a miss uses up the
  // stream just as a hit does.
  for (int i = 0; i < b.w * b.h / 24; ++i) {
    int x = static_cast<int>(b.rng.nextInt(b.w)), y = static_cast<int>(b.rng.nextInt(b.h));
    if (crown.at(x, y) && crown.at(x + 1, y + 1)) b.p.put(x, y, r.dark());
  }
}

// Walks seven evenly spaced angles and pulls each corner in by a random factor that starts at
// 0.75. Since the angles only increase, the outline cannot cross itself, and the seed alone
// decides the shape.
void rock(Box& b, const Ramp& r) {
  const double cx = b.X(0.5), cy = b.Y(0.62);
  Points pts;
  const int n = 7;
  for (int i = 0; i < n; ++i) {
    double a = 2 * M_PI * i / n;
    double k = 0.75 + 0.25 * b.rng.nextDouble();
    pts.push_back({cx + std::cos(a) * b.X(0.4) * k, cy + std::sin(a) * b.Y(0.3) * k});
  }
  Mask m = polygonMask(b.w, b.h, pts);
  fillRound(b.p, m, r, cx, cy, b.X(0.4));
}

void crystal(Box& b, const Ramp& r) {
  for (int k = 0; k < 3; ++k) {
    // The middle shard (k = 1) is taller and wider than its neighbours. Shards are painted left to
    // right, so the right one, which begins at 0.6 of the width, covers a sliver of the middle
    // one, which ends at 0.63.
    double cx = b.X(0.3 + 0.2 * k), top = b.Y(k == 1 ? 0.1 : 0.35), half = b.X(k == 1 ? 0.13 : 0.1);
    Mask m = polygonMask(b.w, b.h, {{cx, top}, {cx + half, top + b.Y(0.15)}, {cx + half, b.Y(0.85)},
                                    {cx - half, b.Y(0.85)}, {cx - half, top + b.Y(0.15)}});
    fillBevel(b.p, m, r, 1);
    // A bright ridge down the centre of the shard, from the shoulder where the point ends to just
    // above the foot. It must follow the fill, which would otherwise cover it.
    b.p.vline(static_cast<int>(cx), static_cast<int>(top + b.Y(0.15)), static_cast<int>(b.Y(0.8)), r.high());
  }
}

void mushroom(Box& b, const Ramp& r) {
  const double cx = b.X(0.5);
  Mask stalk = rectMask(b.w, b.h, static_cast<int>(cx - b.X(0.1)), static_cast<int>(b.Y(0.5)),
                        std::max(2, static_cast<int>(b.X(0.2))), static_cast<int>(b.Y(0.38)));
  fillBevel(b.p, stalk, ramp::bone, 1);
  // The cap is an ellipse with its lower part cut away at 0.52 of the height, which gives a flat
  // underside. The stalk starts at 0.5 and is painted earlier, so the cap hides the join.
  Mask cap = ellipseMask(b.w, b.h, cx, b.Y(0.45), b.X(0.4), b.Y(0.25));
  cap.subtract(rectMask(b.w, b.h, 0, static_cast<int>(b.Y(0.52)), b.w, b.h));
  fillRound(b.p, cap, r, cx, b.Y(0.4), b.X(0.4));
  b.p.put(static_cast<int>(cx - b.X(0.15)), static_cast<int>(b.Y(0.35)), ramp::bone.high());
  b.p.put(static_cast<int>(cx + b.X(0.12)), static_cast<int>(b.Y(0.3)), ramp::bone.high());
}

void plants(Box& b, const Ramp& r, bool flowers) {
  for (int k = 0; k < 5; ++k) {
    // The height term steps through 0, 3, 2, 1, 0 for the five stems, so their tops lie at 0.3,
    // 0.6, 0.5, 0.4 and 0.3 of the height. That looks uneven without using the random stream, so
    // the stems stay the same on each frame.
    double x = b.X(0.2 + 0.15 * k), top = b.Y(0.3 + 0.1 * ((k * 3) % 4));
    // Even stems lean one pixel left and odd ones one pixel right. The flower head below repeats
    // the same offset; change both together or the heads come off their stems.
    Mask stem = strokeMask(b.w, b.h, {{x, b.Y(0.9)}, {x + (k % 2 ? 1 : -1), top}}, 1);
    fillMask(b.p, stem, r.base());
    if (flowers) {
      // Colours run ember, gold, arcane, ember, gold across the five stems. The ramp passed in
      // colours only the stems here.
      const Ramp& petal = (k % 3 == 0) ? ramp::ember : (k % 3 == 1) ? ramp::gold : ramp::arcane;
      Mask head = ellipseMask(b.w, b.h, x + (k % 2 ? 1 : -1), top, 1.6, 1.6);
      fillBevel(b.p, head, petal, 1);
    } else {
      b.p.put(static_cast<int>(x), static_cast<int>(top), r.high());
    }
  }
}

void coral(Box& b, const Ramp& r) {
  const double cx = b.X(0.5);
  // The trunk and both forked arms are gathered in one mask and filled once, so the bevel follows
  // the outer edge of the whole branch instead of drawing seams where the arms meet the trunk.
  Mask m = strokeMask(b.w, b.h, {{cx, b.Y(0.9)}, {cx, b.Y(0.3)}}, 2);
  m.unite(strokeMask(b.w, b.h, {{cx, b.Y(0.6)}, {cx - b.X(0.25), b.Y(0.35)}, {cx - b.X(0.25), b.Y(0.15)}}, 2));
  m.unite(strokeMask(b.w, b.h, {{cx, b.Y(0.55)}, {cx + b.X(0.25), b.Y(0.3)}, {cx + b.X(0.28), b.Y(0.12)}}, 2));
  fillBevel(b.p, m, r, 1);
}

void bones(Box& b, bool skull) {
  if (skull) {
    // The cranium is an ellipse and the jaw a rectangle overlapping its lower part, filled
    // together as one rounded shape. The eye sockets are a fixed 2 by 2 pixels and go on
    // afterwards; at 16 wide they start at columns 5 and 8.
    Mask head = ellipseMask(b.w, b.h, b.X(0.5), b.Y(0.5), b.X(0.3), b.Y(0.27));
    head.unite(rectMask(b.w, b.h, static_cast<int>(b.X(0.35)), static_cast<int>(b.Y(0.6)),
                        static_cast<int>(b.X(0.3)) + 1, static_cast<int>(b.Y(0.2))));
    fillRound(b.p, head, ramp::bone, b.X(0.5), b.Y(0.5), b.X(0.3));
    b.p.rect(static_cast<int>(b.X(0.35)), static_cast<int>(b.Y(0.48)), 2, 2, kOutline);
    b.p.rect(static_cast<int>(b.X(0.56)), static_cast<int>(b.Y(0.48)), 2, 2, kOutline);
    return;
  }
  // Two crossing strokes in one mask, so that neither bone shows an edge over the other.
  Mask m = strokeMask(b.w, b.h, {{b.X(0.2), b.Y(0.7)}, {b.X(0.8), b.Y(0.55)}}, 1.5);
  m.unite(strokeMask(b.w, b.h, {{b.X(0.3), b.Y(0.45)}, {b.X(0.7), b.Y(0.8)}}, 1.5));
  fillBevel(b.p, m, ramp::bone, 1);
}

// Either an upright with a crossbar, or a slab with a rounded head and two carved lines. Both
// build a single mask before filling, which keeps the bevel on the outer edge.
void grave(Box& b, const Ramp& r, bool cross) {
  if (cross) {
    Mask m = rectMask(b.w, b.h, static_cast<int>(b.X(0.42)), static_cast<int>(b.Y(0.15)),
                      std::max(2, static_cast<int>(b.X(0.16))), static_cast<int>(b.Y(0.75)));
    m.unite(rectMask(b.w, b.h, static_cast<int>(b.X(0.22)), static_cast<int>(b.Y(0.3)),
                     static_cast<int>(b.X(0.56)), std::max(2, static_cast<int>(b.Y(0.12)))));
    fillBevel(b.p, m, r, 1);
    return;
  }
  Mask m = rectMask(b.w, b.h, static_cast<int>(b.X(0.25)), static_cast<int>(b.Y(0.3)),
                    static_cast<int>(b.X(0.5)), static_cast<int>(b.Y(0.6)));
  // The ellipse has the slab's centre and half its width as radius (0.25 against 0.5), so its
  // sides meet the slab's edges and only the top is rounded.
  m.unite(ellipseMask(b.w, b.h, b.X(0.5), b.Y(0.32), b.X(0.25), b.Y(0.16)));
  fillBevel(b.p, m, r, 1);
  b.p.hline(static_cast<int>(b.X(0.38)), static_cast<int>(b.X(0.6)), static_cast<int>(b.Y(0.45)), r.dark());
  b.p.hline(static_cast<int>(b.X(0.38)), static_cast<int>(b.X(0.6)), static_cast<int>(b.Y(0.58)), r.dark());
}

// Shared by candles, braziers and the wall torch. Unlike the painters' usual fractions, cx, baseY
// and size are in pixels. Motion comes from the frame number alone, never from the random stream,
// and the layers go from the widest to the core because each covers the one before.
void flame(Box& b, double cx, double baseY, double size) {
  const int f = b.frame;
  // The tip goes centre, right, centre, left over four frames, by 0.12 of the size.
  const double sway = (f % 4 == 1 ? 1 : f % 4 == 3 ? -1 : 0) * 0.12 * size;
  // The factor runs 1.0, 1.24, 1.12 and then repeats. With sway repeating every four frames and
  // height every three, the two together repeat after twelve.
  const double tall = size * (1.0 + 0.12 * ((f * 5) % 3));
  Mask outer =
      polygonMask(b.w, b.h, {{cx - size * 0.5, baseY}, {cx + sway, baseY - tall * 1.4}, {cx + size * 0.5, baseY}});
  outer.unite(ellipseMask(b.w, b.h, cx, baseY - size * 0.2, size * 0.5, size * 0.35));
  fillMask(b.p, outer, ramp::ember.base());
  // The inner tongue takes only 0.6 of the sway and the core below takes none, so the flame bends
  // at the tip while its root stays put.
  Mask mid =
      polygonMask(b.w, b.h, {{cx - size * 0.3, baseY}, {cx + sway * 0.6, baseY - tall}, {cx + size * 0.3, baseY}});
  fillMask(b.p, mid, ramp::ember.lit());
  Mask core = ellipseMask(b.w, b.h, cx, baseY - size * 0.2, size * 0.18, size * 0.25);
  fillMask(b.p, core, ramp::gold.high());
}

void candle(Box& b, int count) {
  for (int k = 0; k < count; ++k) {
    // A single candle is centred, and testing for it first also avoids dividing by count - 1 = 0.
    // Three candles stand at 0.25, 0.5 and 0.75 of the width; 0.5 * k comes first, so the division
    // is not an integer one.
    double cx = b.X(count == 1 ? 0.5 : 0.25 + 0.5 * k / (count - 1));
    double top = b.Y(0.45 + 0.1 * (k % 2));
    // The height is measured from a foot shared at 0.9 of the cell, so a candle that starts lower
    // is shorter rather than sunk deeper. The flame then sits on that same top.
    Mask m = rectMask(b.w, b.h, static_cast<int>(cx) - 1, static_cast<int>(top), 2, static_cast<int>(b.Y(0.9) - top));
    fillBevel(b.p, m, ramp::bone, 2);
    flame(b, cx, top, 2.2);
  }
}

void brazier(Box& b, const Ramp& r) {
  // The ellipse forms the rim and the tapering polygon the body, joined at 0.55 of the height. The
  // leg is painted before the bowl so its upper end disappears behind it, and the flame comes
  // last, rising from just inside the rim.
  Mask bowl = ellipseMask(b.w, b.h, b.X(0.5), b.Y(0.55), b.X(0.35), b.Y(0.14));
  bowl.unite(polygonMask(
      b.w, b.h, {{b.X(0.15), b.Y(0.55)}, {b.X(0.85), b.Y(0.55)}, {b.X(0.62), b.Y(0.72)}, {b.X(0.38), b.Y(0.72)}}));
  Mask leg = rectMask(b.w, b.h, static_cast<int>(b.X(0.45)), static_cast<int>(b.Y(0.7)),
                      std::max(2, static_cast<int>(b.X(0.12))), static_cast<int>(b.Y(0.22)));
  fillBevel(b.p, leg, r, 1);
  fillBevel(b.p, bowl, r, 1);
  flame(b, b.X(0.5), b.Y(0.52), b.X(0.28));
}

// With a post the body hangs higher, at 0.12 instead of 0.3 of the height, and the lit pane moves
// with it, from 0.36 to 0.18. Move body and pane by the same amount or the light leaves its frame.
void lantern(Box& b, const Ramp& r, bool post) {
  if (post) {
    Mask m = rectMask(b.w, b.h, static_cast<int>(b.X(0.45)), static_cast<int>(b.Y(0.35)),
                      std::max(2, static_cast<int>(b.X(0.12))), static_cast<int>(b.Y(0.6)));
    fillBevel(b.p, m, ramp::night, 2);
  }
  Mask body = rectMask(b.w, b.h, static_cast<int>(b.X(0.35)), static_cast<int>(b.Y(post ? 0.12 : 0.3)),
                       static_cast<int>(b.X(0.32)), static_cast<int>(b.Y(0.3)));
  fillBevel(b.p, body, r, 1);
  // The pane flickers by choosing a ramp step: frames 0 to 3 give 2, 3, 2, 2.
  const int glow = (b.frame % 3 == 1) ? 3 : 2;
  b.p.rect(static_cast<int>(b.X(0.42)), static_cast<int>(b.Y(post ? 0.18 : 0.36)),
           std::max(2, static_cast<int>(b.X(0.18))), std::max(2, static_cast<int>(b.Y(0.16))), ramp::gold[glow]);
}

void banner(Box& b, const Ramp& r) {
  Mask pole =
      rectMask(b.w, b.h, static_cast<int>(b.X(0.2)), static_cast<int>(b.Y(0.05)), 2, static_cast<int>(b.Y(0.9)));
  fillBevel(b.p, pole, ramp::wood, 1);
  // On odd frames only the outer upper corner drops by one pixel. The edge at the pole stays
  // still, so the cloth seems to flutter from a fixed side; the point at 0.58, 0.5 is the notch in
  // its lower hem.
  const double wave = (b.frame % 2) ? 1 : 0;
  Mask cloth = polygonMask(b.w, b.h, {{b.X(0.3), b.Y(0.1)}, {b.X(0.85), b.Y(0.1) + wave}, {b.X(0.85), b.Y(0.6)},
                                      {b.X(0.58), b.Y(0.5)}, {b.X(0.3), b.Y(0.6)}});
  fillBevel(b.p, cloth, r, 1);
  b.p.rect(static_cast<int>(b.X(0.5)), static_cast<int>(b.Y(0.25)), 2, 2, ramp::gold.lit());
}

void barrel(Box& b, const Ramp& r) {
  // An ellipse cut flat at 0.2 and 0.9 of the height gives bulging sides with straight ends. The
  // hoops and then the lid go on after the rounded fill, and the lid, centred at 0.24, hides the
  // upper cut.
  Mask m = ellipseMask(b.w, b.h, b.X(0.5), b.Y(0.55), b.X(0.34), b.Y(0.38));
  m.subtract(rectMask(b.w, b.h, 0, 0, b.w, static_cast<int>(b.Y(0.2))));
  m.subtract(rectMask(b.w, b.h, 0, static_cast<int>(b.Y(0.9)), b.w, b.h));
  fillRound(b.p, m, r, b.X(0.5), b.Y(0.55), b.X(0.34));
  for (double f : {0.32, 0.72})
    b.p.hline(static_cast<int>(b.X(0.18)), static_cast<int>(b.X(0.82)), static_cast<int>(b.Y(f)), ramp::stone.dark());
  Mask lid = ellipseMask(b.w, b.h, b.X(0.5), b.Y(0.24), b.X(0.3), b.Y(0.08));
  fillMask(b.p, lid, r.lit());
}

void crate(Box& b, const Ramp& r) {
  Mask m = rectMask(b.w, b.h, static_cast<int>(b.X(0.15)), static_cast<int>(b.Y(0.3)), static_cast<int>(b.X(0.7)),
                    static_cast<int>(b.Y(0.6)));
  fillBevel(b.p, m, r, 1);
  // The lid strip shares the body's left edge, top and width, so it recolours the upper part of
  // the crate and must be painted after the body. The dark diagonal then stays below it, from 0.5
  // to 0.85.
  Mask top = rectMask(b.w, b.h, static_cast<int>(b.X(0.15)), static_cast<int>(b.Y(0.3)), static_cast<int>(b.X(0.7)),
                      static_cast<int>(b.Y(0.15)));
  fillMask(b.p, top, r.lit());
  b.p.line(static_cast<int>(b.X(0.2)), static_cast<int>(b.Y(0.5)), static_cast<int>(b.X(0.8)),
           static_cast<int>(b.Y(0.85)), r.dark());
}

void urn(Box& b, const Ramp& r) {
  // The belly reaches up to 0.32 of the height and the neck down to 0.4, so the two overlap and
  // fill as one piece.
  Mask m = ellipseMask(b.w, b.h, b.X(0.5), b.Y(0.6), b.X(0.3), b.Y(0.28));
  m.unite(rectMask(b.w, b.h, static_cast<int>(b.X(0.38)), static_cast<int>(b.Y(0.2)), static_cast<int>(b.X(0.26)),
                   static_cast<int>(b.Y(0.2))));
  fillRound(b.p, m, r, b.X(0.5), b.Y(0.55), b.X(0.3));
  b.p.hline(static_cast<int>(b.X(0.3)), static_cast<int>(b.X(0.7)), static_cast<int>(b.Y(0.55)), ramp::gold.base());
}

// A broken pillar is the same column with its top lowered from 0.1 to 0.45 of the height; the foot
// does not move, because the shaft's height is the distance from the top to a fixed bottom. At 16
// high the shaft is 14 - 1 = 13 pixels tall whole, and 14 - 7 = 7 broken.
void pillar(Box& b, const Ramp& r, bool broken) {
  const int x0 = static_cast<int>(b.X(0.3)), wd = static_cast<int>(b.X(0.4));
  const int top = static_cast<int>(b.Y(broken ? 0.45 : 0.1));
  Mask shaft = rectMask(b.w, b.h, x0, top, wd, static_cast<int>(b.Y(0.92)) - top);
  fillBevel(b.p, shaft, r, 1);
  // Dark flutes on every third column, starting two pixels in and stopping short of the right
  // edge. On a 32 wide cell the shaft begins at 9 and is 12 wide, which puts them at 11, 14 and
  // 17. Cap and foot are painted later and one pixel wider on each side, covering the ends of the
  // shaft.
  for (int x = x0 + 2; x < x0 + wd - 1; x += 3) b.p.vline(x, top + 2, static_cast<int>(b.Y(0.85)), r.dark());
  Mask cap = rectMask(b.w, b.h, x0 - 1, top, wd + 2, std::max(2, static_cast<int>(b.Y(0.08))));
  fillBevel(b.p, cap, r, 2);
  Mask foot = rectMask(b.w, b.h, x0 - 1, static_cast<int>(b.Y(0.86)), wd + 2, std::max(2, static_cast<int>(b.Y(0.08))));
  fillBevel(b.p, foot, r, 1);
}

void statue(Box& b, const Ramp& r) {
  Mask base = rectMask(b.w, b.h, static_cast<int>(b.X(0.2)), static_cast<int>(b.Y(0.78)), static_cast<int>(b.X(0.6)),
                       static_cast<int>(b.Y(0.16)));
  // Torso and head share one mask and one shading centre. The plinth is filled first, since the
  // torso reaches down to 0.8 of the height and must lie in front of the plinth's top at 0.78.
  Mask body = ellipseMask(b.w, b.h, b.X(0.5), b.Y(0.55), b.X(0.2), b.Y(0.25));
  body.unite(ellipseMask(b.w, b.h, b.X(0.5), b.Y(0.22), b.X(0.13), b.Y(0.12)));
  fillBevel(b.p, base, r, 1);
  fillRound(b.p, body, r, b.X(0.5), b.Y(0.45), b.X(0.25));
}

// Rails run the full width, or the full height when vertical, so that neighbouring tiles join
// without a gap. The posts at 0.15 and 0.65 are half a tile apart, which keeps their spacing even
// across tile borders as well.
void fence(Box& b, const Ramp& r, bool vertical) {
  if (vertical) {
    Mask m = rectMask(b.w, b.h, static_cast<int>(b.X(0.42)), 0, std::max(2, static_cast<int>(b.X(0.16))), b.h);
    fillBevel(b.p, m, r, 1);
    return;
  }
  Mask m = rectMask(b.w, b.h, 0, static_cast<int>(b.Y(0.4)), b.w, 2);
  m.unite(rectMask(b.w, b.h, 0, static_cast<int>(b.Y(0.65)), b.w, 2));
  for (double f : {0.15, 0.65})
    m.unite(rectMask(b.w, b.h, static_cast<int>(b.X(f)), static_cast<int>(b.Y(0.25)), 2, static_cast<int>(b.Y(0.65))));
  fillBevel(b.p, m, r, 1);
}

// The facing code comes from the sign rule in the table below: 0 front, 1 back, 2 left, 3 right.
// Left and right look alike, a narrow board without writing, so only the front gets the two text
// lines.
void sign(Box& b, const Ramp& r, int facing) {
  Mask post =
      rectMask(b.w, b.h, static_cast<int>(b.X(0.45)), static_cast<int>(b.Y(0.45)), 2, static_cast<int>(b.Y(0.5)));
  fillBevel(b.p, post, r, 1);
  if (facing == 1) return;  // seen from behind: a plank edge only
  const bool side = facing >= 2;
  Mask board = rectMask(b.w, b.h, static_cast<int>(b.X(side ? 0.35 : 0.15)), static_cast<int>(b.Y(0.2)),
                        static_cast<int>(b.X(side ? 0.3 : 0.7)), static_cast<int>(b.Y(0.32)));
  fillBevel(b.p, board, r, 2);
  if (!side)
    for (double f : {0.3, 0.42})
      b.p.hline(static_cast<int>(b.X(0.25)), static_cast<int>(b.X(0.75)), static_cast<int>(b.Y(f)), r.dark());
}

// The stone parts use r and the floating gem uses glow, so one shape serves several kinds of
// altar. The slab is painted over the block, which it overlaps between 0.45 and 0.5 of the height.
void altar(Box& b, const Ramp& r, const Ramp& glow) {
  Mask m = rectMask(b.w, b.h, static_cast<int>(b.X(0.12)), static_cast<int>(b.Y(0.45)), static_cast<int>(b.X(0.76)),
                    static_cast<int>(b.Y(0.45)));
  fillBevel(b.p, m, r, 1);
  Mask top = rectMask(b.w, b.h, static_cast<int>(b.X(0.08)), static_cast<int>(b.Y(0.38)), static_cast<int>(b.X(0.84)),
                      static_cast<int>(b.Y(0.12)));
  fillBevel(b.p, top, r, 2);
  Mask gem = ellipseMask(b.w, b.h, b.X(0.5), b.Y(0.25), b.X(0.14), b.Y(0.14));
  fillRound(b.p, gem, glow, b.X(0.5), b.Y(0.25), b.X(0.14));
}

void stairs(Box& b, const Ramp& r, bool down, std::string_view facing) {
  // A flight of steps between two side walls, drawn running north and then
  // turned to face its way. Going down the treads narrow and darken into a
  // black opening; going up they brighten towards a lit landing.
  const int n = std::min(b.w, b.h);
  // The flight is built on a square scratch pixmap, because the quarter turns at the end swap x
  // and y. In a cell that is not square only the upper left n by n pixels are written.
  Pixmap local(n, n);
  // Each step is rise rows deep, starting at row 1 below the border. With n = 32 the rise is 30 /
  // 5 = 6, so the steps start at rows 1, 7, 13, 19 and 25 and end at row 30.
  const int steps = 5, rise = std::max(2, (n - 2) / steps);
  local.rect(0, 0, n, n, kOutline);
  for (int k = 0; k < steps; ++k) {
    // k = 0 is the far end (north).
    const int y = 1 + k * rise;
    // Going down, the inset from far to near is 4, 3, 3, 2, 2, which narrows the distant treads;
    // going up it stays 2.
    const int inset = down ? 2 + (steps - 1 - k) / 2 : 2;
    // Integer division groups the steps: going down the tones are 1, 1, 2, 2, 3 from far to near,
    // going up 3, 3, 2, 2, 1. The clamp on the next line is needed for tone 3, whose nose would
    // otherwise ask for step 4.
    const int tone = down ? 1 + k * 3 / steps : 3 - k * 3 / steps;  // ramp step of the tread
    const Argb tread = r[tone], nose = r[std::min(3, tone + 1)], riser = r[std::max(0, tone - 1)];
    local.rect(inset, y, n - 2 * inset, rise, tread);
    local.hline(inset, n - 1 - inset, y, nose);                    // the lit nose of the step
    local.hline(inset, n - 1 - inset, y + rise - 1, down ? riser : kOutline);  // the riser's shadow
  }
  // Painted over the first two rows of the far step. The insets match that step, 4 going down and
  // 2 going up, so the opening or landing is exactly as wide as the tread beneath it.
  if (down) local.rect(4, 1, n - 8, 2, kBlack);  // the way down
  else local.rect(2, 1, n - 4, 2, r.high());     // the landing above
  // Side walls.
  for (int y = 0; y < n; ++y) {
    // The walls take the two outermost columns on each side. The smallest tread inset is 2, so
    // they never cover a step.
    local.put(1, y, r.dark());
    local.put(n - 2, y, r.dark());
    local.put(0, y, kOutline);
    local.put(n - 1, y, kOutline);
  }
  // Turn: the local far end (top) points the way the flight leads.
  const bool flip = facing == "south";
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      int lx = x, ly = y;
      // For each target pixel this finds its source, so the turn leaves no holes. Facing east, the
      // right column (x = n - 1) reads local row 0, the far end; facing west, column 0 does. South
      // only mirrors the rows, which equals a half turn because the flight is symmetric from left
      // to right. Any other word leaves it running north.
      if (facing == "east") lx = y, ly = n - 1 - x;
      else if (facing == "west") lx = n - 1 - y, ly = x;
      else if (flip) ly = n - 1 - y;
      b.p.put(x, y, local.get(lx, ly));
    }
}

// Uses fixed pixel margins instead of fractions, so the frame keeps its thickness at any size. At
// 16 wide the frame covers columns 1 to 14 and the closed leaf 3 to 12. An open door shows a black
// opening with the leaf as a three pixel strip on the left.
void door(Box& b, const Ramp& r, bool open) {
  Mask frame = rectMask(b.w, b.h, 1, 1, b.w - 2, b.h - 1);
  fillBevel(b.p, frame, ramp::stone, 1);
  if (open) {
    b.p.rect(3, 3, b.w - 6, b.h - 3, kBlack);
    Mask leaf = rectMask(b.w, b.h, 3, 3, 3, b.h - 3);
    fillBevel(b.p, leaf, r, 1);
    return;
  }
  Mask leaf = rectMask(b.w, b.h, 3, 3, b.w - 6, b.h - 3);
  fillBevel(b.p, leaf, r, 1);
  // Plank seams, at columns 5, 8 and 11 on a 16 wide door. The handle covers columns 10 and 11, so
  // it has to be painted after them.
  for (int x = 5; x < b.w - 4; x += 3) b.p.vline(x, 4, b.h - 1, r.dark());
  b.p.rect(b.w - 6, b.h / 2, 2, 2, ramp::gold.lit());
}

void chest(Box& b, const Ramp& r) {
  Mask m = rectMask(b.w, b.h, static_cast<int>(b.X(0.12)), static_cast<int>(b.Y(0.35)), static_cast<int>(b.X(0.76)),
                    static_cast<int>(b.Y(0.52)));
  fillBevel(b.p, m, r, 1);
  // The lid is the upper part of an ellipse as wide as the body, cut flat at 0.42 of the height,
  // just above the gold seam at 0.45. Bands and then the lock follow, as each lies over what came
  // before.
  Mask lid = ellipseMask(b.w, b.h, b.X(0.5), b.Y(0.4), b.X(0.38), b.Y(0.16));
  lid.subtract(rectMask(b.w, b.h, 0, static_cast<int>(b.Y(0.42)), b.w, b.h));
  fillBevel(b.p, lid, r, 2);
  b.p.hline(static_cast<int>(b.X(0.12)), static_cast<int>(b.X(0.87)), static_cast<int>(b.Y(0.45)), ramp::gold.base());
  // Iron bands over lid and body.
  for (double f : {0.25, 0.75})
    b.p.vline(static_cast<int>(b.X(f)), static_cast<int>(b.Y(0.27)), static_cast<int>(b.Y(0.86)), ramp::steel.base());
  b.p.rect(static_cast<int>(b.X(0.45)), static_cast<int>(b.Y(0.45)), 2, 3, ramp::gold.high());
}

void portal(Box& b, const Ramp& r) {
  Mask ring = ellipseMask(b.w, b.h, b.X(0.5), b.Y(0.5), b.X(0.45), b.Y(0.4));
  Mask inner = ellipseMask(b.w, b.h, b.X(0.5), b.Y(0.5), b.X(0.32), b.Y(0.27));
  // The hole is cut from the ring with the same mask that is then filled with r, so stone and glow
  // meet without overlap or gap.
  ring.subtract(inner);
  fillRound(b.p, ring, ramp::stone, b.X(0.5), b.Y(0.5), b.X(0.45));
  fillRound(b.p, inner, r, b.X(0.5), b.Y(0.5), b.X(0.32));
  // Six sparks inside the glow. The + 1 makes the range include its end and keeps the bound above
  // zero in a tiny cell: at 16 wide the offset is 0 to 6, giving columns 4 to 10.
  for (int i = 0; i < 6; ++i)
    b.p.put(static_cast<int>(b.X(0.3) + b.rng.nextInt(static_cast<int64_t>(b.X(0.4)) + 1)),
            static_cast<int>(b.Y(0.3) + b.rng.nextInt(static_cast<int64_t>(b.Y(0.4)) + 1)), r.high());
}

void web(Box& b) {
  // The web hangs from a point near the upper left corner and fills the quarter circle below and
  // to the right. Its four spokes are at 0, 30, 60 and 90 degrees and are long enough to run out
  // of the cell.
  const double cx = b.X(0.1), cy = b.Y(0.1);
  for (int k = 0; k < 4; ++k) {
    double a = M_PI / 2 * k / 3;
    b.p.line(static_cast<int>(cx), static_cast<int>(cy), static_cast<int>(cx + std::cos(a) * b.w),
             static_cast<int>(cy + std::sin(a) * b.h), ramp::bone.lit());
  }
  // Each cross thread is twelve dots spread evenly over the same quarter turn. The widest, at
  // 0.85, ends at 0.95 of the cell once the 0.1 offset is added, so it stays inside.
  for (double rr : {0.35, 0.6, 0.85}) {
    for (int k = 0; k < 12; ++k) {
      double a = M_PI / 2 * k / 11;
      b.p.put(static_cast<int>(cx + std::cos(a) * rr * b.w), static_cast<int>(cy + std::sin(a) * rr * b.h),
              ramp::bone.base());
    }
  }
}

void building(Box& b, const Ramp& r) {
  // A roofed block; the seams line up with the neighbouring pieces.
  b.p.rect(0, b.h / 3, b.w, b.h - b.h / 3, r.base());
  // Courses every four rows from the top of the wall. The roof's lower edge, at 0.42 of the
  // height, reaches below the wall's start at a third, so painting it afterwards hides the topmost
  // course.
  for (int y = b.h / 3; y < b.h; y += 4) b.p.hline(0, b.w - 1, y, r.dark());
  Mask roof = polygonMask(b.w, b.h, {{0, b.Y(0.42)}, {b.X(0.5), 0}, {static_cast<double>(b.w), b.Y(0.42)}});
  fillBevel(b.p, roof, ramp::rose, 1);
  b.p.rect(b.w / 2 - 2, b.h - b.h / 3, 4, b.h / 3, ramp::wood.dark());
}

// The fallback when no rule matches the stem: a stone plinth with an orb in the colour suggested
// by the path.
void generic(Box& b, const Ramp& r) {
  Mask base = rectMask(b.w, b.h, static_cast<int>(b.X(0.25)), static_cast<int>(b.Y(0.55)), static_cast<int>(b.X(0.5)),
                       static_cast<int>(b.Y(0.38)));
  fillBevel(b.p, base, ramp::stone, 1);
  Mask orb = ellipseMask(b.w, b.h, b.X(0.5), b.Y(0.4), b.X(0.2), b.Y(0.2));
  fillRound(b.p, orb, r, b.X(0.5), b.Y(0.4), b.X(0.2));
}

// One table row: if the stem contains any of the words, paint is called. The words are matched as
// plain substrings, not as whole words.
struct Rule {
  std::vector<std::string_view> words;
  std::function<void(Box&, const Ramp&, std::string_view stem)> paint;
  // Points at a shared ramp and owns nothing. Even when set it is only a default, since a colour
  // word in the stem takes precedence in paintDecor.
  const Ramp* ramp;  // null: the ramp the path's words suggest
  // Rows may leave this out and get a shadow. The stairs switch it off, for example, since they
  // fill their square and leave no clear ground around them.
  bool shadow = true;
};

// The way a stair tile's name says it faces; west when it names none.
const char* stairFacing(std::string_view name) {
  // The first direction in this order wins, so a name holding both north and east counts as north.
  // The returned pointers are string literals and stay valid as the views that stairs compares.
  for (const char* way : {"north", "east", "south"})
    if (name.find(way) != std::string_view::npos) return way;
  return "west";
}

// Row order is priority, because paintDecor takes the first match. Narrow words must stand above
// the broad ones they contain: stairs_down before stairs, dead_tree before tree, broken_pillar
// before pillar. Likewise gravestone becomes a grave only because that row precedes the one with
// stone. The table is built once on the first call and never changed, so references to its rows
// remain valid.
const std::vector<Rule>& rules() {
  static const std::vector<Rule> kRules = {
      {{"stairs_down", "stair_down"},
       [](Box& b, const Ramp& r, std::string_view s) { stairs(b, r, true, stairFacing(s)); },
       &ramp::stone,
       false},
      {{"stairs_up", "stair_up", "stairs"},
       [](Box& b, const Ramp& r, std::string_view s) { stairs(b, r, false, stairFacing(s)); },
       &ramp::stone,
       false},
      {{"door"},
       [](Box& b, const Ramp& r, std::string_view s) { door(b, r, s.find("open") != std::string_view::npos); },
       &ramp::wood,
       false},
      {{"portal", "fairy_ring", "ritual_circle"},
       [](Box& b, const Ramp& r, std::string_view) { portal(b, r); },
       &ramp::arcane,
       false},
      {{"summon_alt", "offer_alt", "altar", "altair", "shrine"},
       [](Box& b, const Ramp& r, std::string_view s) {
         // Only the gem's colour depends on the name. Summon is tested before necro, so a stem
         // with both glows arcane; with neither it glows gold.
         altar(b, r,
               s.find("summon") != std::string_view::npos  ? ramp::arcane
               : s.find("necro") != std::string_view::npos ? ramp::rose
                                                           : ramp::gold);
       },
       &ramp::stone},
      {{"stash", "chest", "coffin", "sarcophagus", "grave_goods"},
       [](Box& b, const Ramp& r, std::string_view) { chest(b, r); },
       &ramp::wood},
      {{"sign"},
       [](Box& b, const Ramp& r, std::string_view s) {
         // Translates the name into the facing code that sign expects. Back is tested first, and a
         // name with none of the words shows the front.
         sign(b, r,
              s.find("back") != std::string_view::npos    ? 1
              : s.find("left") != std::string_view::npos  ? 2
              : s.find("right") != std::string_view::npos ? 3
                                                          : 0);
       },
       &ramp::wood},
      {{"torch", "candle", "candelabra"},
       [](Box& b, const Ramp&, std::string_view s) { candle(b, s.find("torch") != std::string_view::npos ? 1 : 3); },
       &ramp::bone},
      {{"brazier", "bonfire", "fire", "ashpit", "spit", "cauldron"},
       [](Box& b, const Ramp& r, std::string_view) { brazier(b, r); },
       &ramp::stone},
      {{"lantern", "lamp", "jack_o", "window", "lighthouse_lamp"},
       [](Box& b, const Ramp& r, std::string_view s) {
         // Only names with post or street get a standing pole; the other words of this row give a
         // bare lantern.
         lantern(b, r, s.find("post") != std::string_view::npos || s.find("street") != std::string_view::npos);
       },
       &ramp::night},
      {{"pumpkin"}, [](Box& b, const Ramp&, std::string_view) { barrel(b, ramp::ember); }, &ramp::ember},
      {{"banner", "flag", "tapestry", "awning", "drapery"},
       [](Box& b, const Ramp& r, std::string_view) { banner(b, r); },
       &ramp::rose},
      {{"crystal", "geode", "shard", "obsidian", "icicle", "ice_pillar", "stalag", "sparks", "vyre"},
       [](Box& b, const Ramp& r, std::string_view) { crystal(b, r); },
       nullptr},
      {{"mushroom", "toadstool", "fung", "shroom", "nylium", "wart", "warped_stem"},
       [](Box& b, const Ramp& r, std::string_view) { mushroom(b, r); },
       &ramp::arcane},
      {{"flower", "lotus", "lily", "lilies", "rose", "bloom"},
       [](Box& b, const Ramp&, std::string_view) { plants(b, ramp::leaf, true); },
       &ramp::leaf},
      {{"kelp", "seaweed", "sea_grass", "reed", "grass", "fronds", "grain", "vine", "heather", "anemone", "fern",
        "weeds", "needles"},
       [](Box& b, const Ramp& r, std::string_view) { plants(b, r, false); },
       nullptr,
       false},
      {{"coral"}, [](Box& b, const Ramp& r, std::string_view) { coral(b, r); }, nullptr},
      {{"skull", "scrying"}, [](Box& b, const Ramp&, std::string_view) { bones(b, true); }, &ramp::bone},
      {{"bone", "corpse", "antler", "trophy", "fishbone", "roost"},
       [](Box& b, const Ramp&, std::string_view) { bones(b, false); },
       &ramp::bone},
      {{"celtic_cross", "cross"}, [](Box& b, const Ramp& r, std::string_view) { grave(b, r, true); }, &ramp::stone},
      {{"grave", "headstone", "tomb", "name_slab", "obelisk", "standing_stone", "rune_stone", "cairn"},
       [](Box& b, const Ramp& r, std::string_view) { grave(b, r, false); },
       &ramp::stone},
      {{"pine", "snowy_pine"}, [](Box& b, const Ramp& r, std::string_view) { tree(b, r, true, false); }, &ramp::leaf},
      {{"dead_tree", "stump", "thorn", "gallows", "gibbet", "crow_"},
       [](Box& b, const Ramp& r, std::string_view) { tree(b, r, false, true); },
       &ramp::wood},
      {{"tree", "oak", "palm", "bush", "shrub", "bramble", "root", "sapling"},
       [](Box& b, const Ramp& r, std::string_view) { tree(b, r, false, false); },
       &ramp::leaf},
      {{"barrel", "hay", "drum", "bell"}, [](Box& b, const Ramp& r, std::string_view) { barrel(b, r); }, &ramp::wood},
      {{"crate",   "box",  "basket",  "junk",    "scrap", "weapons", "quiver", "books",
        "papyrus", "pelt", "bedroll", "log",     "anvil", "table",   "bench",  "stall",
        "shelf",   "rack", "pew",     "lectern", "harp",  "shield",  "pots",   "counter"},
       [](Box& b, const Ramp& r, std::string_view) { crate(b, r); },
       &ramp::wood},
      {{"urn", "amphora", "vase", "pot", "jar", "egg"},
       [](Box& b, const Ramp& r, std::string_view) { urn(b, r); },
       &ramp::ember},
      {{"broken_pillar", "rubble"}, [](Box& b, const Ramp& r, std::string_view) { pillar(b, r, true); }, &ramp::stone},
      {{"pillar", "column", "post", "pike", "totem"},
       [](Box& b, const Ramp& r, std::string_view) { pillar(b, r, false); },
       &ramp::stone},
      {{"statue", "saint", "gargoyle", "hound", "throne", "scarecrow"},
       [](Box& b, const Ramp& r, std::string_view) { statue(b, r); },
       &ramp::stone},
      {{"fence", "palisade", "barrier", "chain", "cage", "spike", "kerb", "bridge"},
       [](Box& b, const Ramp& r, std::string_view s) {
         fence(b, r, s.find("vertical") != std::string_view::npos || s.find("_ns") != std::string_view::npos);
       },
       &ramp::wood},
      {{"cobweb", "web"}, [](Box& b, const Ramp&, std::string_view) { web(b); }, &ramp::bone, false},
      {{"rock", "boulder", "stone", "rubble", "scree", "pebble"},
       [](Box& b, const Ramp& r, std::string_view) { rock(b, r); },
       nullptr},
      {{"hut", "tower", "pavilion", "boat", "house", "lighthouse", "fountain", "great_oak"},
       [](Box& b, const Ramp& r, std::string_view) { building(b, r); },
       &ramp::wood,
       false},
  };
  return kRules;
}

}  // namespace

// Picks a rule by the stem, paints the object alone on a clear pixmap, outlines it and lays it
// over a ground shadow. The object needs its own pixmap so that the outline follows its shape and
// not the shadow's.
Pixmap paintDecor(std::string_view path, int w, int h, int frame) {
  const std::string stem = stemOf(path);
  const std::string words = lowerText(path);
  // The frame is part of the seed, so painters that use the stream, such as rock or portal, get
  // different draws on each frame, while the same path and frame repeat the same picture.
  Rng rng(seedFor(path, 400 + static_cast<uint64_t>(frame)));
  Pixmap obj(w, h);
  Box box{obj, w, h, rng, frame};
  const Rule* chosen = nullptr;
  // The inner break leaves only the word loop, so the check on chosen is needed to stop at the
  // first matching row; without it a later, broader row would replace it.
  for (const auto& rule : rules()) {
    for (auto word : rule.words)
      if (stem.find(word) != std::string::npos) {
        chosen = &rule;
        break;
      }
    if (chosen) break;
  }
  // Colour is looked up in the stem first, then in the whole lowercased path, and ends at stone. A
  // folder name therefore colours an object only when its own name says nothing.
  const Ramp& pathRamp = rampForWords(stem, rampForWords(words, ramp::stone));
  bool shadow = true;
  if (chosen) {
    // With a ramp set in the rule, only the stem can override it and the folders have no say. Rows
    // with a null ramp use the wider lookup above.
    const Ramp& r = chosen->ramp ? (rampForWords(stem, *chosen->ramp)) : pathRamp;
    chosen->paint(box, r, stem);
    shadow = chosen->shadow;
  } else {
    // Setting this variable to anything lists the paths that matched no rule, which helps to find
    // words absent from the table. It does not affect the picture.
    if (std::getenv("ASSETGEN_VERBOSE"))
      std::fprintf(stderr, "assetgen: generic prop for %s\n", std::string(path).c_str());
    generic(box, pathRamp);
  }
  outline(obj);
  Pixmap out(w, h);
  // The shadow goes down first so the object lies over it. On a 16 by 16 cell it is centred at 8,
  // 14.4 with radii 5.76 and 1.5; the minimum applies there, as 0.09 of 16 is only 1.44.
  if (shadow) groundShadow(out, w * 0.5, h * 0.9, w * 0.36, std::max(1.5, h * 0.09));
  out.blit(obj, 0, 0);
  return out;
}

// Sorts a tile by its stem, and the order of the tests matters: special names first, then walls,
// then ground, and whatever is left is painted as an object on a 16 by 16 cell.
Pixmap paintTile(std::string_view path) {
  const std::string stem = stemOf(path);
  const std::string words = lowerText(path);
  const Ramp& r = rampForWords(stem, rampForWords(words, ramp::stone));
  if (stem.find("non_pvp") != std::string::npos) {
    // Safe ground is laid in fields: sandstone paving whose joints run inside
    // the cell, with a small gold inlay in the middle of each stone, so the
    // field reads as a plaza and shows no grid of cells.
    Pixmap p = paintGroundFill("world/non_pvp_plaza.png", ramp::sand);
    // The two pixel inlay wraps at the cell edge: the one starting at x = 15 has its second pixel
    // at (15 + 1) % 16 = 0, so it is completed by the next cell when the tile repeats. Without the
    // wrap that half would fall outside.
    for (auto [x, y] : {std::pair{3, 3}, {11, 11}, {7, 11}, {15, 3}}) {
      p.put(x, y, ramp::gold.lit());
      p.put((x + 1) % 16, y, ramp::gold.base());
    }
    return p;
  }
  if (stem.find("vine_wand") != std::string::npos) return paintItemIcon("weapons/icons/vine_wand.png");
  // The bare word wall has to match the whole stem. As a substring it would also catch names such
  // as wall_torch, which are objects and not blocks.
  if (stem.find("_wall_c") != std::string::npos || stem == "wall" || hasWord(stem, {"boulder_wall"}))
    return paintWallBlock(path, r);
  if (stem.find("fill") != std::string::npos || looksLikeGround(stem)) {
    Pixmap ground = paintGroundFill(path, r);
    // Ground pieces with something lying on them keep the object on top.
    if (hasWord(stem, {"stones", "pebbles", "shards"}) || stem.find("rubble") != std::string::npos) {
      // The object is painted from the same path, so its stem selects the decor rule again, and it
      // brings its own outline and any shadow onto the ground.
      Pixmap d = paintDecor(path, 16, 16);
      ground.blit(d, 0, 0);
    }
    return ground;
  }
  return paintDecor(path, 16, 16);
}

// Paints each frame as its own 16 by 16 cell and sets the cells side by side, frame f starting at
// x = 16 * f. Outlines and halos are finished inside a cell before copying, so they cannot spill
// into the neighbouring frame.
Pixmap paintAnimatedStrip(std::string_view path, int frames) {
  Pixmap strip(16 * frames, 16);
  const std::string stem = stemOf(path);
  for (int f = 0; f < frames; ++f) {
    Pixmap cell;
    if (stem.find("wall_torch") != std::string::npos) {
      // An iron bracket on the wall holding a wooden torch whose head burns
      // with a wide flame in a warm halo: a torch, not a candle.
      cell = Pixmap(16, 16);
      // Box needs a generator, but flame does not draw from it, so the torch's motion depends on f
      // alone.
      Rng rng(seedFor(path, 500 + static_cast<uint64_t>(f)));
      Box b{cell, 16, 16, rng, f};
      // Left gives 1 and right gives -1, with left tested first. For left the plate sits at
      // columns 0 to 3 and the handle rises from x = 2.5 to 5, away from the left edge; right
      // mirrors this around x = 11, and otherwise the torch stands upright at x = 8.
      const int lean = stem.find("left") != std::string::npos ? 1 : stem.find("right") != std::string::npos ? -1 : 0;
      const double x = lean > 0 ? 5 : lean < 0 ? 11 : 8;
      Mask plate = rectMask(16, 16, static_cast<int>(x) - 2 - lean * 3, 11, 4, 3);
      fillBevel(cell, plate, ramp::steel, 0);
      Mask handle = strokeMask(16, 16, {{x - lean * 2.5, 14}, {x, 7}}, 2);
      fillBevel(cell, handle, ramp::wood, 1);
      Mask head = rectMask(16, 16, static_cast<int>(x) - 1, 6, 3, 2);
      fillMask(cell, head, ramp::wood.dark());
      // With its base at row 7 and size 4.2 the flame nearly fills the space above: the tip is at
      // 7 - 5.88 = 1.12 on frame 0 and reaches the top edge on frame 1. A larger size would be cut
      // off.
      flame(b, x + 0.5, 7, 4.2);
      outline(cell);
      // The halo goes on last, on clear pixels only, so no outline rings it.
      const Mask halo = ellipseMask(16, 16, x, 5, 5.5 + (f % 2) * 0.5, 5);
      // The opacity test keeps the halo off the torch and its outline. Its horizontal radius
      // alternates between 5.5 and 6, so the glow pulses with the frames, and the low alpha lets
      // the wall show through.
      for (int y = 0; y < 16; ++y)
        for (int hx = 0; hx < 16; ++hx)
          if (halo.at(hx, y) && !cell.opaque(hx, y)) cell.put(hx, y, withAlpha(ramp::ember.lit(), 0x38));
    } else if (hasWord(stem, {"fountain"})) {
      // The basin is always painted as frame 0, so it stays still while only the water moves.
      cell = paintDecor(path, 16, 16, 0);
      // Four droplets in columns 6 to 9, each stepping down through rows 4, 5 and 6 and starting
      // over. Frame 0 has rows 4, 5, 6, 4 and frame 1 has 5, 6, 4, 5, so the loop closes when the
      // frame count is a multiple of three.
      for (int i = 0; i < 4; ++i) cell.put(6 + i, 4 + (i + f) % 3, ramp::frost.high());
    } else {
      // Here the frame number reaches the painter through Box and drives flames, lantern light and
      // banner cloth. Painters that ignore both frame and random stream give identical cells.
      cell = paintDecor(path, 16, 16, f);
    }
    strip.copyFrom(cell, 0, 0, 16, 16, f * 16, 0);
  }
  return strip;
}

}  // namespace assetgen
