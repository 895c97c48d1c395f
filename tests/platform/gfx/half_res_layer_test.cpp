// Soft passes at half resolution: a flat area comes back exactly as drawn
// directly, soft content within a few levels, in each compositing mode; a
// digesting canvas gets a plain layer (so a still frame folds the same);
// and the fused solid washes give the very pixels of drawing them one by one,
// a view off whole pixels and a clip of several rectangles included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/gfx/frame_digest.h"
#include "platform/gfx/half_res_layer.h"
#include "platform/gfx/image_pixels.h"
#include "platform/gfx/solid_fills.h"
#include "gfx_test_util.h"

namespace {

using namespace engine::gfx;
using gfxtest::maxDiff;
using gfxtest::samePixels;

Image opaqueBackground(int side) {
  std::vector<uint32_t> v = gfxtest::busyBackground(side);
  for (uint32_t& p : v) p |= 0xFF000000u;  // opaque, channels still below alpha
  Image img = Image::create(side, side);
  writePremultiplied(img, v);
  return img;
}

// What a pass draws: a flat wash, or a soft radial glow.
void flat(Canvas& c, const Rect& view) { c.drawRect(view, Paint::fill(Color(0x99203040))); }
void glow(Canvas& c, const Rect&) {
  Paint p;
  p.shader = Shader::radialGradient({20, 20}, 18, {Color(0xFFFFC080), Color(0x00FFC080)});
  c.drawCircle({20, 20}, 18, p);
}

TEST(HalfResLayer, ComesBackAsDrawnDirectlyInEachMode) {
  struct Case {
    void (*draw)(Canvas&, const Rect&);
    BlendMode mode;
    double opacity;
    int tolerance;
  };
  const Case cases[] = {
      {flat, BlendMode::srcOver, 1, 0},  {flat, BlendMode::plus, 1, 0},    {flat, BlendMode::screen, 0.25, 1},
      {glow, BlendMode::srcOver, 1, 6},  {glow, BlendMode::plus, 1, 6},    {glow, BlendMode::screen, 0.25, 2},
  };
  const Rect view = Rect::fromLTWH(0, 0, 40, 40);
  for (const Case& k : cases) {
    Image direct = opaqueBackground(120), halved = opaqueBackground(120);
    {
      Canvas c(direct);
      c.scale(3);
      Paint layer;
      layer.blendMode = k.mode;
      layer.color = Color::black().withOpacity(k.opacity);
      c.saveLayer(view, layer);
      k.draw(c, view);
      c.restore();
    }
    HalfResLayer half;
    {
      Canvas c(halved);
      c.scale(3);
      Canvas* into = half.begin(c, view, k.mode, k.opacity);
      ASSERT_NE(into, nullptr);
      k.draw(*into, view);
      half.end(c);
    }
    EXPECT_TRUE(half.halved());
    EXPECT_LE(maxDiff(direct, halved), k.tolerance) << int(k.mode) << " " << k.opacity;
  }
}

// The doubling lays only the columns near what each half row holds: the
// pixels about one dot are the same whether or not another dot shares its
// rows far off, at the image's edges and on odd and even columns alike.
TEST(HalfResLayer, WhatOneShapeLaysDoesNotHangOnAnotherInItsRows) {
  struct Dot {
    double x, y, r;
  };
  const Dot dots[][2] = {
      {{1.2, 30, 1.5}, {100, 30, 2}},        // at the left edge
      {{20.7, 31.5, 1}, {118.6, 30.2, 1.5}},  // rows a half pixel apart, at the right edge
      {{45, 60, 3}, {75.5, 61, 0.8}},         // odd and even columns, one row between
      {{59, 2, 1.5}, {90, 1, 1}},             // the top row
  };
  const Rect view = Rect::fromLTWH(0, 0, 120, 120);
  const auto lay = [&](BlendMode mode, std::initializer_list<Dot> drawn) {
    Image img = opaqueBackground(120);
    Canvas c(img);
    HalfResLayer half;
    Canvas* into = half.begin(c, view, mode, mode == BlendMode::screen ? 0.5 : 1);
    EXPECT_NE(into, nullptr);
    for (const Dot& d : drawn) into->drawCircle({d.x, d.y}, d.r, Paint::fill(Color(0xC0FFA040)));
    half.end(c);
    return premultipliedPixels(img);
  };
  for (BlendMode mode : {BlendMode::srcOver, BlendMode::plus, BlendMode::screen}) {
    for (const auto& pair : dots) {
      const std::vector<uint32_t> both = lay(mode, {pair[0], pair[1]});
      const std::vector<uint32_t> first = lay(mode, {pair[0]}), second = lay(mode, {pair[1]});
      // Each dot reaches a few pixels; the split between them is far from both.
      const double split = (pair[0].x + pair[1].x) / 2;
      int wrong = 0, changed = 0;
      for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x) {
          const size_t i = size_t(y) * 120 + size_t(x);
          const uint32_t want = x < split ? first[i] : second[i];
          wrong += both[i] != want;
          changed += first[i] != second[i];
        }
      EXPECT_EQ(wrong, 0) << int(mode) << " dots at " << pair[0].x << " and " << pair[1].x;
      EXPECT_GT(changed, 8);  // the dots were laid at all
    }
  }
}

