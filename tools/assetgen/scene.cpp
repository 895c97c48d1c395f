// The title scene layers in the 1280x720 design space: sky, clouds, ridge,
// dragon, cinder masks, and the still landscape composed from them.
#include <cmath>
#include <tuple>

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

}  // namespace

// The scene is a dusk: dark silhouettes against a sky that burns behind the
// dragon's crag, so that the crag, the perched dragon, the tower and the
// braziers on them read at a glance through the welcome page's veil.
namespace {

// The sunset's warmth at a point of the sky, 0..1: strongest low behind the crag.
double skyWarmth(int x, int y) {
  const double dx = (x - 930) / 520.0, dy = (y - 400) / 300.0;
  const double glow = std::exp(-(dx * dx + dy * dy) * 1.6);
  const double low = std::clamp((y - 120) / 380.0, 0.0, 1.0);
  return std::clamp(0.55 * std::pow(low, 1.4) + 0.6 * glow * (0.35 + 0.65 * low), 0.0, 1.0);
}

// Height of a ridge line at x (layer y, the layer starts at design y 160).
double ridgeLine(double x, uint64_t salt, double base, double amp) {
  Rng rng(seedFor("title/ridge", salt));
  double h = base;
  for (int k = 1; k <= 4; ++k) {
    const double phase = rng.nextDouble() * 2 * M_PI;
    // 1 - |sin| gives sharp peaks and rounded valleys: mountains, not hills.
    const double s = std::abs(std::sin(x / 1280.0 * M_PI * (k * 1.9 + salt % 3) + phase));
    h -= amp / (k * 1.2) * (1 - s) - amp / (k * 2.4);
  }
  // Rocky edges: a value noise of small steps every few pixels.
  const int step = 5;
  const int i = static_cast<int>(std::floor(x / step));
  auto jag = [&](int j) {
    return (seedFor("title/ridge-jag", salt * 100003 + static_cast<uint64_t>(j + 4096)) % 1000) / 1000.0;
  };
  const double f = x / step - i;
  h += 5 * ((1 - f) * jag(i) + f * jag(i + 1)) - 2.5;
  return h;
}

// Lights the upper-left rim of a silhouette: 1 px where the shape meets open
// sky above or to the left, in `rim`.
void rimLight(Pixmap& p, const Mask& m, Argb rim, int x0, int x1) {
  for (int y = 0; y < m.height(); ++y)
    for (int x = std::max(0, x0); x < std::min(m.width(), x1); ++x)
      if (m.at(x, y) && (!m.at(x, y - 1) || !m.at(x - 1, y))) p.put(x, y, rim);
}

}  // namespace

Pixmap paintTitleSky() {
  const auto& pic = fixed::kTitleSky;
  Pixmap p(pic.w, pic.h);
  const std::vector<Argb> stops = {kBlack,          kOutline,        ramp::arcane[0], ramp::ember[0],
                                   ramp::ember[1],  ramp::ember[2],  ramp::gold[2]};
  for (int y = 0; y < pic.h; ++y)
    for (int x = 0; x < pic.w; ++x) p.put(x, y, bandColour(stops, 0.12 + 0.86 * skyWarmth(x, y), x, y));
  // Stars where the sky is still dark.
  Rng rng(seedFor(pic.path));
  for (int i = 0; i < 320; ++i) {
    const int x = static_cast<int>(rng.nextInt(pic.w)), y = static_cast<int>(rng.nextInt(260));
    const bool bright = rng.nextInt(5) == 0;
    if (skyWarmth(x, y) < 0.18) p.put(x, y, bright ? ramp::bone.high() : ramp::stone.base());
  }
  return p;
}

Pixmap paintTitleClouds() {
  const auto& pic = fixed::kTitleClouds;
  Pixmap p(pic.w, pic.h);
  Rng rng(seedFor(pic.path));
  // Long thin bands, dark on top and lit from below by the sunset, drawn at
  // x and x +- width so the drifting band wraps without a seam.
  for (int i = 0; i < 22; ++i) {
    const double cx = rng.nextDouble() * pic.w, cy = 50 + rng.nextDouble() * 250;
    const double rx = 70 + rng.nextDouble() * 170, ry = 4 + rng.nextDouble() * 7;
    const bool low = cy > 170;
    const Argb body = low ? ramp::ember[0] : ramp::arcane[0];
    const Argb under = low ? ramp::ember[1] : ramp::ember[0];
    for (double shift : {0.0, -static_cast<double>(pic.w), static_cast<double>(pic.w)}) {
      Mask m = ellipseMask(pic.w, pic.h, cx + shift, cy, rx, ry);
      m.unite(ellipseMask(pic.w, pic.h, cx + shift - rx * 0.35, cy - ry * 0.7, rx * 0.4, ry * 0.8));
      m.unite(ellipseMask(pic.w, pic.h, cx + shift + rx * 0.3, cy - ry * 0.4, rx * 0.35, ry * 0.7));
      for (int y = 0; y < pic.h; ++y)
        for (int x = 0; x < pic.w; ++x) {
          if (!m.at(x, y) || p.opaque(x, y)) continue;
          const bool bottom = !m.at(x, y + 1) || !m.at(x, y + 2);
          p.put(x, y, bottom ? under : body);
        }
    }
  }
  return p;
}

