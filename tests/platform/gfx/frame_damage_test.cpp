// Frame damage from tracked digests: painting the new frame clipped to the
// damage over the old frame's pixels must give the new frame exactly, and a
// small change must damage a small area, not the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <functional>
#include <tuple>
#include <map>
#include <string>
#include <vector>

#include "gfx_test_util.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/frame_damage.h"
#include "platform/gfx/frame_digest.h"
#include "platform/gfx/half_res_layer.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/text.h"

namespace frame_damage_test {

using namespace engine::gfx;
using gfxtest::differingPixels;

constexpr int kW = 160, kH = 120;

// One laid-out label per text, kept as the game keeps its labels.
const TextLayout& labelOf(const std::string& text) {
  static std::map<std::string, TextLayout> kept;
  auto it = kept.find(text);
  if (it == kept.end()) {
    it = kept.emplace(text, TextLayout(text, TextStyle{.color = Color(0xFFFFFFFF), .fontSize = 11})).first;
    it->second.layout();
  }
  return it->second;
}

// A recorded chunk of two tiles, one picture per colour (as a map keeps
// its chunks from frame to frame).
const Picture& chunkOf(uint32_t color) {
  static std::map<uint32_t, Picture> kept;
  auto [it, fresh] = kept.try_emplace(color);
  if (fresh) {
    PictureRecorder rec;
    Canvas& c = rec.beginRecording();
    c.drawRect(Rect::fromLTWH(0, 0, 8, 8), Paint::fill(Color(color)));
    c.drawRect(Rect::fromLTWH(8, 0, 8, 8), Paint::fill(Color(0xFF101010)));
    it->second = rec.endRecording();
  }
  return it->second;
}

// A small scene with one of each kind of call a game frame makes.
struct Scene {
  Offset critter{20, 20};
  Color critterColor = Color(0xFF3366CC);
  bool critterOverTree = false;  // draw order of two overlapping squares
  bool extraSpark = false;
  double layerAlpha = 0.5;
  Offset inLayer{90, 20};
  Offset inBlur{40, 80};
  Offset inGraded{120, 80};
  std::string label = "Rat";
  Offset sprite{100, 60};
  Offset atlasAt{10, 100};
  Rect cleared = Rect::fromLTWH(140, 4, 8, 8);
  uint32_t chunk = 0xFF806040;
  // Drifting motes, one batch over the whole frame.
  Offset mote{70, 8};
  // A glow in the half-resolution light beside a still one, and a sprite
  // of a blurred bloom beside a still one.
  Offset halfGlow{20, 44};
  Offset bloomSprite{64, 60};
  // One sprite sheet for every scene, as the game's art is loaded once.
  const Image& sheet = sheetImage();

  static const Image& sheetImage() {
    static const Image img = [] {
      Image i = Image::create(8, 8);
      Canvas c(i);
      c.drawColor(Color(0xFFCC8833));
      c.drawRect(Rect::fromLTWH(2, 2, 4, 4), Paint::fill(Color(0xFF112233)));
      return i;
    }();
    return img;
  }