// The doubling's sums worked out a pixel at a time: device pixel u samples
// the half image at u / 2 - 1/4 (weights 9, 3, 3, 1 in sixteenths, the
// image's edge pixels repeated), scaled by the opacity and laid by the mode,
// each product of bytes rounded as a / 255.
std::vector<uint32_t> doubledByHand(const std::vector<uint32_t>& half, int hw, int hh,
                                    const std::vector<uint32_t>& under, int side, BlendMode mode, uint32_t alpha) {
  const auto ch = [](uint32_t p, int k) { return (p >> (8 * k)) & 0xFFu; };
  const auto mul = [](uint32_t a, uint32_t b) {
    const uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
  };
  const auto at = [&](int x, int y) { return half[size_t(std::clamp(y, 0, hh - 1)) * hw + std::clamp(x, 0, hw - 1)]; };
  std::vector<uint32_t> out = under;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const int j = y >> 1, jn = (y & 1) ? j + 1 : j - 1, i = x >> 1, in = (x & 1) ? i + 1 : i - 1;
      uint32_t s[4], px = 0;
      for (int k = 0; k < 4; ++k) {
        const auto mixed = [&](int col) { return 3 * ch(at(col, j), k) + ch(at(col, jn), k); };
        s[k] = mul((3 * mixed(i) + mixed(in) + 8) >> 4, alpha);
        px |= s[k];
      }
      if (px == 0) continue;
      uint32_t& d = out[size_t(y) * side + x];
      uint32_t r = 0;
      for (int k = 0; k < 4; ++k) {
        const uint32_t dk = ch(d, k);
        const uint32_t v = mode == BlendMode::plus     ? std::min(255u, s[k] + dk)
                           : mode == BlendMode::screen ? s[k] + dk - mul(s[k], dk)
                                                       : s[k] + mul(dk, 255 - s[3]);
        r |= v << (8 * k);
      }
      d = r;
    }
  return out;
}