Pixmap paintTitleRidge() {
  const auto& pic = fixed::kTitleRidge;  // drawn from design y 160
  Pixmap p(pic.w, pic.h);
  // Three ranges, far to near, each darker; a saddle behind the crag keeps
  // the sky open where the dragon perches (design x 860..1000 above y 374).
  struct Range {
    double base, amp;
    Argb fill, rim;
    uint64_t salt;
  };
  const Range ranges[] = {{130, 70, ramp::arcane[0], ramp::ember[0], 1},
                          {215, 55, kOutline, ramp::arcane[0], 2},
                          {300, 35, kBlack, kOutline, 3}};
  for (const auto& r : ranges) {
    Mask m(pic.w, pic.h);
    for (int x = 0; x < pic.w; ++x) {
      double top = ridgeLine(x, r.salt, r.base, r.amp);
      const double saddle = std::exp(-std::pow((x - 935) / 150.0, 2));
      top = top + (std::max(top, 250.0) - top) * saddle;
      for (int y = std::max(0, static_cast<int>(top)); y < pic.h; ++y) m.set(x, y);
    }
    for (int y = 0; y < pic.h; ++y)
      for (int x = 0; x < pic.w; ++x)
        if (m.at(x, y)) p.put(x, y, r.fill);
    rimLight(p, m, r.rim, 0, pic.w);
  }
  // The dragon's crag: a dark mass rising to a summit at design y 374 under
  // the dragon, with a stepped spur on its left at design y 356 where the two
  // upper braziers stand, lit along its rim by the glow behind.
  Mask crag = polygonMask(pic.w, pic.h,
                          {{760, 560}, {800, 330}, {828, 262}, {842, 222}, {844, 206}, {892, 206}, {894, 211},
                           {996, 212}, {1024, 250}, {1062, 320}, {1100, 420}, {1150, 560}});
  fillMask(p, crag, kBlack);
  rimLight(p, crag, ramp::ember[1], 0, pic.w);
  // A few ledges catching the light on the crag's face.
  for (auto [lx, ly, len] : {std::tuple{860, 260, 22}, {930, 300, 30}, {880, 350, 18}, {990, 330, 26}})
    p.hline(lx, lx + len, ly, ramp::ember[0]);
  // The ruined tower left of the crag: a dark shaft with a broken crown at
  // design y 487, where the lowest brazier burns, and a few lit windows.
  {
    const int left = 744, right = 802, top = 332, foot = 560;
    Mask tower = rectMask(pic.w, pic.h, left, top, right - left, foot - top);
    for (int k = 0; k < 5; ++k) {
      if (k == 3) continue;  // a merlon fallen away
      const int mh = k == 4 ? 4 : 7;
      tower.unite(rectMask(pic.w, pic.h, left + k * 12, top - mh, 8, mh));
    }
    // The broken corner: a slanting bite out of the crown's right side.
    tower.subtract(polygonMask(pic.w, pic.h, {{right - 14, top - 8}, {right + 1, top - 8}, {right + 1, top + 18}}));
    fillMask(p, tower, kBlack);
    rimLight(p, tower, ramp::ember[0], 0, pic.w);
    // Courses of stone, just visible.
    for (int y = top + 6; y < foot; y += 9) p.hline(left + 1, right - 2, y, kOutline);
    for (auto [wx, wy] : {std::pair{756, 372}, {782, 410}, {758, 452}}) {
      p.rect(wx, wy, 5, 9, ramp::ember[1]);
      p.rect(wx + 1, wy + 2, 3, 6, ramp::ember[2]);
      p.rect(wx, wy - 1, 5, 1, kOutline);
    }
  }
  // The braziers: an iron bowl on a short stand under each flame (design
  // points minus the layer's y 160).
  for (auto [tx, ty, ground] : {std::tuple{773, 327, 332}, {858, 196, 206}, {876, 193, 206}}) {
    p.rect(tx - 5, ty, 11, 2, kOutline);       // the bowl
    p.rect(tx - 4, ty, 9, 1, ramp::ember[2]);  // its glowing coals
    p.rect(tx - 3, ty + 2, 7, 1, kOutline);
    p.rect(tx - 1, ty + 3, 2, ground - ty - 3, kOutline);  // the stand
    p.rect(tx - 3, ground - 1, 7, 1, kOutline);            // its feet
    p.put(tx - 5, ty, ramp::ember[1]);
  }
  return p;
}

