// The title scene layers in the 1280x720 design space: sky, clouds, ridge,
// dragon, cinder masks, and the still landscape composed from them.
#include <cmath>

#include "fixed_tables.h"
#include "painters.h"

namespace assetgen {

using vorthune::Rng;

namespace {

constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// A vertical gradient through palette colours, dithered between neighbours.
Argb bandColour(const std::vector<Argb>& stops, double t, int x, int y) {
  t = std::clamp(t, 0.0, 0.9999) * (stops.size() - 1);
  const int i = static_cast<int>(t);
  const double f = t - i;
  return f * 16 > kBayer[y & 3][x & 3] + 0.5 ? stops[static_cast<size_t>(i) + 1] : stops[static_cast<size_t>(i)];
}

double ridgeHeight(double x, uint64_t salt, double base, double amp) {
  Rng rng(seedFor("title/ridge", salt));
  double h = base;
  for (int k = 1; k <= 4; ++k) {
    const double phase = rng.nextDouble() * 2 * M_PI;
    h += amp / k * std::sin(x / 1280.0 * 2 * M_PI * (k * 1.7 + salt % 3) + phase);
  }
  return h;
}

}  // namespace

Pixmap paintTitleSky() {
  const auto& pic = fixed::kTitleSky;
  Pixmap p(pic.w, pic.h);
  const std::vector<Argb> stops = {kOutline, ramp::night[2], ramp::arcane[0], ramp::arcane[1], ramp::rose[1],
                                   ramp::ember[1], ramp::ember[2], ramp::gold[2]};
  for (int y = 0; y < pic.h; ++y)
    for (int x = 0; x < pic.w; ++x) p.put(x, y, bandColour(stops, std::pow(y / 560.0, 1.3), x, y));
  Rng rng(seedFor(pic.path));
  for (int i = 0; i < 260; ++i) {
    const int x = static_cast<int>(rng.nextInt(pic.w)), y = static_cast<int>(rng.nextInt(240));
    p.put(x, y, rng.nextInt(4) == 0 ? ramp::frost.high() : ramp::bone.lit());
  }
  // A low moon behind the ridge, lit from its upper left.
  Mask moon = ellipseMask(pic.w, pic.h, 1040, 150, 44, 44);
  fillRound(p, moon, ramp::bone, 1040, 150, 44);
  return p;
}

Pixmap paintTitleClouds() {
  const auto& pic = fixed::kTitleClouds;
  Pixmap p(pic.w, pic.h);
  Rng rng(seedFor(pic.path));
  for (int i = 0; i < 26; ++i) {
    const double cx = rng.nextDouble() * pic.w, cy = 40 + rng.nextDouble() * 250;
    const double rx = 40 + rng.nextDouble() * 110, ry = 8 + rng.nextDouble() * 16;
    const Ramp& r = cy < 150 ? ramp::night : ramp::rose;
    // Drawn at x and x - width so the band wraps without a seam.
    for (double shift : {0.0, -static_cast<double>(pic.w), static_cast<double>(pic.w)}) {
      Mask m = ellipseMask(pic.w, pic.h, cx + shift, cy, rx, ry);
      m.unite(ellipseMask(pic.w, pic.h, cx + shift - rx * 0.4, cy - ry * 0.6, rx * 0.45, ry * 0.8));
      Pixmap layer(pic.w, pic.h);
      fillRound(layer, m, r, cx + shift - rx * 0.3, cy - ry, rx * 0.9);
      for (int y = 0; y < pic.h; ++y)
        for (int x = 0; x < pic.w; ++x)
          if (m.at(x, y) && !p.opaque(x, y)) p.put(x, y, layer.get(x, y));
    }
  }
  return p;
}

Pixmap paintTitleRidge() {
  const auto& pic = fixed::kTitleRidge;  // drawn from design y 160
  Pixmap p(pic.w, pic.h);
  struct Layer {
    double base, amp;
    const Ramp* r;
    uint64_t salt;
  };
  const Layer layers[] = {{170, 60, &ramp::arcane, 1}, {250, 50, &ramp::night, 2}, {340, 40, &ramp::ash, 3}};
  for (const auto& l : layers) {
    for (int x = 0; x < pic.w; ++x) {
      const int top = static_cast<int>(ridgeHeight(x, l.salt, l.base, l.amp)) / 2 * 2;
      for (int y = std::max(0, top); y < pic.h; ++y) {
        Argb c = (*l.r)[y - top < 3 ? 2 : (y / 2 + x / 2) % 7 == 0 ? 0 : 1];
        p.put(x, y, c);
      }
    }
  }
  // The dragon's crag and the torch-lit ledge in the focus area.
  Mask crag = polygonMask(pic.w, pic.h, {{760, 560}, {820, 230}, {900, 205}, {1000, 215}, {1060, 300}, {1120, 560}});
  fillBevel(p, crag, ramp::ash, 1);
  for (int y = 230; y < 560; y += 9) p.hline(800, 1080, y, ramp::night[1]);
  // The ruined tower left of the crag: coursed stone, a broken crown of
  // merlons, lit windows, and a door where the lowest torch burns (design
  // (773, 487), layer y 327).
  {
    const int left = 712, right = 806, top = 300, foot = 560;
    Mask tower = rectMask(pic.w, pic.h, left, top, right - left, foot - top);
    // Broken top: merlons of uneven height, one side fallen away.
    for (int k = 0; k < 6; ++k) {
      const int mx = left + k * 16, mh = (k * 7) % 5 * 4 + 8;
      if (k == 4) continue;
      tower.unite(rectMask(pic.w, pic.h, mx, top - mh, 10, mh));
    }
    tower.subtract(polygonMask(pic.w, pic.h, {{right - 30, top - 20}, {right + 2, top - 20}, {right + 2, top + 46}}));
    fillBevel(p, tower, ramp::stone, 0);
    for (int y = top; y < foot; ++y)
      for (int x = left; x < right; ++x) {
        if (!tower.at(x, y)) continue;
        const int course = (y - top) / 8;
        const bool joint = (y - top) % 8 == 7 || (x - left + (course % 2) * 7) % 14 == 13;
        if (joint) p.put(x, y, ramp::stone[0]);
      }
    // Windows with warm light, and the door under the torch.
    for (auto [wx, wy] : {std::pair{736, 340}, {770, 388}, {738, 420}}) {
      p.rect(wx, wy, 8, 14, kOutline);
      p.rect(wx + 1, wy + 3, 6, 10, ramp::ember[1]);
      p.rect(wx + 2, wy + 5, 4, 6, ramp::ember[2]);
    }
    p.rect(764, 343, 19, 27, kOutline);  // the niche the torch lights
    p.rect(766, 346, 15, 24, ramp::wood[0]);
    // Rubble at its foot.
    for (int k = 0; k < 9; ++k) fillBevel(p, rectMask(pic.w, pic.h, 700 + k * 13, 548 - (k % 3) * 3, 9, 6), ramp::stone, 1);
  }
  // The ledge on the crag where the two upper torches stand (design y 356 and
  // 353): a low parapet joining their posts.
  fillBevel(p, rectMask(pic.w, pic.h, 846, 206, 42, 8), ramp::stone, 1);
  for (int x = 848; x < 886; x += 6) p.vline(x, 207, 212, ramp::stone[0]);
  // Torch posts under the three flames (design points minus the layer's y 160).
  for (auto [tx, ty] : {std::pair{773, 327}, {858, 196}, {876, 193}}) {
    fillBevel(p, rectMask(pic.w, pic.h, tx - 1, ty, 3, 14), ramp::wood, 1);
    p.rect(tx - 2, ty, 5, 2, ramp::stone[2]);
  }
  outline(p);
  return p;
}

Pixmap paintTitleDragon() {
  const auto& pic = fixed::kTitleDragon;  // at design (872, 268); eye at (882, 292)
  Pixmap p(pic.w, pic.h);
  // Warm reds against the cold grey crag and the violet sky, so the
  // breathing shape reads at a glance.
  const Ramp& r = ramp::rust;
  Mask wing = polygonMask(pic.w, pic.h, {{40, 60}, {70, 4}, {84, 20}, {100, 10}, {104, 40}, {116, 36}, {96, 70}});
  fillBevel(p, wing, ramp::ember, 0 + 1);
  for (int k = 0; k < 3; ++k) p.line(46 + 6 * k, 58, 72 + 14 * k, 10 + 8 * k, ramp::rust[0]);
  Mask torso = ellipseMask(pic.w, pic.h, 62, 80, 40, 20);
  torso.unite(strokeMask(pic.w, pic.h, {{30, 78}, {18, 40}, {12, 26}}, 12));
  Mask head = ellipseMask(pic.w, pic.h, 12, 24, 11, 8);
  head.unite(polygonMask(pic.w, pic.h, {{2, 22}, {0, 30}, {12, 32}}));
  head.unite(polygonMask(pic.w, pic.h, {{14, 17}, {26, 6}, {20, 19}}));
  Mask tail = strokeMask(pic.w, pic.h, {{98, 86}, {112, 96}, {116, 104}}, 6);
  torso.unite(tail);
  fillRound(p, torso, r, 50, 70, 44);
  fillRound(p, head, r, 10, 20, 12);
  // A pale belly and a row of spines along the neck and back.
  for (int x = 34; x < 92; ++x) p.put(x, 92 + (x % 3 == 0), ramp::sand[2]);
  for (int k = 0; k < 6; ++k) {
    const int x = 40 + k * 9, y = 60 + static_cast<int>(std::abs(k - 2.5) * 1.5);
    p.put(x, y - 1, ramp::gold[3]);
    p.put(x, y - 2, ramp::gold[2]);
  }
  for (int k = 0; k < 4; ++k) fillBevel(p, rectMask(pic.w, pic.h, 30 + 16 * k, 96, 6, 10), r, 1);
  p.rect(9, 23, 3, 2, ramp::ember[3]);  // the eye the glow sits on
  outline(p);
  return p;
}

Pixmap paintTitleCinders() {
  const auto& pic = fixed::kTitleCinders;
  Pixmap p(pic.w, pic.h, 0xFF000000);
  // Three masks, one per channel, each a different scatter of glowing cracks.
  for (int ch = 0; ch < 3; ++ch) {
    Rng rng(seedFor(pic.path, static_cast<uint64_t>(ch)));
    const int shift = 16 - 8 * ch;
    for (int i = 0; i < 40; ++i) {
      const int x = static_cast<int>(rng.nextInt(pic.w)), y = static_cast<int>(pic.h * 0.3 + rng.nextInt(pic.h * 7 / 10));
      const int len = 2 + static_cast<int>(rng.nextInt(6));
      for (int k = 0; k < len; ++k) {
        const int px = x + k, py = y + (k % 3 == 2 ? 1 : 0);
        if (!p.inside(px, py)) continue;
        const unsigned v = k == len / 2 ? 255 : 170;
        p.put(px, py, p.get(px, py) | (Argb(v) << shift));
      }
    }
  }
  return p;
}

Pixmap paintTitleStill() {
  Pixmap p = paintTitleSky();
  p.blit(paintTitleClouds(), 0, 0);
  p.blit(paintTitleRidge(), 0, 160);
  p.blit(paintTitleDragon(), 872, 268);
  return p;
}

}  // namespace assetgen