// A night's darkness is one flat colour between its light holes: long flat
// stretches of the half image (laid a step of many pixels at a time), holes
// and soft edges between them, a stretch that ends on an odd column and the
// image's last columns. Every mode and a part opacity give the sums above to
// the byte, for darkness of any alpha (opaque, faint, between).
void flatStretchesAndHoles(Color dark) {
  constexpr int kSide = 121;  // odd: the last device column samples the half image's edge
  const Rect view = Rect::fromLTWH(0, 0, kSide, kSide);
  const auto content = [&](Canvas& c) {
    c.drawRect(Rect::fromLTWH(0, 0, kSide, 90), Paint::fill(dark));
    Paint hole;
    hole.blendMode = BlendMode::dstOut;
    hole.shader = Shader::radialGradient({40, 40}, 17, {Color(0xFF000000), Color(0x00000000)});
    c.drawCircle({40, 40}, 17, hole);
    c.drawRect(Rect::fromLTWH(70, 10, 1, 60), Paint::fill(Color(0xFF80FFC0)));  // breaks the rows' stretch
    c.drawRect(Rect::fromLTWH(0, 100, 57, 6), Paint::fill(Color(0x60402010)));  // ends mid-row
  };
  const int hw = (kSide + 1) / 2, hh = (kSide + 1) / 2;
  Image halfImage = Image::create(hw, hh);
  {
    Canvas c(halfImage);
    c.drawColor(Color(0), BlendMode::src);
    c.setTransform({0.5, 0, 0, 0.5, 0, 0});
    content(c);
  }
  const std::vector<uint32_t> half = premultipliedPixels(halfImage);
  for (BlendMode mode : {BlendMode::srcOver, BlendMode::plus, BlendMode::screen})
    for (double opacity : {1.0, 0.6}) {
      std::vector<uint32_t> under = gfxtest::busyBackground(kSide);
      Image img = Image::create(kSide, kSide);
      writePremultiplied(img, under);
      {
        Canvas c(img);
        HalfResLayer layer;
        Canvas* into = layer.begin(c, view, mode, opacity);
        ASSERT_NE(into, nullptr);
        ASSERT_TRUE(layer.halved());
        content(*into);
        layer.end(c);
      }
      const std::vector<uint32_t> want =
          doubledByHand(half, hw, hh, under, kSide, mode, uint32_t(std::lround(opacity * 255)));
      const std::vector<uint32_t> got = premultipliedPixels(img);
      int wrong = 0, firstWrong = -1;
      for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i] && wrong++ == 0) firstWrong = int(i);
      EXPECT_EQ(wrong, 0) << "mode " << int(mode) << " opacity " << opacity << ", first at x " << firstWrong % kSide
                          << " y " << firstWrong / kSide;
    }
}

TEST(HalfResLayer, FlatStretchesAndHolesGiveTheSumsOfEachPixel) {
  // In the eight-wide steps alone, and with the widest ones where the
  // processor has them.
  for (bool widest : {true, false})
    for (uint32_t dark : {0xC8101830u, 0xFF000000u, 0x05020103u, 0x80402040u, 0xFE0A1A2Au}) {
      SCOPED_TRACE(testing::Message() << dark << (widest ? " widest" : " eight-wide"));
      detail::widestDoublingEnabled() = widest;
      flatStretchesAndHoles(Color(dark));
      detail::widestDoublingEnabled() = true;
    }
}

// A keyed layer lays its last image again for the same key on the same
// grid (a digest's walk between leaves it so), and is drawn afresh for a new
// key, after an unkeyed draw, or once the grid moved: each frame's pixels
// are those of drawing its content anew.
TEST(HalfResLayer, AKeyedLayerKeepsItsImageOnlyForItsKeyAndGrid) {
  const Rect view = Rect::fromLTWH(0, 0, 40, 40);
  struct Step {
    const char* what;
    uint64_t key;  // 0: unkeyed
    Color wash;
    double shift;
    bool digestBefore, kept;
  };
  const Step steps[] = {
      {"first", 1, Color(0x99203040), 0, false, false},
      {"same key", 1, Color(0x99203040), 0, true, true},
      {"new key", 2, Color(0x60FF8020), 0, false, false},
      {"grid moved", 2, Color(0x60FF8020), 2, false, false},
      {"unkeyed", 0, Color(0x60FF8020), 2, false, false},
      {"keyed after unkeyed", 2, Color(0x60FF8020), 2, false, false},
      {"kept again", 2, Color(0x60FF8020), 2, false, true},
  };
  HalfResLayer keyed;
  for (const Step& k : steps) {
    SCOPED_TRACE(k.what);
    const auto content = [&](Canvas& c) {
      c.drawRect(view, Paint::fill(k.wash));
      glow(c, view);
    };
    if (k.digestBefore) {
      FrameDigest d;
      Canvas dc(d, 120, 120);
      dc.scale(3);
      Canvas* into = keyed.beginKeyed(dc, view, k.key);
      ASSERT_NE(into, nullptr);
      content(*into);
      keyed.end(dc);
    }
    Image got = opaqueBackground(120), want = opaqueBackground(120);
    {
      Canvas c(got);
      c.translate(k.shift, 0);
      c.scale(3);
      Canvas* into = k.key ? keyed.beginKeyed(c, view, k.key) : keyed.begin(c, view);
      ASSERT_NE(into, nullptr);
      EXPECT_EQ(keyed.kept(), k.kept);
      if (!keyed.kept()) content(*into);
      keyed.end(c);
    }
    {
      Canvas c(want);
      c.translate(k.shift, 0);
      c.scale(3);
      HalfResLayer fresh;
      content(*fresh.begin(c, view));
      fresh.end(c);
    }
    EXPECT_TRUE(samePixels(got, want));
  }
}