Pixmap paintTitleDragon() {
  const auto& pic = fixed::kTitleDragon;  // at design (872, 268); eye at (882, 292); feet on y 374
  Pixmap p(pic.w, pic.h);
  // A perched dragon, dark against the burning sky: raised wings, a long neck
  // bent to the left, the tail curling down the crag; rim light on its upper
  // edges, a glowing eye.
  Mask wingFar = polygonMask(pic.w, pic.h, {{52, 62}, {62, 14}, {76, 2}, {84, 18}, {98, 8}, {104, 30}, {116, 26},
                                             {106, 50}, {92, 66}});
  Mask wingNear = polygonMask(pic.w, pic.h, {{44, 66}, {48, 28}, {58, 6}, {66, 22}, {80, 16}, {84, 40}, {96, 40},
                                              {84, 62}, {70, 74}});
  Mask body = ellipseMask(pic.w, pic.h, 66, 80, 32, 17);
  body.unite(ellipseMask(pic.w, pic.h, 44, 78, 14, 14));                                 // chest
  body.unite(strokeMask(pic.w, pic.h, {{38, 72}, {28, 56}, {22, 42}}, 13));              // neck
  body.unite(strokeMask(pic.w, pic.h, {{24, 46}, {19, 34}, {16, 28}}, 9));
  body.unite(ellipseMask(pic.w, pic.h, 13, 25, 10, 7));                                  // head
  body.unite(polygonMask(pic.w, pic.h, {{1, 26}, {6, 22}, {8, 31}}));                   // snout
  body.unite(polygonMask(pic.w, pic.h, {{14, 19}, {22, 8}, {20, 20}}));                 // horn
  body.unite(polygonMask(pic.w, pic.h, {{20, 20}, {30, 12}, {26, 23}}));                // back horn
  body.unite(strokeMask(pic.w, pic.h, {{90, 84}, {104, 92}, {112, 100}, {116, 105}}, 6));  // tail
  // Haunches and short, thick legs with claws down to the rock.
  body.unite(ellipseMask(pic.w, pic.h, 84, 86, 12, 12));
  for (auto [lx, lw] : {std::pair{40, 8}, {54, 7}, {78, 9}, {90, 7}}) {
    body.unite(rectMask(pic.w, pic.h, lx, 90, lw, 14));
    body.unite(rectMask(pic.w, pic.h, lx - 2, 103, lw + 3, 3));
  }
  // The far wing a shade lighter than the body so the two shapes part.
  fillMask(p, wingFar, ramp::arcane[0]);
  rimLight(p, wingFar, ramp::ember[1], 0, pic.w);
  for (int k = 0; k < 3; ++k) p.line(60, 60, 72 + 12 * k, 8 + 8 * k, kOutline);  // wing bones
  fillMask(p, wingNear, kOutline);
  rimLight(p, wingNear, ramp::ember[2], 0, pic.w);
  for (int k = 0; k < 3; ++k) p.line(50, 64, 58 + 12 * k, 10 + 12 * k, kBlack);
  Pixmap b(pic.w, pic.h);
  fillMask(b, body, kBlack);
  rimLight(b, body, ramp::ember[2], 0, pic.w);
  p.blit(b, 0, 0);
  // Spines along the neck and back.
  for (int k = 0; k < 6; ++k) {
    const int x = 24 + k * 8, y = 44 + k * 4 - (k > 3 ? (k - 3) * 6 : 0);
    p.put(x, y - 1, ramp::ember[1]);
  }
  p.rect(9, 23, 3, 2, ramp::gold[3]);  // the eye the glow sits on
  p.put(8, 23, ramp::ember[2]);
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
      const int x = static_cast<int>(rng.nextInt(pic.w)),
                y = static_cast<int>(pic.h * 0.3 + rng.nextInt(pic.h * 7 / 10));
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