  void draw(Canvas& c) const {
    c.drawColor(Color(0xFF204020), BlendMode::src);
    auto tree = [&] { c.drawRect(Rect::fromLTWH(24, 24, 16, 16), Paint::fill(Color(0xFF0A5A0A))); };
    auto critterSq = [&] { c.drawRect(Rect::fromLTWH(critter.x, critter.y, 10, 10), Paint::fill(critterColor)); };
    if (critterOverTree) {
      tree();
      critterSq();
    } else {
      critterSq();
      tree();
    }
    if (extraSpark) c.drawCircle({60, 30}, 3, Paint::fill(Color(0xFFFFFF80)));
    // A plain alpha layer: its pixels land on their own pixels.
    Paint alpha;
    alpha.color = Color(0xFFFFFFFF).withOpacity(layerAlpha);
    c.saveLayer(Rect::fromLTWH(80, 10, 40, 40), alpha);
    c.drawOval(Rect::fromLTWH(inLayer.x, inLayer.y, 12, 12), Paint::fill(Color(0xFFE0E040)));
    c.restore();
    // A blurred layer spreads what is in it.
    Paint blur;
    blur.imageFilter = ImageFilter::blur(3, 3);
    c.saveLayer(std::nullopt, blur);
    c.drawRect(Rect::fromLTWH(inBlur.x, inBlur.y, 6, 6), Paint::fill(Color(0xFFFFFFFF)));
    // Near enough that its blur reaches the moving square's.
    c.drawRect(Rect::fromLTWH(52, 82, 6, 6), Paint::fill(Color(0xFF40C0FF)));
    c.restore();
    // A colour filter that lights even the layer's empty pixels.
    Paint graded;
    std::array<float, 20> m = ColorFilter::identityMatrix();
    m[4] = 0.1f;
    m[19] = 0.2f;
    graded.colorFilter = ColorFilter::matrix(m);
    c.saveLayer(Rect::fromLTWH(110, 70, 40, 40), graded);
    c.drawRect(Rect::fromLTWH(inGraded.x, inGraded.y, 8, 8), Paint::fill(Color(0xFF8040C0)));
    c.restore();
    c.save();
    c.clipRect(Rect::fromLTWH(96, 56, 30, 30));
    c.drawImageRect(sheet, Rect::fromLTWH(0, 0, 8, 8), Rect::fromLTWH(sprite.x, sprite.y, 16, 16), Paint());
    c.restore();
    labelOf(label).paint(c, {4, 60});
    const RSTransform t[] = {{1, 0, atlasAt.x, atlasAt.y}, {2, 0, 140, 100}};
    const Rect src[] = {Rect::fromLTWH(0, 0, 8, 8), Rect::fromLTWH(2, 2, 4, 4)};
    c.drawAtlas(sheet, t, src, {}, BlendMode::dst, nullptr, Paint());
    std::vector<RSTransform> motes;
    for (int i = 0; i < 12; ++i) motes.push_back({0.5, 0, 6.0 + 13 * i, 2.0 + 9 * (i % 4)});
    motes.push_back({0.5, 0, mote.x, mote.y});
    const std::vector<Rect> moteSrc(motes.size(), Rect::fromLTWH(2, 2, 4, 4));
    const std::vector<Color> moteColors(motes.size(), Color(0xFFFFE0A0).withOpacity(0.4));
    Paint plus;
    plus.blendMode = BlendMode::plus;
    c.drawAtlas(sheet, motes, moteSrc, moteColors, BlendMode::modulate, nullptr, plus);
    // Soft light drawn at half resolution and added back doubled.
    HalfResLayer light;
    if (Canvas* lit = light.begin(c, Rect::fromLTWH(0, 30, 70, 30), BlendMode::plus)) {
      for (Offset at : {halfGlow, Offset{31, 47}}) {
        Paint glow;
        glow.shader = Shader::radialGradient(at, 7, {Color(0xC0FFB060), Color(0x00FFB060)});
        lit->drawCircle(at, 7, glow);
      }
      light.end(c);
    }
    // A bloom: sprites added in a blurred layer.
    Paint bloom = plus;
    bloom.imageFilter = ImageFilter::blur(2, 2);
    c.saveLayer(Rect::fromLTWH(40, 40, 60, 40), bloom);
    const RSTransform glows[] = {{1, 0, bloomSprite.x, bloomSprite.y}, {1, 0, 76, 62}};
    const Rect glowSrc[] = {Rect::fromLTWH(0, 0, 8, 8), Rect::fromLTWH(0, 0, 8, 8)};
    c.drawAtlas(sheet, glows, glowSrc, {}, BlendMode::dst, nullptr, plus);
    c.restore();
    c.save();
    c.translate(60, 100);
    c.drawPicture(chunkOf(chunk));
    c.restore();
    // A mode that may change pixels outside its shape: all of its clip.
    Paint clear;
    clear.blendMode = BlendMode::clear;
    c.save();
    c.clipRect(Rect::fromLTWH(132, 0, 28, 24));
    c.drawRect(cleared, clear);
    c.restore();
  }
};

Image drawn(const Scene& s) {
  Image img = Image::create(kW, kH);
  Canvas c(img);
  s.draw(c);
  return img;
}

std::vector<DigestCall> callsOf(const Scene& s) {
  std::vector<DigestCall> calls;
  FrameDigest d;
  d.trackCalls(&calls);
  Canvas c(d, kW, kH);
  s.draw(c);
  return calls;
}

// The old frame's pixels, the new frame painted over them in the damage only
// (as the window's partial paint does: a clip of the areas' rectangles).
Image repainted(const Scene& before, const Scene& after, const std::vector<IRect>& damage) {
  Image img = drawn(before);
  if (damage.empty()) return img;
  Canvas c(img);
  Path clip;
  for (const IRect& a : damage) clip.addRect(Rect::fromLTWH(a.left, a.top, a.width, a.height));
  c.clipPath(clip, false);
  after.draw(c);
  return img;
}

int64_t areaOf(const std::vector<IRect>& damage) {
  int64_t n = 0;
  for (const IRect& a : damage) n += int64_t(a.width) * a.height;
  return n;
}

struct Change {
  const char* what;
  std::function<void(Scene&)> apply;
  int64_t maxArea;  // the damage stays about the change
};

TEST(FrameDamage, PaintingTheDamageOverTheOldFrameGivesTheNewFrame) {
  const int64_t frame = int64_t(kW) * kH;
  const std::vector<Change> changes = {
      {"a critter moves a pixel", [](Scene& s) { s.critter.x += 1; }, 400},
      {"a critter moves a fraction of a pixel", [](Scene& s) { s.critter.x += 0.3; }, 400},
      {"a critter changes colour", [](Scene& s) { s.critterColor = Color(0xFFCC3366); }, 400},
      {"two overlapping squares swap their order", [](Scene& s) { s.critterOverTree = true; }, 900},
      {"a spark is added in the middle of the frame", [](Scene& s) { s.extraSpark = true; }, 200},
      {"a shape moves inside an alpha layer", [](Scene& s) { s.inLayer.y += 5; }, 600},
      {"the alpha layer fades", [](Scene& s) { s.layerAlpha = 0.4; }, frame},
      {"a square moves inside a blurred layer", [](Scene& s) { s.inBlur.x += 2; }, 1600},
      {"a square moves inside a layer whose filter lights empty pixels", [](Scene& s) { s.inGraded.y += 3; }, 600},
      {"a clipped sprite moves", [](Scene& s) { s.sprite.x += 3; }, 1200},
      // A label's bounds reach a line's height and more past it (overhangs,
      // shadows): still a part of the frame.
      {"a label changes", [](Scene& s) { s.label = "Bat"; }, frame / 2},
      {"one sprite of an atlas moves", [](Scene& s) { s.atlasAt.x += 4; }, 400},
      // Each sprite of a batch damages only its own pixels.
      {"one mote of a batch drifts", [](Scene& s) { s.mote = s.mote + Offset{0.6, 0.3}; }, 120},
      {"a glow moves in a half-resolution layer beside a still one", [](Scene& s) { s.halfGlow.x += 3; }, 900},
      {"a bloom's sprite moves beside a still one", [](Scene& s) { s.bloomSprite.y += 1; }, 900},
      {"a clearing rectangle moves", [](Scene& s) { s.cleared = s.cleared.shift({-3, 2}); }, 800},
      {"a recorded chunk is replaced", [](Scene& s) { s.chunk = 0xFF608040; }, 400},
  };
  const Scene before;
  for (const Change& ch : changes) {
    SCOPED_TRACE(ch.what);
    Scene after;
    ch.apply(after);
    std::vector<IRect> damage;
    frameDamage(callsOf(before), callsOf(after), damage);
    const Image want = drawn(after);
    ASSERT_GT(differingPixels(drawn(before), want), 0) << "the change shows";
    EXPECT_FALSE(damage.empty());
    EXPECT_EQ(differingPixels(repainted(before, after, damage), want), 0);
    EXPECT_LE(areaOf(damage), ch.maxArea);
  }
}

TEST(FrameDamage, TheSameFrameTwiceDamagesNothing) {
  const Scene s;
  std::vector<IRect> damage{{0, 0, 1, 1}};
  frameDamage(callsOf(s), callsOf(s), damage);
  EXPECT_TRUE(damage.empty());
}

TEST(FrameDamage, ManySmallChangesBecomeFewAreasThatStillCoverThem) {
  // 40 squares far apart, every one moved: more areas than asked for fold
  // into their bounds.
  auto draw = [](Canvas& c, double dx) {
    for (int i = 0; i < 40; ++i)
      c.drawRect(Rect::fromLTWH(4 + (i % 8) * 19 + dx, 4 + (i / 8) * 23, 4, 4), Paint::fill(Color(0xFFFFFFFF)));
  };
  std::vector<DigestCall> a, b;
  for (auto [calls, dx] : {std::pair{&a, 0.0}, {&b, 1.0}}) {
    FrameDigest d;
    d.trackCalls(calls);
    Canvas c(d, kW, kH);
    draw(c, dx);
  }
  std::vector<IRect> damage;
  frameDamage(a, b, damage, 16);
  ASSERT_FALSE(damage.empty());
  EXPECT_LE(damage.size(), 16u);
  for (int i = 0; i < 40; ++i) {
    const int x = 4 + (i % 8) * 19, y = 4 + (i / 8) * 23;
    bool covered = false;
    for (const IRect& r : damage)
      covered = covered || (r.left <= x && r.top <= y && r.left + r.width >= x + 5 && r.top + r.height >= y + 4);
    EXPECT_TRUE(covered) << "square " << i;
  }
}

// Cells a drawer names along an edge (the light a swelling halo moved):
// close ones merge only where the join paints little that neither holds, so
// the damage stays about the edge, not the shape's bounds, and past the
// limit of areas still covers every cell.
TEST(FrameDamage, CellsAlongAnEdgeStayAboutTheEdge) {
  std::vector<Rect> ring, slant, row;
  for (int i = 0; i < 24; ++i) {
    const double a = 2 * M_PI * i / 24;
    ring.push_back(Rect::fromLTWH(std::round(72 + 48 * std::cos(a)), std::round(52 + 48 * std::sin(a)), 16, 16));
  }
  for (int i = 0; i < 6; ++i) slant.push_back(Rect::fromLTWH(8 + 16 * i, 4 + 16 * i, 16, 16));
  for (int i = 0; i < 6; ++i) row.push_back(Rect::fromLTWH(20 + 16 * i, 50, 16, 10));
  struct Case {
    const char* what;
    const std::vector<Rect>& cells;
    size_t maxAreas;
    double maxShare;  // of the cells' bounds
  };
  const Case cases[] = {
      {"a ring of cells", ring, 48, 0.7},
      {"a ring of cells past the limit", ring, 8, 0.8},
      {"cells on a slant, corner to corner", slant, 48, 0.3},
      {"a row of touching cells is one area", row, 48, 1.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<DigestCall> before, after;
    for (auto [calls, cells] : {std::pair{&before, std::span<const Rect>()}, {&after, std::span<const Rect>(k.cells)}}) {
      FrameDigest d;
      d.trackCalls(calls);
      Canvas c(d, kW, kH);
      c.digestChange(7, cells);
    }
    std::vector<IRect> damage;
    frameDamage(before, after, damage, k.maxAreas);
    ASSERT_FALSE(damage.empty());
    EXPECT_LE(damage.size(), k.maxAreas);
    Rect bounds = k.cells.front();
    for (const Rect& r : k.cells) bounds = bounds.expandToInclude(r);
    EXPECT_LE(double(areaOf(damage)), k.maxShare * bounds.width() * bounds.height() + 1);
    for (const Rect& r : k.cells) {
      bool covered = false;
      for (const IRect& a : damage)
        covered = covered || (a.left <= r.left && a.top <= r.top && a.left + a.width >= r.right &&
                              a.top + a.height >= r.bottom);
      EXPECT_TRUE(covered) << r.left << "," << r.top;
    }
  }
  std::vector<IRect> damage;
  std::vector<DigestCall> none, cells;
  {
    FrameDigest d;
    d.trackCalls(&cells);
    Canvas c(d, kW, kH);
    c.digestChange(7, row);
  }
  frameDamage(none, cells, damage);
  EXPECT_EQ(damage, (std::vector<IRect>{{20, 50, 96, 10}}));
}

// A drawer that keeps its own pixels names what it changed as fresh calls:
// damage of the frame that lists them, never of the next one, and no part
// of the match (the calls after them still pair with their own).
TEST(FrameDamage, FreshCallsAreDamageOfTheirOwnFrameAlone) {
  struct Frame {
    std::vector<Rect> changed;
    double square = 100;
  };
  const auto callsOf = [](const Frame& f) {
    std::vector<DigestCall> calls;
    FrameDigest d;
    d.trackCalls(&calls);
    Canvas c(d, kW, kH);
    c.drawRect(Rect::fromLTWH(0, 0, kW, kH), Paint::fill(Color(0xFF202020)));
    c.digestChange(7, f.changed);
    c.drawRect(Rect::fromLTWH(f.square, 10, 8, 8), Paint::fill(Color(0xFFFFFFFF)));
    return calls;
  };
  struct Case {
    const char* what;
    Frame before, after;
    std::vector<IRect> want;
  };
  const Case cases[] = {
      {"the new frame's change", {}, {{Rect::fromLTWH(10, 60, 6, 4)}}, {{10, 60, 6, 4}}},
      {"the frame before's change is done", {{Rect::fromLTWH(10, 60, 6, 4)}}, {}, {}},
      {"only the new frame's of two", {{Rect::fromLTWH(10, 60, 6, 4)}}, {{Rect::fromLTWH(120, 90, 5, 5)}},
       {{120, 90, 5, 5}}},
      {"a moved square after them pairs with itself",
       {{Rect::fromLTWH(10, 60, 6, 4)}, 100},
       {{Rect::fromLTWH(10, 100, 6, 4)}, 103},
       {{10, 100, 6, 4}, {98, 8, 15, 12}}},
      {"cut to the clip", {}, {{Rect::fromLTWH(150, 110, 30, 30)}}, {{150, 110, 10, 10}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<IRect> damage;
    frameDamage(callsOf(k.before), callsOf(k.after), damage);
    std::vector<IRect> want = k.want;
    const auto order = [](const IRect& a, const IRect& b) { return std::tie(a.left, a.top) < std::tie(b.left, b.top); };
    std::sort(damage.begin(), damage.end(), order);
    std::sort(want.begin(), want.end(), order);
    EXPECT_EQ(damage, want);
  }
}

}  // namespace frame_damage_test

namespace frame_damage_glow_test {

using namespace engine::gfx;
using frame_damage_test::kH;
using frame_damage_test::kW;
using gfxtest::differingPixels;

// Light as the game lays it: halos in a blurred layer whose bounds pass the
// frame, inside a half-resolution layer or not, under the camera's zoom, and
// a mote drifting over them outside both. A mote's step damages only its
// own pixels, so the frame painted in parts cuts through the halos' layers.
struct Glow {
  double zoom = 1, sigma = 3;
  bool halved = false;
  Offset mote{60, 50};
  double haloRadius = 24;

  void draw(Canvas& c) const {
    c.drawColor(Color(0xFF283018), BlendMode::src);
    c.save();
    c.scale(zoom);
    const Rect view = Rect::fromLTWH(0, 0, kW / zoom, kH / zoom);
    const Rect wide = view.inflate(3 * sigma);
    Paint plus;
    plus.blendMode = BlendMode::plus;
    HalfResLayer light;
    Canvas* lit = halved ? light.begin(c, view, BlendMode::plus) : &c;
    if (lit) {
      Paint bloom = plus;
      bloom.imageFilter = ImageFilter::blur(sigma, sigma);
      lit->saveLayer(wide, bloom);
      for (Offset at : {Offset{40, 40}, Offset{kW / zoom - 30, 20}}) {
        Paint halo;
        halo.shader = Shader::radialGradient(at, haloRadius, {Color(0xB0FFC070), Color(0x00FFC070)});
        halo.blendMode = BlendMode::plus;
        lit->drawCircle(at, haloRadius, halo);
      }
      lit->restore();
      if (halved) light.end(c);
    }
    Paint dust;
    dust.blendMode = BlendMode::plus;
    dust.color = Color(0xFFFFE0A0).withOpacity(0.5);
    c.drawRect(Rect::fromLTWH(mote.x, mote.y, 12, 12), dust);  // a wide mote: its damage shows the halo's blocks
    c.restore();
  }
};

Image drawn(const Glow& g) {
  Image img = Image::create(kW, kH);
  Canvas c(img);
  g.draw(c);
  return img;
}

std::vector<DigestCall> callsOf(const Glow& g) {
  std::vector<DigestCall> calls;
  FrameDigest d;
  d.trackCalls(&calls);
  Canvas c(d, kW, kH);
  g.draw(c);
  return calls;
}

TEST(FrameDamage, AMoteOverABloomedHaloRepaintsTheHaloAsTheWholeFrameDoes) {
  struct Case {
    double zoom, sigma;
    bool halved;
  };
  // Narrow blurs, blurs run on blocks of 2 and of 4 device pixels, at full
  // and at half resolution.
  const Case cases[] = {{1, 3, false}, {1, 5, false}, {1, 9, false}, {2, 3, false}, {2, 5, false},
                        {2, 5, true},  {2, 9, true},  {1, 9, true},  {3, 7, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << k.zoom << " sigma " << k.sigma << (k.halved ? " halved" : ""));
    // Over the first halo's disc, the damage starting on each pixel of a
    // block of four.
    for (int shift = 0; shift < 4; ++shift)
    for (const Offset step : {Offset{3, 1}, Offset{0.5, 0.25}}) {
      Glow before;
      before.zoom = k.zoom, before.sigma = k.sigma, before.halved = k.halved;
      before.mote = {40 - (10 - shift) / k.zoom, 40 - (6 - shift) / k.zoom};
      Glow after = before;
      after.mote = before.mote + step;
      std::vector<IRect> damage;
      frameDamage(callsOf(before), callsOf(after), damage);
      ASSERT_FALSE(damage.empty());
      int64_t area = 0;
      for (const IRect& a : damage) area += int64_t(a.width) * a.height;
      EXPECT_LE(area, 40 * 40 * k.zoom * k.zoom) << "the mote's own pixels";
      Image shown = drawn(before);
      {
        Canvas c(shown);
        Path clip;
        for (const IRect& a : damage) clip.addRect(Rect::fromLTWH(a.left, a.top, a.width, a.height));
        c.clipPath(clip, false);
        after.draw(c);
      }
      EXPECT_EQ(differingPixels(shown, drawn(after)), 0);
    }
  }
}

}  // namespace frame_damage_glow_test