// A layer drawn frame after frame clears only what its last doubling found
// inked: whatever shrinks, moves or goes, and a digest or a kept image in
// between, each frame must lay what a fresh layer drawing it alone lays.
TEST(HalfResLayer, AFrameAfterAnotherLaysWhatAFreshLayerLays) {
  const Rect view = Rect::fromLTWH(0, 0, 40, 40);
  const auto dot = [](double x, double y, double r, Color c) {
    return [=](Canvas& into) { into.drawCircle({x, y}, r, Paint::fill(c)); };
  };
  struct Frame {
    const char* what;
    std::function<void(Canvas&)> draw;
    uint64_t key;  // 0: unkeyed
    bool digestFirst;
  };
  const Frame frames[] = {
      {"a wide glow", [](Canvas& c) { glow(c, Rect::fromLTWH(0, 0, 40, 40)); }, 0, false},
      {"a small dot far off", dot(33, 30, 2, Color(0xFF80FF40)), 0, false},
      {"nothing", [](Canvas&) {}, 0, false},
      {"a wash over all", [](Canvas& c) { c.drawRect(Rect::fromLTWH(0, 0, 40, 40), Paint::fill(Color(0x99203040))); },
       0, false},
      {"a dot after a digest", dot(5, 6, 3, Color(0xC0FF2060)), 0, true},
      {"keyed", dot(20, 12, 6, Color(0xFF4060FF)), 7, false},
      {"keyed again, kept", dot(20, 12, 6, Color(0xFF4060FF)), 7, false},
      {"another dot", dot(10, 35, 4, Color(0xFFFFFFFF)), 0, false},
  };
  HalfResLayer reused;
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.what);
    if (f.digestFirst) {
      FrameDigest d;
      Canvas dc(d, 120, 120);
      dc.scale(3);
      f.draw(*reused.begin(dc, view));
      reused.end(dc);
    }
    Image got = opaqueBackground(120), want = opaqueBackground(120);
    {
      Canvas c(got);
      c.scale(3);
      Canvas* into = f.key ? reused.beginKeyed(c, view, f.key) : reused.begin(c, view);
      ASSERT_NE(into, nullptr);
      if (!reused.kept()) f.draw(*into);
      reused.end(c);
    }
    {
      Canvas c(want);
      c.scale(3);
      HalfResLayer fresh;
      f.draw(*fresh.begin(c, view));
      fresh.end(c);
    }
    EXPECT_TRUE(samePixels(got, want));
  }
}

TEST(HalfResLayer, DigestsAsAPlainLayerAndSkipsWhatIsNotSeen) {
  const Rect view = Rect::fromLTWH(0, 0, 40, 40);
  const auto fold = [&](Color wash) {
    FrameDigest d;
    Canvas c(d, 120, 120);
    c.scale(3);
    HalfResLayer half;
    Canvas* into = half.begin(c, view);
    EXPECT_EQ(into, &c);
    EXPECT_FALSE(half.halved());
    into->drawRect(view, Paint::fill(wash));
    half.end(c);
    return d.value();
  };
  EXPECT_EQ(fold(Color(0x80000000)), fold(Color(0x80000000)));
  EXPECT_NE(fold(Color(0x80000000)), fold(Color(0x81000000)));
  Image img = Image::create(64, 64);
  Canvas c(img);
  HalfResLayer half;
  EXPECT_EQ(half.begin(c, Rect::fromLTWH(100, 100, 10, 10)), nullptr);
  half.end(c);  // nothing open: nothing happens
}

// A digest that keeps the layer's pixels itself paints them on the grid a
// paint would use: the same corner, size and transform whatever the paint's
// clip (a frame painted in parts), and none where a paint would not halve.
TEST(HalfResLayer, ADigestNamesTheGridAPaintLaysItsImageOn) {
  struct Case {
    const char* what;
    Matrix m;
    Rect bounds, clip;
    bool known;
  };
  const Case cases[] = {
      {"zoomed, the view inside", {3, 0, 0, 3, 0, 0}, Rect::fromLTWH(2, 3, 30, 25), Rect::fromLTWH(0, 0, 120, 120), true},
      {"off whole pixels, past the canvas", {1.5, 0, 0, 1.5, -7.25, 4.5}, Rect::fromLTWH(-10, -10, 90, 60),
       Rect::fromLTWH(0, 0, 120, 120), true},
      {"painted in a small part", {2, 0, 0, 2, 1, 1}, Rect::fromLTWH(0, 0, 50, 50), Rect::fromLTWH(70, 40, 9, 13), true},
      {"turned", {0, 1, -1, 0, 100, 0}, Rect::fromLTWH(0, 0, 40, 40), Rect::fromLTWH(0, 0, 120, 120), false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FrameDigest d;
    Canvas dc(d, 120, 120);
    dc.setTransform(k.m);
    HalfResLayer described;
    ASSERT_NE(described.begin(dc, k.bounds), nullptr);
    const std::optional<HalfResLayer::Grid> seen = described.grid();
    described.end(dc);
    ASSERT_EQ(seen.has_value(), k.known);
    if (!k.known) continue;
    Image img = Image::create(120, 120);
    Canvas c(img);
    c.clipRect(k.clip);
    c.setTransform(k.m);
    HalfResLayer painted;
    Canvas* into = painted.begin(c, k.bounds);
    ASSERT_NE(into, nullptr);
    ASSERT_TRUE(painted.halved() && painted.grid());
    const HalfResLayer::Grid want = *painted.grid();
    EXPECT_EQ(into->getTransform(), want.transform);
    painted.end(c);
    EXPECT_EQ(std::tie(seen->x, seen->y, seen->width, seen->height), std::tie(want.x, want.y, want.width, want.height));
    EXPECT_EQ(seen->transform, want.transform);
  }
}

TEST(SolidFills, GiveThePixelsOfDrawingEachFill) {
  const std::vector<std::vector<SolidFill>> chains = {
      {{Color(0x995C6E9A), BlendMode::multiply}, {Color(0x380E1A40), BlendMode::srcOver},
       {Color(0x993C5288), BlendMode::softLight}, {Color(0x143C5288), BlendMode::plus}},
      {{Color(0x40FFFFFF), BlendMode::screen}},
      {{Color(0x80402010), BlendMode::multiply}},
      // A single wash adds or multiplies four pixels a step: the same pixels,
      // a bright one saturating, and the row's last two pixels by the tables.
      {{Color(0x2EFFC080), BlendMode::plus}},
      {{Color(0xF0FFE0C0), BlendMode::plus}},
      {{Color(0xFF9A6E5C), BlendMode::multiply}},
  };
  for (bool opaque : {true, false}) {
    for (const auto& chain : chains) {
      Image fused, each;
      if (opaque) {
        fused = opaqueBackground(90), each = opaqueBackground(90);
      } else {
        // Clear patches: the tables do not hold, each fill is drawn.
        fused = Image::create(90, 90), each = Image::create(90, 90);
        writePremultiplied(fused, gfxtest::busyBackground(90));
        writePremultiplied(each, gfxtest::busyBackground(90));
      }
      const Rect view = Rect::fromLTWH(0, 0, 30, 30);
      {
        Canvas c(fused);
        c.scale(3);
        drawSolidFills(c, view, chain);
      }
      {
        Canvas c(each);
        c.scale(3);
        for (const SolidFill& f : chain) {
          Paint p = Paint::fill(f.color);
          p.blendMode = f.mode;
          c.drawRect(view, p);
        }
      }
      EXPECT_TRUE(samePixels(fused, each)) << chain.size() << (opaque ? " opaque" : " clear patches");
    }
  }
}

// A view off whole pixels (a camera between them), under no clip, a clip of
// several rectangles (a frame painted in parts) or one cutting through the
// part-covered edge: inside the clip the pixels are those of drawing each
// fill with no clip at all (the frame painted whole), outside untouched.
TEST(SolidFills, OffWholePixelsGiveThePixelsOfTheWholePaint) {
  const std::vector<SolidFill> chain = {{Color(0x993C5288), BlendMode::softLight},
                                        {Color(0x143C5288), BlendMode::plus}};
  struct Case {
    const char* name;
    double dx, dy;              // where the view lands, in device pixels
    std::vector<Rect> clip;     // none when empty
  };
  const std::vector<Rect> parts = {Rect::fromLTWH(0, 0, 40, 17), Rect::fromLTWH(50, 30, 40, 60),
                                   Rect::fromLTWH(0, 40, 3, 5)};
  const Case cases[] = {
      {"top row in part", 0, 0.12, {}},
      {"left column in part", -0.16, 0, {}},
      {"both edges in part", 0.4, 0.7, {}},
      {"in parts", 0.3, 0.25, parts},
      {"in parts, whole pixels", 2, 1, parts},
      {"clip cuts the edge", 0.5, 0.5, {Rect::fromLTWH(10, 0, 70, 60)}},
  };
  const Rect view = Rect::fromLTWH(0, 0, 28, 28);
  for (const Case& k : cases) {
    const Image before = opaqueBackground(90);
    Image fused = opaqueBackground(90), whole = opaqueBackground(90);
    {
      Canvas c(fused);
      if (!k.clip.empty()) {
        Path p;
        for (const Rect& r : k.clip) p.addRect(r);
        c.clipPath(p, false);
      }
      c.translate(k.dx, k.dy);
      c.scale(3);
      drawSolidFills(c, view, chain);
    }
    {
      Canvas c(whole);
      c.translate(k.dx, k.dy);
      c.scale(3);
      for (const SolidFill& f : chain) {
        Paint p = Paint::fill(f.color);
        p.blendMode = f.mode;
        c.drawRect(view, p);
      }
    }
    int wrong = 0;
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 90; ++x) {
        bool inside = k.clip.empty();
        for (const Rect& r : k.clip) inside = inside || r.contains({x + 0.5, y + 0.5});
        const Image& want = inside ? whole : before;
        wrong += fused.premultipliedPixel(x, y) != want.premultipliedPixel(x, y);
      }
    EXPECT_EQ(wrong, 0) << k.name;
  }
}

}  // namespace

// Glow sprites in a bloomed layer: each drawn once, laid by plus with the
// bloom of its own pixels. Against the general route (sharp on the target,
// again into a blurred layer), within a few levels of the bloom alone; a
// frame painted in parts gets the pixels of the frame painted whole; the
// image kept between frames keeps nothing of the last frame's sprites.
namespace bloomed {

struct Sprites {
  Image atlas;
  std::vector<RSTransform> transforms;
  std::vector<Rect> sources;
  std::vector<Color> colours;
};

// A soft round cell and a streak, placed as glows are: upright halos of
// many sizes, turned streaks, bright cores piled on one another.
Sprites sprites(int count, uint64_t seed) {
  Sprites s;
  s.atlas = Image::create(128, 64);
  {
    Canvas c(s.atlas);
    Paint soft;
    soft.shader =
        Shader::radialGradient({32, 32}, 32, {Color(0xFFFFFFFF), Color(0x30FFFFFF), Color(0x00FFFFFF)}, {0, 0.6, 1});
    c.drawRect(Rect::fromLTWH(0, 0, 64, 64), soft);
    Paint streak;
    streak.shader = Shader::linearGradient({70, 32}, {124, 32}, {Color(0x00FFFFFF), Color(0xFFFFFFFF)}, {0, 1});
    c.drawRect(Rect::fromLTRB(70, 27, 124, 37), streak);
  }
  uint64_t r = seed;
  const auto next = [&r] {
    r = r * 6364136223846793005ull + 1442695040888963407ull;
    return double(r >> 11) / double(1ull << 53);
  };
  for (int i = 0; i < count; ++i) {
    const bool turned = i % 3 == 2;
    const double x = 50 + 140 * next(), y = 50 + 90 * next();
    const Rect cell = turned ? Rect::fromLTWH(64, 0, 64, 64) : Rect::fromLTWH(0, 0, 64, 64);
    const double angle = turned ? 6.28 * next() : 0, scale = (turned ? 0.3 : 0.08) + 0.5 * next();
    s.transforms.push_back(RSTransform::fromComponents(angle, scale, 32, 32, x, y));
    s.sources.push_back(cell);
    const uint32_t rgb = i % 2 ? 0x80C0FF : 0xFFB050;
    s.colours.push_back(Color((uint32_t(40 + 200 * next()) << 24) | rgb));
  }
  return s;
}

Paint plus() {
  Paint p;
  p.blendMode = BlendMode::plus;
  return p;
}

void drawSprites(Canvas& c, const Sprites& s) {
  c.drawAtlas(s.atlas, s.transforms, s.sources, s.colours, BlendMode::modulate, nullptr, plus());
}

// The general route: the bloom through a blurred layer, in a half layer
// when `halve`, then the sprites sharp.
void general(Canvas& c, const Rect& bounds, const Sprites& s, bool halve) {
  Paint bloom = plus();
  bloom.imageFilter = ImageFilter::blur(7, 7);
  HalfResLayer half;
  Canvas* into = halve ? half.begin(c, bounds, BlendMode::plus) : &c;
  ASSERT_NE(into, nullptr);
  into->saveLayer(bounds, bloom);
  drawSprites(*into, s);
  into->restore();
  if (halve) half.end(c);
  drawSprites(c, s);
}

bool drawBloomed(BloomedLayer& layer, Canvas& c, const Rect& bounds, const Sprites& s) {
  Canvas* into = layer.begin(c, bounds, 7);
  if (!into) return false;
  drawSprites(*into, s);
  layer.end(c);
  return true;
}

constexpr int kW = 800, kH = 680;
const Rect kBounds = Rect::fromLTWH(-20, -20, 280, 240);

}  // namespace bloomed

TEST(BloomedLayer, AddsTheSpritesAndABloomWithinAFewLevelsOfTheBlurredLayers) {
  using namespace bloomed;
  struct Case {
    const char* what;
    double scale;
    bool halve;  // the general route's bloom in a half layer
    int block, largest;
    double share;  // of the inked pixels, how many may differ by more than 2
  };
  // Against a blurred layer at the canvas's own resolution: the scene at
  // zoom 3, the light layer's half canvas inside it, zoom 1. Against the
  // route the scene took before (its bloom in a half layer, where small
  // sprites were drawn at half size, whole half pixels wide): zoom 3.
  const Case cases[] = {{"zoom 3", 3, false, 8, 5, 0.01},
                        {"half of zoom 3", 1.5, false, 4, 3, 0.001},
                        {"zoom 1", 1, false, 2, 2, 0.001},
                        {"zoom 3, the half layer's route", 3, true, 8, 7, 0.02}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Sprites s = sprites(300, 7);
    Image want = gfxtest::solid(kW, kH, Color(0xFF101820)), got = gfxtest::solid(kW, kH, Color(0xFF101820));
    {
      Canvas c(want);
      c.scale(k.scale);
      general(c, kBounds, s, k.halve);
    }
    BloomedLayer layer;
    {
      Canvas c(got);
      c.scale(k.scale);
      ASSERT_TRUE(drawBloomed(layer, c, kBounds, s));
    }
    EXPECT_EQ(layer.lastBlock(), k.block);
    const gfxtest::PixelDifference d = gfxtest::pixelDifference(want, got, 2);
    EXPECT_LE(d.largest, k.largest);
    EXPECT_LE(d.beyond, int(k.share * d.inked)) << d.beyond << " of " << d.inked;
  }
}

TEST(BloomedLayer, PartsGiveTheWholeFrameAndNoSpriteOutlivesItsFrame) {
  using namespace bloomed;
  const Sprites many = sprites(300, 11), few = sprites(20, 13);
  const auto paint = [](BloomedLayer& layer, Image& into, const Sprites& s, const std::vector<Rect>* parts) {
    Canvas c(into);
    if (parts) {
      Path clip;
      for (const Rect& r : *parts) clip.addRect(r);
      c.clipPath(clip, false);
    }
    c.scale(3);
    return drawBloomed(layer, c, kBounds, s);
  };
  const auto fill = [] { return gfxtest::solid(kW, kH, Color(0xFF203040)); };
  const Image background = fill();
  BloomedLayer kept, fresh;
  Image first = fill(), whole = fill(), again = fill();
  ASSERT_TRUE(paint(kept, first, many, nullptr));
  ASSERT_TRUE(paint(kept, again, few, nullptr));
  ASSERT_TRUE(paint(fresh, whole, few, nullptr));
  EXPECT_TRUE(gfxtest::samePixels(again, whole)) << "the last frame's sprites are gone";
  // Parts of the frame, one of them off the sprites but within the bloom's
  // reach, each the very pixels of the whole frame, the rest untouched.
  const std::vector<Rect> parts = {Rect::fromLTWH(30, 40, 90, 25), Rect::fromLTWH(200, 200, 41, 77),
                                   Rect::fromLTWH(655, 420, 20, 40)};
  Image inParts = fill();
  ASSERT_TRUE(paint(kept, inParts, few, &parts));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool inside = std::any_of(parts.begin(), parts.end(), [&](const Rect& r) {
        return r.contains({x + 0.5, y + 0.5});
      });
      const Image& want = inside ? whole : background;
      ASSERT_EQ(inParts.premultipliedPixel(x, y), want.premultipliedPixel(x, y)) << x << "," << y;
    }
  // What the parts left of the layer unlaid is gone by the next frame too.
  Image after = fill();
  ASSERT_TRUE(paint(kept, after, many, nullptr));
  Image freshMany = fill();
  BloomedLayer other;
  ASSERT_TRUE(paint(other, freshMany, many, nullptr));
  EXPECT_TRUE(gfxtest::samePixels(after, freshMany)) << "a frame after one painted in parts";
}

TEST(BloomedLayer, LeavesToTheGeneralRouteWhatItCannotTake) {
  using namespace bloomed;
  BloomedLayer layer;
  {
    FrameDigest d;
    Canvas c(d, kW, kH);
    c.scale(3);
    EXPECT_EQ(layer.begin(c, kBounds, 7), nullptr) << "a digest folds the general route's calls";
  }
  Image img = gfxtest::solid(kW, kH, Color(0xFF000000));
  {
    Canvas c(img);
    c.setTransform({0, 3, -3, 0, 400, 0});
    EXPECT_EQ(layer.begin(c, kBounds, 7), nullptr) << "turned";
  }
  {
    Canvas c(img);
    EXPECT_EQ(layer.begin(c, kBounds, 1), nullptr) << "a blur too narrow to work smaller";
    EXPECT_EQ(layer.begin(c, Rect::fromLTWH(900, 900, 10, 10), 7), nullptr) << "nothing of it shows";
    layer.end(c);  // nothing open: nothing happens
  }
  EXPECT_TRUE(gfxtest::samePixels(img, gfxtest::solid(kW, kH, Color(0xFF000000))));
}
